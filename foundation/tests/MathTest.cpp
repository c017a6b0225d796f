#include "foundation/QK_Math.h"

#include <catch2/catch.hpp>

#include <cmath>

TEST_CASE("rounding, clamping and blends", "[foundation]") {
  struct R {
    float x;
    int32_t expected;
  };
  for (const R& r : {R{2.5f, 3}, R{-2.5f, -3}, R{0.0f, 0}, R{2.49f, 2}, R{-0.4f, 0}, R{7.0f, 7}})
    CHECK(Round(r.x) == r.expected);
  CHECK(Clamp(5, 10, 0) == 10); // reversed bounds: the lower one wins
  CHECK(Clamp(-1, 0, 1) == 0);
  CHECK(Clamp(2, 0, 1) == 1);
  CHECK(Clamp(0.5f, 0, 1) == 0.5f);
  CHECK(Lerp(0.25f, 4, 8) == 5.0f);
  CHECK(Slerp(0.5f, 0, 10) == 5.0f);
  CHECK(Slerp(0.25f, 0, 1) == 0.15625f);
}

TEST_CASE("QK_BezierCurveValue solves the curve for x", "[foundation]") {
  const QK_Vector2 p0(0, 0), p3(10, 20);
  // Handles on the straight line: the curve is the line, within the step tolerance.
  const QK_Vector2 h1(10.0f / 3, 20.0f / 3), h2(20.0f / 3, 40.0f / 3);
  CHECK(QK_BezierCurveValue(0, p0, h1, h2, p3) == 0.0f);
  CHECK(QK_BezierCurveValue(10, p0, h1, h2, p3) == 20.0f);
  CHECK(QK_BezierCurveValue(-3, p0, h1, h2, p3) == 0.0f);
  for (float x = 0.5f; x < 10; x += 0.75f)
    CHECK(QK_BezierCurveValue(x, p0, h1, h2, p3) == Approx(2 * x).margin(0.05));

  // An ease curve: solve x(t) = x by a fine scan, then compare y(t).
  const QK_Vector2 e1(5, 0), e2(5, 20);
  auto bez = [](float t, float a, float b, float c, float d) {
    const float u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
  };
  for (float x : {1.0f, 2.5f, 5.0f, 7.5f, 9.0f}) {
    float t = 0;
    while (bez(t, 0, 5, 5, 10) < x)
      t += 1e-5f;
    INFO("x = " << x);
    CHECK(QK_BezierCurveValue(x, p0, e1, e2, p3) == Approx(bez(t, 0, 0, 20, 20)).margin(0.05));
  }
  // A segment without width answers its start key instead of NaN.
  CHECK(QK_BezierCurveValue(3, QK_Vector2(3, 1), e1, e2, QK_Vector2(3, 9)) == 1.0f);
}

TEST_CASE("QK_BezierCurveValue2 never overshoots its keys", "[foundation]") {
  // Flat segment: the value holds whatever the neighbours are.
  for (float x : {0.0f, 0.3f, 0.7f, 1.0f})
    CHECK(QK_BezierCurveValue2(x, QK_Vector2(-1, -50), QK_Vector2(0, 4), QK_Vector2(1, 4),
                               QK_Vector2(2, 90)) == 4.0f);
  // Neighbours that would swing the curve beyond the keys.
  const QK_Vector2 prev(-1, 0), a(0, 10), b(1, 0), next(2, 10);
  for (float x = 0; x <= 1.0f; x += 0.05f) {
    const float v = QK_BezierCurveValue2(x, prev, a, b, next);
    REQUIRE(v <= 10.0f);
    REQUIRE(v >= 0.0f);
  }
  // Keys on a straight line give the straight line.
  const QK_Vector2 l0(0, 0), l1(1, 1), l2(2, 2), l3(3, 3);
  for (float x = 1; x <= 2; x += 0.125f)
    CHECK(QK_BezierCurveValue2(x, l0, l1, l2, l3) == Approx(x).margin(1e-5));
  CHECK(QK_BezierCurveValue2(1, l0, l1, l2, l3) == 1.0f);
  CHECK(QK_BezierCurveValue2(2, l0, l1, l2, l3) == 2.0f);
}

