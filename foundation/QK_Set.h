#pragma once

#include "foundation/QK_ArrayList.h"

// A QK_ArrayList kept sorted by the comparator given at construction; members are found by
// bisection and added only when absent. Never owns its items.
class QK_Set : public QK_Object {
 public:
  explicit QK_Set(QK_ItemComparator compare) : fCompare(compare) {}

  bool Contains(const void* item);
  // False when an equal item is already a member.
  bool Add(void* item);
  void Remove(void* item);
  int32_t Count() const { return fList.Count(); }
  void* Item(int32_t index) const { return fList.Item(index); }

  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;

  QK_ArrayList fList;  // reached directly by the set's users

 private:
  QK_ItemComparator fCompare;
};
