#include "engine/geometry/BQuat.h"

#include <cmath>

BQuat BQuatIdentity() {
  return {1, 0, 0, 0};
}

BQuat BQuatSet(float w, float x, float y, float z) {
  return {w, x, y, z};
}

void BQuatGet(const BQuat& q, float* w, float* x, float* y, float* z) {
  if (w) *w = q.w;
  if (x) *x = q.x;
  if (y) *y = q.y;
  if (z) *z = q.z;
}

BQuat operator+(const BQuat& a, const BQuat& b) {
  return {a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z};
}

BQuat operator-(const BQuat& a, const BQuat& b) {
  return {a.w - b.w, a.x - b.x, a.y - b.y, a.z - b.z};
}

BQuat operator*(float s, const BQuat& q) {
  return {s * q.w, s * q.x, s * q.y, s * q.z};
}

BQuat operator*(const BQuat& q, float s) {
  return s * q;
}

float BQuatDot(const BQuat& a, const BQuat& b) {
  return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

BQuat BQuatMultiply(const BQuat& a, const BQuat& b) {
  return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
          a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

BQuat BQuatSquare(const BQuat& q) {
  return {q.w * q.w - q.x * q.x - q.y * q.y - q.z * q.z, 2 * q.w * q.x, 2 * q.w * q.y,
          2 * q.w * q.z};
}

BQuat BQuatConjugate(const BQuat& q) {
  return {q.w, -q.x, -q.y, -q.z};
}

void BQuatNormalize(BQuat* q) {
  if (!q)
    return;
  const float len = std::sqrt(BQuatDot(*q, *q));
  if (len <= 1e-6f)
    *q = BQuatIdentity();
  else
    *q = (1.0f / len) * *q;
}

BQuat BQuatFromAxisAngle(const VERTEX& axis, float angle) {
  const float s = std::sin(angle / 2);
  return {std::cos(angle / 2), s * axis.x, s * axis.y, s * axis.z};
}

VERTEX BQuatVector(const BQuat& q) {
  return {q.x, q.y, q.z};
}

BQuat BQuatFromMatrix(const float m[16]) {
  auto at = [m](int r, int c) { return m[4 * r + c]; };
  const float trace = at(0, 0) + at(1, 1) + at(2, 2);
  BQuat q;
  if (trace > 0) {
    const float r = std::sqrt(trace + 1);
    const float f = 0.5f / r;
    q.w = r / 2;
    q.x = (at(1, 2) - at(2, 1)) * f;
    q.y = (at(2, 0) - at(0, 2)) * f;
    q.z = (at(0, 1) - at(1, 0)) * f;
    return q;
  }
  int i = 0;
  if (at(1, 1) > at(0, 0))
    i = 1;
  if (at(2, 2) > at(i, i))
    i = 2;
  const int j = (i + 1) % 3, k = (j + 1) % 3;
  const float r = std::sqrt(at(i, i) - (at(j, j) + at(k, k)) + 1);
  const float f = 0.5f / r;
  float v[3];
  v[i] = r / 2;
  q.w = (at(j, k) - at(k, j)) * f;
  v[j] = (at(i, j) + at(j, i)) * f;
  v[k] = (at(i, k) + at(k, i)) * f;
  q.x = v[0];
  q.y = v[1];
  q.z = v[2];
  return q;
}

void BQuatToMatrix(const BQuat& q, float m[16]) {
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  const double s = 2 / (w * w + x * x + y * y + z * z);
  const double r[16] = {1 - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y), 0,
                        s * (x * y - w * z), 1 - s * (x * x + z * z), s * (y * z + w * x), 0,
                        s * (x * z + w * y), s * (y * z - w * x), 1 - s * (x * x + y * y), 0,
                        0, 0, 0, 1};
  for (int i = 0; i < 16; ++i)
    m[i] = static_cast<float>(r[i]);
}

BQuat BQuatSlerp(const BQuat& a, const BQuat& b, float t, int extraTurns) {
  const double d = BQuatDot(a, b);
  const double c = std::fabs(d);
  double s0, s1;
  if (1 - c < 1e-6) {
    s0 = 1 - t;
    s1 = t;
  } else {
    const double theta = std::acos(c);
    const double phi = t * (extraTurns * static_cast<double>(3.1415927f) + theta);
    s0 = std::sin(theta - phi) / std::sin(theta);
    s1 = std::sin(phi) / std::sin(theta);
  }
  if (d < 0)
    s1 = -s1;
  return static_cast<float>(s0) * a + static_cast<float>(s1) * b;
}

BQuat BQuatSpline(const BQuat& q0, const BQuat& q1, const BQuat& q2, const BQuat& q3, float t,
                  int extraTurns) {
  const BQuat l01 = BQuatSlerp(q0, q1, t + 1, extraTurns);
  const BQuat l12 = BQuatSlerp(q1, q2, t, extraTurns);
  const BQuat l23 = BQuatSlerp(q2, q3, t - 1, extraTurns);
  const BQuat l012 = BQuatSlerp(l01, l12, (t + 1) / 2, extraTurns);
  const BQuat l123 = BQuatSlerp(l12, l23, t / 2, extraTurns);
  return BQuatSlerp(l012, l123, t, extraTurns);
}

bool BQuatNearlyEqual(const BQuat& a, const BQuat& b) {
  return std::fabs(a.w - b.w) + std::fabs(a.x - b.x) + std::fabs(a.y - b.y) +
             std::fabs(a.z - b.z) < 3e-6f;
}
