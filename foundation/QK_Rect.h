#pragma once

#include "foundation/QK_Point.h"

#include <cstdint>

struct QK_PixelBuffer;

// Integer rectangle with inclusive edges: width = right - left + 1, so the default rectangle
// covers one pixel. A full QK_Object, passed by value.
class QK_Rect : public QK_Object {
 public:
  QK_Rect() = default;
  QK_Rect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
  QK_Rect(const QK_Rect& o) : QK_Object(), left(o.left), top(o.top), right(o.right), bottom(o.bottom) {}
  // Copies the edges and drops the target's cached description; observers stay.
  QK_Rect& operator=(const QK_Rect& other);

  // The inclusive bounds of the pixels that differ between two buffers of a's size (4 or 1 bytes
  // per pixel), or the inverted rectangle (width, height, -1, -1) when none differ.
  static QK_Rect DifferenceBounds(const QK_PixelBuffer& a, const QK_PixelBuffer& b);

  void Set(int32_t l, int32_t t, int32_t r, int32_t b) { left = l; top = t; right = r; bottom = b; }
  int32_t Width() const { return right - left + 1; }
  int32_t Height() const { return bottom - top + 1; }
  // Swaps reversed edges.
  void Normalize();
  // Edges included; the rectangle is not normalized first.
  bool Contains(const QK_Point& p) const;
  QK_Point TopLeft() const { return QK_Point(left, top); }
  QK_Point TopRight() const { return QK_Point(right, top); }
  QK_Point BottomLeft() const { return QK_Point(left, bottom); }
  QK_Point BottomRight() const { return QK_Point(right, bottom); }
  // (width, height).
  QK_Point Size() const { return QK_Point(right - left + 1, bottom - top + 1); }
  // Normalizes r, then makes it the intersection with this rectangle; false (r only normalized)
  // when they do not overlap.
  bool Intersect(QK_Rect& r) const;
  // Clips the segment against the four edges in turn; false only when it lies wholly beyond one.
  bool ClipLine(QK_Point& a, QK_Point& b) const;
  bool ClipLineF(float& x1, float& y1, float& x2, float& y2) const;
  bool operator==(const QK_Rect& r) const {
    return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
  }
  bool operator!=(const QK_Rect& r) const { return !(*this == r); }

  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;
  // "%s (%p) { left = %d, top = %d, right = %d, bottom = %d }", rebuilt on every call.
  const char* Description() const override;

  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};
