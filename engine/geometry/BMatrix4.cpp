#include "engine/geometry/BMatrix4.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kDegrees = 57.29577951308232;

float component(const float m[16], int r, int c) {
  const float v = m[4 * r + c];
  return std::fabs(v) < 0.005f ? 0.0f : v;  // near-zero components count as zero
}

// Extracts one solution (radians) for the axis order, as the engine's decomposition does.
void euler_solution(const float m[16], const int32_t order[3], double t[3]) {
  const int i = order[0], j = order[1];
  const bool even = j == (i + 1) % 3;
  const int d = even ? i : (i + 2) % 3;
  const int r0 = i, r1 = (i + 1) % 3, r2 = (i + 2) % 3;
  const int c0 = d, c1 = (d + 1) % 3, c2 = (d + 2) % 3;
  const double u0 = component(m, r0, c0), u1 = component(m, r0, c1), u2 = component(m, r0, c2);
  const double k0 = component(m, r1, c0), k1 = component(m, r1, c1);
  const double w0 = component(m, r2, c0), w1 = component(m, r2, c1);
  double t1, t2, t3;
  if (even) {
    t3 = (u0 == 0 && u1 == 0) ? 0 : std::atan2(u1, u0);
    t2 = std::atan2(-u2, u0 * std::cos(t3) + u1 * std::sin(t3));
    t1 = std::atan2(w0 * std::sin(t3) - w1 * std::cos(t3), k1 * std::cos(t3) - k0 * std::sin(t3));
  } else {
    t3 = (u0 == 0 && u1 == 0) ? 0 : std::atan2(-u0, u1);
    t2 = std::atan2(u2, u1 * std::cos(t3) - u0 * std::sin(t3));
    t1 = std::atan2(k0 * std::cos(t3) + k1 * std::sin(t3), w0 * std::cos(t3) + w1 * std::sin(t3));
  }
  t[0] = t1;
  t[1] = t2;
  t[2] = t3;
}

// a moved by whole turns to lie nearest to target.
double nearest_turn(double a, double target) {
  return a + 360.0 * std::round((target - a) / 360.0);
}

void rotation(int axis, double degrees, float out[16]) {
  BMatrix4Identity(out);
  const float c = static_cast<float>(std::cos(degrees / kDegrees));
  const float s = static_cast<float>(std::sin(degrees / kDegrees));
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;
  out[4 * a + a] = c;
  out[4 * a + b] = s;
  out[4 * b + a] = -s;
  out[4 * b + b] = c;
}

}  // namespace

void BMatrix4Identity(float out[16]) {
  std::memset(out, 0, 16 * sizeof(float));
  out[0] = out[5] = out[10] = out[15] = 1;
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

void BMatrix4Multiply(const float a[16], const float b[16], float out[16]) {
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += a[4 * i + k] * b[4 * k + j];
      r[4 * i + j] = sum;
    }
  std::memcpy(out, r, sizeof r);
}

bool BMatrixInvert(float* m, int32_t n) {
  if (!m || n <= 0 || n > 16)
    return false;
  double a[16][32];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < 2 * n; ++j)
      a[i][j] = j < n ? m[n * i + j] : (j - n == i ? 1.0 : 0.0);
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
        pivot = r;
    if (std::fabs(a[pivot][col]) < 1e-12)
      return false;
    if (pivot != col)
      for (int j = 0; j < 2 * n; ++j)
        std::swap(a[pivot][j], a[col][j]);
    const double inv = 1.0 / a[col][col];
    for (int j = 0; j < 2 * n; ++j)
      a[col][j] *= inv;
    for (int r = 0; r < n; ++r) {
      if (r == col || a[r][col] == 0)
        continue;
      const double f = a[r][col];
      for (int j = 0; j < 2 * n; ++j)
        a[r][j] -= f * a[col][j];
    }
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      m[n * i + j] = static_cast<float>(a[i][n + j]);
  return true;
}

void BMatrix4RotateVectorToVector(float from[3], float to[3], float out[16]) {
  auto normalize = [](float v[3]) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0)
      for (int i = 0; i < 3; ++i)
        v[i] /= len;
  };
  normalize(from);
  normalize(to);
  BMatrix4Identity(out);
  const float dot = from[0] * to[0] + from[1] * to[1] + from[2] * to[2];
  float axis[3] = {from[1] * to[2] - from[2] * to[1], from[2] * to[0] - from[0] * to[2],
                   from[0] * to[1] - from[1] * to[0]};
  const float sinA = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  if (sinA < 1e-5f && dot > 0)
    return;  // parallel
  float c = dot, s = sinA;
  if (sinA < 1e-5f) {
    // Opposite: a half turn about any axis perpendicular to from.
    const float other[3] = {std::fabs(from[0]) < 0.9f ? 1.0f : 0.0f,
                            std::fabs(from[0]) < 0.9f ? 0.0f : 1.0f, 0.0f};
    axis[0] = from[1] * other[2] - from[2] * other[1];
    axis[1] = from[2] * other[0] - from[0] * other[2];
    axis[2] = from[0] * other[1] - from[1] * other[0];
    c = -1;
    s = 0;
  }
  normalize(axis);
  const float x = axis[0], y = axis[1], z = axis[2], t = 1 - c;
  // Column-vector Rodrigues matrix R; rows of the row-vector matrix are its columns.
  const float r[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                         {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                         {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out[4 * i + j] = r[j][i];
}

void BMatrix4ToEulerAngles(const float m[16], float angles[3], const int32_t order[3],
                           const float previous[3]) {
  double t[3];
  euler_solution(m, order, t);
  double a[3] = {t[0] * kDegrees, t[1] * kDegrees, t[2] * kDegrees};
  // The equivalent solution of the same rotation.
  double b[3] = {a[0] + 180, 180 - a[1], a[2] + 180};
  double prev[3];
  for (int k = 0; k < 3; ++k)
    prev[k] = previous ? previous[order[k]] : 0;
  double da = 0, db = 0;
  for (int k = 0; k < 3; ++k) {
    a[k] = nearest_turn(a[k], prev[k]);
    b[k] = nearest_turn(b[k], prev[k]);
    da += std::fabs(a[k] - prev[k]);
    db += std::fabs(b[k] - prev[k]);
  }
  const double* best = db < da ? b : a;
  for (int k = 0; k < 3; ++k)
    angles[k] = static_cast<float>(best[k]);
}

void BMatrix4FromEulerAngles(const float angles[3], const int32_t order[3], float out[16]) {
  BMatrix4Identity(out);
  for (int k = 0; k < 3; ++k) {
    float r[16];
    rotation(order[k], angles[k], r);
    BMatrix4Multiply(out, r, out);
  }
}
