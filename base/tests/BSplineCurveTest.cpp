#include "base/BSplineCurve.h"

#include <catch2/catch.hpp>

#include <cerrno>
#include <cmath>

using Catch::Detail::Approx;

TEST_CASE("two-point splines are lines or slope-bent cubics", "[base]") {
  const float xs[2] = {0, 10}, ys[2] = {0, 5};
  BSplineCurve line;
  REQUIRE(line.Create(xs, ys, 2, false, 0, 0, false, 0, 0));
  CHECK(line.Evaluate(0.5f) == Approx(2.5));
  CHECK(line.Derivative(0.3f) == Approx(5));

  BSplineCurve bent;
  REQUIRE(bent.Create(xs, ys, 2, true, -10, -5, true, 20, 10));
  CHECK(bent.Controls() == std::vector<float>{0, 1.25f, 3.75f, 5});
  CHECK(bent.Evaluate(0) == Approx(0));
  CHECK(bent.Evaluate(1) == Approx(5));
  CHECK(bent.Evaluate(0.5f) == Approx(2.5));
}

TEST_CASE("splines pass through their data points", "[base]") {
  const float xs[5] = {0, 1, 3, 4, 7}, ys[5] = {1, 3, 2, -1, 0};
  BSplineCurve curve;
  REQUIRE(curve.Create(xs, ys, 5, false, 0, 0, false, 0, 0));
  CHECK(curve.Knots()[4] == Approx(1 / 7.0));
  for (int i = 0; i < 5; ++i) {
    const float u = (xs[i] - xs[0]) / (xs[4] - xs[0]);
    CAPTURE(i);
    CHECK(curve.Evaluate(u) == Approx(ys[i]).margin(1e-5));
  }
  CHECK(curve.Evaluate(-0.1f) == 0);
  CHECK(curve.Evaluate(1.1f) == 0);

  const float x3[3] = {0, 1, 3}, y3[3] = {2, 4, 3};
  BSplineCurve three;
  REQUIRE(three.Create(x3, y3, 3, false, 0, 0, false, 0, 0));
  CHECK(three.Knots()[4] == Approx(1 / 3.0));
  CHECK(three.Evaluate(0) == Approx(2));
  CHECK(three.Evaluate(1) == Approx(3));
  CHECK(three.Evaluate(1 / 3.0f) == Approx(4).margin(1e-5));

  // The derivative agrees with a central difference, the Bezier form with the spline.
  for (float u : {0.1f, 0.45f, 0.8f}) {
    const float h = 1e-3f;
    CHECK(curve.Derivative(u) == Approx((curve.Evaluate(u + h) - curve.Evaluate(u - h)) / (2 * h)).epsilon(0.02));
    CHECK(curve.EvaluateBezier(u) == Approx(curve.Evaluate(u)).margin(1e-4));
  }
  BSplineCurve copy(curve);
  CHECK(copy.Evaluate(0.45f) == curve.Evaluate(0.45f));

  const float bad[3] = {0, 0, 1};
  BSplineCurve refused;
  CHECK_FALSE(refused.Create(bad, y3, 3, false, 0, 0, false, 0, 0));
}

TEST_CASE("BAtan2 covers the axes and the origin", "[base]") {
  errno = 0;
  CHECK(BAtan2(0, 0) == 0);
  CHECK(errno == EDOM);
  CHECK(BAtan2(1, 0) == Approx(M_PI / 2));
  CHECK(BAtan2(-1, 0) == Approx(-M_PI / 2));
  for (double a : {-2.0, -0.5, 0.0, 0.7, 3.0})
    for (double b : {-1.5, -0.1, 0.2, 4.0})
      CHECK(BAtan2(a, b) == Approx(std::atan2(a, b)));
}
