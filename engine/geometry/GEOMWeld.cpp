#include "engine/geometry/GEOMWeld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/geometry/GEOMEdit.h"
#include "engine/geometry/GEOMMeasure.h"
#include "engine/geometry/GEOM_p.h"

// ============================================================================================
// Welding
// ============================================================================================

namespace {

struct WeldItem {
  float p[3];
  float key[3];
  int32_t index;
  int32_t target;
};

bool within(const WeldItem& a, const WeldItem& b, float t, bool withKey) {
  for (int k = 0; k < 3; ++k)
    if (!(std::fabs(a.p[k] - b.p[k]) <= t)) return false;
  if (withKey)
    for (int k = 0; k < 3; ++k)
      if (!(std::fabs(a.key[k] - b.key[k]) <= t)) return false;
  return true;
}

// Grid cell of a coordinate: cells of the tolerance's size (or exact values for tolerance 0).
int64_t cell_of(float x, float t) {
  if (t <= 0) {
    if (x == 0) x = 0;  // -0 and 0 share a cell
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    return bits;
  }
  const double c = std::floor(static_cast<double>(x) / t);
  return static_cast<int64_t>(std::max(-4.0e18, std::min(4.0e18, c)));
}

uint64_t hash_cell(int64_t x, int64_t y, int64_t z) {
  uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
  h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
  return h ^ (h >> 31);
}

// Tolerance above 0: each vertex, in x order, takes the target of the last earlier vertex it
// matches; false when the working arrays cannot be allocated.
bool weld_by_grid(std::vector<WeldItem>& items, std::vector<int32_t>& order, float t,
                  bool withKey) {
  const int32_t n = static_cast<int32_t>(items.size());
  // x order (NaN last, ties by index); each vertex takes the target of the last earlier vertex
  // in that order that it matches. A grid of tolerance-sized cells finds the candidates, so the
  // cost does not grow with the number of vertices sharing an x value.
  auto x_of = [&](int32_t i) { return items[static_cast<size_t>(i)].p[0]; };
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    const float xa = x_of(a), xb = x_of(b);
    if (std::isnan(xa) || std::isnan(xb)) return !std::isnan(xa) && std::isnan(xb);
    return xa < xb;
  });
  size_t slots = 16;
  while (slots < 2 * static_cast<size_t>(n)) slots *= 2;
  std::vector<int32_t> head, next;
  std::vector<int32_t> rank;  // position in x order
  try {
    head.assign(slots, -1);
    next.assign(static_cast<size_t>(n), -1);
    rank.assign(static_cast<size_t>(n), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t r = 0; r < n; ++r) rank[static_cast<size_t>(order[static_cast<size_t>(r)])] = r;
  const int reach = 1;  // a match lies within one cell
  for (int32_t r = 0; r < n; ++r) {
    const int32_t b = order[static_cast<size_t>(r)];
    WeldItem& wb = items[static_cast<size_t>(b)];
    bool finite = true;
    for (float c : wb.p) finite = finite && std::isfinite(c);
    if (!finite) continue;  // never matches anything
    const int64_t cx = cell_of(wb.p[0], t), cy = cell_of(wb.p[1], t), cz = cell_of(wb.p[2], t);
    int32_t best = -1;
    for (int dx = -reach; dx <= reach; ++dx)
      for (int dy = -reach; dy <= reach; ++dy)
        for (int dz = -reach; dz <= reach; ++dz) {
          const size_t s = hash_cell(cx + dx, cy + dy, cz + dz) & (slots - 1);
          // Chains hold every vertex hashed to the slot, latest first; the first match found in
          // a chain is the latest in x order among its cells.
          for (int32_t a = head[s]; a >= 0; a = next[static_cast<size_t>(a)]) {
            if (best >= 0 && rank[static_cast<size_t>(a)] < rank[static_cast<size_t>(best)]) break;
            if (within(items[static_cast<size_t>(a)], wb, t, withKey)) {
              best = a;
              break;
            }
          }
        }
    if (best >= 0) wb.target = items[static_cast<size_t>(best)].target;
    const size_t s = hash_cell(cx, cy, cz) & (slots - 1);
    next[static_cast<size_t>(b)] = head[s];
    head[s] = b;
  }
  return true;
}

}  // namespace

