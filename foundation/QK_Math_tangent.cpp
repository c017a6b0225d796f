#include "foundation/QK_Math.h"

// The tangent normalises with the vector code, so it sits apart from the routines that need only
// arithmetic.

namespace {

float cubic(float t, float c0, float c1, float c2, float c3) {
  const float u = 1.0f - t;
  return u * u * u * c0 + 3.0f * t * u * u * c1 + 3.0f * t * t * u * c2 + t * t * t * c3;
}

QK_Vector2 curve_point(const float c[8], float t) {
  return QK_Vector2(cubic(t, c[0], c[2], c[4], c[6]), cubic(t, c[1], c[3], c[5], c[7]));
}

} // namespace

QK_Vector2 QK_BezierTangent(float t, const float curve[8]) {
  QK_Vector2 d;
  if (t < 0.995f) {
    const QK_Vector2 a = curve_point(curve, t);
    const QK_Vector2 b = curve_point(curve, t + 0.005f);
    d.x = b.x - a.x;
    d.y = b.y - a.y;
  } else {
    const QK_Vector2 a = curve_point(curve, t - 0.005f);
    const QK_Vector2 b = curve_point(curve, t);
    d.x = b.x - a.x;
    d.y = b.y - a.y;
  }
  d.NormMe();
  return d;
}
