#include "engine/geometry/BSilhouette.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/BMemBlock.h"
#include "engine/raster/scan/CPB_EdgeList.h"

namespace {

constexpr float kNear = -0.0001f;

struct Point {
  float x, y, z;
};

bool visible(const float* p) { return p[2] <= kNear; }

Point divided(const float* p, float w) {
  if (w == 1.0f || w == 0.0f) return Point{p[0], p[1], p[2]};
  return Point{p[0] / w, p[1] / w, p[2] / w};
}

// The divided point where the segment a -> b crosses the near plane.
Point clip_point(const float* a, float wa, const float* b, float wb) {
  const float dz = b[2] - a[2];
  const float t = dz != 0 ? (kNear - a[2]) / dz : 0.0f;
  const float p[3] = {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t,
                      a[2] + (b[2] - a[2]) * t};
  return divided(p, wa + (wb - wa) * t);
}

bool is_silhouette(const CPB_Edge& e, const uint8_t* facing) {
  if (e.mark > 1) return false;
  if (e.face1 >= 0) return (facing[e.face0] != 0) != (facing[e.face1] != 0);
  return facing[e.face0] == 0;
}

// A chain under construction in a growing guarded block.
struct Chain {
  float* block = nullptr;
  int32_t count = 0;
  bool Add(const Point& p) {
    bool failed = false;
    if (!block) {
      block = static_cast<float*>(BMemBlockNew(0, 3 * sizeof(float), 8));
      if (!block) return false;
    }
    const float xyz[3] = {p.x, p.y, p.z};
    block = static_cast<float*>(BMemBlockAppend(block, xyz, 1, &failed));
    if (failed) return false;
    ++count;
    return true;
  }
};

}  // namespace

// ==== BOutlineList ====

void BOutlineList::Clear() {
  for (BConnectedEdges& c : fChains) BMemBlockDispose(c.points);
  fChains.clear();
}

bool BOutlineList::Append(const BConnectedEdges& chain) {
  try {
    fChains.push_back(chain);
  } catch (...) {
    BMemBlockDispose(chain.points);
    return false;
  }
  return true;
}

// ==== Tracing ====

int BSegmentCrossesPlane(float z0, float z1, float value, float* t) {
  if (z0 >= value && z1 >= value) return 0;
  if (z0 <= value && z1 <= value) return 1;
  if (t) *t = z1 != z0 ? (value - z0) / (z1 - z0) : 0;
  return 2;
}

