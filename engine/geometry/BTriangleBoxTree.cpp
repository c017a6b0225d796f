#include "engine/geometry/BTriangleBoxTree.h"

#include <cmath>
#include <memory>
#include <cstring>
#include <utility>

#include "engine/geometry/BMatrix4.h"
#include "engine/geometry/BTriangleIntersect.h"
#include "base/BFile.h"

namespace {
constexpr float kMargin = 0.01f;
}  // namespace

BTriangleBoxTree::~BTriangleBoxTree() {
  Destroy();
  if (fOwnsSet) delete fTriangles;
}

void BTriangleBoxTree::Init(bool localSpace) {
  Destroy();
  fLeafSize = 8;
  fMaxDepth = 40;
  fSplitRule = 1;
  fLocalSpace = localSpace;
  fTriangles = nullptr;
}

void BTriangleBoxTree::Destroy() {
  delete fLeft;
  delete fRight;
  fLeft = fRight = nullptr;
}

void BTriangleBoxTree::ComputeBox() {
  fBox[0] = fBox[1] = fBox[2] = 1e30f;
  fBox[3] = fBox[4] = fBox[5] = -1e30f;
  const BTriangleSet* s = fTriangles;
  if (!s || s->fFaceCount <= 0) {
    std::memset(fBox, 0, sizeof fBox);
    return;
  }
  for (int32_t f = 0; f < s->fFaceCount; ++f) {
    float c[9];
    s->Corners(f, fLocalSpace, c);
    for (int v = 0; v < 3; ++v)
      for (int k = 0; k < 3; ++k) {
        fBox[k] = std::fmin(fBox[k], c[3 * v + k]);
        fBox[3 + k] = std::fmax(fBox[3 + k], c[3 * v + k]);
      }
  }
  for (int k = 0; k < 3; ++k) {
    fBox[k] -= kMargin;
    fBox[3 + k] += kMargin;
  }
}

float BTriangleBoxTree::LargestExtent() const {
  return std::fmax(fBox[3] - fBox[0], std::fmax(fBox[4] - fBox[1], fBox[5] - fBox[2]));
}

bool BTriangleBoxTree::Split() {
  BTriangleSet* s = fTriangles;
  if (!s || s->fFaceCount <= fLeafSize) return false;
  const float largest = LargestExtent();
  if (!(largest > 0)) return false;
  int axis = 0;
  while (axis < 2 && fBox[3 + axis] - fBox[axis] != largest) ++axis;
  if (s->ComputeCentres(fLocalSpace) != 1) return false;
  float value = 0;
  if (fSplitRule == 0) {
    value = fBox[axis] + 0.5f * (fBox[3 + axis] - fBox[axis]);
  } else if (fSplitRule == 1) {
    double sum = 0;
    for (int32_t f = 0; f < s->fFaceCount; ++f) sum += s->fCentres[3 * f + axis];
    value = static_cast<float>(sum / s->fFaceCount);
  }
  // Faces whose centre lies below the split move to the front, with their centres.
  int32_t front = 0;
  for (int32_t f = 0; f < s->fFaceCount; ++f) {
    if (s->fCentres[3 * f + axis] < value) {
      if (f != front) {
        std::swap(s->fFaces[f], s->fFaces[front]);
        for (int k = 0; k < 3; ++k) std::swap(s->fCentres[3 * f + k], s->fCentres[3 * front + k]);
      }
      ++front;
    }
  }
  if (front == 0 || front == s->fFaceCount) return false;
  auto make_child = [&](int32_t first, int32_t count) {
    auto* child = new BTriangleBoxTree();
    child->Init(fLocalSpace);
    auto* set = new BTriangleSet();
    set->Init(s->fId, s->fVertices1, s->fVertices2, s->fFaces, first, count);
    set->fInitialFaces = s->fInitialFaces;
    set->fVertexCount = s->fVertexCount;
    set->fWord0 = s->fWord0;
    set->fRoot = s->Root();
    child->fTriangles = set;
    child->fOwnsSet = true;
    child->fFirstFace = fFirstFace + first;
    return child;
  };
  fLeft = make_child(0, front);
  fRight = make_child(front, s->fFaceCount - front);
  return true;
}

