#pragma once

#include <cstdint>

// Packed byte colours.
struct rgb_color {
  uint8_t r, g, b, a;
};
inline bool operator==(const rgb_color& p, const rgb_color& q) {
  return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
}
inline bool operator!=(const rgb_color& p, const rgb_color& q) { return !(p == q); }

struct hsv_color {
  uint8_t h, s, v, a;
};

// Floating-point colour, 0..1 in normal use; opaque white by default. Arithmetic acts on r, g and
// b and keeps the left operand's alpha.
struct QK_ColorVector {
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

  QK_ColorVector() = default;
  QK_ColorVector(float pr, float pg, float pb, float pa = 1.0f) : r(pr), g(pg), b(pb), a(pa) {}
  void Set(float pr, float pg, float pb) { r = pr; g = pg; b = pb; a = 1.0f; }
  void Set(float pr, float pg, float pb, float pa) { r = pr; g = pg; b = pb; a = pa; }
  void Set(const rgb_color& c);  // each byte / 255
  void Set(const QK_ColorVector& c) { *this = c; }
  float Mag() const;
  float SquaredMag() const { return r * r + g * g + b * b; }
  void Normalize();  // clamps r, g, b, a to 0..1
  void Invert();     // r, g, b become 1 - value
  bool IsBlack() const { return r < 1e-6f && g < 1e-6f && b < 1e-6f; }
  bool IsWhite() const { return r > 0.999999f && g > 0.999999f && b > 0.999999f; }
  bool IsOpaque() const { return a > 0.999999f; }
  bool IsTransparent() const { return a < 1e-6f; }
  // Each component times 255, rounded half away from zero, clamped to 0..255.
  rgb_color AsColorStruct() const;

  QK_ColorVector operator+(const QK_ColorVector& c) const { return {r + c.r, g + c.g, b + c.b, a}; }
  QK_ColorVector operator-(const QK_ColorVector& c) const { return {r - c.r, g - c.g, b - c.b, a}; }
  QK_ColorVector operator*(const QK_ColorVector& c) const { return {r * c.r, g * c.g, b * c.b, a}; }
  QK_ColorVector operator*(float f) const { return {r * f, g * f, b * f, a}; }
  QK_ColorVector operator/(float f) const { return {r / f, g / f, b / f, a}; }
  QK_ColorVector& operator+=(const QK_ColorVector& c) { r += c.r; g += c.g; b += c.b; return *this; }
  QK_ColorVector& operator*=(const QK_ColorVector& c) { r *= c.r; g *= c.g; b *= c.b; return *this; }
  QK_ColorVector& operator*=(float f) { r *= f; g *= f; b *= f; return *this; }
  QK_ColorVector& operator/=(float f) { r /= f; g /= f; b /= f; return *this; }
};
