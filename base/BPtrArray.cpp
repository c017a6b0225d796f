// Pointer arrays.

#include "base/BPtrArray.h"

#include <cstdlib>
#include <cstring>

namespace {

void zero_slots(void** items, int32_t from, int32_t to) {
  if (to > from)
    std::memset(items + from, 0, sizeof(void*) * static_cast<size_t>(to - from));
}

using Compare = int (*)(const void*, const void*);

void swap_items(void** a, void** b) {
  void* t = *a;
  *a = *b;
  *b = t;
}

void insertion_sort(void** items, int32_t first, int32_t last, Compare compare) {
  for (int32_t i = first + 1; i <= last; ++i) {
    void* item = items[i];
    int32_t j = i;
    while (j > first && compare(item, items[j - 1]) < 0) {
      items[j] = items[j - 1];
      --j;
    }
    items[j] = item;
  }
}

void quick_sort(void** items, int32_t first, int32_t last, Compare compare) {
  while (last - first + 1 >= 11) {
    const int32_t mid = (first + last) / 2;
    if (compare(items[mid], items[first]) < 0)
      swap_items(&items[mid], &items[first]);
    if (compare(items[last], items[first]) < 0)
      swap_items(&items[last], &items[first]);
    if (compare(items[last], items[mid]) < 0)
      swap_items(&items[last], &items[mid]);
    // The median is parked before the last slot; first and last already bound the partition.
    swap_items(&items[mid], &items[last - 1]);
    void* pivot = items[last - 1];
    int32_t i = first, j = last - 1;
    for (;;) {
      while (compare(items[++i], pivot) < 0) {
      }
      while (compare(pivot, items[--j]) < 0) {
      }
      if (i >= j)
        break;
      swap_items(&items[i], &items[j]);
    }
    swap_items(&items[i], &items[last - 1]);
    quick_sort(items, first, i - 1, compare);
    first = i + 1;
  }
  if (last > first)
    insertion_sort(items, first, last, compare);
}

}  // namespace

// ============================================================================================
// BPtrArray
// ============================================================================================

BPtrArray::BPtrArray(int32_t capacity) {
  if (capacity > 0)
    SetCapacity(capacity);
}

BPtrArray::~BPtrArray() {
  std::free(fItems);
}

int32_t BPtrArray::IndexOf(const void* p) const {
  for (int32_t i = 0; i < fCount; ++i)
    if (fItems[i] == p)
      return i;
  return -1;
}

bool BPtrArray::SetCapacity(int32_t n) {
  if (n <= 0) {
    std::free(fItems);
    fItems = nullptr;
    fCount = fCapacity = 0;
    return true;
  }
  if (n == fCapacity)
    return true;
  if (!fItems) {
    fItems = static_cast<void**>(std::calloc(static_cast<size_t>(n), sizeof(void*)));
    fCount = 0;
    fCapacity = fItems ? n : 0;
    return true;
  }
  if (n > fCapacity) {
    int32_t step = fGrowStep;
    if (step == 0) {
      step = fCount / 8;
      step = step < 4 ? 4 : (step > 1024 ? 1024 : step);
    }
    const int32_t cap = n > fCapacity + step ? n : fCapacity + step;
    auto* items = static_cast<void**>(std::malloc(sizeof(void*) * static_cast<size_t>(cap)));
    if (!items)
      return true;  // nothing changes
    std::memcpy(items, fItems, sizeof(void*) * static_cast<size_t>(fCount));
    zero_slots(items, fCount, cap);
    std::free(fItems);
    fItems = items;
    fCapacity = cap;
    return true;
  }
  if (fCount < n)
    zero_slots(fItems, fCount, n);
  else
    fCount = n;
  return true;
}

int32_t BPtrArray::Add(void* p) {
  if (fCount >= fCapacity)
    SetCapacity(fCount + (fGrowStep > 0 ? fGrowStep : 1));
  if (fCount >= fCapacity)
    return -1;  // the block could not grow
  fItems[fCount] = p;
  return fCount++;
}

int32_t BPtrArray::Append(const BPtrArray& other) {
  const int32_t first = fCount;
  if (other.fCount == 0)
    return first;
  SetCapacity(fCount + other.fCount);
  if (fCapacity < fCount + other.fCount)
    return -1;
  std::memmove(fItems + fCount, other.fItems, sizeof(void*) * static_cast<size_t>(other.fCount));
  fCount += other.fCount;
  return first;
}

void BPtrArray::Copy(const BPtrArray& other) {
  if (&other == this)
    return;
  SetCapacity(other.fCount);
  if (fCapacity < other.fCount)
    return;
  if (other.fCount)
    std::memcpy(fItems, other.fItems, sizeof(void*) * static_cast<size_t>(other.fCount));
  fCount = other.fCount;
}

void BPtrArray::FreeExtra() {
  if (fCapacity == fCount)
    return;
  if (fCount == 0) {
    std::free(fItems);
    fItems = nullptr;
    fCapacity = 0;
    return;
  }
  auto* items = static_cast<void**>(std::malloc(sizeof(void*) * static_cast<size_t>(fCount)));
  if (!items)
    return;
  std::memcpy(items, fItems, sizeof(void*) * static_cast<size_t>(fCount));
  std::free(fItems);
  fItems = items;
  fCapacity = fCount;
}

void BPtrArray::SetAtGrow(int32_t index, void* p) {
  if (index < 0)
    return;
  if (index >= fCapacity)
    SetCapacity(index + (fGrowStep > 0 ? fGrowStep : 1));
  if (index < fCapacity)
    fItems[index] = p;
}

