#include "engine/raster/common/CPB_Matrix.h"

#include <cmath>

namespace {

// Applies (x, y) := (x·c + y·s, y·c − x·s) to components i and j of every row.
void rotate_rows(float* m, int i, int j, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  for (int row = 0; row < 4; ++row) {
    float* r = m + row * 3;
    const float a = r[i], b = r[j];
    r[i] = a * c + b * s;
    r[j] = b * c - a * s;
  }
}

}  // namespace

void CPB_Matrix::SetIdentity() {
  for (float& e : m)
    e = 0.0f;
  m[0] = m[4] = m[8] = 1.0f;
}

void CPB_Matrix::RotateZ(float angle) {
  rotate_rows(m, 0, 1, angle);
}

void CPB_Matrix::RotateY(float angle) {
  rotate_rows(m, 0, 2, angle);
}

void CPB_Matrix::RotateX(float angle) {
  rotate_rows(m, 1, 2, angle);
}

void CPB_Matrix::Scale(float sx, float sy, float sz) {
  for (int row = 0; row < 4; ++row) {
    m[row * 3] *= sx;
    m[row * 3 + 1] *= sy;
    m[row * 3 + 2] *= sz;
  }
}

void CPB_Matrix::Translate(float tx, float ty, float tz) {
  m[9] += tx;
  m[10] += ty;
  m[11] += tz;
}

void CPB_Matrix::TransformPoint(float p[3], bool withTranslation) const {
  const float x = p[0], y = p[1], z = p[2];
  const float tx = withTranslation ? m[9] : 0.0f, ty = withTranslation ? m[10] : 0.0f,
              tz = withTranslation ? m[11] : 0.0f;
  p[0] = x * m[0] + y * m[3] + z * m[6] + tx;
  p[1] = x * m[1] + y * m[4] + z * m[7] + ty;
  p[2] = x * m[2] + y * m[5] + z * m[8] + tz;
}

void CPB_Matrix::TransformPoints(float* out, int outStride, const float* in, int inStride,
                                 int count, bool withTranslation) const {
  const float tx = withTranslation ? m[9] : 0.0f, ty = withTranslation ? m[10] : 0.0f,
              tz = withTranslation ? m[11] : 0.0f;
  for (int i = 0; i < count; ++i, out += outStride, in += inStride) {
    const float x = in[0], y = in[1];
    if (inStride == 2) {
      out[0] = x * m[0] + y * m[3] + m[6] + tx;
      out[1] = x * m[1] + y * m[4] + m[7] + ty;
      out[2] = 1.0f;
    } else {
      const float z = in[2];
      out[0] = x * m[0] + y * m[3] + z * m[6] + tx;
      out[1] = x * m[1] + y * m[4] + z * m[7] + ty;
      out[2] = x * m[2] + y * m[5] + z * m[8] + tz;
    }
  }
}

void CPB_MatrixMultiply(CPB_Matrix* out, const CPB_Matrix& a, const CPB_Matrix& b) {
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 3; ++col) {
      const float* r = a.m + row * 3;
      float v = r[0] * b.m[col] + r[1] * b.m[3 + col] + r[2] * b.m[6 + col];
      if (row == 3)
        v += b.m[9 + col];
      out->m[row * 3 + col] = v;
    }
}

CPB_Matrix* CPB_MatrixConcat(const CPB_Matrix& a, CPB_Matrix* out, const CPB_Matrix& b) {
  CPB_Matrix product;
  CPB_MatrixMultiply(&product, a, b);
  *out = product;
  return out;
}

CPB_Matrix* CPB_MatrixPreConcat(const CPB_Matrix& a, CPB_Matrix* out, const CPB_Matrix& b) {
  CPB_Matrix product;
  CPB_MatrixMultiply(&product, b, a);
  *out = product;
  return out;
}
