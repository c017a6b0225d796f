#pragma once
// The owned arrays of view pointers that views (children) and layers (top-level views) keep.

#include <algorithm>
#include <cstdint>

class QK_View;

// Appends the view, doubling the capacity when the array is full.
inline void qk_append_view(QK_View**& array, int32_t& count, int32_t& capacity, QK_View* view) {
  if (count == capacity) {
    auto* grown = new QK_View*[static_cast<size_t>(capacity) * 2];
    std::copy(array, array + count, grown);
    delete[] array;
    array = grown;
    capacity *= 2;
  }
  array[count++] = view;
}

// Takes the view out, later ones moving down; false when it is not there.
inline bool qk_remove_view(QK_View** array, int32_t& count, const QK_View* view) {
  QK_View** end = array + count;
  QK_View** at = std::find(array, end, view);
  if (at == end) return false;
  std::copy(at + 1, end, at);
  --count;
  return true;
}
