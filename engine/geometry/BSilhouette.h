// Silhouette outlines: the edges where a polygon facing the viewer meets one facing away, and
// the free borders of open surfaces, traced into chains of projected points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/geometry/PointKdTree.h"

class CPB_EdgeList;

struct BConnectedEdges {
  int32_t count = 0;
  float* points = nullptr;  // guarded block of count x, y, z points, in drawing order
};

// The outline chains of a scene; the destructor frees every chain's points.
class BOutlineList {
 public:
  BOutlineList() { fChains.reserve(8); }
  ~BOutlineList() { Clear(); }
  BOutlineList(const BOutlineList&) = delete;
  BOutlineList& operator=(const BOutlineList&) = delete;

  void Clear();
  int32_t Count() const { return static_cast<int32_t>(fChains.size()); }
  BConnectedEdges& operator[](int32_t i) { return fChains[static_cast<size_t>(i)]; }
  const BConnectedEdges& operator[](int32_t i) const { return fChains[static_cast<size_t>(i)]; }
  // Takes the chain's block; false (block freed) when the list cannot grow.
  bool Append(const BConnectedEdges& chain);

 private:
  std::vector<BConnectedEdges> fChains;
};

// Appends one chain per traced run. projected: 3 floats per vertex; divisors: 1 per vertex;
// facing: 1 byte per polygon, non-zero when the polygon faces the viewer.
void BTraceSilhouettes(BOutlineList* outlines, const float* projected, const float* divisors,
                       const CPB_EdgeList* table, const uint8_t* facing);
// Joins chains whose ends lie within 0.0001 of each other.
void BJoinSilhouetteChains(BOutlineList* outlines);
// Joins chains r and s; the surviving index, or -1 when either is outside or empty.
int32_t BJoinChains(BOutlineList* outlines, int32_t r, int32_t s);

// A static kd-tree of 3D points with 64-bit payloads, over the engine's PointKdTree.
class BPointKdTree {
 public:
  explicit BPointKdTree(int32_t capacity);
  bool Add(const float point[3], int64_t payload);
  void Build();
  // At most k (2) payloads of the points nearest to q within radius, nearest first; true when
  // at least one was found.
  bool FindNearest(const float q[3], float radius, std::vector<int64_t>* out, int32_t k = 2) const;
  int32_t Count() const { return static_cast<int32_t>(fPayloads.size()); }

 private:
  PointKdTree fTree;
  std::vector<int64_t> fPayloads;  // the tree's payloads index this
};

// Crossing of the segment z0..z1 with the plane value: 0 when both ends are at or above it,
// 1 when both are at or below it, else 2 with the crossing parameter in *t.
int BSegmentCrossesPlane(float z0, float z1, float value, float* t);
