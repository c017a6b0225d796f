// Evaluation of number channels: every mode, hold, interval, stagger, cycles and poses. Expected
// values are worked out from the formulas of each mode; the comments show how.

#include "model/AnimVal.h"
#include "model/tests/ChannelTestSupport.h"

#include "foundation/QK_Math.h"

#include <catch2/catch.hpp>

#include <cmath>

namespace {
// Keys (frame, value) with one mode on every key.
AnimVal Channel(std::initializer_list<std::pair<int32_t, float>> keys, int32_t mode,
                float val1 = 0.1f, float val2 = 0.5f) {
  AnimVal ch;
  for (auto [f, v] : keys) ch.SetValue(f, v);
  for (int32_t i = 0; i < ch.CountKeys(); ++i) ch.SetKeyInterpByID(i, mode, val1, val2);
  return ch;
}
}  // namespace

TEST_CASE("modes between two keys give the values of their formulas", "[model][interp]") {
  // Keys 0 -> 0 and 10 -> 10; m = frame / 10.
  const auto s = [](float m) { return 3 * m * m - 2 * m * m * m; };
  const auto s2 = [&](float m) { return s(s(m)); };
  const float m3 = 0.3f;
  const struct {
    int32_t mode;
    float val1, val2;
    int32_t frame;
    float expected;
  } cases[] = {
      {INTERP_LINEAR, 0, 0, 5, 5.0f},
      {INTERP_LINEAR, 0, 0, 3, 3.0f},
      {INTERP_EASE, 0, 0, 5, 5.0f},               // s2(0.5) = 0.5
      {INTERP_EASE, 0, 0, 3, 10 * s2(m3)},        // smooth-step applied twice
      {INTERP_STEP, 0, 0, 9, 0.0f},
      {INTERP_BOUNCE, 3, 0.5f, 10, 10.0f},        // lands on the target at m = 1
      {INTERP_ELASTIC, 4, 1, 0, 0.0f},
      {42, 0, 0, 4, 4.0f},                        // unknown codes interpolate linearly
      {INTERP_SMOOTH, 0, 0, 0, 0.0f},
      {INTERP_SMOOTH, 0, 0, 10, 10.0f},
      // Bounce, 3 bounces, rebound 0.5, m = 0.5: w = sqrt(1/3), half = w/2; past half
      // p = (m - half)/(1 - half) = 0.29709 with amplitude 0.5; p <= w so p = p/w = 0.51456;
      // 1 - (1 - (2p - 1)^2) * 0.5 = 0.500424.
      {INTERP_BOUNCE, 3, 0.5f, 5, 5.004245f},
      // m = 0.8: p = 0.71883 > w, so p = (p - w)/(1 - w) = 0.33526, amplitude 0.25, then
      // p <= w gives p = 0.58069; 1 - (1 - 0.16138^2) * 0.25 = 0.756370.
      {INTERP_BOUNCE, 3, 0.5f, 8, 7.563702f},
      // Elastic, 4 half-waves, stiffness 1: s3 = 3 > 1.0001, base max(1, 2 - 0.3) = 1.7;
      // even N: omega = 4 pi + pi/2; 1.7^-5 * sin(omega/2 + 4.712389) + 1 = 0.950199.
      {INTERP_ELASTIC, 4, 1, 5, 9.501987f},
      // 3 half-waves, stiffness 0.2: s3 = 0.6 < 0.9999, base 3 - 0.6 = 2.4; odd N:
      // omega = 4 pi - pi/2; 2.4^-3 * sin(0.3 omega + 4.712389) + 1 = 1.071447.
      {INTERP_ELASTIC, 3, 0.2f, 3, 10.714474f},
      // Stiffness 1/3: s3 = 1 within 0.9999 .. 1.0001, base 2; 5 half-waves (odd).
      {INTERP_ELASTIC, 5, 0.3333333f, 5, 10.220971f},
  };
  for (const auto& c : cases) {
    INFO("mode " << c.mode << " frame " << c.frame);
    AnimVal ch = Channel({{0, 0}, {10, 10}}, c.mode, c.val1, c.val2);
    CHECK(ch.GetValue(c.frame) == Approx(c.expected).margin(1e-5));
  }
}

TEST_CASE("smooth, ease in and ease out follow the smooth curve and stay in range", "[model][interp]") {
  AnimVal flat = Channel({{0, 3}, {10, 3}, {20, 3}}, INTERP_SMOOTH);
  for (int32_t f = 0; f <= 20; ++f) CHECK(flat.GetValue(f) == Approx(3));
  AnimVal rise = Channel({{0, 0}, {10, 10}}, INTERP_SMOOTH);
  for (int32_t f = 0; f <= 10; ++f) {
    CHECK(rise.GetValue(f) >= 0);
    CHECK(rise.GetValue(f) <= 10);
  }
  // Neighbour points of a two-key channel: (h, v0) before, the mirrored frame after.
  const float smooth = QK_BezierCurveValue2(4, QK_Vector2{0, 0}, QK_Vector2{0, 0},
                                            QK_Vector2{10, 10}, QK_Vector2{20, 10});
  CHECK(rise.GetValue(4) == smooth);
  const float m = 0.4f, sm = 3 * m * m - 2 * m * m * m, ease = 10 * (3 * sm * sm - 2 * sm * sm * sm);
  AnimVal in = Channel({{0, 0}, {10, 10}}, INTERP_EASE_IN);
  CHECK(in.GetValue(4) == Approx(ease + (smooth - ease) * sm));
  AnimVal out = Channel({{0, 0}, {10, 10}}, INTERP_EASE_OUT);
  CHECK(out.GetValue(4) == Approx(smooth + (ease - smooth) * sm));
}

