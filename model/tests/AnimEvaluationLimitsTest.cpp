// Evaluation at the edges: keys out of frame order, long chains of cycle keys, additive cycles
// checked against the formulas, frames near the ends of the int32 range, and the work that key
// lookup, sorting and string transitions do on large channels.

#include "model/AnimBool.h"
#include "model/AnimString.h"
#include "model/AnimVal.h"
#include "model/AnimVec2.h"
#include "model/tests/ChannelTestSupport.h"

#include <catch2/catch.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <random>

namespace {
// The value of a channel of linear and cycle keys (hold 0, interval 1), straight from the
// formulas: cycles map to earlier frames, additive ones add their whole cycles' rise. Memoised
// by frame, so chains that double their work per key in a plain recursion stay cheap.
struct CycleOracle {
  struct Key {
    int64_t t;
    double v;
    bool cycle, additive;
    int64_t target;
  };
  std::vector<Key> keys;
  std::map<int64_t, double> memo;

  static int64_t CycFrame(int64_t f, int64_t b, int64_t c) {
    return c >= b ? b : c + (f - b - 1) % (b - c + 1);
  }
  static double Cycles(int64_t num, int64_t den) {
    const double q = static_cast<double>(num) / static_cast<double>(den);
    return std::trunc(q) - (q < 0 ? 1 : 0);
  }
  double V(int64_t f) {
    if (f <= keys[0].t) return keys[0].v;
    auto it = memo.find(f);
    if (it != memo.end()) return it->second;
    size_t e = 0;
    while (e + 1 < keys.size() && keys[e + 1].t <= f) ++e;
    const Key& k = keys[e];
    double r;
    if (k.t == f) {
      r = k.v;
    } else if (k.cycle) {
      const double cycled = V(CycFrame(f, k.t, k.target));
      r = k.additive ? cycled + Cycles(f - k.target, k.t - k.target + 1) * (k.v - V(k.target - 1))
                     : cycled;
    } else if (e + 1 == keys.size()) {
      r = k.v;
    } else {
      const Key& n = keys[e + 1];
      r = k.v + (n.v - k.v) * static_cast<double>(f - k.t) / static_cast<double>(n.t - k.t);
    }
    memo[f] = r;
    return r;
  }
};

// Builds the channel an oracle describes.
AnimVal ChannelOf(const CycleOracle& o) {
  AnimVal ch;
  for (const auto& k : o.keys) ch.SetValue(static_cast<int32_t>(k.t), static_cast<float>(k.v));
  for (int32_t i = 0; i < static_cast<int32_t>(o.keys.size()); ++i) {
    const auto& k = o.keys[i];
    if (!k.cycle) {
      ch.SetKeyInterpByID(i, INTERP_LINEAR, 0, 0);
      continue;
    }
    InterpSetting s;
    s.interpMode = INTERP_CYCLE;
    s.val2 = static_cast<float>(k.target);
    if (k.additive) s.SetAdditiveCycle();
    ch.SetKeyInterpByID(i, s);
  }
  return ch;
}

// A chain of n cycle keys every 10 frames, key j cycling to target(j), on a linear first key.
CycleOracle Chain(int32_t n, bool additive, int64_t (*target)(int64_t)) {
  CycleOracle o;
  o.keys.push_back({0, 0.0, false, false, 0});
  for (int32_t j = 1; j <= n; ++j)
    o.keys.push_back({10 * j, static_cast<double>((j * 7) % 5) - 2.0, true, additive, target(j)});
  return o;
}
}  // namespace

