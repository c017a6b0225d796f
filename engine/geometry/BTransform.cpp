#include "engine/geometry/BTransform.h"

#include <cmath>
#include <cstring>

#include "base/BMath.h"
#include "base/BSplineCurve.h"
#include "engine/geometry/BMatrix4.h"

namespace {

constexpr float kDegrees = 57.295776f;

void axis_vectors(const float m[16], float origin[3], float ex[3], float ey[3], float ez[3]) {
  float pts[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  BMatrix4TransformPoints(pts, pts, 4, m);
  for (int i = 0; i < 3; ++i) {
    origin[i] = pts[i];
    ex[i] = pts[3 + i] - pts[i];
    ey[i] = pts[6 + i] - pts[i];
    ez[i] = pts[9 + i] - pts[i];
  }
}

float length(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

float triple(const float a[3], const float b[3], const float c[3]) {
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  return x * c[0] + y * c[1] + z * c[2];
}

// The angles (degrees) of m with the scales removed.
void rotation_angles(const float m[16], float sx, float sy, float sz, const int32_t order[3],
                     bool nearest, const float previous[3], float angles[3]) {
  float d[16];
  BMatrix4Identity(d);
  d[0] = sx != 0 ? 1 / sx : 100000.0f;
  d[5] = sy != 0 ? 1 / sy : 100000.0f;
  d[10] = sz != 0 ? 1 / sz : 100000.0f;
  float r[16];
  BMatrix4Multiply(d, m, r);
  if (nearest)
    BMatrix4ToEulerAngles(r, angles, order, previous[0], previous[1], previous[2]);
  else
    BMatrix4EulerAngles(r, angles, order);
}

void decompose(const int32_t order[3], const float m[16], bool sign, bool nearest, float* sx,
               float* sy, float* sz, float* rx, float* ry, float* rz, float* tx, float* ty,
               float* tz) {
  float origin[3], ex[3], ey[3], ez[3];
  axis_vectors(m, origin, ex, ey, ez);
  float s[3] = {length(ex), length(ey), length(ez)};
  if (sign) BMatrix4ExtractScale(m, &s[0], &s[1], &s[2]);
  float* outs[3] = {rx, ry, rz};
  float previous[3] = {rx ? *rx : 0, ry ? *ry : 0, rz ? *rz : 0};
  float angles[3];
  rotation_angles(m, s[0], s[1], s[2], order, nearest, previous, angles);
  for (int k = 0; k < 3; ++k)
    if (order[k] >= 0 && order[k] <= 2 && outs[order[k]]) *outs[order[k]] = angles[k];
  if (sx) *sx = s[0];
  if (sy) *sy = s[1];
  if (sz) *sz = s[2];
  if (tx) *tx = origin[0];
  if (ty) *ty = origin[1];
  if (tz) *tz = origin[2];
}

}  // namespace

void BMatrix4ExtractScale(const float m[16], float* sx, float* sy, float* sz) {
  float origin[3], ex[3], ey[3], ez[3];
  axis_vectors(m, origin, ex, ey, ez);
  float x = length(ex), y = length(ey), z = length(ez);
  if (triple(ex, ey, ez) < 0)
    z = -z;
  else if (triple(ez, ex, ey) < 0)
    y = -y;
  else if (triple(ey, ez, ex) < 0)
    x = -x;
  if (sx) *sx = x;
  if (sy) *sy = y;
  if (sz) *sz = z;
}

void BMatrix4EulerAngles(const float m[16], float angles[3], const int32_t order[3]) {
  const int i = order[0], j = order[1];
  if (i < 0 || i > 2 || j < 0 || j > 2) return;
  const bool even = j == (i + 1) % 3;
  const int d = even ? i : (i + 2) % 3;
  const int r0 = i, r1 = (i + 1) % 3, r2 = (i + 2) % 3;
  const int c0 = d, c1 = (d + 1) % 3, c2 = (d + 2) % 3;
  auto at = [m](int r, int c) { return static_cast<double>(m[4 * r + c]); };
  const double u0 = at(r0, c0), u1 = at(r0, c1), u2 = at(r0, c2);
  const double k0 = at(r1, c0), k1 = at(r1, c1);
  const double w0 = at(r2, c0), w1 = at(r2, c1);
  double t1, t2, t3;
  if (even) {
    t3 = (u0 == 0 && u1 == 0) ? 0 : BAtan2(u1, u0);
    const double s3 = BFastSin(t3), c3 = BFastCos(t3);
    t2 = BAtan2(-u2, u0 * c3 + u1 * s3);
    t1 = BAtan2(w0 * s3 - w1 * c3, k1 * c3 - k0 * s3);
  } else {
    t3 = (u0 == 0 && u1 == 0) ? 0 : BAtan2(-u0, u1);
    const double s3 = BFastSin(t3), c3 = BFastCos(t3);
    t2 = BAtan2(u2, u1 * c3 - u0 * s3);
    t1 = BAtan2(k0 * c3 + k1 * s3, w0 * c3 + w1 * s3);
  }
  angles[0] = static_cast<float>(t1) * kDegrees;
  angles[1] = static_cast<float>(t2) * kDegrees;
  angles[2] = static_cast<float>(t3) * kDegrees;
}

void BMatrix4Decompose(const float m[16], float* sx, float* sy, float* sz, float* rx, float* ry,
                       float* rz, float* tx, float* ty, float* tz) {
  const int32_t xyz[3] = {0, 1, 2};
  decompose(xyz, m, false, false, sx, sy, sz, rx, ry, rz, tx, ty, tz);
}

void BMatrix4DecomposeSigned(const float m[16], float* sx, float* sy, float* sz, float* rx,
                             float* ry, float* rz, float* tx, float* ty, float* tz) {
  const int32_t xyz[3] = {0, 1, 2};
  decompose(xyz, m, true, false, sx, sy, sz, rx, ry, rz, tx, ty, tz);
}

void BMatrix4DecomposeOrder(const int32_t order[3], const float m[16], float* sx, float* sy,
                            float* sz, float* rx, float* ry, float* rz, float* tx, float* ty,
                            float* tz) {
  decompose(order, m, true, false, sx, sy, sz, rx, ry, rz, tx, ty, tz);
}

void BMatrix4DecomposeNearest(const int32_t order[3], const float m[16], float* sx, float* sy,
                              float* sz, float* rx, float* ry, float* rz, float* tx, float* ty,
                              float* tz) {
  decompose(order, m, true, true, sx, sy, sz, rx, ry, rz, tx, ty, tz);
}

int BPointInTriangle3D(const float triangle[9], const float point[3], float weights[3]) {
  if (!triangle || !point || !weights) return 0;
  float edge[3] = {triangle[0] - triangle[3], triangle[1] - triangle[4],
                   triangle[2] - triangle[5]};
  const float len = length(edge);
  if (!(len > 0)) return 0;
  const float s = 1 / len;
  // Corners and point scaled by s, with the second corner at the origin.
  float p[12];
  for (int k = 0; k < 3; ++k) {
    for (int c = 0; c < 3; ++c) p[3 * c + k] = (triangle[3 * c + k] - triangle[3 + k]) * s;
    p[9 + k] = (point[k] - triangle[3 + k]) * s;
  }
  float m[16];
  float from[3] = {p[0], p[1], p[2]}, xAxis[3] = {1, 0, 0};
  BMatrix4RotateVectorToVector(from, xAxis, m);
  BMatrix4TransformPoints(p, p, 4, m);
  // The in-plane direction towards the third corner goes onto +y.
  const float e1[3] = {p[0] - p[3], p[1] - p[4], p[2] - p[5]};
  const float e2[3] = {p[6] - p[3], p[7] - p[4], p[8] - p[5]};
  const float c21[3] = {e2[1] * e1[2] - e2[2] * e1[1], e2[2] * e1[0] - e2[0] * e1[2],
                        e2[0] * e1[1] - e2[1] * e1[0]};
  float inPlane[3] = {e1[1] * c21[2] - e1[2] * c21[1], e1[2] * c21[0] - e1[0] * c21[2],
                      e1[0] * c21[1] - e1[1] * c21[0]};
  float yAxis[3] = {0, 1, 0};
  if (length(inPlane) > 0) {
    BMatrix4RotateVectorToVector(inPlane, yAxis, m);
    BMatrix4TransformPoints(p, p, 4, m);
  }
  return BPointInTriangle2D(p, p + 9, weights);
}
