#pragma once

#include <cstdint>

// Axis codes shared by the rotations and the script interface. The operations here act on
// X_AXIS, Y_AXIS and Z_AXIS only.
enum : int32_t {
  X_AXIS = 0,
  Y_AXIS = 1,
  Z_AXIS = 2,
  NEGX_AXIS = 3,
  NEGY_AXIS = 4,
  NEGZ_AXIS = 5,
  FREE_AXIS = 6,
};

struct QK_Vector3;

struct QK_Vector2 {
  float x = 0.0f, y = 0.0f;

  QK_Vector2() = default;
  QK_Vector2(float px, float py) : x(px), y(py) {}
  void Set(float px, float py) { x = px; y = py; }
  void Set(const QK_Vector2& v) { *this = v; }
  float Dot(const QK_Vector2& v) const { return x * v.x + y * v.y; }
  QK_Vector3 Cross(const QK_Vector2& v) const;  // (0, 0, x v.y - y v.x)
  float Mag() const;
  float SquaredMag() const { return x * x + y * y; }
  QK_Vector2 Norm() const;  // (0, 1) for a length below 1e-6
  void NormMe();
  QK_Vector2 GetOrthogonal() const { return QK_Vector2(-y, x); }
  void Rotate(float radians);  // counter-clockwise, in place
  QK_Vector2 operator+(const QK_Vector2& v) const { return QK_Vector2(x + v.x, y + v.y); }
  QK_Vector2 operator-(const QK_Vector2& v) const { return QK_Vector2(x - v.x, y - v.y); }
  QK_Vector2 operator*(float f) const { return QK_Vector2(x * f, y * f); }
  QK_Vector2 operator/(float f) const { return QK_Vector2(x / f, y / f); }
  QK_Vector2& operator+=(const QK_Vector2& v) { x += v.x; y += v.y; return *this; }
  QK_Vector2& operator-=(const QK_Vector2& v) { x -= v.x; y -= v.y; return *this; }
  QK_Vector2& operator*=(float f) { x *= f; y *= f; return *this; }
  bool operator==(const QK_Vector2& v) const { return x == v.x && y == v.y; }
  bool operator!=(const QK_Vector2& v) const { return !(*this == v); }
};

struct QK_Vector3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;

  QK_Vector3() = default;
  QK_Vector3(float px, float py, float pz) : x(px), y(py), z(pz) {}
  void Set(float px, float py, float pz) { x = px; y = py; z = pz; }
  void Set(const QK_Vector3& v) { *this = v; }
  float Dot(const QK_Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
  QK_Vector3 Cross(const QK_Vector3& v) const {
    return QK_Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
  }
  float Mag() const;
  float SquaredMag() const { return x * x + y * y + z * z; }
  QK_Vector3 Norm() const;  // (0, 0, 1) for a length below 1e-6
  void NormMe();
  // Two unit vectors orthogonal to this one and to each other.
  void GetOrthogonals(QK_Vector3& a, QK_Vector3& b) const;
  // In place about an axis code (0..2; other codes change nothing), right-handed.
  void Rotate(int32_t axis, float radians);
  QK_Vector3 operator+(const QK_Vector3& v) const { return QK_Vector3(x + v.x, y + v.y, z + v.z); }
  QK_Vector3 operator-(const QK_Vector3& v) const { return QK_Vector3(x - v.x, y - v.y, z - v.z); }
  QK_Vector3 operator*(float f) const { return QK_Vector3(x * f, y * f, z * f); }
  QK_Vector3 operator/(float f) const { return QK_Vector3(x / f, y / f, z / f); }
  QK_Vector3& operator+=(const QK_Vector3& v) { x += v.x; y += v.y; z += v.z; return *this; }
  QK_Vector3& operator-=(const QK_Vector3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  QK_Vector3& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
  bool operator==(const QK_Vector3& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const QK_Vector3& v) const { return !(*this == v); }
};

// Axis-aligned box. An empty box has fMin 1e6 and fMax -1e6 on every axis. The first point
// accumulated into an empty box sets both corners, and accumulating an empty box changes nothing.
struct QK_BBox {
  bool fEmpty = true;
  QK_Vector3 fMin{1e6f, 1e6f, 1e6f};
  QK_Vector3 fMax{-1e6f, -1e6f, -1e6f};

  bool IsEmpty() const { return fEmpty; }
  void Clear();
  void AccumulatePoint(const QK_Vector3& p);
  void AccumulatePoint(const QK_Vector2& p);  // x and y; z untouched
  void AccumulateBBox(const QK_BBox& other);
  // Every axis gets fMin <= fMax; an empty box stays empty.
  void Normalize();
  bool Contains(const QK_Vector3& p) const;
  bool Contains(const QK_Vector2& p) const;
  float MaxDimension() const;
  float MinDimension() const;
  float MaxDimension2D() const;
  float MinDimension2D() const;
  QK_Vector3 Center() const { return (fMin + fMax) / 2.0f; }
  QK_Vector2 Center2D() const { return QK_Vector2((fMin.x + fMax.x) / 2, (fMin.y + fMax.y) / 2); }
};
