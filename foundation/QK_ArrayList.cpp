#include "foundation/QK_ArrayList.h"

#include "foundation/QK_Set.h"
#include "foundation/QK_String.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ================================================================================================
// QK_ArrayList
// ================================================================================================

QK_ArrayList::QK_ArrayList() : fCapacity(4), fItems(new void*[4]) {}

QK_ArrayList::QK_ArrayList(const QK_ArrayList& other) : QK_Object(), fCapacity(4), fItems(new void*[4]) {
  *this = other;
}

QK_ArrayList& QK_ArrayList::operator=(const QK_ArrayList& other) {
  if (this == &other) return *this;
  fCount = 0;
  AddList(other);
  fSorted = other.fSorted;
  fItemsAreObjects = other.fItemsAreObjects;
  fCurrentIndex = other.fCurrentIndex;
  return *this;
}

QK_ArrayList::~QK_ArrayList() { delete[] fItems; }

void QK_ArrayList::SetCapacity(int32_t n) {
  assert(n >= fCount);
  if (n < fCount || n < 1) return;
  void** items = new void*[static_cast<size_t>(n)];
  if (fCount > 0) std::memcpy(items, fItems, sizeof(void*) * static_cast<size_t>(fCount));
  delete[] fItems;
  fItems = items;
  fCapacity = n;
}

void QK_ArrayList::Grow() {
  if (fCount == fCapacity) SetCapacity(fCapacity * 2);
}

void* QK_ArrayList::Item(int32_t index) const {
  return index >= 0 && index < fCount ? fItems[index] : nullptr;
}

void QK_ArrayList::Add(void* item) {
  Grow();
  fItems[fCount++] = item;
  fSorted = fCount < 2;
}

int32_t QK_ArrayList::Insert(void* item, int32_t index) {
  if (index < 0 || index >= fCount) {
    Add(item);
    return fCount - 1;
  }
  Grow();
  std::memmove(fItems + index + 1, fItems + index, sizeof(void*) * static_cast<size_t>(fCount - index));
  fItems[index] = item;
  ++fCount;
  fSorted = fCount < 2;
  return index;
}

void QK_ArrayList::AddList(const QK_ArrayList& list) {
  const int32_t n = list.fCount;  // `list` may be this list
  for (int32_t i = 0; i < n; ++i) Add(list.fItems[i]);
}

void QK_ArrayList::AddUnique(void* item) {
  if (IndexOf(item) < 0) Add(item);
}

void QK_ArrayList::InsertList(int32_t start, const QK_ArrayList& list) {
  if (start < 0 || start >= fCount) {
    AddList(list);
    return;
  }
  const int32_t n = list.fCount;
  if (n == 0) return;
  if (&list == this) {
    const QK_ArrayList copy(list);
    InsertList(start, copy);
    return;
  }
  if (fCount + n >= fCapacity) SetCapacity(fCapacity * 2 > fCount + n ? fCapacity * 2 : fCount + n);
  std::memmove(fItems + start + n, fItems + start, sizeof(void*) * static_cast<size_t>(fCount - start));
  std::memcpy(fItems + start, list.fItems, sizeof(void*) * static_cast<size_t>(n));
  fCount += n;
  fSorted = fCount < 2;
  if (fCurrentIndex >= start) fCurrentIndex += n;
}

void QK_ArrayList::RemoveItem(void* item, QK_ItemComparator compare) {
  const int32_t index = compare ? BinarySearch(&item, 0, fCount - 1, compare) : IndexOf(item);
  if (index >= 0) RemoveAt(index);
}

void* QK_ArrayList::RemoveAt(int32_t index) {
  assert(index >= 0 && index < fCount);
  if (index < 0 || index >= fCount) return nullptr;
  void* item = fItems[index];
  std::memmove(fItems + index, fItems + index + 1,
               sizeof(void*) * static_cast<size_t>(fCount - index - 1));
  --fCount;
  if (fCurrentIndex >= index && fCurrentIndex > 0) --fCurrentIndex;
  return item;
}

void QK_ArrayList::RemoveRange(int32_t start, int32_t count) {
  if (start < 0) start = 0;
  if (count > fCount - start) count = fCount - start;
  if (count <= 0) return;
  std::memmove(fItems + start, fItems + start + count,
               sizeof(void*) * static_cast<size_t>(fCount - start - count));
  fCount -= count;
  // A current index inside the removed range lands on its start; one after it moves with the
  // items that stay.
  if (fCurrentIndex >= start + count)
    fCurrentIndex -= count;
  else if (fCurrentIndex > start)
    fCurrentIndex = start;
}