void BPtrArray::InsertAt(int32_t index, void* p, int32_t n) {
  if (n <= 0 || index < 0 || index > fCount)
    return;
  if (fCount + n > fCapacity) {
    if (fCount == fCapacity && index == fCount)
      SetCapacity(fCount + fGrowStep + n);
    else
      SetCapacity(fCount + n);
    if (fCount + n > fCapacity)
      return;
  }
  std::memmove(fItems + index + n, fItems + index,
               sizeof(void*) * static_cast<size_t>(fCount - index));
  for (int32_t i = 0; i < n; ++i)
    fItems[index + i] = p;
  fCount += n;
}

void BPtrArray::InsertArrayAt(int32_t index, const BPtrArray& other) {
  if (other.fCount == 0 || index < 0 || index > fCount || &other == this)
    return;
  InsertAt(index, other.fItems[0], other.fCount);
  if (fCount >= index + other.fCount)
    std::memcpy(fItems + index, other.fItems, sizeof(void*) * static_cast<size_t>(other.fCount));
}

void BPtrArray::RemoveAt(int32_t index, int32_t n) {
  const int32_t rest = fCount - index - n;
  if (rest > 0)
    std::memmove(fItems + index, fItems + index + n, sizeof(void*) * static_cast<size_t>(rest));
  fCount -= n;
}

void BPtrArray::Sort(int (*compare)(const void* a, const void* b)) {
  if (compare && fCount > 1)
    quick_sort(fItems, 0, fCount - 1, compare);
}

// ============================================================================================
// BVoidPtrArray
// ============================================================================================

BVoidPtrArray::BVoidPtrArray(int16_t capacity) : BPtrArray(capacity) {}

BVoidPtrArray::BVoidPtrArray(const BVoidPtrArray& other) : BPtrArray(8) {
  Copy(other);
}

BVoidPtrArray::~BVoidPtrArray() = default;

BVoidPtrArray* BVoidPtrArray::Clone() const {
  return new BVoidPtrArray(*this);
}

void BVoidPtrArray::InsertAfter(void* p, const void* existing) {
  const int32_t i = IndexOf(existing);
  if (i >= 0)
    InsertAt(i + 1, p);
}

void BVoidPtrArray::Remove(const void* p) {
  const int32_t i = IndexOf(p);
  if (i >= 0)
    RemoveAt(i);
}

void* BVoidPtrArray::GetItem(int32_t position) const {
  if (position <= 0 || position > fCount || !fItems)
    return nullptr;
  return fItems[position - 1];
}

void BVoidPtrArray::ForEach(void (*fn)(void* item)) {
  for (int32_t i = 0; i < fCount; ++i)
    fn(fItems[i]);
}

void BVoidPtrArray::ForEachWithData(void (*fn)(void* item, void* data), void* data) {
  for (int32_t i = 0; i < fCount; ++i)
    fn(fItems[i], data);
}

void* BVoidPtrArray::FindIf(bool (*fn)(void* item)) const {
  for (int32_t i = 0; i < fCount; ++i)
    if (fn(fItems[i]))
      return fItems[i];
  return nullptr;
}

void* BVoidPtrArray::FindFirst(bool (*fn)(void* item, void* data), void* data) const {
  for (int32_t i = 0; i < fCount; ++i)
    if (fn(fItems[i], data))
      return fItems[i];
  return nullptr;
}

void* BVoidPtrArray::FindLastIf(bool (*fn)(void* item)) const {
  for (int32_t i = fCount; i-- > 0;)
    if (fn(fItems[i]))
      return fItems[i];
  return nullptr;
}

void* BVoidPtrArray::FindLast(bool (*fn)(void* item, void* data), void* data) const {
  for (int32_t i = fCount; i-- > 0;)
    if (fn(fItems[i], data))
      return fItems[i];
  return nullptr;
}

void BVoidPtrArray::MoveToFront(void* p) {
  const int32_t i = IndexOf(p);
  if (i < 0)
    return;
  RemoveAt(i);
  InsertAt(0, p);
}

void BVoidPtrArray::MoveToEnd(void* p) {
  const int32_t i = IndexOf(p);
  if (i < 0)
    return;
  RemoveAt(i);
  Add(p);
}

void BVoidPtrArray::MoveForward(void* p) {
  const int32_t i = IndexOf(p);
  if (i <= 0)
    return;
  swap_items(&fItems[i], &fItems[i - 1]);
}

void BVoidPtrArray::MoveTo(void* p, int32_t position) {
  const int32_t i = IndexOf(p);
  if (i < 0 || i + 1 == position)
    return;
  RemoveAt(i);
  InsertAt(position - 1 < 0 ? 0 : (position - 1 > fCount ? fCount : position - 1), p);
}

// ============================================================================================
// BVoidPtrArrayIterator
// ============================================================================================

BVoidPtrArrayIterator::BVoidPtrArrayIterator(const BVoidPtrArray* a, int32_t direction)
    : array(a), backwards(false), firstStep(true), position(1) {
  Reset(direction);
}

void BVoidPtrArrayIterator::Reset(int32_t direction) {
  backwards = direction == -1;
  position = backwards ? (array ? array->GetCount() : 0) : 1;
  firstStep = true;
}

int32_t BVoidPtrArrayIterator::Next(void** item) {
  if (!array || array->GetCount() == 0)
    return 0;
  if (firstStep) {
    firstStep = false;
  } else if (backwards) {
    if (--position < 1) {
      position = 1;
      return 0;
    }
  } else if (++position > array->GetCount()) {
    position = array->GetCount();
    return 0;
  }
  void* p = array->GetItem(position);
  if (position < 1 || position > array->GetCount())
    return 0;
  if (item)
    *item = p;
  return position;
}
