#include "foundation/QK_Point.h"

QK_Point& QK_Point::operator=(const QK_Point& other) {
  if (this == &other) return *this;
  ForgetDescription();
  x = other.x;
  y = other.y;
  return *this;
}

const char* QK_Point::ClassName() const { return "QK_Point"; }

bool QK_Point::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_Point") || QK_Object::IsKindOf(name);
}
