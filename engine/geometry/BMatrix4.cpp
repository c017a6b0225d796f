#include "engine/geometry/BMatrix4.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/BMath.h"
#include "engine/geometry/BVector.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kPi = 3.1415927f;

float dot3(const float a[3], const float b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void cross3(const float a[3], const float b[3], float out[3]) {
  const VERTEX c = Cross(VERTEX(a[0], a[1], a[2]), VERTEX(b[0], b[1], b[2]));
  std::memcpy(out, &c, sizeof c);
}

// Unit length in place; a zero vector stays zero.
void normalise3(float v[3]) {
  const float len = std::sqrt(dot3(v, v));
  if (len > 0)
    for (int i = 0; i < 3; ++i)
      v[i] /= len;
}

bool all_within(const float v[3], float limit) {
  return std::fabs(v[0]) < limit && std::fabs(v[1]) < limit && std::fabs(v[2]) < limit;
}

// The rotation matrix of the axis and the angle in radians (axis taken as given).
void axis_angle_matrix(const float axis[3], float radians, float target[16]) {
  const float x = axis[0], y = axis[1], z = axis[2];
  const float c = BFastCos(radians), s = BFastSin(radians), t = 1 - c;
  const float m[16] = {x * x + (1 - x * x) * c, x * y * t + z * s, x * z * t - y * s, 0,
                       x * y * t - z * s, y * y + (1 - y * y) * c, y * z * t + x * s, 0,
                       x * z * t + y * s, y * z * t - x * s, z * z + (1 - z * z) * c, 0,
                       0, 0, 0, 1};
  std::memcpy(target, m, sizeof m);
}

// A half turn that carries from onto -from: about hint with its part along from removed (the
// hint alone is not always perpendicular to from), or about any perpendicular when nothing
// remains.
void half_turn(const float from[3], const float hint[3], float target[16]) {
  float axis[3] = {hint[0], hint[1], hint[2]};
  const float along = dot3(axis, from);
  for (int i = 0; i < 3; ++i)
    axis[i] -= along * from[i];
  if (all_within(axis, 1e-5f)) {
    const float other[3] = {std::fabs(from[0]) < 0.9f ? 1.0f : 0.0f,
                            std::fabs(from[0]) < 0.9f ? 0.0f : 1.0f, 0.0f};
    cross3(from, other, axis);
  }
  const float origin[3] = {0, 0, 0};
  BMatrix4RotateAboutLine(origin, axis, kPi, target);
}

}  // namespace

void BMatrix4Copy(const float source[16], float target[16]) {
  if (source != target)
    std::memmove(target, source, 16 * sizeof(float));
}

int BMatrix4Identity(float target[16]) {
  std::memset(target, 0, 16 * sizeof(float));
  target[0] = target[5] = target[10] = target[15] = 1;
  return 0;
}

void BMatrix4Multiply(const float a[16], const float b[16], float target[16]) {
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] +
                     a[4 * i + 3] * b[12 + j];
  std::memcpy(target, r, sizeof r);
}

void BMatrix4MultiplyAffine(const float a[16], const float b[16], float target[16]) {
  float r[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) {
      float sum = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j];
      if (i == 3)
        sum += b[12 + j];
      r[4 * i + j] = sum;
    }
    r[4 * i + 3] = i == 3 ? 1.0f : 0.0f;
  }
  std::memcpy(target, r, sizeof r);
}

void BMatrix4Scale(float sx, float sy, float sz, float target[16]) {
  std::memset(target, 0, 16 * sizeof(float));
  target[0] = sx;
  target[5] = sy;
  target[10] = sz;
  target[15] = 1;
}

void BMatrix4Translate(float tx, float ty, float tz, float target[16]) {
  BMatrix4Identity(target);
  target[12] = tx;
  target[13] = ty;
  target[14] = tz;
}

void BMatrix4CopyAndTranslate(const float source[16], float dx, float dy, float dz,
                              float target[16]) {
  BMatrix4Copy(source, target);
  target[12] += dx;
  target[13] += dy;
  target[14] += dz;
}

void BMatrix4Transpose(const float source[16], float target[16]) {
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[4 * j + i] = source[4 * i + j];
  std::memcpy(target, r, sizeof r);
}

