#include "foundation/QK_Vector.h"

#include "foundation/QK_Color.h"

#include <algorithm>
#include <cmath>

// ================================================================================================
// Vectors
// ================================================================================================

QK_Vector3 QK_Vector2::Cross(const QK_Vector2& v) const { return QK_Vector3(0, 0, x * v.y - y * v.x); }

float QK_Vector2::Mag() const { return std::sqrt(x * x + y * y); }

QK_Vector2 QK_Vector2::Norm() const {
  QK_Vector2 v(*this);
  v.NormMe();
  return v;
}

void QK_Vector2::NormMe() {
  const float length = Mag();
  if (length < 1e-6f) {
    Set(0, 1);
    return;
  }
  const float f = 1.0f / length;
  x *= f;
  y *= f;
}

void QK_Vector2::Rotate(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  const float nx = x * c - y * s;
  y = x * s + y * c;
  x = nx;
}

float QK_Vector3::Mag() const { return std::sqrt(x * x + y * y + z * z); }

QK_Vector3 QK_Vector3::Norm() const {
  QK_Vector3 v(*this);
  v.NormMe();
  return v;
}

void QK_Vector3::NormMe() {
  const float length = Mag();
  if (length < 1e-6f) {
    Set(0, 0, 1);
    return;
  }
  const float f = 1.0f / length;
  x *= f;
  y *= f;
  z *= f;
}

void QK_Vector3::GetOrthogonals(QK_Vector3& a, QK_Vector3& b) const {
  if (x == 0 && y == 0 && z == 0) {
    a.Set(1, 0, 0);
    b.Set(0, 1, 0);
    return;
  }
  const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
  if (ax >= ay && ax >= az)
    a.Set((z + y) / x, -1, -1);
  else if (ay >= az)
    a.Set(-1, (z + x) / y, -1);
  else
    a.Set(-1, -1, (y + x) / z);
  a.NormMe();
  b = a.Cross(*this);
  b.NormMe();
}

void QK_Vector3::Rotate(int32_t axis, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  const float ox = x, oy = y, oz = z;
  switch (axis) {
    case X_AXIS:
      y = oy * c - oz * s;
      z = oy * s + oz * c;
      break;
    case Y_AXIS:
      x = ox * c + oz * s;
      z = oz * c - ox * s;
      break;
    case Z_AXIS:
      x = ox * c - oy * s;
      y = ox * s + oy * c;
      break;
    default:
      break;
  }
}

// ================================================================================================
// QK_BBox
// ================================================================================================

void QK_BBox::Clear() { *this = QK_BBox(); }

void QK_BBox::AccumulatePoint(const QK_Vector3& p) {
  if (fEmpty) {
    fMin = fMax = p;
  } else {
    fMin.Set(std::min(fMin.x, p.x), std::min(fMin.y, p.y), std::min(fMin.z, p.z));
    fMax.Set(std::max(fMax.x, p.x), std::max(fMax.y, p.y), std::max(fMax.z, p.z));
  }
  fEmpty = false;
}

void QK_BBox::AccumulatePoint(const QK_Vector2& p) {
  if (fEmpty) {
    fMin.x = fMax.x = p.x;
    fMin.y = fMax.y = p.y;
  } else {
    fMin.x = std::min(fMin.x, p.x);
    fMin.y = std::min(fMin.y, p.y);
    fMax.x = std::max(fMax.x, p.x);
    fMax.y = std::max(fMax.y, p.y);
  }
  fEmpty = false;
}

void QK_BBox::AccumulateBBox(const QK_BBox& other) {
  if (other.fEmpty) return;
  AccumulatePoint(other.fMin);
  AccumulatePoint(other.fMax);
}

void QK_BBox::Normalize() {
  if (fEmpty) return;
  const QK_Vector3 a = fMin, b = fMax;
  Clear();
  AccumulatePoint(a);
  AccumulatePoint(b);
}

bool QK_BBox::Contains(const QK_Vector3& p) const {
  return fMin.x <= p.x && p.x <= fMax.x && fMin.y <= p.y && p.y <= fMax.y && fMin.z <= p.z &&
         p.z <= fMax.z;
}

bool QK_BBox::Contains(const QK_Vector2& p) const {
  return fMin.x <= p.x && p.x <= fMax.x && fMin.y <= p.y && p.y <= fMax.y;
}

float QK_BBox::MaxDimension() const {
  return std::max({fMax.x - fMin.x, fMax.y - fMin.y, fMax.z - fMin.z});
}

float QK_BBox::MinDimension() const {
  return std::min({fMax.x - fMin.x, fMax.y - fMin.y, fMax.z - fMin.z});
}

float QK_BBox::MaxDimension2D() const { return std::max(fMax.x - fMin.x, fMax.y - fMin.y); }

float QK_BBox::MinDimension2D() const { return std::min(fMax.x - fMin.x, fMax.y - fMin.y); }

// ================================================================================================
// QK_ColorVector
// ================================================================================================

void QK_ColorVector::Set(const rgb_color& c) {
  r = c.r / 255.0f;
  g = c.g / 255.0f;
  b = c.b / 255.0f;
  a = c.a / 255.0f;
}

float QK_ColorVector::Mag() const { return std::sqrt(r * r + g * g + b * b); }

void QK_ColorVector::Normalize() {
  r = std::clamp(r, 0.0f, 1.0f);
  g = std::clamp(g, 0.0f, 1.0f);
  b = std::clamp(b, 0.0f, 1.0f);
  a = std::clamp(a, 0.0f, 1.0f);
}

void QK_ColorVector::Invert() {
  r = 1 - r;
  g = 1 - g;
  b = 1 - b;
}

static uint8_t to_byte(float c) {
  float v = c * 255.0f;
  v = v > 0 ? v + 0.5f : v - 0.5f;
  if (!(v > 0)) return 0;  // NaN too
  if (v >= 256.0f) return 255;
  const int i = static_cast<int>(v);
  return static_cast<uint8_t>(i > 255 ? 255 : i);
}

rgb_color QK_ColorVector::AsColorStruct() const { return rgb_color{to_byte(r), to_byte(g), to_byte(b), to_byte(a)}; }