TEST_CASE("evaluation ends for any key order", "[model][eval]") {
  SECTION("a pose key that is not the last, with keys out of frame order") {
    AnimVal ch;
    ch.SetValue(10, 1);
    ch.SetValue(20, 2);
    ch.SetValue(40, 4);
    ch.SetKeyInterp(20, INTERP_POSE, 0, -1);
    ch.SetKeyWhenNoRestriction(1, 30);
    CHECK(std::isfinite(ch.GetValue(5)));
  }
  SECTION("random key orders of every mode, with an action to pose, in four kinds") {
    std::mt19937 rng(17);
    const auto pick = [&](int32_t lo, int32_t hi) {
      return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    for (int round = 0; round < 300; ++round) {
      AnimVal val;
      AnimVec2 vec;
      AnimBool flag;
      AnimString text;
      AnimChannel* all[] = {&val, &vec, &flag, &text};
      for (AnimChannel* ch : all) {
        ch->ActivateAction("a");
        ch->AddKey(4);
        ch->AddKey(9);
        ch->ActivateAction(nullptr);
      }
      const int32_t n = pick(2, 7);
      for (int32_t i = 1; i <= n; ++i) {
        const int32_t f = i * 10;
        val.SetValue(f, static_cast<float>(pick(-5, 5)));
        vec.SetValue(f, QK_Vector2{static_cast<float>(pick(-5, 5)), 1.0f});
        flag.SetValue(f, pick(0, 1) == 1);
        text.SetValue(f, pick(0, 1) ? "a" : "b");
      }
      for (AnimChannel* ch : all) {
        std::mt19937 local(round);
        for (int32_t i = 0; i <= n; ++i) {
          InterpSetting s;
          s.interpMode = static_cast<int32_t>(local() % 12);
          s.val1 = static_cast<float>(static_cast<int32_t>(local() % 5)) - 1.0f;
          s.val2 = static_cast<float>(static_cast<int32_t>(local() % 90)) - 20.0f;
          s.hold = static_cast<int32_t>(local() % 3);
          s.interval = static_cast<int32_t>(local() % 3);
          s.stagger = local() % 4 == 0;
          if (s.interpMode == INTERP_CYCLE && local() % 2) s.SetAdditiveCycle();
          ch->SetKeyInterpByID(i, s);
        }
        for (int32_t swaps = 0; swaps < 3; ++swaps)
          ch->SetKeyWhenNoRestriction(static_cast<int32_t>(local() % (n + 1)),
                                      static_cast<int32_t>(local() % 90) - 10);
      }
      for (int32_t f = -5; f < 100; f += 3) {
        CHECK(std::isfinite(val.GetValue(f)));
        CHECK(std::isfinite(vec.GetValue(f).x));
        (void)flag.GetValue(f);
        CHECK(text.GetValue(f) != nullptr);
      }
    }
  }
}

TEST_CASE("cycle chains resolve without deep recursion", "[model][eval]") {
  // Key j (every 10 frames) cycles to one frame after key j-1: frame 10j + o shows 10(j-1) + o,
  // so frame 10n + 5 walks the whole chain down to the first segment.
  const int32_t n = 150000;
  SECTION("numbers") {
    AnimVal ch;
    ch.SetValue(10, 6.0f);
    for (int32_t j = 2; j <= n; ++j) ch.SetValue(10 * j, static_cast<float>(j % 9));
    ch.SetKeyInterpByID(0, INTERP_LINEAR, 0, 0);
    for (int32_t j = 1; j <= n; ++j) ch.SetKeyInterpByID(j, INTERP_CYCLE, 0, 10.0f * (j - 1) + 1);
    CHECK(ch.GetValue(10 * n + 5) == Approx(3.0f));  // halfway from 0 to 6
    CHECK(ch.GetValue(10 * n - 5) == Approx(3.0f));
  }
  SECTION("additive numbers") {
    // Each cycle adds v_j - v_(j-1) (the value before its target is key j-1's), so the chain
    // adds up to v_n - v_0 on top of the first segment's value.
    AnimVal ch;
    ch.SetValue(10, 6.0f);
    for (int32_t j = 2; j <= n; ++j) ch.SetValue(10 * j, static_cast<float>(j % 9));
    ch.SetKeyInterpByID(0, INTERP_LINEAR, 0, 0);
    for (int32_t j = 1; j <= n; ++j) {
      InterpSetting s;
      s.interpMode = INTERP_CYCLE;
      s.val2 = 10.0f * (j - 1) + 1;
      s.SetAdditiveCycle();
      ch.SetKeyInterpByID(j, s);
    }
    CHECK(ch.GetValue(10 * n + 5) == Approx(3.0f + n % 9));
  }
  SECTION("texts") {
    AnimString ch;
    ch.SetValue(0, "first");
    for (int32_t j = 1; j <= n; ++j) ch.SetValue(10 * j, "later");
    for (int32_t j = 1; j <= n; ++j) ch.SetKeyInterpByID(j, INTERP_CYCLE, 0, 10.0f * (j - 1) + 1);
    CHECK(std::string(ch.GetValue(10 * n + 5)) == "first");
  }
}

TEST_CASE("cycles, additive or not, give the values of their formulas", "[model][eval]") {
  SECTION("a chain of additive cycles, each cycling onto the key before it") {
    // The value before each target lies inside the previous cycle, which a plain recursion
    // evaluates twice per key.
    CycleOracle o = Chain(40, true, [](int64_t j) { return 10 * (j - 1); });
    const AnimVal ch = ChannelOf(o);
    for (int32_t f = 0; f <= 430; ++f) {
      INFO("frame " << f);
      CHECK(ch.GetValue(f) == Approx(o.V(f)).margin(1e-3));
    }
  }
  SECTION("random channels of linear, cycle and additive cycle keys") {
    std::mt19937 rng(5);
    for (int round = 0; round < 60; ++round) {
      CycleOracle o;
      o.keys.push_back({0, static_cast<double>(rng() % 7), false, false, 0});
      int64_t t = 0;
      for (int j = 1; j < 12; ++j) {
        t += 1 + rng() % 9;
        const bool cycle = rng() % 3 != 0;
        o.keys.push_back({t, static_cast<double>(rng() % 11) - 5.0, cycle, cycle && rng() % 2 == 0,
                          static_cast<int64_t>(rng() % t)});
      }
      const AnimVal ch = ChannelOf(o);
      for (int32_t f = -2; f <= t + 30; ++f) {
        INFO("round " << round << ", frame " << f);
        CHECK(ch.GetValue(f) == Approx(o.V(f)).margin(1e-3));
      }
    }
  }
  SECTION("an additive cycle whose target lies after it adds nothing") {
    AnimVal ch;
    ch.SetValue(10, 4.0f);
    InterpSetting s;
    s.interpMode = INTERP_CYCLE;
    s.val2 = 15.0f;
    s.SetAdditiveCycle();
    ch.SetKeyInterp(10, s);
    CHECK(ch.GetValue(30) == Approx(4.0f));
  }
}

TEST_CASE("frames near the ends of the int32 range", "[model][eval]") {
  const int32_t lo = -2000000000, hi = 2000000000;
  SECTION("interval, hold and linear progress across the whole range") {
    const struct {
      int32_t interval, hold, frame;
      float expected;
    } cases[] = {
        {1, 0, 1000000000, 75.0f},  // (1e9 - lo) / (hi - lo) = 0.75
        {3, 0, 1000000000, 75.0f},  // 3e9 frames from the key: a whole number of intervals
        {1, 1000000000, 1000000000, 2000000000.0f / 3000000000.0f * 100.0f},
        {1, 0, INT32_MAX, 100.0f},
    };
    for (const auto& c : cases) {
      AnimVal ch;
      ch.SetValue(lo, 0.0f);
      ch.SetValue(hi, 100.0f);
      ch.DeleteKey(0);
      InterpSetting s;
      s.interpMode = INTERP_LINEAR;
      s.interval = c.interval;
      s.hold = c.hold;
      ch.SetKeyInterp(lo, s);
      INFO("interval " << c.interval << ", hold " << c.hold);
      CHECK(ch.GetValue(c.frame) == Approx(c.expected).epsilon(1e-4));
    }
  }
  SECTION("durations stop at the last frame") {
    AnimVal ch;
    ch.SetValue(INT32_MAX - 5, 1.0f);
    InterpSetting s;
    s.hold = 100;
    ch.SetKeyInterp(INT32_MAX - 5, s);
    CHECK(ch.Duration() == INT32_MAX);

    AnimVal posed;
    posed.ActivateAction("walk");
    posed.SetValue(hi, 2.0f);
    posed.ActivateAction(nullptr);
    posed.SetValue(hi, 1.0f);
    posed.SetKeyInterp(hi, INTERP_POSE, 0, -1);
    CHECK(posed.Duration() == INT32_MAX);
    CHECK(std::isfinite(posed.GetValue(INT32_MAX)));
  }
  SECTION("smooth keys at both ends, cycles with far targets, stagger") {
    for (int32_t mode : {INTERP_SMOOTH, INTERP_CYCLE, INTERP_POSE, INTERP_EASE_IN}) {
      AnimVal ch;
      ch.ActivateAction("a");
      ch.SetValue(5, 1.0f);
      ch.ActivateAction(nullptr);
      ch.SetValue(INT32_MIN, 1.0f);
      ch.SetValue(lo, 3.0f);
      ch.SetValue(hi, -2.0f);
      ch.SetValue(INT32_MAX, 5.0f);
      for (int32_t i = 0; i < ch.CountKeys(); ++i) {
        InterpSetting s;
        s.interpMode = mode;
        s.val1 = mode == INTERP_POSE ? 0.0f : 3e9f;
        s.val2 = mode == INTERP_CYCLE ? -1.0f : 1e20f;
        s.interval = 7;
        s.stagger = true;
        s.hold = i == 1 ? INT32_MAX : 0;
        ch.SetKeyInterpByID(i, s);
      }
      for (int32_t f : {INT32_MIN, INT32_MIN + 1, lo + 1, 0, hi + 1, INT32_MAX - 1, INT32_MAX})
        CHECK(std::isfinite(ch.GetValue(f)));
    }
  }
  SECTION("string transitions past a pose key at the last frames") {
    AnimString ch;
    ch.SetValue(0, "a");
    ch.SetValue(INT32_MAX - 10, "b");
    ch.SetKeyInterp(INT32_MAX - 10, INTERP_POSE, 0, -1);
    QK_String from, to;
    float progress = -1;
    ch.GetTransition(INT32_MAX - 1, from, to, progress);
    CHECK(std::string(from.Buffer()) == "b");
    CHECK(std::isfinite(progress));
  }
}

TEST_CASE("key lookup bisects", "[model][eval]") {
  // Frames 0, 3, 6, ...: the last key at or before f is f / 3, counted with the reads it takes.
  const int32_t n = 1000000;
  int64_t reads = 0;
  const auto when = [&reads](int32_t i) {
    ++reads;
    return 3 * i;
  };
  for (int32_t f : {-7, 0, 1, 2999998, 3000000, 1500001, 1234567, 12, 2999997, 5000000}) {
    reads = 0;
    const int32_t expected = std::min(std::max(f, 0) / 3, n - 1);
    CHECK(ClosestKeyID(n, f, when) == expected);
    CHECK(reads <= 2 * 20 + 4);  // log2(1e6) < 20
  }
}

namespace {
// An AnimVal that counts the key exchanges and deletions made on it.
struct CountingVal : AnimVal {
  int64_t calls = 0;
  void SwapKeys(int32_t a, int32_t b) override {
    ++calls;
    AnimVal::SwapKeys(a, b);
  }
  void DeleteKeyByID(int32_t id) override {
    ++calls;
    AnimVal::DeleteKeyByID(id);
  }
};
}  // namespace

TEST_CASE("MakeKeyframesConsistent sorts stably and keeps one key per frame", "[model][keys]") {
  SECTION("against a stable sort and the selection rule") {
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
      for (bool drop : {false, true}) {
        AnimVal ch;
        struct K {
          int32_t when;
          float value;
          bool selected;
        };
        std::vector<K> keys{{0, 0.0f, false}};
        const int32_t n = 1 + static_cast<int32_t>(rng() % 12);
        for (int32_t i = 1; i <= n; ++i) {
          ch.SetValue(i, static_cast<float>(i));
          keys.push_back({i, static_cast<float>(i), false});
        }
        for (int32_t i = 0; i <= n; ++i) {
          keys[i].when = static_cast<int32_t>(rng() % 6);
          keys[i].selected = rng() % 2 == 0;
          ch.SetKeySelectedByID(i, keys[i].selected);
          ch.SetKeyWhenNoRestriction(i, keys[i].when);
        }
        ch.SetRef(true);
        std::stable_sort(keys.begin(), keys.end(), [](const K& a, const K& b) { return a.when < b.when; });
        std::vector<K> expected;
        for (const K& k : keys) {
          if (drop && !expected.empty() && expected.back().when == k.when) {
            if (!(expected.back().selected && !k.selected)) expected.back() = k;
            continue;
          }
          expected.push_back(k);
        }
        bool moved = expected.size() != keys.size();
        ch.MakeKeyframesConsistent(drop);
        REQUIRE(ch.CountKeys() == static_cast<int32_t>(expected.size()));
        for (int32_t i = 0; i < ch.CountKeys(); ++i) {
          CHECK(ch.GetKeyWhen(i) == expected[i].when);
          CHECK(ch.GetValueByID(i) == expected[i].value);
          CHECK(ch.IsKeySelectedByID(i) == expected[i].selected);
        }
        (void)moved;
      }
    }
  }
  SECTION("the ref flag stays when nothing moves") {
    AnimVal ch;
    ch.SetValue(10, 1.0f);
    ch.SetRef(true);
    ch.MakeKeyframesConsistent(true);
    CHECK(ch.IsRef());
    ch.SetKeyWhenNoRestriction(0, 20);
    ch.MakeKeyframesConsistent(false);
    CHECK_FALSE(ch.IsRef());
    CHECK(Frames(ch) == std::vector<int32_t>{10, 20});
  }
  SECTION("keys in reverse order and keys on one frame take no per-key exchanges") {
    const int32_t n = 4000;
    CountingVal reversed;
    for (int32_t i = 1; i < n; ++i) reversed.SetValue(i, static_cast<float>(i));
    for (int32_t i = 0; i < n; ++i) reversed.SetKeyWhenNoRestriction(i, n - i);
    reversed.MakeKeyframesConsistent(true);
    CHECK(reversed.calls < n);
    CHECK(reversed.CountKeys() == n);
    CHECK(reversed.GetKeyWhen(0) == 1);
    CHECK(reversed.GetValueByID(0) == float(n - 1));

    CountingVal stacked;
    for (int32_t i = 1; i < n; ++i) stacked.SetValue(i, static_cast<float>(i));
    for (int32_t i = 0; i < n; ++i) stacked.SetKeyWhenNoRestriction(i, 7);
    stacked.MakeKeyframesConsistent(true);
    CHECK(stacked.calls < n);
    CHECK(stacked.CountKeys() == 1);
    CHECK(stacked.GetValueByID(0) == float(n - 1));  // nothing selected: the last one stays
  }
}