void BMatrix4RotateAxis(char axis, float angle, float target[16]) {
  if (axis != 'x' && axis != 'y' && axis != 'z')
    return;
  const float c = BFastCos(angle), s = BFastSin(angle);
  BMatrix4Identity(target);
  switch (axis) {
    case 'x':
      target[5] = c; target[6] = s; target[9] = -s; target[10] = c;
      break;
    case 'y':
      target[0] = c; target[2] = -s; target[8] = s; target[10] = c;
      break;
    default:
      target[0] = c; target[1] = s; target[4] = -s; target[5] = c;
      break;
  }
}

void BMatrix4RotateAxisAngle(const float axis[3], float degrees, float target[16]) {
  if (degrees > -1e-5f && degrees < 1e-5f) {
    BMatrix4Identity(target);
    return;
  }
  axis_angle_matrix(axis, degrees * kDegToRad, target);
}

void BMatrix4RotateAboutLine(const float a[3], const float b[3], float angle, float target[16]) {
  if (angle > -1e-5f && angle < 1e-5f) {
    BMatrix4Identity(target);
    return;
  }
  float axis[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  normalise3(axis);
  axis_angle_matrix(axis, angle, target);
}

void BMatrix4RotateVectorToVector(float from[3], float to[3], float target[16]) {
  normalise3(from);
  normalise3(to);
  float axis[3];
  cross3(from, to, axis);
  if (all_within(axis, 1e-5f)) {
    if (dot3(from, to) > 0) {
      BMatrix4Identity(target);
    } else {
      const float hint[3] = {from[1], from[2], from[0]};
      half_turn(from, hint, target);
    }
    return;
  }
  normalise3(axis);
  const double d = dot3(from, to);
  double degrees;
  if (d >= 0.9999999999)
    degrees = 0;
  else if (d <= -0.9999999999)
    degrees = 180;
  else
    degrees = std::acos(d) * 57.2957763671875;
  BMatrix4RotateAxisAngle(axis, static_cast<float>(degrees), target);
}

void BMatrix4RotateVectorToVectorPart(float from[3], float to[3], float target[16],
                                      float fraction) {
  if (all_within(from, 0.001f) || all_within(to, 0.001f)) {
    BMatrix4Identity(target);
    return;
  }
  normalise3(from);
  normalise3(to);
  float axis[3];
  cross3(from, to, axis);
  if (all_within(axis, 0.001f)) {
    if (dot3(from, to) > 0) {
      BMatrix4Identity(target);
    } else {
      const float hint[3] = {from[1] + 0.1f, from[2], from[0]};
      half_turn(from, hint, target);
    }
    return;
  }
  normalise3(axis);
  float d = dot3(from, to);
  d = d > 1 ? 1 : d < -1 ? -1 : d;
  BMatrix4RotateAxisAngle(axis, std::acos(d) * (fraction * 57.295776f), target);
}

void BMatrix4AlignAxes(const float p0[3], const float p1[3], const float p2[3],
                       const float q0[3], const float q1[3], const float q2[3],
                       float target[16]) {
  float u[4][3];
  const float* from[4][2] = {{p0, p1}, {q0, q1}, {p0, p2}, {q0, q2}};
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 3; ++i)
      u[k][i] = from[k][1][i] - from[k][0][i];
    normalise3(u[k]);
    for (int i = 0; i < 3; ++i)
      if (std::fabs(u[k][i]) < 1e-5f)
        u[k][i] = 0;
  }
  float r1[16];
  BMatrix4RotateVectorToVector(u[0], u[1], r1);
  float u3[3];
  BMatrix4TransformPoints(u[2], u3, 1, r1);
  float* u4 = u[3];
  const float* u2 = u[1];
  for (float* v : {u3, u4}) {
    const float along = dot3(v, u2);
    if (along != 0) {
      for (int i = 0; i < 3; ++i)
        v[i] -= along * u2[i];
      normalise3(v);
    }
  }
  for (float& c : u3)
    if (std::fabs(c) < 1e-5f)
      c = 0;
  float r2[16];
  BMatrix4RotateVectorToVector(u3, u4, r2);
  BMatrix4Multiply(r1, r2, target);
}

void BMatrix4TransformPoints(const float* src, float* dst, int32_t count, const float m[16]) {
  for (int32_t i = 0; i < count; ++i) {
    const float x = src[3 * i], y = src[3 * i + 1], z = src[3 * i + 2];
    const float w = x * m[3] + y * m[7] + z * m[11] + m[15];
    dst[3 * i] = (x * m[0] + y * m[4] + z * m[8] + m[12]) / w;
    dst[3 * i + 1] = (x * m[1] + y * m[5] + z * m[9] + m[13]) / w;
    dst[3 * i + 2] = (x * m[2] + y * m[6] + z * m[10] + m[14]) / w;
  }
}

