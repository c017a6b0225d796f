#include "engine/geometry/BTriangleSet.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/BMath.h"
#include "engine/geometry/BTriangleIntersect.h"
#include "engine/geometry/GEOM.h"

// ============================================================================================
// BTriangleSet
// ============================================================================================

BTriangleSet::BTriangleSet() = default;

BTriangleSet::~BTriangleSet() {
  std::free(fCentres);
  if (fOwnsFaces) {
    std::free(fFaces);
    std::free(fInitialFaces);
    std::free(fVertices1);
  }
}

void BTriangleSet::Init(int32_t id, float* firstVertices, float* secondVertices,
                        BTriangleFace* faces, int32_t firstFace, int32_t faceCount) {
  fId = id;
  fVertices1 = firstVertices;
  fVertices2 = secondVertices;
  fFaces = faces ? faces + firstFace : nullptr;
  fFaceCount = faceCount;
  fInitialFaces = nullptr;
  fCentres = nullptr;
  fWord0 = fVertexCount = 0;
  fOwnsFaces = false;
}

bool BTriangleSet::InitOwned(int32_t id, const float* vertices, int32_t vertexCount,
                             const BTriangleFace* faces, int32_t faceCount) {
  if (vertexCount < 0 || faceCount < 0) return false;
  auto* v =
      static_cast<float*>(std::malloc(sizeof(float) * 3 * static_cast<size_t>(vertexCount) + 1));
  auto* f = static_cast<BTriangleFace*>(
      std::malloc(sizeof(BTriangleFace) * static_cast<size_t>(faceCount) + 1));
  auto* initial = static_cast<BTriangleFace*>(
      std::malloc(sizeof(BTriangleFace) * static_cast<size_t>(faceCount) + 1));
  if (!v || !f || !initial) {
    std::free(v);
    std::free(f);
    std::free(initial);
    return false;
  }
  if (vertexCount) std::memcpy(v, vertices, sizeof(float) * 3 * static_cast<size_t>(vertexCount));
  if (faceCount) {
    std::memcpy(f, faces, sizeof(BTriangleFace) * static_cast<size_t>(faceCount));
    std::memcpy(initial, faces, sizeof(BTriangleFace) * static_cast<size_t>(faceCount));
  }
  Init(id, v, v, f, 0, faceCount);
  fInitialFaces = initial;
  fVertexCount = vertexCount;
  fOwnsFaces = true;
  return true;
}

void BTriangleSet::Corners(int32_t face, bool useFirst, float out[9]) const {
  const float* v = useFirst ? fVertices1 : fVertices2;
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) out[3 * c + k] = v[3 * fFaces[face].v[c] + k];
}

int BTriangleSet::ComputeCentres(bool useFirst) {
  if (!fFaces || fFaceCount <= 0) return 0;
  if (!fCentres) {
    fCentres =
        static_cast<float*>(std::malloc(sizeof(float) * 3 * static_cast<size_t>(fFaceCount)));
    if (!fCentres) return -1;
  }
  for (int32_t i = 0; i < fFaceCount; ++i) {
    float c[9];
    Corners(i, useFirst, c);
    for (int k = 0; k < 3; ++k) fCentres[3 * i + k] = (c[k] + c[3 + k] + c[6 + k]) / 3;
  }
  return 1;
}

namespace {
// Moller-Trumbore: the ray parameter of the hit, or -1.
float ray_triangle(const float o[3], const float d[3], const float c[9]) {
  float e1[3], e2[3], pv[3], tv[3], qv[3];
  BSub3(c + 3, c, e1);
  BSub3(c + 6, c, e2);
  BCross3(d, e2, pv);
  const float det = BDot3(e1, pv);
  if (std::fabs(det) < 1e-12f) return -1;
  const float inv = 1 / det;
  BSub3(o, c, tv);
  const float u = BDot3(tv, pv) * inv;
  if (u < 0 || u > 1) return -1;
  BCross3(tv, e1, qv);
  const float v = BDot3(d, qv) * inv;
  if (v < 0 || u + v > 1) return -1;
  const float t = BDot3(e2, qv) * inv;
  return t >= 0 ? t : -1;
}
}  // namespace

bool BTriangleSet::RayHitsAny(const float origin[3], const float direction[3], float maxT) const {
  for (int32_t i = 0; i < fFaceCount && fFaces; ++i) {
    float c[9];
    Corners(i, true, c);
    const float t = ray_triangle(origin, direction, c);
    if (t >= 0 && t <= maxT) return true;
  }
  return false;
}

