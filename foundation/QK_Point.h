#pragma once

#include "foundation/QK_Object.h"

#include <cstdint>

// Integer pixel position; a full QK_Object, passed by value.
class QK_Point : public QK_Object {
 public:
  QK_Point() = default;
  QK_Point(int32_t px, int32_t py) : x(px), y(py) {}
  QK_Point(const QK_Point& other) : QK_Object(), x(other.x), y(other.y) {}
  // Copies the coordinates and drops the target's cached description; observers stay.
  QK_Point& operator=(const QK_Point& other);

  void Set(int32_t px, int32_t py) { x = px; y = py; }
  void Set(const QK_Point& other) { x = other.x; y = other.y; }
  QK_Point operator+(const QK_Point& p) const { return QK_Point(x + p.x, y + p.y); }
  QK_Point operator-(const QK_Point& p) const { return QK_Point(x - p.x, y - p.y); }
  bool operator==(const QK_Point& p) const { return x == p.x && y == p.y; }
  bool operator!=(const QK_Point& p) const { return !(*this == p); }

  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;

  int32_t x = 0;
  int32_t y = 0;
};