TEST_CASE("lattice noise draws the values documents were made with", "[foundation]") {
  // The first values of the Windows run-time generator after srand(666) are 2213, 22734 and,
  // at positions 32 and 1024, 5564 and 29721; the lattice holds rand() / 32767 * 2 - 1.
  struct L {
    float x, y, z;
    float value;
  };
  const L lattice[] = {{0, 0, 0, -0.864925f}, {0, 0, 1, 0.387616f}, {0, 1, 0, -0.660390f},
                       {1, 0, 0, 0.814081f}, {32, 32, 33, 0.387616f}, {-32, 0, 1, 0.387616f}};
  for (const L& l : lattice) {
    QK_Vector3 p(l.x - 0.001209f, l.y - 0.001306f, l.z - 0.001413f);
    INFO(l.x << " " << l.y << " " << l.z);
    CHECK(QK_Noise3(p, 1.0f, 1.0f) == Approx(l.value).margin(1e-3));
  }

  // The point is replaced by the scaled and shifted one, also with amplitude 0.
  QK_Vector3 p(2, 3, 4);
  CHECK(QK_Noise3(p, 0.0f, 0.5f) == 0.0f);
  CHECK(p.x == 1.0f + 0.001209f);
  CHECK(p.y == 1.5f + 0.001306f);
  CHECK(p.z == 2.0f + 0.001413f);

  // Within the amplitude, the same on every call, continuous between lattice points.
  for (float x = -5; x < 5; x += 0.37f) {
    QK_Vector3 a(x, x * 0.5f, 1.7f), b(x, x * 0.5f, 1.7f), c(x + 1e-3f, x * 0.5f, 1.7f);
    const float va = QK_Noise3(a, 2.0f, 1.3f);
    REQUIRE(std::fabs(va) <= 2.0f);
    REQUIRE(QK_Noise3(b, 2.0f, 1.3f) == va);
    REQUIRE(QK_Noise3(c, 2.0f, 1.3f) == Approx(va).margin(0.02));
  }
  // Coordinates far beyond the int range stay defined.
  QK_Vector3 far(1e20f, -1e20f, NAN);
  CHECK(std::fabs(QK_Noise3(far, 1.0f, 1.0f)) <= 1.0f);
}

TEST_CASE("fractal noise and noise vectors", "[foundation]") {
  const QK_Vector3 p(1.5f, 2.25f, 0.5f);
  CHECK(QK_FractalNoise(p, 1e-7f, 1.0f) == 0.0f);
  // The octaves at halving scale and amplitude, summed by hand.
  float sum = 0, amp = 1, scale = 0.5f;
  for (int octave = 0; octave < 10; ++octave, amp *= 0.5f, scale *= 0.5f) {
    QK_Vector3 q = p;
    sum += std::fabs(QK_Noise3(q, amp, scale));
  }
  CHECK(QK_FractalNoise(p, 1, 0.5f) == Approx(sum).epsilon(1e-6));
  CHECK(QK_FractalNoise(p, 1, 0.5f) >= 0.0f);

  const QK_Vector3 v = QK_NoiseVector3(p, 1, 1);
  QK_Vector3 a = p, b(p.x + 16, p.y, p.z), c(p.x + 16, p.y, p.z + 16);
  CHECK(v.x == QK_Noise3(a, 1, 1));
  CHECK(v.y == QK_Noise3(b, 1, 1));
  CHECK(v.z == QK_Noise3(c, 1, 1));
  CHECK(QK_NoiseVector3(p, 1e-7f, 1) == QK_Vector3(0, 0, 0));

  const QK_Vector2 w = QK_NoiseVector2(QK_Vector2(3, 4), 2, 0.5f, 7);
  const QK_Vector3 q(3, 4, 7 * 1.3f / 0.5f), q16(19, 4, 7 * 1.3f / 0.5f);
  CHECK(w.x == QK_FractalNoise(q, 2, 0.5f) - 1.0f);
  CHECK(w.y == QK_FractalNoise(q16, 2, 0.5f) - 1.0f);
}

TEST_CASE("noise with a non-finite scale or amplitude is 0 and returns", "[foundation]") {
  const QK_Vector3 p(1.5f, 2.25f, 0.5f);
  const float inf = INFINITY, nan = NAN;
  const struct {
    float amplitude, scale;
  } cases[] = {{1, inf}, {inf, 1}, {1, -inf}, {inf, inf}, {1, nan}, {nan, 1}};
  for (const auto& c : cases) {
    CAPTURE(c.amplitude, c.scale);
    CHECK(QK_FractalNoise(p, c.amplitude, c.scale) == 0.0f);
    CHECK(QK_NoiseVector2(QK_Vector2(3, 4), c.amplitude, c.scale, 7) == QK_Vector2(0, 0));
    CHECK(QK_NoiseVector3(p, c.amplitude, c.scale) == QK_Vector3(0, 0, 0));
  }
}

