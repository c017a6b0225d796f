// The growable array of the CPB classes: a counted run of plain fixed-size elements in one block
// of counted memory, with a flags word for the grow step, zero-filling and an external block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/CPB_Memory.h"

constexpr uint32_t kCPB_ArrayStepMask = 0x1FFFFFFFu;
constexpr uint32_t kCPB_ArrayExternal = 0x20000000u;
constexpr uint32_t kCPB_ArrayZeroFill = 0x40000000u;

// Elements are copied as plain bytes: T must be trivially copyable. Every operation that can
// fail returns false and keeps the block (a refused allocation, a negative size or any size
// change of an external block).
template <typename T>
class CPB_Array {
  static_assert(std::is_trivially_copyable<T>::value, "CPB_Array holds plain records");

 public:
  CPB_Array() = default;
  ~CPB_Array() { Free(); }
  CPB_Array(const CPB_Array&) = delete;
  CPB_Array& operator=(const CPB_Array&) = delete;

  // Exactly n without grow; with grow at least n, growing by the step (doubling for step 0).
  // A count above the new capacity is lowered to it.
  [[nodiscard]] bool Reserve(int32_t n, bool grow) {
    if (n < 0 || IsExternal())
      return false;
    int64_t target = n;
    if (grow) {
      if (fCapacity >= n)
        return true;
      const uint32_t step = GetGrowStep();
      const int64_t next = step ? int64_t{fCapacity} + step : int64_t{fCapacity} * 2;
      if (next > target)
        target = next;
    }
    if (target > INT32_MAX || static_cast<uint64_t>(target) > SIZE_MAX / sizeof(T))
      return false;
    if (target == fCapacity)
      return true;
    if (fCount > target)
      fCount = static_cast<int32_t>(target);
    if (target == 0) {
      CPB_MemFree(fItems);
      fItems = nullptr;
      fCapacity = 0;
      return true;
    }
    const size_t bytes = static_cast<size_t>(target) * sizeof(T);
    void* block = fItems ? CPB_MemRealloc(fItems, bytes, false) : CPB_MemAlloc(bytes, false);
    if (!block)
      return false;
    fItems = static_cast<T*>(block);
    fCapacity = static_cast<int32_t>(target);
    return true;
  }
  [[nodiscard]] bool Grow(int32_t n) { return Reserve(n, true); }
  [[nodiscard]] bool Compact() { return Reserve(fCount, false); }
  // Raising the count grows the block (new elements zeroed while zero-fill is set); lowering
  // it never shrinks the block.
  [[nodiscard]] bool SetCount(int32_t n) {
    if (n < 0 || IsExternal())
      return false;
    if (n > fCount) {
      if (!Reserve(n, true))
        return false;
      if (IsZeroFill())
        ClearElements(fItems + fCount, n - fCount);
    }
    fCount = n;
    return true;
  }
  [[nodiscard]] bool Append(const T& item) {
    if (fCount == INT32_MAX || !Reserve(fCount + 1, true))
      return false;
    std::memcpy(static_cast<void*>(fItems + fCount), &item, sizeof(T));
    ++fCount;
    return true;
  }
  // Releases an owned block (an external one is only forgotten) and empties the array; the
  // zero-fill flag and the grow step stay.
  bool Free() {
    if (!IsExternal())
      CPB_MemFree(fItems);
    fItems = nullptr;
    fCount = fCapacity = 0;
    fFlags &= ~kCPB_ArrayExternal;
    return true;
  }
  // Uses a block the caller owns (count elements, all in use); size changes then fail.
  void UseExternal(T* items, int32_t count) {
    Free();
    fItems = items;
    fCount = fCapacity = items && count > 0 ? count : 0;
    fFlags |= kCPB_ArrayExternal;
  }

  void SetZeroFill(bool on) {
    fFlags = on ? fFlags | kCPB_ArrayZeroFill : fFlags & ~kCPB_ArrayZeroFill;
  }
  bool IsZeroFill() const { return (fFlags & kCPB_ArrayZeroFill) != 0; }
  bool IsExternal() const { return (fFlags & kCPB_ArrayExternal) != 0; }
  uint32_t GetGrowStep() const { return fFlags & kCPB_ArrayStepMask; }
  void SetGrowStep(uint32_t step) {
    fFlags = (fFlags & ~kCPB_ArrayStepMask) | (step & kCPB_ArrayStepMask);
  }
  static void ClearElements(T* first, int32_t n) {
    if (first && n > 0)
      std::memset(static_cast<void*>(first), 0, sizeof(T) * static_cast<size_t>(n));
  }

  int32_t Count() const { return fCount; }
  int32_t Capacity() const { return fCapacity; }
  // No bounds check.
  T* ElementAt(int32_t i) { return fItems + i; }
  const T* ElementAt(int32_t i) const { return fItems + i; }
  T* At(int32_t i) { return fItems + i; }
  const T* At(int32_t i) const { return fItems + i; }
  T& operator[](int32_t i) { return fItems[i]; }
  const T& operator[](int32_t i) const { return fItems[i]; }
  T* Items() { return fItems; }
  const T* Items() const { return fItems; }

 private:
  int32_t fCount = 0;
  int32_t fCapacity = 0;
  uint32_t fFlags = 0;
  T* fItems = nullptr;
};