int32_t BTriangleSet::RayNearest(const float origin[3], const float direction[3],
                                 float* distance) const {
  int32_t best = -1;
  float bestT = -1;
  for (int32_t i = 0; i < fFaceCount && fFaces; ++i) {
    float c[9];
    Corners(i, true, c);
    const float t = ray_triangle(origin, direction, c);
    if (t >= 0 && (best < 0 || t < bestT)) {
      best = i;
      bestT = t;
    }
  }
  if (distance) *distance = best < 0 ? -1 : bestT * BLength3(direction);
  return best;
}

void BTriangleSet::PointQuery(BPointQueryResult* result, int32_t id1, int32_t id2,
                              const float current[3], const float previous[3], int32_t id3,
                              int32_t id4) const {
  if (!result || !fFaces || !fVertices2) return;
  const float d[3] = {current[0] - previous[0], current[1] - previous[1], current[2] - previous[2]};
  const bool moving = BDot3(d, d) > 0;
  for (int32_t i = 0; i < fFaceCount; ++i) {
    float c[9];
    Corners(i, false, c);
    float e1[3], e2[3], n[3];
    BSub3(c + 3, c, e1);
    BSub3(c + 6, c, e2);
    BCross3(e1, e2, n);
    const float area2 = BDot3(n, n);
    if (area2 <= 0) continue;
    float t = 0, hit[3];
    if (moving) {
      const float denom = BDot3(n, d);
      if (denom == 0) continue;
      float w[3];
      BSub3(c, previous, w);
      t = BDot3(n, w) / denom;
      if (t < 0 || t > 1) continue;
      for (int k = 0; k < 3; ++k) hit[k] = previous[k] + t * d[k];
    } else {
      float w[3];
      BSub3(current, c, w);
      const float distance = BDot3(n, w) / std::sqrt(area2);
      if (std::fabs(distance) > 1e-4f) continue;
      const float len = std::sqrt(area2);
      for (int k = 0; k < 3; ++k) hit[k] = current[k] - distance * n[k] / len;
    }
    // Barycentric position of the hit: inside when u, v >= 0 and u + v <= 1.
    float h[3];
    BSub3(hit, c, h);
    float c1[3], c2[3];
    BCross3(h, e2, c1);
    BCross3(e1, h, c2);
    const float u = BDot3(c1, n) / area2, v = BDot3(c2, n) / area2;
    if (u < -1e-6f || v < -1e-6f || u + v > 1 + 1e-6f) continue;
    result->contacts.push_back(BPointContact{id1, id2, i, fId, id3, id4, t, u, v});
    if (result->mode == 0) return;
  }
}

// ============================================================================================
// BEdgeTable
// ============================================================================================

namespace {
constexpr BEdgeEntry kEmptyEdge{-1, -1, -1, -1};
}  // namespace

bool BEdgeTable::Create(int32_t size) {
  try {
    fEntries.assign(static_cast<size_t>(size < 1 ? 1 : size), kEmptyEdge);
  } catch (const std::bad_alloc&) {
    fEntries.clear();
    return false;
  }
  fUsed = 0;
  return true;
}

int32_t BEdgeTable::Slot(int32_t low, int32_t high) const {
  // The hash wraps as 32-bit two's complement; the remainder keeps the sign of h.
  const uint32_t u = static_cast<uint32_t>(low) * 1400627u + static_cast<uint32_t>(high) * 79823u;
  const int32_t h = static_cast<int32_t>(u);
  const int32_t r = h % Size();
  return r < 0 ? -r : r;
}

BEdgeEntry* BEdgeTable::Find(int32_t v1, int32_t v2) {
  if (fEntries.empty()) return nullptr;
  const int32_t low = v1 < v2 ? v1 : v2, high = v1 < v2 ? v2 : v1;
  const int32_t size = Size();
  for (int32_t i = Slot(low, high), n = 0; n < size; i = (i + 1) % size, ++n) {
    BEdgeEntry& e = fEntries[static_cast<size_t>(i)];
    if (e.low == -1) return nullptr;
    if (e.low == low && e.high == high) return &e;
  }
  return nullptr;
}