namespace {
// GetTransition of a pose key worked out frame by frame, the way its definition reads.
void TransitionByFrames(const AnimString& ch, int32_t frame, std::string& from, std::string& to,
                        float& progress) {
  const int32_t e = ch.GetClosestKeyID(frame);
  const int32_t te = ch.GetKeyWhen(e);
  const std::string cur = ch.GetValue(frame);
  int32_t s = frame;
  while (s - 1 > te && !ch.HasKey(s - 1) && cur == ch.GetValue(s - 1)) --s;
  from = ch.GetValue(s);
  const int32_t lastFrame = ch.GetKeyWhen(ch.CountKeys() - 1);
  const int32_t limit = frame < lastFrame ? lastFrame : frame + 200;
  int32_t x = frame;
  while (x < limit) {
    ++x;
    if (ch.HasKey(x) || from != ch.GetValue(x)) break;
  }
  to = ch.GetValue(x);
  progress = x == s ? 0.0f : static_cast<float>(frame - s) / static_cast<float>(x - s);
}
}  // namespace

TEST_CASE("string transitions on pose keys follow the key frames", "[model][kinds]") {
  // The action: frames 1 (stands for the pose key's own text), 3 "x", 6 "x", 8 "y", 12 "x".
  const auto build = [](AnimString& ch, bool lastIsPose, int32_t hold, bool validAction) {
    ch.ActivateAction("act");
    ch.SetValue(3, "x");
    ch.SetValue(6, "x");
    ch.SetValue(8, "y");
    ch.SetValue(12, "x");
    ch.ActivateAction(nullptr);
    ch.SetValue(0, "p");
    ch.SetValue(10, "x");
    InterpSetting s;
    s.interpMode = INTERP_POSE;
    s.val1 = validAction ? 0.0f : 4.0f;
    s.val2 = -1;
    s.hold = hold;
    ch.SetKeyInterp(10, s);
    if (!lastIsPose) ch.SetValue(40, "z");
  };
  for (bool lastIsPose : {false, true})
    for (int32_t hold : {0, 3})
      for (bool valid : {true, false}) {
        AnimString ch;
        build(ch, lastIsPose, hold, valid);
        for (int32_t f = 11; f < (lastIsPose ? 70 : 40); ++f) {
          std::string from, to;
          float progress;
          TransitionByFrames(ch, f, from, to, progress);
          QK_String gotFrom, gotTo;
          float got;
          ch.GetTransition(f, gotFrom, gotTo, got);
          INFO("last pose " << lastIsPose << ", hold " << hold << ", valid " << valid << ", frame " << f);
          CHECK(std::string(gotFrom.Buffer()) == from);
          CHECK(std::string(gotTo.Buffer()) == to);
          CHECK(got == Approx(progress));
        }
      }
  SECTION("the next key far away") {
    AnimString ch;
    build(ch, true, 0, true);
    ch.SetValue(INT32_MAX - 5, "far");
    QK_String from, to;
    float progress;
    ch.GetTransition(1000000000, from, to, progress);
    CHECK(std::string(from.Buffer()) == "x");
    CHECK(std::string(to.Buffer()) == "far");
    // The last run of "x" starts on action frame 12, main frame 10 + 12 - 1.
    CHECK(progress == Approx(static_cast<float>(1000000000 - 21) / static_cast<float>(INT32_MAX - 5 - 21)));
  }
}
