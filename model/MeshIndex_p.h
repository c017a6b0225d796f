#pragma once
// Index arithmetic shared by the mesh records.

#include <cstdint>

// A stored index moved behind the items already present; an index that leaves the int32 range
// names nothing (-1).
inline int32_t OffsetMeshIndex(int32_t index, int32_t offset) {
  const int64_t moved = static_cast<int64_t>(index) + offset;
  return moved < INT32_MIN || moved > INT32_MAX ? -1 : static_cast<int32_t>(moved);
}