BEdgeEntry* BEdgeTable::FindOrInsert(int32_t v1, int32_t v2) {
  if (BEdgeEntry* e = Find(v1, v2)) return e;
  if (fEntries.empty()) return nullptr;
  const int32_t low = v1 < v2 ? v1 : v2, high = v1 < v2 ? v2 : v1;
  if (2 * static_cast<int64_t>(fUsed + 1) >= Size()) {
    if (Size() > INT32_MAX / 2) return nullptr;
    std::vector<BEdgeEntry> old;
    old.swap(fEntries);
    if (!Create(static_cast<int32_t>(old.size()) * 2)) {
      fEntries.swap(old);
      return nullptr;
    }
    for (const BEdgeEntry& e : old) {
      if (e.low == -1) continue;
      int32_t i = Slot(e.low, e.high);
      while (fEntries[static_cast<size_t>(i)].low != -1) i = (i + 1) % Size();
      fEntries[static_cast<size_t>(i)] = e;
      ++fUsed;
    }
  }
  ++fUsed;
  int32_t i = Slot(low, high);
  while (fEntries[static_cast<size_t>(i)].low != -1) i = (i + 1) % Size();
  BEdgeEntry& e = fEntries[static_cast<size_t>(i)];
  e = {low, high, -1, -1};
  return &e;
}

int BEdgeTable::AttachTriangle(int32_t ordinal, int32_t v1, int32_t v2) {
  if (v1 == v2) return -1;
  BEdgeEntry* e = FindOrInsert(v1, v2);
  if (!e) return -1;
  if (e->first == -1)
    e->first = ordinal;
  else if (e->second == -1)
    e->second = ordinal;
  return 0;
}

// ============================================================================================
// BTriangleSet - adjacency and queries
// ============================================================================================

namespace {

const VERTEX* vertex_at(const float* vertices, int32_t index) {
  return reinterpret_cast<const VERTEX*>(vertices + 3 * static_cast<int64_t>(index));
}

bool face_hit(const float* vertices, const BTriangleFace& f, const float origin[3],
              const float direction[3]) {
  return BRayTriangleHit(reinterpret_cast<const VERTEX*>(origin),
                         reinterpret_cast<const VERTEX*>(direction), vertex_at(vertices, f.v[0]),
                         vertex_at(vertices, f.v[1]), vertex_at(vertices, f.v[2]));
}

int32_t other_face(const BEdgeEntry* e, int32_t self) {
  if (!e) return -1;
  return e->first == self ? e->second : e->first;
}

}  // namespace

const BTriangleFace* BTriangleSet::AllFaces() const {
  const BTriangleSet* root = Root();
  return root->fInitialFaces ? root->fInitialFaces : root->fFaces;
}

int BTriangleSet::BuildAdjacency() {
  BTriangleSet* root = Root();
  BTriangleFace* all = root->fInitialFaces ? root->fInitialFaces : root->fFaces;
  const int32_t count = root->fFaceCount;
  auto edges = std::unique_ptr<BEdgeTable>(new (std::nothrow) BEdgeTable());
  if (!edges || !edges->Create(static_cast<int32_t>(3 * static_cast<int64_t>(count) / 2 + 100))) {
    root->fEdges.reset();
    return -1;
  }
  int result = 0;
  for (int32_t i = 0; i < count; ++i) {
    const BTriangleFace& f = all[i];
    // Equal vertices give no edge (-1 by design); a failed growth leaves the table incomplete.
    const int32_t pairs[3][2] = {{f.v[0], f.v[1]}, {f.v[0], f.v[2]}, {f.v[1], f.v[2]}};
    for (const auto& p : pairs)
      if (p[0] != p[1] && edges->AttachTriangle(i, p[0], p[1]) != 0) result = -1;
  }
  for (int32_t i = 0; i < count; ++i) {
    BTriangleFace& f = all[i];
    f.next[0] = other_face(edges->Find(f.v[0], f.v[1]), i);
    f.next[1] = other_face(edges->Find(f.v[1], f.v[2]), i);
    f.next[2] = other_face(edges->Find(f.v[2], f.v[0]), i);
  }
  root->fEdges = std::move(edges);
  return result;
}

int BTriangleSet::BuildVertexTriangles() {
  BTriangleSet* root = Root();
  if (!root->fVertexTriangles.empty()) return 0;
  const BTriangleFace* all = AllFaces();
  const int32_t count = root->fFaceCount;
  int32_t maxVertex = 0;
  for (int32_t i = 0; i < count; ++i)
    for (int32_t v : all[i].v)
      if (v > maxVertex) maxVertex = v;
  try {
    root->fVertexTriangles.resize(static_cast<size_t>(maxVertex) + 1);
    for (int32_t i = 0; i < count; ++i)
      for (int32_t v : all[i].v)
        if (v >= 0) root->fVertexTriangles[static_cast<size_t>(v)].push_back(i);
  } catch (const std::bad_alloc&) {
    root->fVertexTriangles.clear();
    return -1;
  }
  root->fMaxVertex = maxVertex;
  return 0;
}

