#include "foundation/QK_Math.h"

#include <catch2/catch.hpp>

TEST_CASE("Bezier tangents are unit directions", "[foundation]") {
  const float straight[8] = {0, 0, 10, 0, 20, 0, 30, 0};
  const QK_Vector2 t0 = QK_BezierTangent(0.5f, straight);
  CHECK(t0.x == Approx(1.0f));
  CHECK(t0.y == Approx(0.0f).margin(1e-6));
  const QK_Vector2 tEnd = QK_BezierTangent(1.0f, straight);
  CHECK(tEnd.x == Approx(1.0f));
  const float arc[8] = {0, 0, 0, 10, 10, 10, 10, 0};
  const QK_Vector2 up = QK_BezierTangent(0.0f, arc);
  // A forward difference of 0.005: close to the true direction, and of unit length.
  CHECK(up.x == Approx(0.0f).margin(0.01));
  CHECK(up.y == Approx(1.0f).epsilon(1e-3));
  CHECK(up.x * up.x + up.y * up.y == Approx(1.0f));
  const QK_Vector2 top = QK_BezierTangent(0.5f, arc);
  CHECK(top.x == Approx(1.0f).epsilon(1e-3));
  const float point[8] = {5, 5, 5, 5, 5, 5, 5, 5};
  CHECK(QK_BezierTangent(0.3f, point) == QK_Vector2(0, 1));
}