void BTraceSilhouettes(BOutlineList* outlines, const float* projected, const float* divisors,
                       const CPB_EdgeList* table, const uint8_t* facing) {
  if (!outlines || !projected || !divisors || !table || !facing) return;
  const int32_t count = table->EdgeCount();
  std::vector<uint8_t> visited;
  try {
    visited.assign(static_cast<size_t>(count), 0);
  } catch (...) {
    return;
  }
  auto P = [projected](int32_t v) { return projected + 3 * v; };
  auto finish = [outlines](Chain& c) {
    if (!c.block) return true;
    return outlines->Append(BConnectedEdges{c.count, c.block});
  };

  for (int32_t j = 0; j < count; ++j) {
    const CPB_Edge& start = table->Edge(j);
    if (visited[static_cast<size_t>(j)] || !is_silhouette(start, facing)) continue;
    const int32_t a = start.vertexA, b = start.vertexB;
    const bool va = visible(P(a)), vb = visible(P(b));
    if (!va && !vb) continue;
    Chain chain;
    bool ok;
    if (va && vb) {
      ok = chain.Add(divided(P(a), divisors[a])) && chain.Add(divided(P(b), divisors[b]));
    } else if (!va) {
      ok = chain.Add(clip_point(P(a), divisors[a], P(b), divisors[b])) &&
           chain.Add(divided(P(b), divisors[b]));
    } else {
      ok = chain.Add(divided(P(a), divisors[a])) &&
           chain.Add(clip_point(P(a), divisors[a], P(b), divisors[b]));
      if (!ok) {
        BMemBlockDispose(chain.block);
        return;
      }
      if (!finish(chain))  // the list frees the chain when it cannot take it
        return;
      continue;
    }
    if (!ok) {
      BMemBlockDispose(chain.block);
      return;
    }
    // Walk on from b along silhouette edges.
    int32_t current = j, vertex = b;
    bool walking = true;
    while (walking) {
      bool advanced = false;
      for (int32_t l = table->Head(vertex); l >= 0; l = table->Node(l).next) {
        const int32_t e = table->Node(l).edge;
        bool closes = false;
        if (visited[static_cast<size_t>(e)]) {
          if (current != j) continue;
          closes = true;  // back on an edge already traced: this step ends the walk
        }
        const CPB_Edge& edge = table->Edge(e);
        if (e == current || !is_silhouette(edge, facing)) {
          visited[static_cast<size_t>(e)] = 1;
          continue;
        }
        visited[static_cast<size_t>(e)] = 1;
        const int32_t c = edge.vertexA == vertex ? edge.vertexB : edge.vertexA;
        const bool vv = visible(P(vertex)), vc = visible(P(c));
        if (vv && vc) {
          if (!chain.Add(divided(P(c), divisors[c]))) {
            BMemBlockDispose(chain.block);
            return;
          }
          if (closes) {
            walking = false;
          } else {
            current = e;
            vertex = c;
            advanced = true;
          }
        } else if (!vv && !vc) {
          walking = false;
        } else {
          if (!chain.Add(clip_point(P(vertex), divisors[vertex], P(c), divisors[c]))) {
            BMemBlockDispose(chain.block);
            return;
          }
          walking = false;
        }
        break;
      }
      if (!advanced) walking = false;
    }
    if (!finish(chain)) return;
  }
}

// ==== Joining ====

namespace {
float dist2(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}
}  // namespace

int32_t BJoinChains(BOutlineList* list, int32_t r, int32_t s) {
  if (!list || r < 0 || s < 0 || r >= list->Count() || s >= list->Count() || r == s) return -1;
  BConnectedEdges& R = (*list)[r];
  BConnectedEdges& S = (*list)[s];
  if (R.count <= 0 || S.count <= 0 || !R.points || !S.points) return -1;
  const float* rFirst = R.points;
  const float* rLast = R.points + 3 * (R.count - 1);
  const float* sFirst = S.points;
  const float* sLast = S.points + 3 * (S.count - 1);
  const float a1 = dist2(rFirst, sLast), a2 = dist2(rFirst, sFirst);
  const float b1 = dist2(rLast, sLast), b2 = dist2(rLast, sFirst);
  const float A = std::min(a1, a2), B = std::min(b1, b2);
  // The joined chain runs: the survivor's points oriented to end at the shared point, then the
  // other's points from after the shared point.
  std::vector<float> joined;
  auto push = [&joined](const float* p) { joined.insert(joined.end(), p, p + 3); };
  int32_t survivor, consumed;
  if (B > A) {
    // R's first point is shared: S (oriented to end there), then R without its first point.
    survivor = s;
    consumed = r;
    if (a1 <= a2)
      for (int32_t i = 0; i < S.count; ++i) push(S.points + 3 * i);
    else
      for (int32_t i = S.count - 1; i >= 0; --i) push(S.points + 3 * i);
    for (int32_t i = 1; i < R.count; ++i) push(R.points + 3 * i);
  } else {
    // R's last point is shared: R, then S from after the shared point.
    survivor = r;
    consumed = s;
    for (int32_t i = 0; i < R.count; ++i) push(R.points + 3 * i);
    if (b2 <= b1)
      for (int32_t i = 1; i < S.count; ++i) push(S.points + 3 * i);
    else
      for (int32_t i = S.count - 2; i >= 0; --i) push(S.points + 3 * i);
  }
  const int32_t n = static_cast<int32_t>(joined.size() / 3);
  float* block = static_cast<float*>(BMemBlockNew(n, 3 * sizeof(float), 0));
  if (!block) return -1;
  std::memcpy(block, joined.data(), joined.size() * sizeof(float));
  BConnectedEdges& keep = (*list)[survivor];
  BConnectedEdges& gone = (*list)[consumed];
  BMemBlockDispose(keep.points);
  keep.points = block;
  keep.count = n;
  BMemBlockDispose(gone.points);
  gone.points = nullptr;
  gone.count = 0;
  return survivor;
}