int32_t BTriangleSet::NeighbourAcross(int edge, int32_t ordinal) const {
  if (ordinal < 0 || ordinal >= AllFaceCount()) return -1;
  const BTriangleFace& f = AllFaces()[ordinal];
  return edge == 1 ? f.next[0] : edge == 2 ? f.next[1] : f.next[2];
}

void BTriangleSet::Neighbours(int32_t ordinal, int32_t* ab, int32_t* ac, int32_t* bc) const {
  *ab = NeighbourAcross(1, ordinal);
  *ac = NeighbourAcross(3, ordinal);
  *bc = NeighbourAcross(2, ordinal);
}

int32_t BTriangleSet::CollectRings(int32_t start, int32_t* out, int32_t rings,
                                   int32_t capacity) const {
  out[0] = start;
  int32_t n = 1;
  if (rings <= 0 || start < 0 || start >= AllFaceCount()) return n;
  const BTriangleFace* all = AllFaces();
  int32_t ringBegin = 0, ringEnd = 1;
  for (int32_t r = 0; r < rings && n < capacity; ++r) {
    for (int32_t i = ringBegin; i < ringEnd; ++i) {
      for (int32_t next : all[out[i]].next) {
        if (next < 0) continue;
        bool seen = false;
        for (int32_t j = 0; j < n && !seen; ++j) seen = out[j] == next;
        if (!seen) out[n++] = next;
      }
    }
    ringBegin = ringEnd;
    ringEnd = n;
  }
  return n;
}

bool BTriangleSet::AllocateHitCache(int32_t size) {
  try {
    Root()->fHitCache.assign(static_cast<size_t>(size < 0 ? 0 : size), -1);
  } catch (const std::bad_alloc&) {
    Root()->fHitCache.clear();
    return false;
  }
  return true;
}

bool BTriangleSet::FirstHit(const float origin[3], const float direction[3], int32_t query) {
  std::vector<int32_t>& cache = Root()->fHitCache;
  if (query < 0 || static_cast<size_t>(query) >= cache.size() || !fVertices1) return false;
  for (int32_t i = 0; i < fFaceCount; ++i) {
    if (face_hit(fVertices1, fFaces[i], origin, direction)) {
      cache[static_cast<size_t>(query)] = fFaces[i].tag1;
      return true;
    }
  }
  return false;
}

bool BTriangleSet::CachedHit(const float origin[3], const float direction[3], int32_t query) const {
  const BTriangleSet* root = Root();
  const std::vector<int32_t>& cache = root->fHitCache;
  if (query < 0 || static_cast<size_t>(query) >= cache.size() || !fVertices1) return false;
  const int32_t cached = cache[static_cast<size_t>(query)];
  if (cached < 0 || cached >= root->fFaceCount) return false;
  const BTriangleFace* all = AllFaces();
  const BTriangleFace& f = all[cached];
  if (face_hit(fVertices1, f, origin, direction)) return true;
  if (!root->fEdges) return false;
  const int32_t pairs[3][2] = {{f.v[0], f.v[1]}, {f.v[0], f.v[2]}, {f.v[1], f.v[2]}};
  for (const auto& p : pairs) {
    const int32_t next = other_face(root->fEdges->Find(p[0], p[1]), cached);
    if (next >= 0 && face_hit(fVertices1, all[next], origin, direction)) return true;
  }
  return false;
}

int32_t BTriangleSet::NearestHit(const float origin[3], const float direction[3], float* t) const {
  int32_t best = -1;
  float bestT = -1.0f;
  for (int32_t i = 0; i < fFaceCount && fVertices2; ++i) {
    const BTriangleFace& f = fFaces[i];
    const float hit =
        BRayTriangleParam(reinterpret_cast<const VERTEX*>(origin),
                          reinterpret_cast<const VERTEX*>(direction), vertex_at(fVertices2, f.v[0]),
                          vertex_at(fVertices2, f.v[1]), vertex_at(fVertices2, f.v[2]));
    if (hit > 1e-4f && (best < 0 || hit < bestT)) {
      best = f.tag1;
      bestT = hit;
    }
  }
  if (t) *t = bestT;
  return best;
}