int GEOM_WeldVertices(GEOM* geom, const VERTEX* key, const char* groupName, int32_t* remap) {
  if (!geom) return -1;
  GEOM& g = *geom;
  const int32_t n = g.numbVerts > 0 && g.verts ? g.numbVerts : 0;
  const float t = GEOM_GetWeldTolerance();
  std::vector<int32_t> target;
  try {
    target.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return -2;
  }
  for (int32_t i = 0; i < n; ++i) target[static_cast<size_t>(i)] = i;
  if (t <= 0) {
    // Tolerance 0 matches equal values only: in x order with ties by index, every vertex of an
    // equal group takes the group's first index, which one hash look-up per vertex finds.
    size_t slots = 16;
    while (slots < 2 * static_cast<size_t>(n)) slots *= 2;
    std::vector<int32_t> table;
    try {
      table.assign(slots, -1);
    } catch (const std::bad_alloc&) {
      return -2;
    }
    auto same = [&](int32_t a, int32_t b) {
      const VERTEX &p = g.verts[a], &q = g.verts[b];
      if (!(p.x == q.x && p.y == q.y && p.z == q.z)) return false;
      return !key || (key[a].x == key[b].x && key[a].y == key[b].y && key[a].z == key[b].z);
    };
    for (int32_t i = 0; i < n; ++i) {
      const VERTEX& v = g.verts[i];
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) continue;
      for (size_t s = hash_cell(cell_of(v.x, 0), cell_of(v.y, 0), cell_of(v.z, 0)) & (slots - 1);;
           s = (s + 1) & (slots - 1)) {
        const int32_t a = table[s];
        if (a < 0) {
          table[s] = i;
          break;
        }
        if (same(a, i)) {
          target[static_cast<size_t>(i)] = a;
          break;
        }
      }
    }
  } else {
    std::vector<WeldItem> items;
    std::vector<int32_t> order;
    try {
      items.resize(static_cast<size_t>(n));
      order.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
      return -2;
    }
    for (int32_t i = 0; i < n; ++i) {
      WeldItem& w = items[static_cast<size_t>(i)];
      w.p[0] = g.verts[i].x;
      w.p[1] = g.verts[i].y;
      w.p[2] = g.verts[i].z;
      for (int k = 0; k < 3; ++k) w.key[k] = key ? (&key[i].x)[k] : 0.0f;
      w.index = w.target = i;
      order[static_cast<size_t>(i)] = i;
    }
    if (!weld_by_grid(items, order, t, key != nullptr)) return -2;
    for (int32_t i = 0; i < n; ++i)
      target[static_cast<size_t>(i)] = items[static_cast<size_t>(i)].target;
  }

  int32_t word = 0;
  const uint32_t mask = groupName ? GEOM_FindGroupBit(&g, groupName, &word) : 0;
  auto rewrite = [&](int32_t c) {
    const int32_t v = g.sets[c];
    if (v >= 0 && v < n) g.sets[c] = target[static_cast<size_t>(v)];
  };
  if (groupName) {
    for (int32_t e = 0; e < g.numbElems && mask; ++e) {
      const HvoElement* el = g.Element(e);
      if (!(GEOM_ElementGroups(el, word) & mask)) continue;
      for (int32_t k = 0; k < el->count; ++k) {
        const int64_t c = static_cast<int64_t>(el->start) + k;
        if (c >= 0 && c < g.numbSets) rewrite(static_cast<int32_t>(c));
      }
    }
  } else {
    for (int32_t c = 0; c < g.numbSets; ++c) rewrite(c);
  }
  if (!key && remap)
    for (int32_t i = 0; i < n; ++i) remap[i] = target[static_cast<size_t>(i)];
  if (g.numbVNormals > 1) {
    g.numbVNormals = 1;
    geom::set_count(g.normals, 1);
    if (g.normals) g.normals[0] = VERTEX(0, 0, 1);
    for (int32_t c = 0; c < g.numbSets && g.normalSets; ++c) g.normalSets[c] = 0;
  }
  return 0;
}

int GEOM::WeldVertices(const VERTEX* key, int32_t* remap) {
  return GEOM_WeldVertices(this, key, nullptr, remap);
}

int GEOM::WeldGroupVertices(const VERTEX* key, const char* groupName) {
  return GEOM_WeldVertices(this, key, groupName, nullptr);
}

