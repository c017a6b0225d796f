#include "base/CXPPtrArray.h"

#include "base/CPB_File.h"

#include <algorithm>
#include <cstring>

bool CXPPtrArray::Reserve(int32_t n, bool grow) {
  if (n < 0 || (fFlags & kFixedStorage))
    return false;
  int64_t capacity = n;
  if (grow) {
    if (n <= fCapacity)
      return true;
    const uint32_t step = GrowStep();
    const int64_t grown = step ? int64_t{fCapacity} + step : int64_t{fCapacity} * 2;
    capacity = std::min<int64_t>(std::max<int64_t>(n, grown), INT32_MAX / 2);
  }
  if (capacity == 0) {
    CPB_MemFree(fItems);
    fItems = nullptr;
  } else if (capacity != fCapacity) {
    const size_t bytes = static_cast<size_t>(capacity) * sizeof(void*);
    void* block = fItems ? CPB_MemRealloc(fItems, bytes, false) : CPB_MemAlloc(bytes, false);
    if (!block)
      return false;
    fItems = static_cast<void**>(block);
  }
  fCapacity = static_cast<int32_t>(capacity);
  fCount = std::min(fCount, fCapacity);
  return true;
}

bool CXPPtrArray::SetCount(int32_t n) {
  if (n < 0)
    return false;
  if (n > fCapacity && !Reserve(n, true))
    return false;
  if ((fFlags & kZeroNewSlots) && n > fCount)
    std::memset(fItems + fCount, 0, static_cast<size_t>(n - fCount) * sizeof(void*));
  fCount = n;
  return true;
}

bool CXPPtrArray::Append(void* p) {
  if (fCount == INT32_MAX || !SetCount(fCount + 1))
    return false;
  fItems[fCount - 1] = p;
  return true;
}

void CXPPtrArray::Release() {
  if (!(fFlags & kFixedStorage))
    CPB_MemFree(fItems);
  fFlags &= ~kFixedStorage;
  fItems = nullptr;
  fCount = 0;
  fCapacity = 0;
}

void CXPPtrArray::UseFixedStorage(void** items, int32_t capacity) {
  Release();
  if (!items || capacity <= 0)
    return;
  fItems = items;
  fCapacity = capacity;
  fFlags |= kFixedStorage;
}
