// PointKdTree - the engine's nearest-point tree: a balanced kd-tree stored implicitly in one
// array in heap order (children of position i at 2i and 2i + 1), each node split along the
// longest side of its box; queries keep the k nearest in a max-heap. Other point searches of the
// engine (BPointKdTree, the mesh correspondences) are built on it.
#pragma once

#include <cstdint>

#include "base/BArray.h"
#include "engine/geometry/BVector.h"

class BIntToIntMap;
class GEOM;

struct PointKdRecord {
  float p[3];
  int16_t axis;     // 0 x, 1 y, 2 z; set by Build
  int32_t payload;  // the caller's index
};

class PointKdTree {
 public:
  PointKdTree() = default;
  ~PointKdTree() { Free(); }
  PointKdTree(const PointKdTree&) = delete;
  PointKdTree& operator=(const PointKdTree&) = delete;

  // Room for n points; false (capacity 0) when it cannot be allocated.
  bool Init(uint64_t capacity);
  void Free();
  // False when the tree is full or a coordinate is not finite.
  bool Add(const VERTEX& position, int32_t payload);
  // Orders the records as the tree; after the last Add, before queries. False when the working
  // arrays cannot be allocated (the tree then answers as an unbuilt one: only with one point).
  bool Build();
  // Appends up to k payloads (and squared distances, positions) of the points nearest to q
  // closer than maxDistance, in heap order; true when one was found.
  bool FindNearest(const VERTEX& q, int32_t k, float maxDistance, BArray<int>* payloads,
                   BArray<float>* distances2, BArray<VERTEX>* positions) const;
  // The same into caller's arrays of k entries; the number found.
  int32_t FindNearest(const float q[3], int32_t k, float maxDistance2, const PointKdRecord** found,
                      float* distances2) const;

  uint64_t Count() const { return fCount; }
  uint64_t Capacity() const { return fCapacity; }
  const PointKdRecord* Record(uint64_t i) const { return fItems + i; }  // 1 .. Count()

 private:
  PointKdRecord* fItems = nullptr;  // records 1 .. count
  uint64_t fCount = 0;
  uint64_t fHalf = 0;
  uint64_t fCapacity = 0;
  float fBoundsMin[3] = {1e8f, 1e8f, 1e8f};
  float fBoundsMax[3] = {-1e8f, -1e8f, -1e8f};
};

// Maps each vertex of a to the used vertex of b within 2e-6 of it (unmatched vertices get no
// entry); map is emptied first.
void GEOM_MatchVertices(const GEOM* a, const GEOM* b, BIntToIntMap* map);
// Maps each element of b (with corners) to the element of a whose centre lies within about
// 0.00045 of its centre (squared distance below 2e-7).
void GEOM_MatchElements(const GEOM* b, const GEOM* a, BIntToIntMap* map);
// Gives every element of b the material (by name, added when absent) of its partner in a, or of
// a's first element when it has none.
void GEOM_TransferMaterials(const GEOM* a, GEOM* b);