TEST_CASE("hold, interval and stagger map the frame before interpolating", "[model][interp]") {
  AnimVal hold = Channel({{0, 0}, {10, 10}}, INTERP_LINEAR);
  InterpSetting s;
  hold.GetKeyInterpByID(0, s);
  s.hold = 4;
  hold.SetKeyInterpByID(0, s);
  for (int32_t f = 0; f <= 4; ++f) CHECK(hold.GetValue(f) == 0);
  CHECK(hold.GetValue(7) == 5);  // (7 - 4) / (10 - 4) = 0.5

  AnimVal interval = Channel({{0, 0}, {10, 10}}, INTERP_LINEAR);
  interval.GetKeyInterpByID(0, s);
  s.interval = 3;
  interval.SetKeyInterpByID(0, s);
  for (int32_t f : {3, 4, 5}) CHECK(interval.GetValue(f) == 3);
  s.stagger = true;
  interval.SetKeyInterpByID(0, s);
  const int32_t expected[] = {0, 0, 0, 6, 6, 6, 3, 3, 3};
  for (int32_t f = 0; f < 9; ++f) CHECK(interval.GetValue(f) == expected[f]);
  // A staggered key with interval 0 steps by 1 instead of dividing by zero.
  s.interval = 0;
  interval.SetKeyInterpByID(0, s);
  CHECK(interval.GetValue(5) == 6);
}

TEST_CASE("cycles replay, accumulate and hold", "[model][interp]") {
  // Linear 0 -> 24 over frames 0..24; the key at 24 cycles back to frame 1.
  AnimVal ch = Channel({{0, 0}, {24, 24}}, INTERP_LINEAR);
  ch.SetKeyInterp(24, INTERP_CYCLE, 0, 1);
  CHECK(ch.GetValue(25) == 1);
  CHECK(ch.GetValue(48) == 24);
  CHECK(ch.GetValue(49) == 1);
  // Additive: each lap adds v(24) - v(0).
  ch.SetKeyInterp(24, INTERP_CYCLE, -1000000, 1);
  CHECK(ch.GetValue(25) == 25);
  CHECK(ch.GetValue(49) == 49);
  // A hold of 3 shows the key's own value for frames 25..27, then cycles.
  ch.SetKeyInterp(24, INTERP_CYCLE, 0, 1);
  InterpSetting s;
  ch.GetKeyInterp(24, s);
  s.hold = 3;
  ch.SetKeyInterp(24, s);
  for (int32_t f : {25, 26, 27}) CHECK(ch.GetValue(f) == 24);
  CHECK(ch.GetValue(28) == 1);
  // A cycle key between keys, counting back val1 frames (val2 negative).
  AnimVal mid = Channel({{0, 0}, {10, 10}, {30, 30}}, INTERP_LINEAR);
  mid.SetKeyInterp(10, INTERP_CYCLE, 9, -1);  // target 10 - 9 = 1
  CHECK(mid.GetValue(11) == 1);
  CHECK(mid.GetValue(20) == 10);
}

TEST_CASE("pose keys play an action without writing into it", "[model][interp]") {
  AnimVal ch = Channel({{0, 2}, {10, 5}, {40, 9}}, INTERP_LINEAR);
  ch.ActivateAction("wave");
  ch.SetValue(4, 20);  // action: 0 -> 2 (rest key), 4 -> 20
  ch.ActivateAction("");
  AnimChannel* action = ch.Action(0);
  action->SetKeyInterpByID(0, INTERP_LINEAR, 0, 0);
  action->SetKeyInterpByID(1, INTERP_LINEAR, 0, 0);
  ch.SetKeyInterp(10, INTERP_POSE, 0, -1);
  // On the key: the action at its frame 1 with its first value set to the key's value (5):
  // 5 + (20 - 5) / 4 = 8.75.
  CHECK(ch.GetValue(10) == Approx(8.75f));
  CHECK(ch.GetValue(12) == Approx(5 + 15 * 3 / 4.0f));  // action frame 3
  // Past the action's duration (4) the action carries on to the next key's value (9) through a
  // temporary key at frame 31: at frame 20, action frame 11 = 20 + (9 - 20) * 7 / 27.
  CHECK(ch.GetValue(20) == Approx(20 - 11 * 7 / 27.0f));
  // Nothing was written: the action keeps its two keys and its first value.
  CHECK(action->CountKeys() == 2);
  CHECK(static_cast<AnimVal*>(action)->GetValueByID(0) == 2);
  // An index that names no action behaves as linear between keys.
  ch.SetKeyInterp(10, INTERP_POSE, 3, -1);
  CHECK(ch.GetValue(25) == 7);
  // A pose key as last key plays the action after it.
  AnimVal last = Channel({{0, 2}, {10, 5}}, INTERP_LINEAR);
  last.ActivateAction("a");
  last.SetValue(2, 8);
  last.ActivateAction(nullptr);
  last.SetKeyInterp(10, INTERP_POSE, 0, -1);
  CHECK(last.GetValue(11) == 8);  // the action at its frame 2, its second key
}

