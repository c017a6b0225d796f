// Pointer arrays: the engine's object lists. None of them owns its items.
//
// BPtrArray counts from 0 (IndexOf gives -1 when absent); BVoidPtrArray adds the 1-based
// interface (GetItem, Position, SetItem, MoveTo, iterators) that answers 0/null when absent;
// BDynamicArray<T> is a typed BVoidPtrArray. Items compare by pointer identity.
#pragma once

#include <cstdint>

class BPtrArray {
 public:
  explicit BPtrArray(int32_t capacity = 8);
  BPtrArray(const BPtrArray&) = delete;
  BPtrArray& operator=(const BPtrArray&) = delete;
  virtual ~BPtrArray();
  // First index holding p, -1 when absent.
  virtual int32_t IndexOf(const void* p) const;

  // The one growth routine (see the .cpp); always true. n below the count cuts the array.
  bool SetCapacity(int32_t n);
  int32_t Add(void* p);                    // 0-based index of p
  int32_t Append(const BPtrArray& other);  // index of the first copied item
  void Copy(const BPtrArray& other);
  void FreeExtra();
  void SetAtGrow(int32_t index, void* p);                // count is not changed
  void InsertAt(int32_t index, void* p, int32_t n = 1);  // index in 0..count
  void InsertArrayAt(int32_t index, const BPtrArray& other);
  void RemoveAt(int32_t index, int32_t n = 1);                                    // no range check
  void* ItemAt(int32_t index) const { return fCount ? fItems[index] : nullptr; }  // no check
  void SetAt(int32_t index, void* p) { fItems[index] = p; }
  void** ElementAt(int32_t index) { return fItems + index; }
  // Ascending comparator order (median-of-three quicksort, insertion sort below 11 items).
  void Sort(int (*compare)(const void* a, const void* b));

  int32_t Count() const { return fCount; }
  int32_t Capacity() const { return fCapacity; }
  int32_t GrowStep() const { return fGrowStep; }
  void SetGrowStep(int32_t step) { fGrowStep = step; }
  void** Items() const { return fItems; }

 protected:
  void** fItems = nullptr;
  int32_t fCount = 0;
  int32_t fCapacity = 0;
  int32_t fGrowStep = 8;  // 0: derived from the count (count / 8, 4..1024)
};

class BVoidPtrArray : public BPtrArray {
 public:
  explicit BVoidPtrArray(int16_t capacity = 8);
  BVoidPtrArray(const BVoidPtrArray& other);
  ~BVoidPtrArray() override;
  // A new array with the same items (caller owns it).
  virtual BVoidPtrArray* Clone() const;

  int32_t AddItem(void* p) { return Add(p); }
  void AddFirst(void* p) { InsertAt(0, p); }
  void InsertAtPosition(void* p, int32_t position) { InsertAt(position - 1, p); }
  void InsertAfter(void* p, const void* existing);
  void Remove(const void* p);
  void RemoveAtPosition(int32_t position) { RemoveAt(position - 1); }  // no range check
  bool Contains(const void* p) const { return IndexOf(p) >= 0; }
  // Item at a 1-based position; null outside 1..count.
  void* GetItem(int32_t position) const;
  void SetItem(int32_t position, void* p) { fItems[position - 1] = p; }  // no check
  int32_t Position(const void* p) const { return IndexOf(p) + 1; }       // 0 when absent
  void* First() const { return GetItem(1); }
  void* Last() const { return GetItem(fCount); }
  int32_t GetCount() const { return fCount; }

  // Every item from the first; items appended by fn are visited too.
  void ForEach(void (*fn)(void* item));
  void ForEachWithData(void (*fn)(void* item, void* data), void* data);
  void* FindIf(bool (*fn)(void* item)) const;
  void* FindFirst(bool (*fn)(void* item, void* data), void* data) const;
  void* FindLastIf(bool (*fn)(void* item)) const;
  void* FindLast(bool (*fn)(void* item, void* data), void* data) const;

  void MoveToFront(void* p);
  void MoveToEnd(void* p);
  void MoveForward(void* p);
  void MoveTo(void* p, int32_t position);
};

template <typename T>
class BDynamicArray : public BVoidPtrArray {
 public:
  BDynamicArray() : BVoidPtrArray(8) {}
  BDynamicArray(const BDynamicArray& other) : BVoidPtrArray(other) {}
  int32_t Add(T* p) { return BVoidPtrArray::Add(const_cast<void*>(static_cast<const void*>(p))); }
  int32_t AddItem(T* p) { return Add(p); }
  T* GetItem(int32_t position) const { return static_cast<T*>(BVoidPtrArray::GetItem(position)); }
  T* ItemAt(int32_t index) const { return static_cast<T*>(BPtrArray::ItemAt(index)); }
  T* First() const { return static_cast<T*>(BVoidPtrArray::First()); }
  T* Last() const { return static_cast<T*>(BVoidPtrArray::Last()); }
};

// Walks a BVoidPtrArray by 1-based position, forwards or (direction -1) backwards.
struct BVoidPtrArrayIterator {
  BVoidPtrArrayIterator(const BVoidPtrArray* array, int32_t direction = 1);
  void Reset(int32_t direction = 1);
  // The 1-based position of the item delivered, 0 at the end (nothing delivered).
  int32_t Next(void** item);

  const BVoidPtrArray* array;
  bool backwards;
  bool firstStep;
  int32_t position;
};

template <typename T>
struct BDynamicArrayIterator : BVoidPtrArrayIterator {
  explicit BDynamicArrayIterator(const BDynamicArray<T>* a, int32_t direction = 1)
      : BVoidPtrArrayIterator(a, direction) {}
  int32_t Next(T** item) {
    void* p = nullptr;
    const int32_t pos = BVoidPtrArrayIterator::Next(&p);
    if (pos)
      *item = static_cast<T*>(p);
    return pos;
  }
};