void BTriangleBoxTree::Build(int32_t depth) {
  ComputeBox();
  if (depth >= fMaxDepth || !Split()) return;
  fLeft->Build(depth + 1);
  fRight->Build(depth + 1);
}

void BTriangleBoxTree::Refit(float* secondVertices, int32_t value) {
  if (fTriangles) {
    fTriangles->fVertices2 = secondVertices;
    fTriangles->fWord0 = value;
  }
  if (IsLeaf()) {
    ComputeBox();
    return;
  }
  if (fLeft) fLeft->Refit(secondVertices, value);
  if (fRight) fRight->Refit(secondVertices, value);
  const float* l = fLeft ? fLeft->fBox : fRight->fBox;
  const float* r = fRight ? fRight->fBox : fLeft->fBox;
  for (int k = 0; k < 3; ++k) {
    fBox[k] = std::fmin(l[k], r[k]);
    fBox[3 + k] = std::fmax(l[3 + k], r[3 + k]);
  }
}

// ==== Overlap tests ====

bool BRayHitsBox(const float boxMin[3], const float boxMax[3], const float origin[3],
                 const float direction[3]) {
  bool inside = true;
  float candidate[3];
  int quadrant[3];  // 0 below, 1 above, 2 inside
  for (int i = 0; i < 3; ++i) {
    if (origin[i] < boxMin[i]) {
      quadrant[i] = 0;
      candidate[i] = boxMin[i];
      inside = false;
    } else if (origin[i] > boxMax[i]) {
      quadrant[i] = 1;
      candidate[i] = boxMax[i];
      inside = false;
    } else {
      quadrant[i] = 2;
      candidate[i] = 0;
    }
  }
  if (inside) return true;
  float t[3];
  for (int i = 0; i < 3; ++i)
    t[i] = quadrant[i] != 2 && direction[i] != 0 ? (candidate[i] - origin[i]) / direction[i] : -1;
  int plane = 0;
  for (int i = 1; i < 3; ++i)
    if (t[plane] < t[i]) plane = i;
  if (t[plane] < 0) return false;
  for (int i = 0; i < 3; ++i) {
    if (i == plane) continue;
    const float c = origin[i] + t[plane] * direction[i];
    if (c < boxMin[i] || c > boxMax[i]) return false;
  }
  return true;
}

