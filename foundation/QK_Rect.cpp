#include "foundation/QK_Rect.h"

#include "foundation/QK_String.h"
#include "foundation/QK_PixelBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Half away from zero.
int32_t round_half_away(float v) { return static_cast<int32_t>(v > 0 ? v + 0.5f : v - 0.5f); }

}  // namespace

QK_Rect& QK_Rect::operator=(const QK_Rect& other) {
  if (this == &other) return *this;
  ForgetDescription();
  left = other.left;
  top = other.top;
  right = other.right;
  bottom = other.bottom;
  return *this;
}

void QK_Rect::Normalize() {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
}

bool QK_Rect::Contains(const QK_Point& p) const {
  return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
}

bool QK_Rect::Intersect(QK_Rect& r) const {
  r.Normalize();
  if (r.left > right || r.top > bottom || r.right < left || r.bottom < top) return false;
  r.left = std::max(r.left, left);
  r.top = std::max(r.top, top);
  r.right = std::min(r.right, right);
  r.bottom = std::min(r.bottom, bottom);
  return true;
}

bool QK_Rect::ClipLine(QK_Point& a, QK_Point& b) const {
  const auto along = [](int32_t from, int32_t to, int32_t fromX, int32_t toX, int32_t edge) {
    return round_half_away(static_cast<float>(from) + static_cast<float>(to - from) /
                                                          static_cast<float>(toX - fromX) *
                                                          static_cast<float>(edge - fromX));
  };
  if (a.x < left && left <= b.x)
    a = QK_Point(left, along(a.y, b.y, a.x, b.x, left));
  else if (b.x < left && left <= a.x)
    b = QK_Point(left, along(b.y, a.y, b.x, a.x, left));
  if (a.x <= right && right < b.x)
    b = QK_Point(right, along(a.y, b.y, a.x, b.x, right));
  else if (b.x <= right && right < a.x)
    a = QK_Point(right, along(b.y, a.y, b.x, a.x, right));
  if (a.y < top && top <= b.y)
    a = QK_Point(along(a.x, b.x, a.y, b.y, top), top);
  else if (b.y < top && top <= a.y)
    b = QK_Point(along(b.x, a.x, b.y, a.y, top), top);
  if (a.y <= bottom && bottom < b.y)
    b = QK_Point(along(a.x, b.x, a.y, b.y, bottom), bottom);
  else if (b.y <= bottom && bottom < a.y)
    a = QK_Point(along(b.x, a.x, b.y, a.y, bottom), bottom);
  return !((a.x < left && b.x < left) || (a.y < top && b.y < top) ||
           (a.x > right && b.x > right) || (a.y > bottom && b.y > bottom));
}

bool QK_Rect::ClipLineF(float& x1, float& y1, float& x2, float& y2) const {
  const float L = static_cast<float>(left), R = static_cast<float>(right);
  const float T = static_cast<float>(top), B = static_cast<float>(bottom);
  if (x1 < L && L <= x2) {
    y1 = y1 + (y2 - y1) / (x2 - x1) * (L - x1);
    x1 = L;
  } else if (x2 < L && L <= x1) {
    y2 = y2 + (y1 - y2) / (x1 - x2) * (L - x2);
    x2 = L;
  }
  if (x1 <= R && R < x2) {
    y2 = y1 + (y2 - y1) / (x2 - x1) * (R - x1);
    x2 = R;
  } else if (x2 <= R && R < x1) {
    y1 = y2 + (y1 - y2) / (x1 - x2) * (R - x2);
    x1 = R;
  }
  if (y1 < T && T <= y2) {
    x1 = x1 + (x2 - x1) / (y2 - y1) * (T - y1);
    y1 = T;
  } else if (y2 < T && T <= y1) {
    x2 = x2 + (x1 - x2) / (y1 - y2) * (T - y2);
    y2 = T;
  }
  if (y1 <= B && B < y2) {
    x2 = x1 + (x2 - x1) / (y2 - y1) * (B - y1);
    y2 = B;
  } else if (y2 <= B && B < y1) {
    x1 = x2 + (x1 - x2) / (y1 - y2) * (B - y2);
    y1 = B;
  }
  return !((x1 < L && x2 < L) || (y1 < T && y2 < T) || (x1 > R && x2 > R) || (y1 > B && y2 > B));
}

QK_Rect QK_Rect::DifferenceBounds(const QK_PixelBuffer& a, const QK_PixelBuffer& b) {
  QK_Rect r(a.width, a.height, -1, -1);
  const int32_t depth = a.bytesPerPixel;
  if ((depth != 4 && depth != 1) || b.bytesPerPixel != depth || !a.data || !b.data ||
      b.width < a.width || b.height < a.height)
    return r;
  for (int32_t i = 0; i < a.height; ++i) {
    const uint8_t* pa = a.data + static_cast<intptr_t>(i) * a.rowBytes;
    const uint8_t* pb = b.data + static_cast<intptr_t>(i) * b.rowBytes;
    for (int32_t j = 0; j < a.width; ++j) {
      if (std::memcmp(pa + j * depth, pb + j * depth, static_cast<size_t>(depth)) == 0) continue;
      r.left = std::min(r.left, j);
      r.top = std::min(r.top, i);
      r.right = std::max(r.right, j);
      r.bottom = std::max(r.bottom, i);
    }
  }
  return r;
}

const char* QK_Rect::ClassName() const { return "QK_Rect"; }

bool QK_Rect::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_Rect") || QK_Object::IsKindOf(name);
}

const char* QK_Rect::Description() const {
  const QK_String text = QK_String::Format("%s (%p) { left = %d, top = %d, right = %d, bottom = %d }", ClassName(),
                       static_cast<const void*>(this), left, top, right, bottom);
  return StoreDescription(text.Buffer());
}