void BTriangleSet::VertexBounds(float box[6]) const {
  box[0] = box[1] = box[2] = 1e24f;
  box[3] = box[4] = box[5] = -1e24f;
  for (int32_t i = 0; i < fVertexCount && fVertices2; ++i)
    for (int k = 0; k < 3; ++k) {
      const float x = fVertices2[3 * i + k];
      if (x < box[k]) box[k] = x;
      if (x > box[3 + k]) box[3 + k] = x;
    }
}

void BTriangleSet::SegmentContacts(BContactList* list, int32_t query, int32_t object,
                                   const float start[3], const float end[3], int32_t tag1,
                                   int32_t tag2) const {
  if (!list || !fVertices2) return;
  float dir[3];
  BSub3(end, start, dir);
  for (int32_t i = 0; i < fFaceCount; ++i) {
    const BTriangleFace& f = fFaces[i];
    const float* a = fVertices2 + 3 * static_cast<int64_t>(f.v[0]);
    const float* b = fVertices2 + 3 * static_cast<int64_t>(f.v[1]);
    const float* c = fVertices2 + 3 * static_cast<int64_t>(f.v[2]);
    float ab[3], ac[3], n[3];
    BSub3(b, a, ab);
    BSub3(c, a, ac);
    BCross3(ab, ac, n);
    const float d = -BDot3(n, a);
    const float dS = BDot3(n, start) + d, dE = BDot3(n, end) + d;
    if (dS * dE > 0 || (dS == 0 && dE == 0)) continue;
    const float len = BLength3(n);
    if (len > 0)
      for (float& x : n) x /= len;
    const float k = BDot3(dir, n);
    if (std::fabs(k) < 1e-7f) continue;
    float sa[3];
    BSub3(start, a, sa);
    const float t = -BDot3(sa, n) / k;
    if (t < -1e-7f || t > 1.0000001f) continue;
    const float p[3] = {start[0] + t * dir[0], start[1] + t * dir[1], start[2] + t * dir[2]};
    const float* corners[4] = {a, b, c, a};
    bool inside = true;
    for (int e = 0; e < 3 && inside; ++e) {
      float edge[3], rel[3], x[3];
      BSub3(corners[e + 1], corners[e], edge);
      BSub3(p, corners[e], rel);
      BCross3(edge, rel, x);
      inside = BDot3(x, n) >= -1e-7f;
    }
    if (!inside) continue;
    try {
      list->contacts.push_back({tag1, tag2, f.tag0, object, query, p[0], p[1], p[2], t});
    } catch (const std::bad_alloc&) {
      return;
    }
    if (list->findAll == 0) return;
  }
}

// ============================================================================================
// BGeomTriangleList
// ============================================================================================

bool BGeomTriangleList::Build(std::vector<BTriangleFace>* faces, int32_t* count) {
  faces->clear();
  *count = fCount = 0;
  if (!fGeom) return true;
  GEOM& g = *fGeom;
  int32_t word = 0;
  const uint32_t backface = GEOM_FindGroupBit(&g, "backface", &word);
  auto takes_part = [&](const HvoElement* e) {
    return !(e->flags & kGEOM_ElemDeleted) && (e->kind == kGEOM_Face || e->kind == kGEOM_Face2) &&
           e->count >= 3;
  };
  int64_t total = 0;
  for (int32_t i = 0; i < g.numbElems; ++i) {
    HvoElement* e = g.Element(i);
    if (!takes_part(e)) continue;
    if (backface && (GEOM_ElementGroups(e, word) & backface)) {
      e->flags |= kGEOM_ElemDeleted;
      continue;
    }
    total += e->count - 2;
  }
  if (total > INT32_MAX) return false;
  try {
    faces->reserve(static_cast<size_t>(total));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t i = 0; i < g.numbElems; ++i) {
    const HvoElement* e = g.Element(i);
    if (!takes_part(e)) continue;
    const int32_t* s = g.sets + e->start;
    for (int32_t k = 2; k < e->count; ++k) {
      BTriangleFace f{};
      f.v[0] = s[0];
      f.v[1] = s[k - 1];
      f.v[2] = s[k];
      f.tag0 = i;
      f.tag1 = static_cast<int32_t>(faces->size());
      f.next[0] = f.next[1] = f.next[2] = -1;
      faces->push_back(f);
    }
  }
  *count = fCount = static_cast<int32_t>(faces->size());
  return true;
}
