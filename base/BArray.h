// BArray - the engine's growable array template (elements stored by value).
//
// Growth: a full array of capacity c grows to c + max(grow step, c / 2) + 1, so the step is
// the least it grows by and a large array grows geometrically (the default (8, 4) array
// reallocates at 8, 13, 20, 31, ...). RemoveAt shrinks the block to the count once the
// count falls below half the capacity. Every reallocation copies element by element with the
// element type's assignment. When a block cannot be allocated the operation answers false and
// the array keeps its old contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

template <typename T>
class BArray {
 public:
  explicit BArray(int16_t capacity = 8, int16_t growStep = 4) : fGrowStep(growStep) {
    if (capacity > 0) {
      fItems = new (std::nothrow) T[static_cast<size_t>(capacity)];
      fCapacity = fItems ? capacity : 0;
    }
  }
  BArray(const BArray& other) : fGrowStep(other.fGrowStep) { *this = other; }
  virtual ~BArray() {
    delete[] fItems;
    fItems = nullptr;
    fCount = 0;
  }

  // Appends a copy of item; false when the block cannot grow (nothing changes).
  bool Append(const T& item) { return InsertAt(fCount, item); }

  // index in 0..count; false (no change) otherwise or when the block cannot grow.
  bool InsertAt(int64_t index, const T& item) {
    if (index < 0 || index > fCount)
      return false;
    if (fCount + 1 > fCapacity) {
      // The step is the least the block grows by; past it the growth is geometric, so n appends
      // copy O(n) elements in all.
      const int64_t cap = fCapacity + (fGrowStep > fCapacity / 2 ? fGrowStep : fCapacity / 2) + 1;
      T* items = new (std::nothrow) T[static_cast<size_t>(cap)];
      if (!items)
        return false;
      for (int64_t i = 0; i < index; ++i)
        items[i] = fItems[i];
      items[index] = item;
      for (int64_t i = index; i < fCount; ++i)
        items[i + 1] = fItems[i];
      delete[] fItems;
      fItems = items;
      fCapacity = cap;
    } else {
      T copy = item;  // item may live in this array
      for (int64_t i = fCount; i > index; --i)
        fItems[i] = fItems[i - 1];
      fItems[index] = copy;
    }
    ++fCount;
    return true;
  }

  // false for an index outside 0..count-1.
  bool RemoveAt(int64_t index) {
    if (index < 0 || index >= fCount)
      return false;
    for (int64_t i = index; i + 1 < fCount; ++i)
      fItems[i] = fItems[i + 1];
    fItems[fCount - 1] = T();
    --fCount;
    if (fCount < fCapacity / 2)
      SetSize(fCount, true);
    return true;
  }

  // 0-based index of the first element equal to item, -1 when absent.
  int64_t IndexOf(const T& item) const {
    for (int64_t i = 0; i < fCount; ++i)
      if (fItems[i] == item)
        return i;
    return -1;
  }

  // Exactly n slots; the count becomes min(count, n). false when the block cannot be
  // allocated (the array keeps its old contents).
  bool SetSize(int64_t n, bool keep = true) {
    if (n <= 0) {
      delete[] fItems;
      fItems = nullptr;
      fCapacity = fCount = 0;
      return true;
    }
    if (n == fCapacity)
      return true;
    // Without keep the slots are value-initialised: the count still covers them.
    T* items = keep ? new (std::nothrow) T[static_cast<size_t>(n)]
                    : new (std::nothrow) T[static_cast<size_t>(n)]();
    if (!items)
      return false;
    const int64_t count = fCount < n ? fCount : n;
    if (keep)
      for (int64_t i = 0; i < count; ++i)
        items[i] = fItems[i];
    delete[] fItems;
    fItems = items;
    fCapacity = n;
    fCount = count;
    return true;
  }

  // Grows to n slots when needed, then count = n.
  bool SetCount(int64_t n) {
    if (n < 0)
      return false;
    if (fCapacity < n && !SetSize(n))
      return false;
    for (int64_t i = fCount; i < n; ++i)
      fItems[i] = T();
    fCount = n;
    return true;
  }

  BArray& operator=(const BArray& other) {
    if (&other == this)
      return *this;
    if (!SetSize(other.fCount, false))
      return *this;
    for (int64_t i = 0; i < other.fCount; ++i)
      fItems[i] = other.fItems[i];
    fCount = other.fCount;
    return *this;
  }

  T* ElementAt(int64_t index) { return fItems + index; }  // no check
  const T* ElementAt(int64_t index) const { return fItems + index; }
  T& operator[](int64_t index) { return fItems[index]; }  // no check
  const T& operator[](int64_t index) const { return fItems[index]; }
  int64_t GetCount() const { return fCount; }
  int64_t GetCapacity() const { return fCapacity; }
  int64_t GetGrowStep() const { return fGrowStep; }
  void SetGrowStep(int64_t n) { fGrowStep = n < 0 ? 0 : n; }
  void Empty() { fCount = 0; }  // the block stays

  // On an ascending list: inserts value before the first greater element unless present.
  bool AddSorted(const T& value) {
    int64_t i = 0;
    while (i < fCount && fItems[i] < value)
      ++i;
    if (i < fCount && fItems[i] == value)
      return true;
    return InsertAt(i, value);
  }

  // Binary search of an ascending list: the index of value, -1 when absent.
  int64_t FindSorted(const T& value) const {
    if (fCount == 0)
      return -1;
    int64_t lo = 0, hi = fCount - 1;
    while (lo < hi) {
      const int64_t mid = (lo + hi) / 2;
      if (fItems[mid] < value)
        lo = mid + 1;
      else
        hi = mid;
    }
    return fItems[lo] == value ? lo : -1;
  }

 private:
  int64_t fGrowStep;
  int64_t fCapacity = 0;
  int64_t fCount = 0;
  T* fItems = nullptr;
};

// Exchanges a and b so that a <= b.
inline void BOrderInts(int32_t& a, int32_t& b) {
  if (b < a) {
    const int32_t t = a;
    a = b;
    b = t;
  }
}

// Unordered pairs of indices; each pair {a, b} is stored under its smaller index.
class BIndexPairTable : public BArray<BArray<int32_t>> {
 public:
  BIndexPairTable() : BArray<BArray<int32_t>>(8, 4) { SetGrowStep(256); }
  void AddPair(int32_t a, int32_t b);
  void RemovePair(int32_t a, int32_t b);
  void RemovePairsOf(int32_t a);
  void ClearPairs();
  bool HasPair(int32_t a, int32_t b) const;
};
