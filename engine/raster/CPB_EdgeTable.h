// The rasteriser's growable array and its edge table: undirected mesh edges with the polygons
// on either side and per-vertex edge lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/CPB_File.h"

constexpr uint32_t kCPB_ArrayStepMask = 0x1FFFFFFFu;
constexpr uint32_t kCPB_ArrayExternal = 0x20000000u;
constexpr uint32_t kCPB_ArrayZeroFill = 0x40000000u;

// Elements live in the rasteriser's counted memory; T must be trivially copyable.
template <typename T>
class CPB_Array {
 public:
  CPB_Array() = default;
  ~CPB_Array() { Clear(); }
  CPB_Array(const CPB_Array&) = delete;
  CPB_Array& operator=(const CPB_Array&) = delete;

  // Frees owned storage; external storage is only dropped.
  void Clear() {
    if (!(fFlags & kCPB_ArrayExternal)) CPB_MemFree(fItems);
    fItems = nullptr;
    fCount = fCapacity = 0;
    fFlags &= ~kCPB_ArrayExternal;
  }
  // With grow: at least n, growing by the step (or doubling); without: exactly n.
  bool Reserve(int32_t n, bool grow) {
    if (n < 0 || (fFlags & kCPB_ArrayExternal)) return false;
    int64_t capacity = n;
    if (grow) {
      if (fCapacity >= n) return true;
      const uint32_t step = fFlags & kCPB_ArrayStepMask;
      const int64_t next =
          step ? static_cast<int64_t>(fCapacity) + step : 2 * static_cast<int64_t>(fCapacity);
      capacity = next > n ? next : n;
    }
    if (capacity > INT32_MAX / static_cast<int64_t>(sizeof(T))) return false;
    if (capacity == fCapacity) return true;
    if (fCount > capacity) fCount = static_cast<int32_t>(capacity);
    if (capacity == 0) {
      CPB_MemFree(fItems);
      fItems = nullptr;
      fCapacity = 0;
      return true;
    }
    void* block = CPB_MemRealloc(fItems, static_cast<size_t>(capacity) * sizeof(T), false);
    if (!block) return false;
    fItems = static_cast<T*>(block);
    fCapacity = static_cast<int32_t>(capacity);
    return true;
  }
  // Grows as needed; new elements are zeroed while bit 30 is set.
  bool SetCount(int32_t n) {
    if (n < 0 || (n > fCapacity && !Reserve(n, true))) return false;
    if (n > fCount && (fFlags & kCPB_ArrayZeroFill))
      std::memset(static_cast<void*>(fItems + fCount), 0,
                  sizeof(T) * static_cast<size_t>(n - fCount));
    fCount = n;
    return true;
  }
  bool Append(const T& item) {
    if (!SetCount(fCount + 1)) return false;
    fItems[fCount - 1] = item;
    return true;
  }
  void SetZeroFill(bool on) {
    fFlags = on ? fFlags | kCPB_ArrayZeroFill : fFlags & ~kCPB_ArrayZeroFill;
  }
  bool IsExternal() const { return (fFlags & kCPB_ArrayExternal) != 0; }
  uint32_t GrowStep() const { return fFlags & kCPB_ArrayStepMask; }
  void SetGrowStep(uint32_t step) {
    fFlags = (fFlags & ~kCPB_ArrayStepMask) | (step & kCPB_ArrayStepMask);
  }
  int32_t Count() const { return fCount; }
  int32_t Capacity() const { return fCapacity; }
  T* At(int32_t i) { return fItems + i; }
  const T* At(int32_t i) const { return fItems + i; }

 private:
  int32_t fCount = 0;
  int32_t fCapacity = 0;
  uint32_t fFlags = kCPB_ArrayZeroFill;
  T* fItems = nullptr;
};

struct CPB_TableEdge {
  int32_t polygon1;
  int32_t polygon2;  // -1 until a second polygon shares the edge
  int32_t vertex1;
  int32_t vertex2;
  int32_t flags;
};

struct CPB_EdgeLink {
  int32_t edge;
  int32_t next;  // -1 ends a list
};

struct CPB_EdgePair {
  int32_t first;
  int32_t second;  // -1 when only one record produced the edge
};

struct CPB_Element36 {
  uint8_t bytes[36];
};

class CPB_EdgeTable {
 public:
  CPB_EdgeTable();
  ~CPB_EdgeTable();
  CPB_EdgeTable(const CPB_EdgeTable&) = delete;
  CPB_EdgeTable& operator=(const CPB_EdgeTable&) = delete;

  // Sizes the per-vertex heads (every head -1) and empties the links; false on failure.
  bool Init(int32_t vertexCount);
  // Records polygon as the second side of an existing edge between the two vertices that has
  // none yet, or appends a new undirected edge; false on failure.
  // flags are combined into the undirected edge's flags (2: an open line element).
  bool AddEdge(int32_t v1, int32_t v2, int32_t polygon, int32_t recordIndex, int32_t flags = 0);
  // Completes the derived data after the last edge (the count of border edges).
  bool Finish();

  int32_t EdgeCount() const { return fEdges.Count(); }
  const CPB_TableEdge& Edge(int32_t i) const { return *fEdges.At(i); }
  const CPB_EdgePair& Pair(int32_t i) const { return *fPairs.At(i); }
  // The first link of a vertex's edge list, -1 for none; links are walked with Link().next.
  int32_t Head(int32_t vertex) const {
    return vertex >= 0 && vertex < fHeads.Count() ? *fHeads.At(vertex) : -1;
  }
  const CPB_EdgeLink& Link(int32_t i) const { return *fLinks.At(i); }
  int32_t PolygonCount() const { return fPolygonCount; }
  int32_t BorderEdgeCount() const { return fBorderEdges; }

 private:
  bool LinkEdge(int32_t vertex, int32_t edge);

  CPB_Array<int32_t> fInts;
  CPB_Array<CPB_TableEdge> fEdges;
  CPB_Array<CPB_Element36> fElements;
  CPB_Array<int32_t> fHeads;
  CPB_Array<CPB_EdgeLink> fLinks;
  CPB_Array<CPB_EdgePair> fPairs;
  int32_t fPolygonCount = 0;
  int32_t fBorderEdges = 0;
  float fScale[3] = {1, 1, 1};
  int32_t fKind = 2;
};