TEST_CASE("angles, lines and triangles", "[foundation]") {
  const float twoPi = 6.2831855f;
  CHECK(QK_AnglesEqual(-0.1f, twoPi - 0.1f, 1e-4f));
  CHECK_FALSE(QK_AnglesEqual(0, twoPi, 1e-4f));
  CHECK_FALSE(QK_AnglesEqual(0.0005f, 6.2826f, 0.01f));
  CHECK(QK_AnglesEqual(1.0f, 1.0f + 3 * twoPi, 1e-3f));
  CHECK_FALSE(QK_AnglesEqual(INFINITY, 0, 0.1f));
  CHECK_FALSE(QK_AnglesEqual(1e30f, 0.5f, 0.1f)); // returns instead of stepping forever

  QK_Vector2 hit;
  CHECK(QK_LineIntersection(QK_Vector2(0, 0), QK_Vector2(1, 0), QK_Vector2(3, 5), QK_Vector2(3, 7),
                            &hit));
  CHECK(hit == QK_Vector2(3, 0));
  CHECK_FALSE(QK_LineIntersection(QK_Vector2(0, 0), QK_Vector2(1, 1), QK_Vector2(0, 1),
                                  QK_Vector2(1, 2), &hit));

  const QK_Vector2 l1(0, 0), l2(10, 0);
  CHECK(QK_SameSideOfLine(QK_Vector2(1, 1), QK_Vector2(5, 3), l1, l2));
  CHECK_FALSE(QK_SameSideOfLine(QK_Vector2(1, 1), QK_Vector2(5, -3), l1, l2));
  CHECK(QK_SameSideOfLine(QK_Vector2(1, 0), QK_Vector2(5, -3), l1, l2)); // on the line

  const QK_Vector2 a(0, 0), b(4, 0), c(0, 4);
  QK_Vector3 w(9, 9, 9);
  CHECK(QK_PointInTriangle(a, a, b, c, &w));
  CHECK(w == QK_Vector3(1, 0, 0));
  CHECK(QK_PointInTriangle(QK_Vector2(1, 1), a, b, c, &w));
  CHECK(w.x == Approx(0.5f));
  CHECK(w.y == Approx(0.25f));
  CHECK(w.z == Approx(0.25f));
  CHECK_FALSE(QK_PointInTriangle(QK_Vector2(3, 3), a, b, c, &w));
  w = QK_Vector3(9, 9, 9);
  CHECK_FALSE(QK_PointInTriangle(QK_Vector2(1, 1), a, b, QK_Vector2(8, 0), &w));
  CHECK(w == QK_Vector3(9, 9, 9)); // degenerate: untouched
}

TEST_CASE("arc-length tables turn lengths into parameters", "[foundation]") {
  const float straight[8] = {0, 0, 10, 0, 20, 0, 30, 0};
  const float point[8] = {5, 5, 5, 5, 5, 5, 5, 5};

  QK_ArcLengthTable table(16, straight);
  CHECK(table.fTotal == Approx(30.0f));
  for (float s : {0.0f, 3.0f, 7.5f, 15.0f, 29.0f, 30.0f})
    CHECK(table.Lookup(s) == Approx(s / 30.0f).margin(1e-5));
  CHECK(table.Lookup(31.0f) == 1.0f);
  CHECK(table.Lookup(-3.0f) < 0.0f); // extrapolates below 0 in the first step

  QK_ArcLengthTable few(2, straight); // scanned instead of bisected: same answers
  CHECK(few.Lookup(7.5f) == Approx(0.25f).margin(1e-5));

  QK_ArcLengthTable chord(0, straight);
  CHECK(chord.fTotal == Approx(30.0f));
  CHECK(chord.Lookup(5.0f) == 1.0f);
  CHECK(chord.Lookup(0.0f) == 0.0f);

  QK_ArcLengthTable degenerate(8, point);
  CHECK(degenerate.fTotal == 0.0f);
  CHECK(degenerate.Lookup(0.0f) == 0.0f); // no division by a zero-length step
}
