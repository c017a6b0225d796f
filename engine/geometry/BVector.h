// BVec2, VERTEX, BVec4 - the engine's small float vectors with their arithmetic. VERTEX is also
// the mesh's point and normal record (12 bytes: x, y, z), so it stays a plain value.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

struct VERTEX;
struct BVec4;

struct BVec2 {
  float x, y;

  BVec2() = default;  // contents left as they are
  BVec2(float px, float py) : x(px), y(py) {}
  explicit BVec2(float s) : x(s), y(s) {}
  // x and y divided by z.
  explicit BVec2(const VERTEX& v);
  // drop: 0 drops x, 1 drops y, anything else drops z.
  BVec2(const VERTEX& v, int drop);

  BVec2& operator+=(const BVec2& o) { x += o.x; y += o.y; return *this; }
  BVec2& operator-=(const BVec2& o) { x -= o.x; y -= o.y; return *this; }
  BVec2& operator*=(float s) { x *= s; y *= s; return *this; }
  BVec2& operator/=(float s) { return *this *= 1.0f / s; }
  float LengthSquared() const { return x * x + y * y; }
  float Length() const { return std::sqrt(LengthSquared()); }
  // A zero vector gives non-finite components.
  BVec2& Normalize() { return *this *= 1.0f / Length(); }
  BVec2& Apply(float (*f)(float)) { x = f(x); y = f(y); return *this; }
};

struct VERTEX {
  float x, y, z;

  VERTEX() = default;
  VERTEX(float px, float py, float pz) : x(px), y(py), z(pz) {}
  explicit VERTEX(float s) : x(s), y(s), z(s) {}
  // z = 1.0, or the given z.
  explicit VERTEX(const BVec2& v, float pz = 1.0f) : x(v.x), y(v.y), z(pz) {}
  // x, y and z divided by w.
  explicit VERTEX(const BVec4& v);
  // drop: 0 drops x, 1 y, 2 z, anything else w.
  VERTEX(const BVec4& v, int drop);

  VERTEX& operator+=(const VERTEX& o) { x += o.x; y += o.y; z += o.z; return *this; }
  VERTEX& operator-=(const VERTEX& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  VERTEX& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  VERTEX& operator/=(float s) { return *this *= 1.0f / s; }
  float LengthSquared() const { return x * x + y * y + z * z; }
  float Length() const { return std::sqrt(LengthSquared()); }
  VERTEX& Normalize() { return *this *= 1.0f / Length(); }
  VERTEX& Apply(float (*f)(float)) { x = f(x); y = f(y); z = f(z); return *this; }
};

struct BVec4 {
  float x, y, z, w;

  BVec4() = default;
  BVec4(float px, float py, float pz, float pw) : x(px), y(py), z(pz), w(pw) {}
  explicit BVec4(float s) : x(s), y(s), z(s), w(s) {}
  explicit BVec4(const VERTEX& v, float pw = 1.0f) : x(v.x), y(v.y), z(v.z), w(pw) {}

  BVec4& operator+=(const BVec4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
  BVec4& operator-=(const BVec4& o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
  BVec4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
  BVec4& operator/=(float s) { return *this *= 1.0f / s; }
  float LengthSquared() const { return x * x + y * y + z * z + w * w; }
  float Length() const { return std::sqrt(LengthSquared()); }
  BVec4& Normalize() { return *this *= 1.0f / Length(); }
  BVec4& Apply(float (*f)(float)) { x = f(x); y = f(y); z = f(z); w = f(w); return *this; }
};

static_assert(sizeof(VERTEX) == 12, "VERTEX is the mesh's 12-byte point record");

inline BVec2::BVec2(const VERTEX& v) : x(v.x / v.z), y(v.y / v.z) {}
inline BVec2::BVec2(const VERTEX& v, int drop)
    : x(drop == 0 ? v.y : v.x), y(drop == 0 || drop == 1 ? v.z : v.y) {}
inline VERTEX::VERTEX(const BVec4& v) : x(v.x / v.w), y(v.y / v.w), z(v.z / v.w) {}
inline VERTEX::VERTEX(const BVec4& v, int drop)
    : x(drop == 0 ? v.y : v.x), y(drop == 0 || drop == 1 ? v.z : v.y),
      z(drop == 0 || drop == 1 || drop == 2 ? v.w : v.z) {}

// Unary minus flips the sign bit (0 becomes -0).
inline BVec2 operator-(const BVec2& a) { return {-a.x, -a.y}; }
inline VERTEX operator-(const VERTEX& a) { return {-a.x, -a.y, -a.z}; }
inline BVec4 operator-(const BVec4& a) { return {-a.x, -a.y, -a.z, -a.w}; }

inline BVec2 operator+(BVec2 a, const BVec2& b) { return a += b; }
inline BVec2 operator-(BVec2 a, const BVec2& b) { return a -= b; }
inline BVec2 operator*(BVec2 a, float s) { return a *= s; }
inline BVec2 operator*(float s, BVec2 a) { return a *= s; }
inline BVec2 operator/(BVec2 a, float s) { return a /= s; }
inline VERTEX operator+(VERTEX a, const VERTEX& b) { return a += b; }
inline VERTEX operator-(VERTEX a, const VERTEX& b) { return a -= b; }
inline VERTEX operator*(VERTEX a, float s) { return a *= s; }
inline VERTEX operator*(float s, VERTEX a) { return a *= s; }
inline VERTEX operator/(VERTEX a, float s) { return a /= s; }
inline BVec4 operator+(BVec4 a, const BVec4& b) { return a += b; }
inline BVec4 operator-(BVec4 a, const BVec4& b) { return a -= b; }
inline BVec4 operator*(BVec4 a, float s) { return a *= s; }
inline BVec4 operator*(float s, BVec4 a) { return a *= s; }
inline BVec4 operator/(BVec4 a, float s) { return a /= s; }

inline float Dot(const BVec2& a, const BVec2& b) { return a.x * b.x + a.y * b.y; }
inline float Dot(const VERTEX& a, const VERTEX& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Dot(const BVec4& a, const BVec4& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// For BVec2 the z-only VERTEX (0, 0, ax by - ay bx).
inline VERTEX Cross(const BVec2& a, const BVec2& b) { return {0, 0, a.x * b.y - a.y * b.x}; }
inline VERTEX Cross(const VERTEX& a, const VERTEX& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline bool operator==(const BVec2& a, const BVec2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const VERTEX& a, const VERTEX& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator==(const BVec4& a, const BVec4& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const BVec2& a, const BVec2& b) { return !(a == b); }
inline bool operator!=(const VERTEX& a, const VERTEX& b) { return !(a == b); }
inline bool operator!=(const BVec4& a, const BVec4& b) { return !(a == b); }

inline void Swap(BVec2& a, BVec2& b) {
  const BVec2 t = a;
  a = b;
  b = t;
}
inline void Swap(VERTEX& a, VERTEX& b) {
  const VERTEX t = a;
  a = b;
  b = t;
}
inline void Swap(BVec4& a, BVec4& b) {
  const BVec4 t = a;
  a = b;
  b = t;
}

inline BVec2 ComponentProduct(const BVec2& a, const BVec2& b) { return {a.x * b.x, a.y * b.y}; }
inline VERTEX ComponentProduct(const VERTEX& a, const VERTEX& b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline BVec4 ComponentProduct(const BVec4& a, const BVec4& b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}