void BMatrix4TransformPointsW(const float* src, float* dst, float* w, int32_t count,
                              const float m[16]) {
  for (int32_t i = 0; i < count; ++i) {
    const float x = src[3 * i], y = src[3 * i + 1], z = src[3 * i + 2];
    w[i] = x * m[3] + y * m[7] + z * m[11] + m[15];
    dst[3 * i] = x * m[0] + y * m[4] + z * m[8] + m[12];
    dst[3 * i + 1] = x * m[1] + y * m[5] + z * m[9] + m[13];
    dst[3 * i + 2] = x * m[2] + y * m[6] + z * m[10] + m[14];
  }
}

namespace {

// Gauss-Jordan with a pivot search along the row (columns swapped, undone as row swaps at the
// end); only an exactly zero pivot fails. N > 0 is a fixed size the compiler can unroll, N = 0
// takes the size n at run time. p holds n entries.
template <int N>
int invert_in_place(float* a, int32_t n, int32_t* p) {
  if (N > 0)
    n = N;
  for (int32_t j = 0; j < n; ++j)
    p[j] = j;
  for (int32_t i = 0; i < n; ++i) {
    float best = 0;
    int32_t c = i;
    for (int32_t j = i; j < n; ++j)
      if (std::fabs(a[i * n + j]) > best) {
        best = std::fabs(a[i * n + j]);
        c = j;
      }
    if (c != i) {
      std::swap(p[i], p[c]);
      for (int32_t r = 0; r < n; ++r)
        std::swap(a[r * n + i], a[r * n + c]);
    }
    const float v = a[i * n + i];
    if (v == 0)
      return -1;
    a[i * n + i] = 1;
    for (int32_t j = 0; j < n; ++j)
      a[i * n + j] /= v;
    for (int32_t r = 0; r < n; ++r) {
      if (r == i)
        continue;
      const float f = a[r * n + i];
      if (f == 0)
        continue;
      a[r * n + i] = 0;
      for (int32_t j = 0; j < n; ++j)
        a[r * n + j] -= f * a[i * n + j];
    }
  }
  for (int32_t j = 0; j < n; ++j) {
    if (p[j] == j)
      continue;
    int32_t k = j + 1;
    while (k < n && p[k] != j)
      ++k;
    if (k >= n)
      continue;
    for (int32_t c = 0; c < n; ++c)
      std::swap(a[j * n + c], a[k * n + c]);
    std::swap(p[j], p[k]);
  }
  return 0;
}

}  // namespace

int BMatrixInvert(int32_t n, const float* source, float* target) {
  if (n <= 0 || !source || !target || n > 4096)
    return -1;
  const size_t nn = static_cast<size_t>(n);
  if (source != target)
    std::memmove(target, source, nn * nn * sizeof(float));
  int32_t small[16];
  if (n == 4)
    return invert_in_place<4>(target, n, small);
  if (n <= 16)
    return invert_in_place<0>(target, n, small);
  std::vector<int32_t> large;
  try {
    large.resize(nn);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return invert_in_place<0>(target, n, large.data());
}

int BMatrix4Projection(float scale, float aspect, float depth, float target[16]) {
  if (scale <= 0)
    return 0;
  std::memset(target, 0, 16 * sizeof(float));
  const float k = -2 / scale;
  if (depth == 0) {
    target[0] = 2 / scale;
    target[5] = 2 * aspect / scale;
    target[10] = 1;
    target[15] = 1;
  } else {
    target[0] = k;
    target[5] = k * aspect;
    target[10] = 1;
    target[11] = 1 / depth;
    target[14] = -1;
  }
  return 1;
}

void BMatrix4Viewport(float left, float right, float bottom, float top, float aspect,
                      float target[16]) {
  std::memset(target, 0, 16 * sizeof(float));
  const float h = (right - left) * 0.5f;
  target[0] = h;
  target[5] = h / (-aspect);
  target[10] = 1;
  target[12] = (left + right) * 0.5f;
  target[13] = (bottom + top) * 0.5f;
  target[15] = 1;
}