bool BOrientedBoxesOverlap(const float boxA[6], const float ta[16], const float boxB[6],
                           const float tb[16]) {
  float inv[16];
  std::memcpy(inv, ta, sizeof inv);
  if (BMatrixInvert(4, inv, inv) != 0) return true;  // a degenerate placement cannot rule a contact out
  float m[16];
  BMatrix4Multiply(tb, inv, m);
  // B's box in A's frame: centre cb placed by M, axes the rows of M's 3x3 part.
  float cb[3] = {(boxB[0] + boxB[3]) / 2, (boxB[1] + boxB[4]) / 2, (boxB[2] + boxB[5]) / 2};
  BMatrix4TransformPoints(cb, cb, 1, m);
  const float ca[3] = {(boxA[0] + boxA[3]) / 2, (boxA[1] + boxA[4]) / 2, (boxA[2] + boxA[5]) / 2};
  const float t[3] = {cb[0] - ca[0], cb[1] - ca[1], cb[2] - ca[2]};
  const float a[3] = {boxA[3] - boxA[0], boxA[4] - boxA[1], boxA[5] - boxA[2]};
  const float b[3] = {boxB[3] - boxB[0], boxB[4] - boxB[1], boxB[5] - boxB[2]};
  float r[3][3], ar[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = m[4 * j + i];  // column i of A's frame: component i of B's axis j
      ar[i][j] = std::fabs(r[i][j]) + 0.000001f;
    }
  for (int i = 0; i < 3; ++i) {
    const float rb = b[0] * ar[i][0] + b[1] * ar[i][1] + b[2] * ar[i][2];
    if (std::fabs(t[i]) > a[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = a[0] * ar[0][j] + a[1] * ar[1][j] + a[2] * ar[2][j];
    const float tp = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::fabs(tp) > ra + b[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = a[i1] * ar[i2][j] + a[i2] * ar[i1][j];
      const float rb = b[j1] * ar[i][j2] + b[j2] * ar[i][j1];
      const float tp = t[i2] * r[i1][j] - t[i1] * r[i2][j];
      if (std::fabs(tp) > ra + rb) return false;
    }
  }
  return true;
}

// ==== Traversals ====

namespace {

bool boxes_disjoint(const float* a, const float* b) {
  for (int k = 0; k < 3; ++k)
    if (a[k] > b[3 + k] || b[k] > a[3 + k]) return true;
  return false;
}

int leaf_pairs(BCollisionResult* result, const BTriangleSet* a, const BTriangleSet* b) {
  if (!a->fVertices2 || !b->fVertices2) return 2;
  const bool aFirst = a->fId <= b->fId;
  for (int32_t i = 0; i < a->fFaceCount; ++i) {
    float ca[9];
    a->Corners(i, false, ca);
    for (int32_t j = 0; j < b->fFaceCount; ++j) {
      ++result->triangleTests;
      float cb[9];
      b->Corners(j, false, cb);
      if (!BTrianglesIntersect(ca, cb)) continue;
      const BTriangleFace& fa = a->fFaces[i];
      const BTriangleFace& fb = b->fFaces[j];
      const BTriangleFace& f1 = aFirst ? fa : fb;
      const BTriangleFace& f2 = aFirst ? fb : fa;
      BTrianglePair pair;
      pair.setIds[0] = aFirst ? a->fId : b->fId;
      pair.setIds[1] = aFirst ? b->fId : a->fId;
      pair.tag0[0] = f1.tag0;
      pair.tag0[1] = f2.tag0;
      for (int k = 0; k < 3; ++k) {
        pair.first[k] = f1.v[k];
        pair.second[k] = f2.v[k];
      }
      pair.tag1[0] = f1.tag1;
      pair.tag1[1] = f2.tag1;
      try {
        result->pairs.push_back(pair);
      } catch (...) {
        return 1;
      }
      if (result->mode == 0) return 0;
    }
  }
  return 0;
}

}  // namespace

int BTriangleBoxTree::Collide(BCollisionResult* result, const BTriangleBoxTree* a,
                              const float ta[16], const BTriangleBoxTree* b, const float tb[16]) {
  if (!result) return 3;
  if (!a || !b) return 0;
  if (result->mode == 0 && !result->pairs.empty()) return 0;
  ++result->nodeTests;
  const bool disjoint = (a->fLocalSpace || b->fLocalSpace)
                            ? !BOrientedBoxesOverlap(a->fBox, ta, b->fBox, tb)
                            : boxes_disjoint(a->fBox, b->fBox);
  if (disjoint) return 0;
  if (a->IsLeaf() && b->IsLeaf()) {
    if (a->fTriangles && b->fTriangles) leaf_pairs(result, a->fTriangles, b->fTriangles);
    return 0;
  }
  const bool intoA = b->IsLeaf() || (!a->IsLeaf() && a->LargestExtent() > b->LargestExtent());
  if (intoA) {
    const int first = Collide(result, a->fLeft, ta, b, tb);
    if (first) return first;
    return Collide(result, a->fRight, ta, b, tb);
  }
  const int first = Collide(result, a, ta, b->fLeft, tb);
  if (first) return first;
  return Collide(result, a, ta, b->fRight, tb);
}

bool BTriangleBoxTree::RayHitsAny(const float origin[3], const float direction[3],
                                  float maxT) const {
  if (!BRayHitsBox(fBox, fBox + 3, origin, direction)) return false;
  if (IsLeaf()) return fTriangles && fTriangles->RayHitsAny(origin, direction, maxT);
  return (fLeft && fLeft->RayHitsAny(origin, direction, maxT)) ||
         (fRight && fRight->RayHitsAny(origin, direction, maxT));
}

int32_t BTriangleBoxTree::RayNearest(const float origin[3], const float direction[3],
                                     float* distance) const {
  if (!BRayHitsBox(fBox, fBox + 3, origin, direction)) return -1;
  if (IsLeaf()) {
    // A leaf (also a root that was never split) asks its own triangles.
    if (!fTriangles) return -1;
    float d = -1;
    const int32_t hit = fTriangles->RayNearest(origin, direction, &d);
    if (hit < 0) return -1;
    if (distance) *distance = d;
    // Face indices count from the root's face records.
    return hit + fFirstFace;
  }
  float dl = 0, dr = 0;
  const int32_t l = fLeft ? fLeft->RayNearest(origin, direction, &dl) : -1;
  const int32_t r = fRight ? fRight->RayNearest(origin, direction, &dr) : -1;
  if (l >= 0 && (r < 0 || dl < dr)) {
    if (distance) *distance = dl;
    return l;
  }
  if (r >= 0) {
    if (distance) *distance = dr;
    return r;
  }
  return -1;
}

void BTriangleBoxTree::PointQuery(BPointQueryResult* result, int32_t id1, int32_t id2,
                                  const float current[3], const float previous[3], int32_t id3,
                                  int32_t id4) const {
  if (!result) return;
  if (result->mode == 0 && !result->contacts.empty()) {
    const BPointContact& last = result->contacts.back();
    if (last.id1 == id1 && last.id2 == id2 && last.id3 == id3) return;
  }
  for (int k = 0; k < 3; ++k) {
    const bool below = current[k] < fBox[k] && previous[k] < fBox[k];
    const bool above = current[k] > fBox[3 + k] && previous[k] > fBox[3 + k];
    if (below || above) return;
  }
  if (IsLeaf()) {
    if (!fTriangles) return;
    const size_t before = result->contacts.size();
    fTriangles->PointQuery(result, id1, id2, current, previous, id3, id4);
    // Face indices count from the root's face records.
    for (size_t i = before; i < result->contacts.size(); ++i)
      result->contacts[i].face += fFirstFace;
    return;
  }
  if (fLeft) fLeft->PointQuery(result, id1, id2, current, current, id3, id4);
  if (fRight) fRight->PointQuery(result, id1, id2, current, current, id3, id4);
}

// ============================================================================================
// Pair lists
// ============================================================================================

bool BCollisionPairLess(const BTrianglePair& a, const BTrianglePair& b) {
  return a.setIds[0] < b.setIds[0];
}

int32_t BCollisionResult::LowerBound(int32_t key) const {
  const int64_t n = static_cast<int64_t>(pairs.size());
  if (n <= 1) return 0;
  int64_t lo = 0, hi = n - 1;  // the answer lies in [lo, hi]; hi = n - 1 means none of 0..n-2
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (pairs[static_cast<size_t>(mid)].setIds[0] < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return static_cast<int32_t>(lo);
}

bool BCollisionResult::WriteStatistics(const char* path) const {
  std::unique_ptr<BFile> file(BOpenFile(path, 0x202 | 0x100, false));
  if (!file || !file->IsOpen()) return false;
  bool ok = file->Printf("Total BVs\t%d\nBV Test\t%d\nTriangle Tests\t%d\n\n", totalBVs,
                         nodeTests, triangleTests);
  ok = file->Printf("Number of Contacts\t%d\n", static_cast<int32_t>(pairs.size())) && ok;
  if (!pairs.empty()) ok = file->Printf("#\tid1\tid2\te1\te2\n") && ok;
  for (size_t i = 0; i < pairs.size() && ok; ++i) {
    const BTrianglePair& p = pairs[i];
    ok = file->Printf("%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", static_cast<int32_t>(i),
                      p.setIds[0], p.setIds[1], p.tag0[0], p.tag0[1], p.first[0], p.first[1],
                      p.first[2], p.second[0], p.second[1], p.second[2]);
  }
  return file->Close() && ok;
}