void BJoinSilhouetteChains(BOutlineList* list) {
  if (!list) return;
  const int32_t n = list->Count();
  BPointKdTree tree(2 * n);
  for (int32_t i = 0; i < n; ++i) {
    const BConnectedEdges& c = (*list)[i];
    if (c.count >= 2 && c.points) {
      tree.Add(c.points, i);
      tree.Add(c.points + 3 * (c.count - 1), i);
    }
  }
  if (tree.Count() >= 2) tree.Build();
  std::vector<int32_t> redirect(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) redirect[static_cast<size_t>(i)] = i;
  // Follows redirects to the chain that now holds a consumed chain's points.
  auto resolve = [&redirect](int32_t k) {
    for (int guard = 0; k >= 0 && redirect[static_cast<size_t>(k)] != k && guard < 1 << 20;
         ++guard)
      k = redirect[static_cast<size_t>(k)];
    return k;
  };
  for (int32_t i = 0; i < n; ++i) {
    for (int end = 0; end < 2; ++end) {
      const int32_t k = resolve(i);
      if (k < 0 || (*list)[k].count < 2) break;
      const BConnectedEdges& c = (*list)[k];
      const float* p = end == 0 ? c.points : c.points + 3 * (c.count - 1);
      std::vector<int64_t> found;
      tree.FindNearest(p, 0.0001f, &found);
      if (found.size() != 2) continue;
      const int32_t f0 = resolve(static_cast<int32_t>(found[0]));
      const int32_t f1 = resolve(static_cast<int32_t>(found[1]));
      if (f0 == f1) continue;
      const int32_t partner = f0 == k ? f1 : f0;
      if (partner == k || partner < 0) continue;
      const int32_t survivor = BJoinChains(list, k, partner);
      if (survivor < 0) continue;
      if (survivor == k)
        redirect[static_cast<size_t>(partner)] = k;
      else
        redirect[static_cast<size_t>(k)] = partner;
    }
  }
}

// ==== Point kd-tree ====

BPointKdTree::BPointKdTree(int32_t capacity) {
  if (fTree.Init(static_cast<uint64_t>(capacity > 0 ? capacity : 0)))
    fPayloads.reserve(static_cast<size_t>(capacity > 0 ? capacity : 0));
}

bool BPointKdTree::Add(const float point[3], int64_t payload) {
  if (!fTree.Add(VERTEX(point[0], point[1], point[2]), static_cast<int32_t>(fPayloads.size())))
    return false;
  fPayloads.push_back(payload);
  return true;
}

void BPointKdTree::Build() { fTree.Build(); }

bool BPointKdTree::FindNearest(const float q[3], float radius, std::vector<int64_t>* out,
                               int32_t k) const {
  if (k <= 0) return false;
  std::vector<const PointKdRecord*> found(static_cast<size_t>(k));
  std::vector<float> d2(static_cast<size_t>(k));
  const int32_t n = fTree.FindNearest(q, k, radius * radius, found.data(), d2.data());
  std::vector<int32_t> order(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return d2[static_cast<size_t>(a)] < d2[static_cast<size_t>(b)];
  });
  if (out)
    for (int32_t i : order)
      out->push_back(fPayloads[static_cast<size_t>(found[static_cast<size_t>(i)]->payload)]);
  return n > 0;
}
