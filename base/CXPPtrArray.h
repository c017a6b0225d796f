// CXPPtrArray - a growable array of untyped pointers in blocks of the rasteriser's memory
// functions, with a grow step, optional fixed (borrowed) storage and zeroing of new slots. It
// owns its block, never the pointers in it.
#pragma once

#include <cstdint>

class CXPPtrArray {
 public:
  static constexpr uint32_t kGrowStepMask = 0x1FFFFFFFu;  // 0: capacity doubles
  static constexpr uint32_t kFixedStorage = 1u << 29;     // the block belongs elsewhere
  static constexpr uint32_t kZeroNewSlots = 1u << 30;     // SetCount zeroes the slots it adds

  explicit CXPPtrArray(uint32_t flags = 0) : fFlags(flags & ~kFixedStorage) {}
  ~CXPPtrArray() { Release(); }
  CXPPtrArray(const CXPPtrArray&) = delete;
  CXPPtrArray& operator=(const CXPPtrArray&) = delete;

  int32_t Count() const { return fCount; }
  int32_t Capacity() const { return fCapacity; }
  uint32_t Flags() const { return fFlags; }
  uint32_t GrowStep() const { return fFlags & kGrowStepMask; }
  void SetGrowStep(uint32_t step) { fFlags = (fFlags & ~kGrowStepMask) | (step & kGrowStepMask); }
  void SetZeroNewSlots(bool on) { fFlags = on ? fFlags | kZeroNewSlots : fFlags & ~kZeroNewSlots; }

  // Makes room for n items. With grow and n above the capacity the capacity becomes
  // max(n, capacity + step), or max(n, 2 x capacity) when the step is 0; without grow it becomes
  // n exactly (0 frees the block). The count is cut to the capacity. False for a negative n, for
  // fixed storage or when memory runs out (the array then stays as it was).
  [[nodiscard]] bool Reserve(int32_t n, bool grow);
  // Sets the count, growing through Reserve; new slots are zeroed when kZeroNewSlots is set.
  [[nodiscard]] bool SetCount(int32_t n);
  // Appends p; false when the array cannot grow.
  [[nodiscard]] bool Append(void* p);
  // Frees the block unless it is fixed, clears the fixed flag and empties the array.
  void Release();
  // Uses items (capacity slots, not owned, count 0) as fixed storage: the array may not resize.
  void UseFixedStorage(void** items, int32_t capacity);

  // index must lie in [0, Count()).
  void* At(int32_t index) const { return fItems[index]; }
  void SetAt(int32_t index, void* p) { fItems[index] = p; }
  void** Items() const { return fItems; }

 private:
  int32_t fCount = 0;
  int32_t fCapacity = 0;
  uint32_t fFlags = 0;
  void** fItems = nullptr;
};
