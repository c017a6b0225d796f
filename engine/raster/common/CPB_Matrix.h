// The 3×4 affine transform of the CPB classes: rows are the images of the x, y and z axes and
// the translation; points are row vectors, p' = p · M. Every step post-multiplies: it applies
// after the transform the matrix held, translation included.
#pragma once

struct CPB_Matrix {
  float m[12];  // elements undefined until SetIdentity

  void SetIdentity();
  void RotateZ(float angle);
  void RotateY(float angle);
  void RotateX(float angle);
  void Scale(float sx, float sy, float sz);
  void Translate(float tx, float ty, float tz);
  // p := p · M; without translation the last row is not added.
  void TransformPoint(float p[3], bool withTranslation) const;
  // Strides count floats. An input stride of 2 reads packed (x, y) points as (x, y, 1).
  void TransformPoints(float* out, int outStride, const float* in, int inStride, int count,
                       bool withTranslation) const;
};

// out := A · B (A applies first); out may not alias A or B.
void CPB_MatrixMultiply(CPB_Matrix* out, const CPB_Matrix& a, const CPB_Matrix& b);
// out := A · B; returns out.
CPB_Matrix* CPB_MatrixConcat(const CPB_Matrix& a, CPB_Matrix* out, const CPB_Matrix& b);
// out := B · A; returns out.
CPB_Matrix* CPB_MatrixPreConcat(const CPB_Matrix& a, CPB_Matrix* out, const CPB_Matrix& b);