TEST_CASE("shape functions of bounce and elastic", "[model][interp]") {
  CHECK(BounceFactor(0, 3, 0.5f) == 0);
  CHECK(BounceFactor(1 / (2 * std::sqrt(3.0f)), 3, 0.5f) == Approx(1));
  CHECK(BounceFactor(1, 3, 0.5f) == Approx(1));
  CHECK(BounceFactor(0.5f, 3, 0.5f) < 1);
  for (int32_t n : {1, 2, 3, 4, 7}) {
    CHECK(ElasticFactor(0, n, 1) == Approx(0).margin(1e-5));
    CHECK(ElasticFactor(1, n, 1) == Approx(1).margin(1e-3));
  }
  for (float m : {0.1f, 0.3f, 0.7f}) CHECK(ElasticFactor(m, 10004, 1) == Approx(1 - ElasticFactor(1 - m, 4, 1)));
}

TEST_CASE("noise is deterministic and bounded by its amplitude", "[model][interp]") {
  AnimVal ch = Channel({{0, 0}, {10, 10}}, INTERP_NOISY, 2.0f, 0.5f);
  AnimVal plain = Channel({{0, 0}, {10, 10}}, INTERP_SMOOTH);
  bool moved = false;
  for (int32_t f = 1; f < 30; ++f) {
    const float v = ch.GetValue(f);
    CHECK(v == ch.GetValue(f));
    CHECK(std::fabs(v - plain.GetValue(f)) <= 2.0f);
    moved = moved || v != plain.GetValue(f);
  }
  CHECK(moved);
  // An amplitude below 1e-6 adds nothing.
  AnimVal quiet = Channel({{0, 0}, {10, 10}}, INTERP_NOISY, 0, 0.5f);
  CHECK(quiet.GetValue(4) == plain.GetValue(4));
}

TEST_CASE("a channel that does not interpolate steps, yet cycles and plays poses", "[model][interp]") {
  AnimVal ch = Channel({{0, 0}, {10, 10}, {20, 20}}, INTERP_LINEAR);
  ch.SetInterpolates(false);
  CHECK(ch.GetValue(5) == 0);
  CHECK(ch.GetValue(15) == 10);
  ch.SetKeyInterp(20, INTERP_CYCLE, 0, 1);
  CHECK(ch.GetValue(21) == 0);   // replays frame 1, stepped
  CHECK(ch.GetValue(30) == 10);  // replays frame 10
}

TEST_CASE("Bezier segments pass their handles and end on the keys", "[model][interp]") {
  AnimVal ch = Channel({{0, 0}, {10, 10}}, INTERP_LINEAR);
  ch.SetKeyInterp(0, INTERP_BEZIER, 0, 0);  // handles measured on the straight line: 45 degrees
  for (int32_t f = 0; f <= 10; ++f) CHECK(ch.GetValue(f) == Approx(static_cast<float>(f)).margin(0.05));
}

TEST_CASE("setting values keys the frame and the cached value", "[model][interp]") {
  AnimVal ch;
  ch.SetCurFrame(12);
  ch.value = 5;
  ch.StoreValue();
  CHECK(ch.GetValue(12) == 5);
  AnimVal at0;
  at0.value = 9;
  at0.AddKey(0);  // at frame 0 the evaluated value is keyed, not the script's
  CHECK(at0.GetValueByID(0) == 0);
  AnimVal reset;
  reset.SetValue(0, 2);
  reset.Reset(30);
  CHECK(reset.GetValue(30) == 2);
  CHECK(reset.CountKeys() == 2);
  AnimVal muted = Channel({{0, 1}, {10, 5}}, INTERP_LINEAR);
  muted.Mute(true);
  muted.SetCurFrame(10);
  CHECK(muted.value == 1);
  muted.Mute(false);
  muted.SetCurFrame(10);
  CHECK(muted.value == 5);
  AnimVal mult;
  mult.SetValue(0, 1);
  mult.MultiplyValues(2);
  CHECK(mult.GetValueByID(0) == -1);
  mult.DivideValues(2);
  CHECK(mult.GetValueByID(0) == 1);
  AnimVal closest = Channel({{0, 0}, {10, 10}}, INTERP_LINEAR);
  CHECK(closest.FrameClosestToValue(3.2f) == 3);
  CHECK(closest.FrameClosestToValue(-50) == 1);  // frame 0 is left out
}
