// Guarded-block helpers of the mesh code: sizing, reserving and appending with a bool result.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/BMemBlock.h"

namespace geom {

// A zeroed block of n entries of size bytes, with room for spare more; null on failure.
template <typename T>
inline T* new_block(int64_t n, int64_t size = sizeof(T), int64_t spare = 0) {
  return static_cast<T*>(BMemBlockNewClear(n, size, spare));
}

// Brings block to n entries (made zeroed when null; entries past the old count zeroed).
template <typename T>
inline bool set_count(T*& block, int64_t n, int64_t size = sizeof(T)) {
  if (n < 0)
    return false;
  if (!block) {
    block = new_block<T>(n, size);
    return block != nullptr;
  }
  const int64_t old = BMemBlockCount(block);
  void* grown = BMemBlockSetCount(block, n);
  if (BMemBlockCount(grown) != n)
    return false;
  block = static_cast<T*>(grown);
  if (n > old)
    std::memset(reinterpret_cast<char*>(block) + old * size, 0,
                static_cast<size_t>((n - old) * size));
  return true;
}

// Room for n entries without changing the count (made empty when null).
template <typename T>
inline bool reserve(T*& block, int64_t n, int64_t size = sizeof(T)) {
  if (!block) {
    block = new_block<T>(0, size, n);
    return block != nullptr;
  }
  if (BMemBlockCapacity(block) >= n)
    return true;
  void* grown = BMemBlockReserve(block, n);
  if (BMemBlockCapacity(grown) < n)
    return false;
  block = static_cast<T*>(grown);
  return true;
}

// Appends n entries from source, growing the room by half again when it runs out.
template <typename T>
inline bool append(T*& block, const void* source, int64_t n, int64_t size = sizeof(T)) {
  if (n <= 0)
    return true;
  if (!block && !(block = new_block<T>(0, size, n)))
    return false;
  const int64_t count = BMemBlockCount(block);
  if (BMemBlockCapacity(block) < count + n && !reserve(block, count + n + count / 2 + 16, size))
    return false;
  bool failed = false;
  void* grown = BMemBlockAppend(block, source, n, &failed);
  if (failed)
    return false;
  block = static_cast<T*>(grown);
  return true;
}

template <typename T>
inline void dispose(T*& block) {
  BMemBlockDispose(block);
  block = nullptr;
}

}  // namespace geom
