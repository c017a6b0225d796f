#include "foundation/QK_Matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void QK_Matrix::Identity() {
  std::memset(m, 0, sizeof m);
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void QK_Matrix::Multiply(const QK_Matrix& other) {
  float out[16];
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[k * 4 + row] * other.m[col * 4 + k];
      out[col * 4 + row] = sum;
    }
  std::memcpy(m, out, sizeof m);
}

void QK_Matrix::Translate(float x, float y, float z) {
  QK_Matrix t;
  t.m[12] = x;
  t.m[13] = y;
  t.m[14] = z;
  Multiply(t);
}

void QK_Matrix::Scale(float x, float y, float z) {
  QK_Matrix s;
  s.m[0] = x;
  s.m[5] = y;
  s.m[10] = z;
  Multiply(s);
}

void QK_Matrix::Rotate(int32_t axis, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  QK_Matrix r;
  switch (axis) {
    case X_AXIS:
      r.m[5] = c, r.m[6] = s, r.m[9] = -s, r.m[10] = c;
      break;
    case Y_AXIS:
      r.m[0] = c, r.m[2] = -s, r.m[8] = s, r.m[10] = c;
      break;
    case Z_AXIS:
      r.m[0] = c, r.m[1] = s, r.m[4] = -s, r.m[5] = c;
      break;
    default:
      break;
  }
  Multiply(r);
}

void QK_Matrix::Shear(int32_t axis, float f, float g) {
  QK_Matrix s;
  if (axis == 0) {
    s.m[1] = f;
    s.m[2] = g;
  } else if (axis == 1) {
    s.m[4] = f;
    s.m[6] = g;
  }
  Multiply(s);
}

void QK_Matrix::Perspective(float fieldOfView, float nearPlane, float farPlane, float aspect) {
  const float e = std::tan(fieldOfView / 2.0f);
  QK_Matrix p;
  std::memset(p.m, 0, sizeof p.m);
  p.m[0] = 1.0f / (e * aspect);
  p.m[5] = 1.0f / e;
  p.m[10] = (nearPlane + farPlane) / (farPlane - nearPlane);
  p.m[11] = -1.0f;
  p.m[14] = 2.0f * farPlane * nearPlane / (farPlane - nearPlane);
  Multiply(p);
}

void QK_Matrix::LookAt(const QK_Vector3& eye, const QK_Vector3& target) {
  const QK_Vector3 d = target - eye;
  const float h = std::sqrt(d.x * d.x + d.z * d.z);
  QK_Matrix r;
  r.Rotate(X_AXIS, -std::atan2(d.y, h));
  r.Rotate(Y_AXIS, std::atan2(d.x, -d.z));
  r.Translate(-eye.x, -eye.y, -eye.z);
  Multiply(r);
}

// The 3x3 minor of element (row, col): the determinant without that row and column.
static float minor3(const float* m, int row, int col) {
  float a[9];
  int k = 0;
  for (int c = 0; c < 4; ++c) {
    if (c == col) continue;
    for (int r = 0; r < 4; ++r) {
      if (r == row) continue;
      a[k++] = m[c * 4 + r];
    }
  }
  // a is column-major 3x3
  return a[0] * (a[4] * a[8] - a[7] * a[5]) - a[3] * (a[1] * a[8] - a[7] * a[2]) +
         a[6] * (a[1] * a[5] - a[4] * a[2]);
}

float QK_Matrix::Determinant() const {
  float det = 0;
  for (int col = 0; col < 4; ++col) {
    const float cofactor = ((col % 2) ? -1.0f : 1.0f) * minor3(m, 0, col);
    det += m[col * 4 + 0] * cofactor;
  }
  return det;
}

void QK_Matrix::Adjugate() {
  float out[16];
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      const float cofactor = (((row + col) % 2) ? -1.0f : 1.0f) * minor3(m, row, col);
      out[row * 4 + col] = cofactor;  // transposed: element (col, row)
    }
  std::memcpy(m, out, sizeof m);
}

bool QK_Matrix::Invert() {
  const float det = Determinant();
  if (std::fabs(static_cast<double>(det)) < 1e-16) return false;  // singular: left unchanged
  Adjugate();
  const float f = 1.0f / det;
  for (float& v : m) v *= f;
  return true;
}

void QK_Matrix::TransformVector4(const float in[4], float out[4]) const {
  float v[4];
  for (int row = 0; row < 4; ++row)
    v[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
  std::memcpy(out, v, sizeof v);
}

void QK_Matrix::Transform(QK_Vector2& p) const {
  const float in[4] = {p.x, p.y, 0, 1};
  float v[4];
  TransformVector4(in, v);
  const float f = v[3] < 1e-6f ? 1e6f : 1.0f / v[3];
  p.x = std::clamp(v[0] * f, -1e30f, 1e30f);
  p.y = std::clamp(v[1] * f, -1e30f, 1e30f);
}

void QK_Matrix::Transform(QK_Vector3& p) const {
  const float in[4] = {p.x, p.y, p.z, 1};
  float v[4];
  TransformVector4(in, v);
  const float f = std::fabs(v[3]) < 1e-6f ? 10.0f : 1.0f / v[3];
  p.Set(v[0] * f, v[1] * f, v[2] * f);
}

template <class F>
static void transform_corners(QK_BBox& box, F transform) {
  if (box.IsEmpty()) return;
  box.Normalize();
  const QK_Vector3 lo = box.fMin, hi = box.fMax;
  box.Clear();
  for (int i = 0; i < 8; ++i) {
    QK_Vector3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    transform(c);
    box.AccumulatePoint(c);
  }
}

void QK_Matrix::Transform(QK_BBox& box) const {
  transform_corners(box, [this](QK_Vector3& c) {
    c = QK_Vector3(m[0] * c.x + m[4] * c.y + m[8] * c.z + m[12],
                   m[1] * c.x + m[5] * c.y + m[9] * c.z + m[13],
                   m[2] * c.x + m[6] * c.y + m[10] * c.z + m[14]);
  });
}

void QK_Matrix::TransformBBoxProjected(QK_BBox& box) const {
  transform_corners(box, [this](QK_Vector3& c) { Transform(c); });
}
