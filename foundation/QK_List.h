#pragma once

#include <cstdint>
#include <cstdlib>

// Typed pointer list that by default owns (and deletes) its items. Capacity starts at 4 and
// doubles.
template <class T>
class QK_List {
 public:
  explicit QK_List(bool ownsItems = true) : fOwnsItems(ownsItems) {
    fItems = static_cast<T**>(std::calloc(static_cast<size_t>(fCapacity), sizeof(T*)));
  }
  QK_List(const QK_List&) = delete;
  QK_List& operator=(const QK_List&) = delete;
  virtual ~QK_List() {
    if (fOwnsItems) {
      for (int32_t i = 0; i < fCount; ++i) delete fItems[i];
      fCount = 0;
    }
    std::free(fItems);
  }

  int32_t Count() const { return fCount; }
  int32_t Capacity() const { return fCapacity; }
  bool OwnsItems() const { return fOwnsItems; }
  void SetOwnsItems(bool owns) { fOwnsItems = owns; }
  // The item, or null outside 0..count-1.
  T* Item(int32_t index) const { return index >= 0 && index < fCount ? fItems[index] : nullptr; }
  T* operator[](int32_t index) const { return Item(index); }

  void Add(T* item) {
    if (fCount == fCapacity) SetCapacity(fCapacity * 2);
    fItems[fCount++] = item;
  }
  // Takes the item out without deleting it; returns it (null for a bad index).
  T* RemoveAt(int32_t index) {
    if (index < 0 || index >= fCount) return nullptr;
    T* item = fItems[index];
    for (int32_t i = index; i + 1 < fCount; ++i) fItems[i] = fItems[i + 1];
    fItems[--fCount] = nullptr;
    return item;
  }
  int32_t IndexOf(const T* item) const {
    for (int32_t i = 0; i < fCount; ++i)
      if (fItems[i] == item) return i;
    return -1;
  }
  // Deletes the items when owned, and empties the list.
  void Clear() {
    if (fOwnsItems)
      for (int32_t i = 0; i < fCount; ++i) delete fItems[i];
    fCount = 0;
  }
  void SetCapacity(int32_t n) {
    if (n < fCount || n < 1) return;
    T** items = static_cast<T**>(std::calloc(static_cast<size_t>(n), sizeof(T*)));
    if (!items) return;
    for (int32_t i = 0; i < fCount; ++i) items[i] = fItems[i];
    std::free(fItems);
    fItems = items;
    fCapacity = n;
  }

 private:
  int32_t fCount = 0;
  int32_t fCapacity = 4;
  T** fItems = nullptr;
  bool fOwnsItems = true;
};
