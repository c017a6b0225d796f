#pragma once

#include "foundation/QK_Vector.h"

// 4x4 float matrix stored column by column (element [column * 4 + row]); points are column
// vectors, p' = M p, so the translation sits in elements 12-14. Every building operation
// post-multiplies (this = this x new): a chain Translate, Rotate, Scale applies the scale first.
struct QK_Matrix {
  float m[16];

  QK_Matrix() { Identity(); }
  void Identity();
  void Set(const QK_Matrix& other) { *this = other; }
  float& operator[](int i) { return m[i]; }
  float operator[](int i) const { return m[i]; }
  float ScaleValue() const { return (m[0] + m[5] + m[10]) / 3.0f; }
  void Multiply(const QK_Matrix& other);  // this = this x other
  void Translate(float x, float y, float z);
  void Scale(float x, float y, float z);
  void Rotate(int32_t axis, float radians);  // codes 0..2; others multiply by the identity
  // Axis 0: x feeds y (f) and z (g); axis 1: y feeds x (f) and z (g).
  void Shear(int32_t axis, float f, float g);
  void Perspective(float fieldOfView, float nearPlane, float farPlane, float aspect);
  // Looks from eye toward target with no roll.
  void LookAt(const QK_Vector3& eye, const QK_Vector3& target);
  // Inverts in place; false, leaving the matrix unchanged, when it is singular.
  bool Invert();
  float Determinant() const;
  void Adjugate();  // replaces the matrix by its transposed cofactor matrix
  void TransformVector4(const float in[4], float out[4]) const;
  // Point transforms with the divide by w.
  void Transform(QK_Vector2& p) const;
  void Transform(QK_Vector3& p) const;
  // The box of the eight affinely transformed corners.
  void Transform(QK_BBox& box) const;
  void TransformBBoxProjected(QK_BBox& box) const;
};
