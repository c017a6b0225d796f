// BTriangleBoxTree - a binary tree of axis-aligned boxes over a triangle set, built by
// splitting the set until small, refitted when the vertices move, and traversed against another
// tree or a ray. Touching triangle pairs are collected in a BCollisionResult.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/geometry/BTriangleSet.h"

struct BTrianglePair {
  int32_t setIds[2];  // smaller id first
  int32_t tag0[2];    // the fifth int32 of each face record
  int32_t first[3];   // vertex indices of the first triangle
  int32_t second[3];  // vertex indices of the second
  int32_t tag1[2];    // the sixth int32 of each face record
};
static_assert(sizeof(BTrianglePair) == 48, "pairs are twelve int32");

using BCollisionPair = BTrianglePair;
// The order of sorted pair lists: by the first set id.
bool BCollisionPairLess(const BTrianglePair& a, const BTrianglePair& b);

struct BCollisionResult {
  int32_t mode = 1;  // 0: stop at the first touching pair
  std::vector<BTrianglePair> pairs;
  int32_t totalBVs = 0;  // bounding volumes, counted by the caller
  int32_t nodeTests = 0;
  int32_t triangleTests = 0;

  // The counters and every pair as tab-separated text; false when the file cannot be written.
  bool WriteStatistics(const char* path) const;
  // In pairs sorted by BCollisionPairLess: the first index (of 0 .. n - 2) whose first set id is
  // not below key, else n - 1; 0 for fewer than two pairs.
  int32_t LowerBound(int32_t key) const;
};

class BTriangleBoxTree {
 public:
  BTriangleBoxTree() = default;
  ~BTriangleBoxTree();
  BTriangleBoxTree(const BTriangleBoxTree&) = delete;
  BTriangleBoxTree& operator=(const BTriangleBoxTree&) = delete;

  // Defaults (leaf size 8, depth 40, mean split), no children, no triangles.
  void Init(bool localSpace);
  // The node's triangles (not owned by a root; owned by the nodes made by splitting).
  void SetTriangles(BTriangleSet* set) { fTriangles = set; }
  void Build(int32_t depth = 0);
  // Gives every node's set the new second vertex array and value and refits the boxes.
  void Refit(float* secondVertices, int32_t value);
  void Destroy();

  // Appends touching pairs of tree a (placed by transform ta) and tree b (tb); 3 without a
  // result record, else 0.
  static int Collide(BCollisionResult* result, const BTriangleBoxTree* a, const float ta[16],
                     const BTriangleBoxTree* b, const float tb[16]);
  bool RayHitsAny(const float origin[3], const float direction[3], float maxT) const;
  // The nearest face hit (index into the root's face records, which building reorders) or -1;
  // *distance is set on a hit.
  int32_t RayNearest(const float origin[3], const float direction[3], float* distance) const;

  // Hands every leaf the query reaches to its set; below this node only the current point is
  // used. A node is passed over when both points lie beyond its box on one axis.
  void PointQuery(BPointQueryResult* result, int32_t id1, int32_t id2, const float current[3],
                  const float previous[3], int32_t id3, int32_t id4) const;

  const float* Box() const { return fBox; }
  const BTriangleBoxTree* Left() const { return fLeft; }
  const BTriangleBoxTree* Right() const { return fRight; }
  const BTriangleSet* Triangles() const { return fTriangles; }
  bool IsLeaf() const { return !fLeft && !fRight; }

  int32_t fLeafSize = 8;
  int32_t fMaxDepth = 40;
  int32_t fSplitRule = 1;

 private:
  void ComputeBox();
  bool Split();
  float LargestExtent() const;

  BTriangleBoxTree* fLeft = nullptr;
  BTriangleBoxTree* fRight = nullptr;
  BTriangleSet* fTriangles = nullptr;
  bool fOwnsSet = false;   // sets made by splitting belong to their node
  int32_t fFirstFace = 0;  // index of the node's first face among the root's
  bool fLocalSpace = false;
  float fBox[6] = {0, 0, 0, 0, 0, 0};
};

// Woo's ray-box test.
bool BRayHitsBox(const float boxMin[3], const float boxMax[3], const float origin[3],
                 const float direction[3]);
// Whether two boxes (six floats) placed by transforms ta and tb overlap (15 separating axes).
bool BOrientedBoxesOverlap(const float boxA[6], const float ta[16], const float boxB[6],
                           const float tb[16]);
