#include "engine/geometry/PointKdTree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "base/BHashMaps.h"
#include "engine/geometry/GEOM.h"

// ============================================================================================
// Building
// ============================================================================================

bool PointKdTree::Init(uint64_t capacity) {
  Free();
  fCount = fHalf = 0;
  for (int k = 0; k < 3; ++k) {
    fBoundsMin[k] = 1e8f;
    fBoundsMax[k] = -1e8f;
  }
  if (capacity >= (uint64_t{1} << 31)) return false;  // payload positions are int32
  fItems = static_cast<PointKdRecord*>(std::malloc(sizeof(PointKdRecord) * (capacity + 1)));
  fCapacity = fItems ? capacity : 0;
  return fItems != nullptr;
}

void PointKdTree::Free() {
  std::free(fItems);
  fItems = nullptr;
  fCapacity = fCount = fHalf = 0;
}

bool PointKdTree::Add(const VERTEX& v, int32_t payload) {
  // A point with a NaN or infinite coordinate is never near anything, and would break the
  // ordering that building relies on.
  if (fCount >= fCapacity || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
    return false;
  PointKdRecord& r = fItems[++fCount];
  r = {{v.x, v.y, v.z}, 0, payload};
  for (int k = 0; k < 3; ++k) {
    fBoundsMin[k] = std::min(fBoundsMin[k], r.p[k]);
    fBoundsMax[k] = std::max(fBoundsMax[k], r.p[k]);
  }
  return true;
}

namespace {

struct Balancer {
  std::vector<PointKdRecord*> points;  // 1 .. count, reordered by selection
  std::vector<PointKdRecord*> tree;    // tree position -> record
  float lo[3], hi[3];

  // Balances points[l .. h] into tree position i. Recursion depth is the tree's, log2(count).
  void Balance(uint64_t i, uint64_t l, uint64_t h) {
    const uint64_t n = h - l + 1;
    uint64_t m = 1;
    while (4 * m <= n) m *= 2;
    const uint64_t median = n < 3 * m ? h - m + 1 : l - 1 + 2 * m;
    const float ex = hi[0] - lo[0], ey = hi[1] - lo[1], ez = hi[2] - lo[2];
    const int axis = ex > ey && ex > ez ? 0 : (ey > ez ? 1 : 2);
    std::nth_element(
        points.begin() + static_cast<std::ptrdiff_t>(l),
        points.begin() + static_cast<std::ptrdiff_t>(median),
        points.begin() + static_cast<std::ptrdiff_t>(h + 1),
        [axis](const PointKdRecord* a, const PointKdRecord* b) { return a->p[axis] < b->p[axis]; });
    PointKdRecord* mid = points[median];
    mid->axis = static_cast<int16_t>(axis);
    tree[i] = mid;
    const float split = mid->p[axis];
    if (median > l) {
      if (median - l == 1) {
        tree[2 * i] = points[l];
      } else {
        const float saved = hi[axis];
        hi[axis] = split;
        Balance(2 * i, l, median - 1);
        hi[axis] = saved;
      }
    }
    if (median < h) {
      if (h - median == 1) {
        tree[2 * i + 1] = points[h];
      } else {
        const float saved = lo[axis];
        lo[axis] = split;
        Balance(2 * i + 1, median + 1, h);
        lo[axis] = saved;
      }
    }
  }
};

}  // namespace

bool PointKdTree::Build() {
  fHalf = 0;
  if (fCount <= 1) return true;
  Balancer b;
  std::vector<PointKdRecord> ordered;
  try {
    b.points.resize(fCount + 1);
    b.tree.resize(fCount + 1);
    ordered.resize(fCount + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (uint64_t i = 0; i <= fCount; ++i) b.points[i] = fItems + i;
  for (int k = 0; k < 3; ++k) {
    b.lo[k] = fBoundsMin[k];
    b.hi[k] = fBoundsMax[k];
  }
  b.Balance(1, 1, fCount);
  // Into tree order: copied through a second array rather than along permutation cycles.
  for (uint64_t i = 1; i <= fCount; ++i) ordered[i] = *b.tree[i];
  std::copy(ordered.begin() + 1, ordered.end(), fItems + 1);
  fHalf = fCount / 2;
  return true;
}

// ============================================================================================
// Queries
// ============================================================================================

namespace {

struct Search {
  const PointKdRecord* items;
  uint64_t count, half;
  float q[3];
  int32_t k;
  int32_t found = 0;
  float* dist;                  // 1 .. k; dist[0] the current limit
  const PointKdRecord** index;  // 1 .. k

  void SiftDown(int32_t parent) {
    const float d = dist[parent];
    const PointKdRecord* r = index[parent];
    for (int32_t j = 2 * parent; j <= found; j = 2 * parent) {
      if (j < found && dist[j] < dist[j + 1]) ++j;
      if (d >= dist[j]) break;
      dist[parent] = dist[j];
      index[parent] = index[j];
      parent = j;
    }
    dist[parent] = d;
    index[parent] = r;
  }

  void Offer(const PointKdRecord* r, float s) {
    if (found < k) {
      ++found;
      dist[found] = s;
      index[found] = r;
      if (found == k) {
        // Full: from now on only points nearer than the farthest found count.
        for (int32_t p = found / 2; p >= 1; --p) SiftDown(p);
        dist[0] = dist[1];
      }
      return;
    }
    dist[1] = s;
    index[1] = r;
    SiftDown(1);
    dist[0] = dist[1];
  }

  void Locate(uint64_t i) {
    const PointKdRecord* r = items + i;
    if (i <= half) {
      const float d = q[r->axis] - r->p[r->axis];
      if (d > 0) {
        if (2 * i + 1 <= count) Locate(2 * i + 1);
        if (d * d < dist[0]) Locate(2 * i);
      } else {
        Locate(2 * i);
        if (d * d < dist[0] && 2 * i + 1 <= count) Locate(2 * i + 1);
      }
    }
    const float dx = q[0] - r->p[0], dy = q[1] - r->p[1], dz = q[2] - r->p[2];
    const float s = dx * dx + dy * dy + dz * dz;
    if (s < dist[0]) Offer(r, s);
  }
};

}  // namespace

int32_t PointKdTree::FindNearest(const float q[3], int32_t k, float maxDistance2,
                                 const PointKdRecord** found, float* distances2) const {
  if (k <= 0 || fCount == 0 || !fItems) return 0;
  // Without building only a single point forms a tree.
  if (fHalf == 0 && fCount > 1) return 0;
  float dist[65];
  const PointKdRecord* index[65];
  std::vector<float> bigDist;
  std::vector<const PointKdRecord*> bigIndex;
  Search s{fItems, fCount, fHalf, {q[0], q[1], q[2]}, k, 0, dist, index};
  if (k > 64) {
    bigDist.resize(static_cast<size_t>(k) + 1);
    bigIndex.resize(static_cast<size_t>(k) + 1);
    s.dist = bigDist.data();
    s.index = bigIndex.data();
  }
  s.dist[0] = maxDistance2;
  s.Locate(1);
  for (int32_t i = 0; i < s.found; ++i) {
    found[i] = s.index[i + 1];
    if (distances2) distances2[i] = s.dist[i + 1];
  }
  return s.found;
}

bool PointKdTree::FindNearest(const VERTEX& q, int32_t k, float maxDistance, BArray<int>* payloads,
                              BArray<float>* distances2, BArray<VERTEX>* positions) const {
  if (k <= 0) return false;
  std::vector<const PointKdRecord*> found;
  std::vector<float> d2;
  try {
    found.resize(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(k), fCount + 1)));
    d2.resize(found.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  const float p[3] = {q.x, q.y, q.z};
  const int32_t n = FindNearest(p, static_cast<int32_t>(found.size()), maxDistance * maxDistance,
                                found.data(), d2.data());
  for (int32_t i = 0; i < n; ++i) {
    if (payloads) payloads->Append(found[i]->payload);
    if (distances2) distances2->Append(d2[i]);
    if (positions) positions->Append(VERTEX(found[i]->p[0], found[i]->p[1], found[i]->p[2]));
  }
  return n > 0;
}

// ============================================================================================
// Mesh correspondences
// ============================================================================================

namespace {

bool element_centre(const GEOM& g, int32_t e, VERTEX* centre) {
  const HvoElement* el = g.Element(e);
  if (el->count <= 0 || el->start < 0 || int64_t{el->start} + el->count > g.numbSets) return false;
  double sum[3] = {0, 0, 0};
  for (int32_t k = 0; k < el->count; ++k) {
    const int32_t v = g.sets[el->start + k];
    if (v < 0 || v >= g.numbVerts) return false;
    sum[0] += g.verts[v].x;
    sum[1] += g.verts[v].y;
    sum[2] += g.verts[v].z;
  }
  *centre = VERTEX(static_cast<float>(sum[0] / el->count), static_cast<float>(sum[1] / el->count),
                   static_cast<float>(sum[2] / el->count));
  return true;
}

}  // namespace

void GEOM_MatchVertices(const GEOM* a, const GEOM* b, BIntToIntMap* map) {
  if (!map) return;
  map->RemoveAll();
  if (!a || !b || b->numbVerts <= 0) return;
  std::vector<bool> used(static_cast<size_t>(b->numbVerts), false);
  for (int32_t c = 0; c < b->numbSets; ++c)
    if (b->sets[c] >= 0 && b->sets[c] < b->numbVerts) used[static_cast<size_t>(b->sets[c])] = true;
  PointKdTree tree;
  if (!tree.Init(static_cast<uint64_t>(b->numbVerts) + 2)) return;
  for (int32_t v = 0; v < b->numbVerts; ++v)
    if (used[static_cast<size_t>(v)]) tree.Add(b->verts[v], v);
  tree.Build();
  for (int32_t i = 0; i < a->numbVerts; ++i) {
    const float q[3] = {a->verts[i].x, a->verts[i].y, a->verts[i].z};
    const PointKdRecord* found = nullptr;
    if (tree.FindNearest(q, 1, 2e-6f * 2e-6f, &found, nullptr) == 1) (*map)[i] = found->payload;
  }
}

void GEOM_MatchElements(const GEOM* b, const GEOM* a, BIntToIntMap* map) {
  if (!map) return;
  map->RemoveAll();
  if (!a || !b) return;
  PointKdTree tree;
  if (!tree.Init(static_cast<uint64_t>(a->numbElems > 0 ? a->numbElems : 0))) return;
  VERTEX c;
  for (int32_t e = 0; e < a->numbElems; ++e)
    if (element_centre(*a, e, &c)) tree.Add(c, e);
  tree.Build();
  for (int32_t i = 0; i < b->numbElems; ++i) {
    if (!element_centre(*b, i, &c)) continue;
    const float q[3] = {c.x, c.y, c.z};
    const PointKdRecord* found = nullptr;
    float d2 = 0;
    if (tree.FindNearest(q, 1, 0.01f * 0.01f, &found, &d2) == 1 && d2 < 2e-7f)
      (*map)[i] = found->payload;
  }
}

void GEOM_TransferMaterials(const GEOM* a, GEOM* b) {
  if (!a || !b || a->numbElems <= 0) return;
  BIntToIntMap map;
  GEOM_MatchElements(b, a, &map);
  for (int32_t i = 0; i < b->numbElems; ++i) {
    int32_t c = 0;
    if (map.Lookup(i, c) && c < 0) continue;
    if (c >= a->numbElems) continue;
    const BGeomMaterial* m = const_cast<GEOM*>(a)->Material(a->Element(c)->material);
    if (!m) continue;
    const char* name = m->name.String();
    const int index = name && *name ? b->FindOrAddMaterial(name) : 0;
    if (index >= 0) b->Element(i)->material = static_cast<uint16_t>(index);
  }
}