void QK_ArrayList::RemoveList(const QK_ArrayList& list) {
  for (int32_t i = 0; i < list.fCount; ++i) {
    const int32_t index = IndexOf(list.fItems[i]);
    if (index >= 0) RemoveAt(index);
  }
}

void QK_ArrayList::RemoveAll() {
  fCount = 0;
  fSorted = true;
  fCurrentIndex = 0;
}

void QK_ArrayList::AddAfterCurrent(void* item) {
  if (fCount > 0) ++fCurrentIndex;
  Add(item);
}

void QK_ArrayList::Move(int32_t from, int32_t to) {
  assert(from >= 0 && from < fCount && to >= 0 && to < fCount);
  fSorted = false;
  if (from < 0 || from >= fCount || to < 0 || to >= fCount || from == to) return;
  void* item = fItems[from];
  if (from < to)
    std::memmove(fItems + from, fItems + from + 1, sizeof(void*) * static_cast<size_t>(to - from));
  else
    std::memmove(fItems + to + 1, fItems + to, sizeof(void*) * static_cast<size_t>(from - to));
  fItems[to] = item;
}

void QK_ArrayList::Swap(int32_t i, int32_t j) {
  fSorted = false;
  if (i < 0 || j < 0 || i >= fCount || j >= fCount || i == j) return;
  void* t = fItems[i];
  fItems[i] = fItems[j];
  fItems[j] = t;
}

int32_t QK_ArrayList::IndexOf(const void* item) const {
  for (int32_t i = 0; i < fCount; ++i)
    if (fItems[i] == item) return i;
  return -1;
}

void QK_ArrayList::Sort(QK_ItemComparator compare) {
  if (!compare) return;
  if (fCount > 1) std::qsort(fItems, static_cast<size_t>(fCount), sizeof(void*), compare);
  fSorted = true;
}

void QK_ArrayList::AddSorted(void* item, QK_ItemComparator compare) {
  Add(item);
  if (compare) Sort(compare);
}

bool QK_ArrayList::AddSortedUnique(void* item, QK_ItemComparator compare, bool resort) {
  if (BinarySearch(&item, 0, fCount - 1, compare) >= 0) return false;
  Add(item);
  if (resort && compare) Sort(compare);
  return true;
}

int32_t QK_ArrayList::BinarySearch(const void* item, int32_t low, int32_t high,
                                   QK_ItemComparator compare) {
  if (!compare) return -1;
  if (!fSorted) Sort(compare);
  if (low < 0) low = 0;
  if (high >= fCount) high = fCount - 1;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const int c = compare(&fItems[mid], item);
    if (c == 0) return mid;
    if (c < 0)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return -1;
}

const char* QK_ArrayList::ClassName() const { return "QK_ArrayList"; }

bool QK_ArrayList::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_ArrayList") || QK_Object::IsKindOf(name);
}

const char* QK_ArrayList::Description() const {
  QK_String text = QK_String::Format("%s (%p) {\r\n", ClassName(), static_cast<const void*>(this));
  for (int32_t i = 0; i < fCount; ++i) {
    if (i > 0) text.Append(",\r\n");
    text.Append("[ ");
    if (fItemsAreObjects && fItems[i]) {
      text.Append(static_cast<const QK_Object*>(fItems[i])->Description());
    } else {
      char address[32];
      std::snprintf(address, sizeof address, "%p", fItems[i]);
      text.Append(address);
    }
    text.Append(" ]");
  }
  text.Append("\r\n}");
  return StoreDescription(text.Buffer());
}

// ================================================================================================
// QK_Set
// ================================================================================================

bool QK_Set::Contains(const void* item) {
  return fList.BinarySearch(&item, 0, fList.Count() - 1, fCompare) >= 0;
}

bool QK_Set::Add(void* item) { return fList.AddSortedUnique(item, fCompare, true); }

void QK_Set::Remove(void* item) {
  const int32_t index = fList.BinarySearch(&item, 0, fList.Count() - 1, fCompare);
  if (index >= 0) fList.RemoveAt(index);
}

const char* QK_Set::ClassName() const { return "QK_Set"; }

bool QK_Set::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_Set") || QK_Object::IsKindOf(name);
}
