#pragma once
// Free-standing numeric routines: interpolation, the two cubic segment evaluators of animated
// values, lattice value noise, Bezier arc-length tables and a few 2D predicates. All compute in
// float and keep no state except the noise table, which is built once and never changes.

#include "foundation/QK_Vector.h"

#include <cstdint>

// Rounds half away from zero: x + 0.5 when x > 0, else x - 0.5, then truncates.
inline int32_t Round(float x) {
  return static_cast<int32_t>(x > 0.0f ? x + 0.5f : x - 0.5f);
}

// lo when v < lo; otherwise hi when v > hi; otherwise v. The lower bound is tested first, so it
// wins when the bounds are reversed.
inline float Clamp(float v, float lo, float hi) {
  if (v < lo)
    return lo;
  if (v > hi)
    return hi;
  return v;
}

inline float Lerp(float t, float a, float b) {
  return (b - a) * t + a;
}

// Smooth-step blend of a and b.
inline float Slerp(float t, float a, float b) {
  return (b - a) * (3.0f * t * t - 2.0f * t * t * t) + a;
}

// The system's default alert sound. Linux has no portable beep without a window, so this is a
// no-op until the window layer gives one.
void Beep();
// Sleeps the calling thread for the given milliseconds (nothing for 0 or less).
void Snooze(int32_t milliseconds);

// --- Cubic segments -----------------------------------------------------------------------------

// The y of the 2D cubic Bezier curve p0..p3 (keys p0 and p3, handles p1 and p2) at the point whose
// x is the argument: p0.y at or before p0.x, p3.y at or after p3.x.
[[nodiscard]] float QK_BezierCurveValue(float x, const QK_Vector2& p0, const QK_Vector2& p1,
                                        const QK_Vector2& p2, const QK_Vector2& p3);
// Smooth interpolation between the keys p1 and p2 (each (frame, value)), with p0 the key before and
// p3 the key after: a cubic in value over the linear parameter, never leaving the range between
// p1.y and p2.y.
[[nodiscard]] float QK_BezierCurveValue2(float x, const QK_Vector2& p0, const QK_Vector2& p1,
                                         const QK_Vector2& p2, const QK_Vector2& p3);

// Unit direction of the 2D cubic Bezier curve {x0, y0, x1, y1, x2, y2, x3, y3} at t, by a finite
// difference of 0.005; (0, 1) where the curve does not move.
[[nodiscard]] QK_Vector2 QK_BezierTangent(float t, const float curve[8]);

// --- Noise ----------------------------------------------------------------------------------------

// Builds the 32 x 32 x 32 noise table from the standard generator seeded with 666. Called on first
// use of the noise; safe to call from several threads.
void QK_InitNoiseTable();
// Lattice value noise in -amplitude..amplitude. The point is replaced by the scaled and shifted
// point that was looked up.
[[nodiscard]] float QK_Noise3(QK_Vector3& point, float amplitude, float scale);
// Sum of the absolute noise over octaves of halving scale and amplitude; 0 when amplitude < 1e-6.
[[nodiscard]] float QK_FractalNoise(const QK_Vector3& point, float amplitude, float scale);
// Three noise values at p, p + (16, 0, 0) and p + (16, 0, 16); (0, 0, 0) when amplitude < 1e-6.
[[nodiscard]] QK_Vector3 QK_NoiseVector3(const QK_Vector3& point, float amplitude, float scale);
// A 2D jitter offset: fractal noise at (x, y, seed * 1.3 / scale) and at x + 16, each less
// amplitude / 2.
[[nodiscard]] QK_Vector2 QK_NoiseVector2(const QK_Vector2& point, float amplitude, float scale,
                                         int32_t seed);

// --- Angles, lines and triangles ------------------------------------------------------------------

// True when the angles (radians) differ by less than tolerance, directly or once both are brought
// into 0..2pi. Angles on either side of 0 are not brought together.
[[nodiscard]] bool QK_AnglesEqual(float a, float b, float tolerance);
// Intersection of the infinite lines a1-a2 and b1-b2; false when they are parallel.
[[nodiscard]] bool QK_LineIntersection(const QK_Vector2& a1, const QK_Vector2& a2,
                                       const QK_Vector2& b1, const QK_Vector2& b2,
                                       QK_Vector2* point);
// True when p and q lie on the same side of the line l1-l2; a point on the line counts as both.
[[nodiscard]] bool QK_SameSideOfLine(const QK_Vector2& p, const QK_Vector2& q, const QK_Vector2& l1,
                                     const QK_Vector2& l2);
// True when p lies in the triangle abc (with a tolerance of 0.001 in the weights); the barycentric
// weights of a, b and c go to weights unless the triangle is degenerate (then false and untouched).
[[nodiscard]] bool QK_PointInTriangle(const QK_Vector2& p, const QK_Vector2& a, const QK_Vector2& b,
                                      const QK_Vector2& c, QK_Vector3* weights);

// --- Arc length -----------------------------------------------------------------------------------

// Cumulative lengths of a 2D cubic Bezier curve sampled at n even parameter steps, to turn a
// length along the curve into a parameter.
class QK_ArcLengthTable {
public:
  // curve: {x0, y0, x1, y1, x2, y2, x3, y3}. A negative n counts as 0 (the chord only).
  QK_ArcLengthTable(int32_t n, const float curve[8]);
  ~QK_ArcLengthTable();
  QK_ArcLengthTable(const QK_ArcLengthTable&) = delete;
  QK_ArcLengthTable& operator=(const QK_ArcLengthTable&) = delete;

  // The parameter at length s along the curve, interpolated within its step. Beyond the total
  // length: 1, or 0 when s < 1e-6. A step of zero length answers its starting parameter.
  [[nodiscard]] float Lookup(float s) const;

  int32_t fCount;       // n, the number of steps
  float fTotal;         // total length
  float* fParameters;   // n + 1 parameters, owned
  float* fLengths;      // n + 1 cumulative lengths, owned
};
