#pragma once

#include "foundation/QK_Object.h"

#include <cstdint>

// qsort-style comparator over the addresses of two item slots. A search key is passed as the
// address of a slot holding the key.
typedef int (*QK_ItemComparator)(const void* a, const void* b);

// Growable array of untyped pointers that never owns its items. It knows whether it is sorted
// (for bisection) and keeps a current index for cursor-like uses, moved by insertions and
// removals. Capacity starts at 4 and doubles.
class QK_ArrayList : public QK_Object {
 public:
  QK_ArrayList();
  QK_ArrayList(const QK_ArrayList& other);
  QK_ArrayList& operator=(const QK_ArrayList& other);
  ~QK_ArrayList() override;  // releases the array, never the items

  int32_t Count() const { return fCount; }
  int32_t Capacity() const { return fCapacity; }
  bool IsSorted() const { return fSorted; }
  void SetSorted(bool sorted) { fSorted = sorted; }
  bool ItemsAreObjects() const { return fItemsAreObjects; }
  void SetItemsAreObjects(bool objects) { fItemsAreObjects = objects; }
  int32_t CurrentIndex() const { return fCurrentIndex; }
  void SetCurrentIndex(int32_t index) { fCurrentIndex = index; }
  void** Items() { return fItems; }

  // The item, or null when the index is outside 0..count-1.
  void* Item(int32_t index) const;
  void Add(void* item);
  // Inserts at the index (an index outside 0..count-1 appends); returns the item's index.
  int32_t Insert(void* item, int32_t index);
  void AddList(const QK_ArrayList& list);
  void AddUnique(void* item);
  void InsertList(int32_t start, const QK_ArrayList& list);
  // Finds by BinarySearch with `compare`, else by pointer; removes the first match.
  void RemoveItem(void* item, QK_ItemComparator compare);
  // Removes and returns the item at a valid index.
  void* RemoveAt(int32_t index);
  void RemoveRange(int32_t start, int32_t count);
  void RemoveList(const QK_ArrayList& list);
  void RemoveAll();
  void AddAfterCurrent(void* item);
  void Move(int32_t from, int32_t to);
  void Swap(int32_t i, int32_t j);
  int32_t IndexOf(const void* item) const;  // first position of the pointer, or -1
  void SetCapacity(int32_t n);
  // Sorts with `compare` and marks the list sorted.
  void Sort(QK_ItemComparator compare);
  void AddSorted(void* item, QK_ItemComparator compare);
  // False when an equal item is present; else appends (sorting when `resort` and a comparator).
  bool AddSortedUnique(void* item, QK_ItemComparator compare, bool resort);
  // Bisection between low and high (included); sorts an unsorted list first. The index of an
  // item equal to `item` (compared through slot addresses), or -1 (also without comparator).
  int32_t BinarySearch(const void* item, int32_t low, int32_t high, QK_ItemComparator compare);

  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;
  const char* Description() const override;

 private:
  void Grow();

  int32_t fCount = 0;
  int32_t fCapacity = 0;
  void** fItems = nullptr;
  bool fSorted = true;
  bool fItemsAreObjects = false;
  int32_t fCurrentIndex = 0;
};
