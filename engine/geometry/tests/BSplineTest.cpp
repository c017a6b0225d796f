#include <catch2/catch.hpp>
#include <cmath>
#include <vector>

#include "engine/geometry/BSpline2D.h"

TEST_CASE("spline editing keeps points sorted and unique", "[geometry]") {
  BSpline2D base;
  BAcmSpline acm;
  for (BSpline2D* s : {&base, static_cast<BSpline2D*>(&acm)}) {
    CHECK(s->AddPoint(2, 20, true) == 1);
    CHECK(s->AddPoint(0, 0, true) == 1);
    CHECK(s->AddPoint(1, 10, true) == 2);
    CHECK(s->AddPoint(1, 99, true) == 2);  // an existing x
    CHECK(s->GetCurrent() == 2);
    float x, y;
    s->GetPoint(2, &x, &y);
    CHECK(x == 1);
    CHECK(y == (s == &acm ? 99 : 10));
    s->GetPoint(0, &x, &y);
    CHECK((x == -1 && y == -1));
    s->GetPoint(4, &x, &y);
    CHECK((x == -1 && y == -1));
    int16_t back, fwd;
    CHECK(s->Locate(1, &back, &fwd) == 1);
    CHECK(back == 2);
    int16_t i = 3;
    CHECK(s->MovePoint(&i, -1, 5) == 1);  // past the first point: re-added in front
    CHECK(i == 1);
    s->DeletePoint(1);
    s->DeletePoint(1);
    CHECK(s->GetCount() == 1);
    CHECK(s->Evaluate(-5) == s->Evaluate(5));  // one point: constant
    s->DeletePoint(1);
    CHECK(s->GetCount() == 0);
    CHECK(s->Evaluate(3) == 0);
  }
}

TEST_CASE("the tension spline passes through its points and continues its end chords",
          "[geometry]") {
  const float xs[9] = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 1};
  const float ys[9] = {20, 11, 6, 3.5f, 2.3f, 1.238f, 0.98555f, 0.803f, 0.575f};
  BAcmSpline s;
  CHECK(s.GetTension() == 1.0f);
  for (int i = 8; i >= 0; --i) s.AddPoint(xs[i], ys[i], false);
  s.Prepare();
  CHECK(s.Evaluate(0) == 20);
  CHECK(s.Evaluate(1) == 0.575f);
  for (int i = 0; i < 9; ++i) {
    INFO(i);
    CHECK(s.Evaluate(xs[i]) == Approx(ys[i]).epsilon(1e-4));
    for (float tension : {0.0f, 0.5f, 4.0f})
      CHECK(s.EvaluateWithTension(xs[i], tension) == Approx(ys[i]).epsilon(1e-4));
  }
  CHECK(s.Evaluate(1.2f) == Approx(0.575f + 0.2f * (0.575f - 0.803f) / 0.2f));
  // Between points the curve is smooth and monotone for this falloff.
  float previous = s.Evaluate(0);
  for (float x = 0.01f; x < 1; x += 0.01f) {
    const float v = s.Evaluate(x);
    CHECK(v < previous);
    previous = v;
  }
  CHECK(s.EvaluateWithTension(0.5f, 0) != s.Evaluate(0.5f));
  BAcmSpline copy(s);
  CHECK(copy.Evaluate(0.55f) == s.Evaluate(0.55f));

  BAcmSpline two(0, 1, 1, 0, 0);
  CHECK(two.Evaluate(2) == -1);
  CHECK(two.Evaluate(0.25f) == 0.75f);
  BSpline2D flat(0, 1, 1, 0, 0);
  CHECK(flat.Evaluate(2) == 0);
  CHECK(flat.Evaluate(0.25f) == 0.75f);
}

TEST_CASE("the Hermite spline interpolates with three-point and natural slopes", "[geometry]") {
  for (int n : {3, 4, 7}) {
    INFO(n);
    BSpline2D s;
    std::vector<float> xs, ys;
    for (int i = 0; i < n; ++i) {
      xs.push_back(float(i * i) * 0.5f);
      ys.push_back(std::sin(float(i)));
      s.AddPoint(xs.back(), ys.back(), false);
    }
    s.Prepare();
    for (int i = 0; i < n; ++i) CHECK(s.Evaluate(xs[i]) == Approx(ys[i]).margin(1e-6));
    // A straight line is kept straight by either slope rule.
    BSpline2D line;
    for (int i = 0; i < n; ++i) line.AddPoint(xs[i], 3 * xs[i] + 1, true);
    for (float x = 0; x < xs.back(); x += 0.37f) CHECK(line.Evaluate(x) == Approx(3 * x + 1));
  }
}

#include "engine/geometry/BTCBSpline.h"

TEST_CASE("the TCB spline", "[geometry]") {
  const float t[3] = {0, 10, 20}, v[3] = {0, 10, 0};
  BTCBSpline loose(t, v, 3, 0, 0, 0, false, 0, 0, false, 0, 0);
  BTCBSpline eased(t, v, 3, 1, 0, 0, false, 0, 0, false, 0, 0);
  struct Case {
    float time, loose, eased;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{5, 6.25f, 5}, Case{10, 10, 10}, Case{20, 0, 0},
                        Case{-1, 0, 0}, Case{21, 0, 0}}) {
    INFO(c.time);
    CHECK(loose.Evaluate(c.time) == Approx(c.loose));
    CHECK(eased.Evaluate(c.time) == Approx(c.eased));
  }
  const float one = 3;
  BTCBSpline single(&t[1], &one, 1, 0, 0, 0, false, 0, 0, false, 0, 0);
  CHECK(single.Evaluate(10) == 3);
  CHECK(single.Evaluate(11) == 0);
  BTCBSpline withEnd(t, v, 3, 0, 0, 0, false, 0, 0, true, 30, 10);
  CHECK(withEnd.Evaluate(15) != loose.Evaluate(15));  // the incoming tangent at the last key
  CHECK(withEnd.Evaluate(25) == 0);                   // no segment beyond it
  float offset = 0;
  CHECK(withEnd.LocateSegment(12, &offset) == 2);
  CHECK(offset == 2);
  CHECK(withEnd.LocateSegment(30, &offset) == -1);

  BTCBSpline edited(t, v, 3, 0, 0, 0, false, 0, 0, false, 0, 0);
  edited.SetAllKeys(1, 0, 0);
  CHECK(edited.Evaluate(5) == Approx(6.25f));
  edited.RecomputeSegment(0);
  CHECK(edited.Evaluate(5) == Approx(5));
  CHECK(edited.Evaluate(15) == Approx(loose.Evaluate(15)));
  float handles[6];
  CHECK(loose.ExportHandles(handles) == 2);
  CHECK(handles[0] == 0);
  CHECK(handles[1] == Approx(10 / 3.0f));
  BTCBSpline empty;
  CHECK(empty.Evaluate(0) == 0);
  CHECK(empty.ExportHandles(handles) == 0);
}