// ============================================================================================
// Polygon splitting
// ============================================================================================

namespace {

constexpr int32_t kLargePolygon = 1024;

VERTEX cross(const VERTEX& a, const VERTEX& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
VERTEX minus(const VERTEX& a, const VERTEX& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const VERTEX& a, const VERTEX& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Whether the corner p1 between p0 and p2 turns the polygon's way around n.
bool convex_corner(const VERTEX& p0, const VERTEX& p1, const VERTEX& p2, const VERTEX& n) {
  VERTEX c = cross(minus(p2, p1), minus(p0, p1));
  const float len = c.Length();
  if (!(len > 0)) return false;
  c *= 1.0f / len;
  return dot(c, n) > 0;
}

// Whether q lies inside or on the triangle (a, b, c) of a polygon turning around n.
bool in_triangle(const VERTEX& q, const VERTEX& a, const VERTEX& b, const VERTEX& c,
                 const VERTEX& n) {
  return dot(cross(minus(b, a), minus(q, a)), n) >= 0 &&
         dot(cross(minus(c, b), minus(q, b)), n) >= 0 &&
         dot(cross(minus(a, c), minus(q, c)), n) >= 0;
}

// The corner to cut among the live corners (positions into the polygon): the first convex one
// (j = 0, 1, ...) that, unless the polygon is convex, is also an ear. -1 when none is convex.
int32_t pick_corner(const std::vector<VERTEX>& p, const std::vector<int32_t>& live, const VERTEX& n,
                    int64_t* budget) {
  const int32_t m = static_cast<int32_t>(live.size());
  auto P = [&](int32_t j) -> const VERTEX& {
    return p[static_cast<size_t>(live[static_cast<size_t>(j % m)])];
  };
  bool convex = true;
  int32_t firstConvex = -1;
  for (int32_t j = 0; j < m; ++j) {
    if (convex_corner(P(j), P(j + 1), P(j + 2), n)) {
      if (firstConvex < 0 && j <= m - 2) firstConvex = j;
    } else {
      convex = false;
    }
  }
  if (convex || firstConvex < 0) return firstConvex;
  for (int32_t j = firstConvex; j <= m - 2; ++j) {
    if (!convex_corner(P(j), P(j + 1), P(j + 2), n)) continue;
    bool ear = true;
    for (int32_t k = 0; k < m && ear; ++k) {
      if (k == j % m || k == (j + 1) % m || k == (j + 2) % m) continue;
      const VERTEX& q = P(k);
      // Corners at the cut triangle's own positions do not block it.
      if ((q.x == P(j).x && q.y == P(j).y && q.z == P(j).z) ||
          (q.x == P(j + 2).x && q.y == P(j + 2).y && q.z == P(j + 2).z))
        continue;
      ear = !in_triangle(q, P(j), P(j + 1), P(j + 2), n);
    }
    *budget -= m;
    if (ear) return j;
    if (*budget < 0) break;  // give up searching: cut the first convex corner
  }
  return firstConvex;
}

}  // namespace

bool GEOM::SplitPolygons(int32_t limit, VERTEX** records) {
  if (limit < 3) limit = 3;
  TEX_GEOM* t = texGeom;
  const bool usable = t && t->numTVerts > 0 && t->numTSets > 0 && t->numTElems > 0;
  if (limit == 3) {
    int64_t d = 0;
    for (int32_t e = 0; e < numbElems; ++e) {
      const HvoElement* el = Element(e);
      if (!(el->flags & kGEOM_ElemDeleted) && el->kind != kGEOM_Line && el->kind != kGEOM_Point &&
          el->count >= 4)
        d += el->count - 2;
    }
    if (d > 0) {
      // Room for the pieces; the rest pieces of the cut order need more and grow as they go.
      geom::reserve(sets, numbSets + 3 * d);
      geom::reserve(normalSets, numbSets + 3 * d);
      geom::reserve(elems, numbElems + d, ElementSize());
      geom::reserve(elemNormals, numbElems + d);
      if (t) {
        geom::reserve(t->tSets, t->numTSets + 3 * d);
        geom::reserve(t->tElems, t->numTElems + d);
      }
    }
  }
  bool ok = true;
  std::vector<VERTEX> points;
  std::vector<int32_t> vs, ns, ts, live, rest, pv, pn, pt;
  std::vector<uint32_t> groups(static_cast<size_t>(GroupWords()));
  int64_t budget = 200000000;  // ear-test work before cuts fall back to the first convex corner
  for (int32_t e = 0; e < numbElems && ok; ++e) {
    const HvoElement* el = Element(e);
    if ((el->flags & kGEOM_ElemDeleted) || el->kind == kGEOM_Line || el->kind == kGEOM_Point ||
        el->count <= limit)
      continue;
    const int32_t n = el->count;
    if (el->start < 0 || static_cast<int64_t>(el->start) + n > numbSets) continue;
    const HvoElement head = *el;
    for (int32_t w = 0; w < GroupWords(); ++w)
      groups[static_cast<size_t>(w)] = GEOM_ElementGroups(el, w);
    const bool textured = usable && e < t->numTElems && t->tElems[e].count == n &&
                          t->tElems[e].start >= 0 &&
                          static_cast<int64_t>(t->tElems[e].start) + n <= t->numTSets;
    try {
      points.resize(static_cast<size_t>(n));
      vs.assign(sets + head.start, sets + head.start + n);
      ns.assign(normalSets + head.start, normalSets + head.start + n);
      if (textured) ts.assign(t->tSets + t->tElems[e].start, t->tSets + t->tElems[e].start + n);
    } catch (const std::bad_alloc&) {
      ok = false;
      break;
    }
    for (int32_t k = 0; k < n; ++k) {
      const int32_t v = vs[static_cast<size_t>(k)];
      points[static_cast<size_t>(k)] = v >= 0 && v < numbVerts ? verts[v] : VERTEX(0, 0, 0);
    }
    VERTEX normal(0, 0, 0);
    BPolygonNormal(points.data(), n, &normal, true);
    const VERTEX record = records && *records ? (*records)[e] : VERTEX(0, 0, 0);
    // Appends the piece made of the given polygon positions.
    auto add_piece = [&](const int32_t* at, int32_t count) {
      pv.clear();
      pn.clear();
      pt.clear();
      for (int32_t i = 0; i < count; ++i) {
        pv.push_back(vs[static_cast<size_t>(at[i])]);
        pn.push_back(ns[static_cast<size_t>(at[i])]);
        if (textured) pt.push_back(ts[static_cast<size_t>(at[i])]);
      }
      if (!GEOM_AddPolygon(this, pv.data(), count, textured ? pt.data() : nullptr,
                           textured ? count : 0, head.kind, groups.data(), head.material, pn.data(),
                           head.smoothGroup))
        return false;
      if (records && *records && !geom::append(*records, &record, 1)) return false;
      return true;
    };
    live.resize(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) live[static_cast<size_t>(k)] = k;
    if (n <= kLargePolygon) {
      // One cut: the triangle, then the rest, which the walk reaches later.
      const int32_t j = pick_corner(points, live, normal, &budget);
      if (j < 0) continue;
      const int32_t tri[3] = {j, (j + 1) % n, (j + 2) % n};
      rest.clear();
      for (int32_t i = 0; i < n - 1; ++i) rest.push_back((j + 2 + i) % n);
      ok = add_piece(tri, 3) && add_piece(rest.data(), n - 1);
    } else {
      // Large polygons: cut off corners until limit remain, appending only the final pieces.
      bool any = false;
      while (static_cast<int32_t>(live.size()) > limit && ok) {
        const int32_t m = static_cast<int32_t>(live.size());
        const int32_t j = pick_corner(points, live, normal, &budget);
        if (j < 0) break;
        const int32_t tri[3] = {live[static_cast<size_t>(j)],
                                live[static_cast<size_t>((j + 1) % m)],
                                live[static_cast<size_t>((j + 2) % m)]};
        ok = add_piece(tri, 3);
        live.erase(live.begin() + (j + 1) % m);
        // The rest starts at the cut's third corner, as the cut order's rest piece does.
        std::rotate(live.begin(), std::find(live.begin(), live.end(), tri[2]), live.end());
        any = true;
      }
      if (!any) continue;
      if (ok) ok = add_piece(live.data(), static_cast<int32_t>(live.size()));
    }
    Element(e)->flags |= kGEOM_ElemDeleted;
  }
  GEOM_ValidateElements(this);
  GEOM_RepairIndices(this);
  return ok;
}
