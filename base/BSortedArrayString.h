// BSortedArrayString - a growable array of strings that can keep itself sorted (ascending
// unsigned byte order, binary search) and is searched by text.
#pragma once

#include "base/BString.h"

#include <cstddef>
#include <cstdint>

class BSortedArrayString {
 public:
  explicit BSortedArrayString(bool sorted = false) : fSorted(sorted) {}
  BSortedArrayString(const BSortedArrayString& other);
  // Empties this array and inserts every item of other; keeps its own sorted flag.
  BSortedArrayString& operator=(const BSortedArrayString& other);
  ~BSortedArrayString();

  void AppendAll(const BSortedArrayString& other);
  void RemoveAll();  // items and block released
  void Empty();      // items released, block kept
  void FreeExtra();

  BString* ElementAt(size_t index) { return fItems + index; }              // no check
  const BString& operator[](size_t index) const { return fItems[index]; }  // no check
  size_t GetCount() const { return fCount; }
  size_t GetCapacity() const { return fCapacity; }
  bool IsSorted() const { return fSorted; }

  // Sorted: binary search, case-sensitive whatever the flags. Unsorted: linear, from the first
  // or (fromEnd) the last item, byte-wise when exact, else ignoring ASCII case. -1 when absent.
  int32_t IndexOf(const char* text, bool exact = true, bool fromEnd = false) const;
  int32_t FindContaining(const char* text) const;
  // Sorted: at its place (before an equal item); unsorted: appended. The index; -1 when the
  // block cannot grow.
  int32_t Insert(const BString& s);
  bool InsertAt(const BString& s, size_t index);  // index at most the count
  void RemoveAt(size_t index);                    // nothing when not below the count
  void Remove(const char* text);
  void Sort(bool descending = false);
  // compare receives two texts.
  void SortBy(int (*compare)(const char* a, const char* b));
  bool Equals(const BSortedArrayString& other) const;

 private:
  bool Grow();

  size_t fCapacity = 0;
  size_t fCount = 0;
  BString* fItems = nullptr;
  bool fSorted;
};

// Sorts a block of texts with compare (a stable sort).
void BSortTexts(const char** items, size_t count, int (*compare)(const char* a, const char* b));
