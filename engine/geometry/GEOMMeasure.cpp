#include "engine/geometry/GEOMMeasure.h"

#include <cmath>
#include <new>
#include <vector>

#include "base/BMath.h"
#include "base/BMemBlock.h"
#include "engine/geometry/GEOM_p.h"

namespace {

const VERTEX kUp{0, 0, 1};

VERTEX unit_or_zero(VERTEX v) {
  const float len = v.Length();
  return len > 0 ? v * (1.0f / len) : VERTEX(0, 0, 0);
}

// The element's corner positions, or false when a corner lies outside the arrays.
bool corner_points(const GEOM* g, const HvoElement* e, std::vector<VERTEX>* out) {
  out->clear();
  if (e->start < 0 || e->count < 0 || static_cast<int64_t>(e->start) + e->count > g->numbSets)
    return false;
  for (int32_t k = 0; k < e->count; ++k) {
    const int32_t v = g->sets[e->start + k];
    if (v < 0 || v >= g->numbVerts)
      return false;
    out->push_back(g->verts[v]);
  }
  return true;
}

int32_t corner_vertex(const GEOM* g, const HvoElement* e, int32_t k) {
  const int64_t c = static_cast<int64_t>(e->start) + k;
  if (c < 0 || c >= g->numbSets)
    return -1;
  const int32_t v = g->sets[c];
  return v >= 0 && v < g->numbVerts ? v : -1;
}

// The shared accumulation of ComputeLineNormals and ComputeVertexNormalsAndTangents. tangent
// mode: line segments give the plain direction to the next corner, and faces add their tangent
// pairs too.
VERTEX* vertex_vectors(const GEOM* g, const VERTEX* elementVectors, VERTEX* block,
                       bool tangentMode, const float* elementTangents, float* vertexTangents) {
  const bool created = block == nullptr;
  if (!geom::set_count(block, g->numbVerts)) {
    if (created)
      BMemBlockDispose(block);
    return nullptr;
  }
  if (g->numbVerts > 0)
    std::memset(block, 0, sizeof(VERTEX) * static_cast<size_t>(g->numbVerts));
  std::vector<int32_t> counter;
  try {
    counter.assign(static_cast<size_t>(g->numbVerts), 0);
  } catch (const std::bad_alloc&) {
    if (created)
      BMemBlockDispose(block);
    return nullptr;
  }
  if (vertexTangents && g->numbVerts > 0)
    std::memset(vertexTangents, 0, sizeof(float) * 6 * static_cast<size_t>(g->numbVerts));
  for (int32_t e = 0; e < g->numbElems; ++e) {
    const HvoElement* el = g->Element(e);
    if (el->kind == kGEOM_Point)
      continue;
    const VERTEX E = elementVectors ? elementVectors[e] : kUp;
    const int32_t k = el->count;
    if (el->kind == kGEOM_Line) {
      const int32_t c0 = corner_vertex(g, el, 0);
      if (k < 2) {
        if (c0 >= 0) {
          block[c0] = kUp;
          counter[static_cast<size_t>(c0)] = 0;
        }
        continue;
      }
      for (int32_t j = 0; j + 1 < k; ++j) {
        const int32_t a = corner_vertex(g, el, j), b = corner_vertex(g, el, j + 1);
        if (a < 0 || b < 0)
          continue;
        block[a] = tangentMode ? g->verts[b] - g->verts[a]
                               : Cross(E, unit_or_zero(g->verts[a] - g->verts[b]));
        counter[static_cast<size_t>(a)] = 1;
      }
      const int32_t last = corner_vertex(g, el, k - 1), before = corner_vertex(g, el, k - 2);
      if (last >= 0 && before >= 0) {
        block[last] = block[before];
        counter[static_cast<size_t>(last)] = 1;
      }
      // Inner corners take their own vector plus their predecessor's, as both were before.
      const int32_t first = corner_vertex(g, el, 0);
      VERTEX previous = first >= 0 ? block[first] : VERTEX(0, 0, 0);
      for (int32_t j = 1; j + 1 < k; ++j) {
        const int32_t v = corner_vertex(g, el, j);
        if (v < 0)
          continue;
        const VERTEX own = block[v];
        block[v] = own + previous;
        previous = own;
      }
      continue;
    }
    if (k < 3)
      continue;
    for (int32_t j = 0; j < k; ++j) {
      const int32_t v = corner_vertex(g, el, j);
      if (v < 0)
        continue;
      block[v] += E;
      if (tangentMode && vertexTangents && elementTangents)
        for (int t = 0; t < 6; ++t)
          vertexTangents[6 * v + t] += elementTangents[6 * e + t];
      counter[static_cast<size_t>(v)] += 1;
    }
  }
  for (int32_t v = 0; v < g->numbVerts; ++v) {
    if (counter[static_cast<size_t>(v)] == 0) {
      block[v] = kUp;
      if (tangentMode && vertexTangents) {
        const float pair[6] = {1, 0, 0, 0, 1, 0};
        std::memcpy(vertexTangents + 6 * v, pair, sizeof pair);
      }
      continue;
    }
    block[v] = unit_or_zero(block[v]);
    if (tangentMode && vertexTangents)
      for (int t = 0; t < 6; t += 3) {
        VERTEX u(vertexTangents[6 * v + t], vertexTangents[6 * v + t + 1],
                 vertexTangents[6 * v + t + 2]);
        u = unit_or_zero(u);
        vertexTangents[6 * v + t] = u.x;
        vertexTangents[6 * v + t + 1] = u.y;
        vertexTangents[6 * v + t + 2] = u.z;
      }
  }
  return block;
}

void box_out(const float box[6], float* minX, float* minY, float* minZ, float* maxX,
             float* maxY, float* maxZ, float* cx, float* cy, float* cz, bool centreZero) {
  if (minX) *minX = box[0];
  if (minY) *minY = box[1];
  if (minZ) *minZ = box[2];
  if (maxX) *maxX = box[3];
  if (maxY) *maxY = box[4];
  if (maxZ) *maxZ = box[5];
  if (cx) *cx = centreZero ? 0 : (box[0] + box[3]) * 0.5f;
  if (cy) *cy = centreZero ? 0 : (box[1] + box[4]) * 0.5f;
  if (cz) *cz = centreZero ? 0 : (box[2] + box[5]) * 0.5f;
}

}  // namespace

// ============================================================================================
// Polygons
// ============================================================================================

void BPolygonNormal(const VERTEX* points, int32_t n, VERTEX* normal, bool normalise) {
  if (!points || !normal || n <= 0)
    return;
  VERTEX sum(0, 0, 0);
  for (int32_t i = 0; i < n; ++i) {
    const VERTEX& p = points[i];
    const VERTEX& q = points[i == 0 ? n - 1 : i - 1];
    sum.x += (q.y - p.y) * (q.z + p.z);
    sum.y += (q.z - p.z) * (q.x + p.x);
    sum.z += (q.x - p.x) * (q.y + p.y);
  }
  *normal = normalise ? unit_or_zero(sum) : sum;
}

void BPolygonPlane(const VERTEX* points, int32_t n, float plane[4]) {
  if (!points || !plane || n <= 0)
    return;
  VERTEX normal;
  BPolygonNormal(points, n, &normal, true);
  float sum = 0;
  for (int32_t i = 0; i < n; ++i)
    sum += Dot(normal, points[i]);
  plane[0] = normal.x;
  plane[1] = normal.y;
  plane[2] = normal.z;
  plane[3] = -sum / static_cast<float>(n);
}

int BSnapPointToPolygon(const VERTEX* points, int32_t n, VERTEX* point) {
  if (!points || !point || n <= 0)
    return 1;
  float plane[4];
  BPolygonPlane(points, n, plane);
  const VERTEX normal(plane[0], plane[1], plane[2]);
  VERTEX p = *point - normal * (Dot(normal, *point) + plane[3]);
  std::vector<float> closed;
  try {
    closed.resize(3 * (static_cast<size_t>(n) + 1));
  } catch (const std::bad_alloc&) {
    *point = p;
    return 1;
  }
  std::memcpy(closed.data(), points, sizeof(VERTEX) * static_cast<size_t>(n));
  std::memcpy(closed.data() + 3 * n, points, sizeof(VERTEX));
  const float at[3] = {p.x, p.y, p.z};
  if (BPointInPolygon(n, closed.data(), plane, at) != 0) {
    *point = p;
    return 1;
  }
  float best = 1e7f;
  VERTEX nearest = p;
  for (int32_t i = 0; i < n; ++i) {
    const VERTEX& a = points[i];
    const VERTEX& b = points[i + 1 < n ? i + 1 : 0];
    const VERTEX ab = b - a;
    const float len2 = ab.LengthSquared();
    VERTEX q = a;
    if (len2 > 0) {
      const float t = Dot(p - a, ab) / len2;
      q = t < 0 ? a : t > 1 ? b : a + ab * t;
    }
    const float d = (p - q).Length();
    if (d < best) {
      best = d;
      nearest = q;
    }
  }
  *point = nearest;
  return 1;
}

// ============================================================================================
// Element and vertex normals
// ============================================================================================

int GEOM::ComputeElementNormals(VERTEX* out) const {
  if (!out)
    return -1;
  std::vector<VERTEX> pts;
  for (int32_t e = 0; e < numbElems; ++e) {
    const HvoElement* el = Element(e);
    if (el->kind == kGEOM_Line || el->kind == kGEOM_Point) {
      out[e] = kUp;
    } else if (el->count >= 3) {
      if (corner_points(this, el, &pts))
        BPolygonNormal(pts.data(), el->count, &out[e], true);
      else
        out[e] = kUp;
    } else {
      out[e] = VERTEX(0.0000137f, 0.000071f, 1.0f);
    }
  }
  return 0;
}

int GEOM::ComputeFacing(VERTEX* out) {
  if (!out)
    return -1;
  std::vector<VERTEX> pts;
  for (int32_t e = numbElems - 1; e >= 0; --e) {
    HvoElement* el = Element(e);
    if (el->kind == kGEOM_Line || el->count < 3 || !corner_points(this, el, &pts)) {
      el->flags &= ~kGEOM_ElemFacesAway;
      continue;
    }
    BPolygonNormal(pts.data(), el->count, &out[e], true);
    const double dz = static_cast<double>(pts[0].z) - 1.1;
    const double d = static_cast<double>(out[e].x) * pts[0].x +
                     static_cast<double>(out[e].y) * pts[0].y + out[e].z * dz;
    if (d >= 0)
      el->flags |= kGEOM_ElemFacesAway;
    else
      el->flags &= ~kGEOM_ElemFacesAway;
  }
  return 0;
}

VERTEX* GEOM::ComputeLineNormals(const VERTEX* elementVectors, VERTEX* block) const {
  return vertex_vectors(this, elementVectors, block, false, nullptr, nullptr);
}

void GEOM_ElementCenters(const GEOM* g, VERTEX* centres, float* textureCentres) {
  if (!g || !centres)
    return;
  const TEX_GEOM* t = g->texGeom;
  for (int32_t e = 0; e < g->numbElems; ++e) {
    const HvoElement* el = g->Element(e);
    VERTEX sum(0, 0, 0);
    int32_t n = 0;
    for (int32_t k = 0; k < el->count; ++k) {
      const int32_t v = corner_vertex(g, el, k);
      if (v < 0)
        continue;
      sum += g->verts[v];
      ++n;
    }
    centres[e] = n ? sum * (1.0f / static_cast<float>(n)) : VERTEX(0, 0, 0);
    if (!textureCentres || !t)
      continue;
    float u = 0, w = 0;
    int32_t m = 0;
    if (e < t->numTElems)
      for (int32_t k = 0; k < t->tElems[e].count; ++k) {
        const int64_t c = static_cast<int64_t>(t->tElems[e].start) + k;
        if (c < 0 || c >= t->numTSets || t->tSets[c] < 0 || t->tSets[c] >= t->numTVerts)
          continue;
        u += t->tVerts[t->tSets[c]].u;
        w += t->tVerts[t->tSets[c]].v;
        ++m;
      }
    textureCentres[2 * e] = m ? u / static_cast<float>(m) : 0;
    textureCentres[2 * e + 1] = m ? w / static_cast<float>(m) : 0;
  }
}

float* GEOM_ComputeElementTangents(const GEOM* g) {
  if (!g || !g->texGeom)
    return nullptr;
  auto* out = static_cast<float*>(BMemBlockNewClear(6 * static_cast<int64_t>(g->numbElems),
                                                    sizeof(float), 0));
  if (!out)
    return nullptr;
  const TEX_GEOM* t = g->texGeom;
  for (int32_t e = 0; e < g->numbElems && e < t->numTElems; ++e) {
    const HvoElement* el = g->Element(e);
    const HvoTextureElement& te = t->tElems[e];
    if (el->count < 3 || te.count < 3)
      continue;
    VERTEX P[3];
    float U[3], V[3];
    bool ok = true;
    for (int k = 0; k < 3 && ok; ++k) {
      const int32_t v = corner_vertex(g, el, k);
      const int64_t c = static_cast<int64_t>(te.start) + k;
      ok = v >= 0 && c >= 0 && c < t->numTSets && t->tSets[c] >= 0 &&
           t->tSets[c] < t->numTVerts;
      if (!ok)
        break;
      P[k] = g->verts[v];
      U[k] = t->tVerts[t->tSets[c]].u;
      V[k] = t->tVerts[t->tSets[c]].v;
    }
    if (!ok)
      continue;
    const VERTEX c = (P[0] + P[1] + P[2]) * (1.0f / 3.0f);
    const float uc = (U[0] + U[1] + U[2]) / 3.0f, vc = (V[0] + V[1] + V[2]) / 3.0f;
    for (int k = 0; k < 3; ++k) {
      const int n = (k + 1) % 3;
      const bool vBetween = (vc > V[k] && vc < V[n]) || (vc < V[k] && vc > V[n]);
      if (vBetween) {
        const float s = (vc - V[k]) / (V[n] - V[k]);
        if (uc < U[k] + s * (U[n] - U[k])) {
          const VERTEX u = unit_or_zero(P[k] + (P[n] - P[k]) * s - c);
          out[6 * e] = u.x;
          out[6 * e + 1] = u.y;
          out[6 * e + 2] = u.z;
        }
      }
      const bool uBetween = (uc > U[k] && uc < U[n]) || (uc < U[k] && uc > U[n]);
      if (uBetween) {
        const float s = (uc - U[k]) / (U[n] - U[k]);
        if (vc < V[k] + s * (V[n] - V[k])) {
          const VERTEX w = unit_or_zero(P[k] + (P[n] - P[k]) * s - c);
          out[6 * e + 3] = w.x;
          out[6 * e + 4] = w.y;
          out[6 * e + 5] = w.z;
        }
      }
    }
  }
  return out;
}

int GEOM_ComputeVertexNormalsAndTangents(const GEOM* g, const VERTEX* elementVectors,
                                         VERTEX** normals, const float* elementTangents,
                                         float* vertexTangents) {
  if (!g || !normals)
    return 0;
  if (!vertexTangents) {
    *normals = g->ComputeLineNormals(elementVectors, nullptr);
    return *normals ? 1 : 0;
  }
  if (!g->sets)
    return 0;
  VERTEX* block = vertex_vectors(g, elementVectors, nullptr, true, elementTangents,
                                 vertexTangents);
  if (!block)
    return 0;
  *normals = block;
  return 1;
}

// ============================================================================================
// Boxes
// ============================================================================================

void GEOM_GetBoundsAndCenter(const GEOM* g, float* minX, float* minY, float* minZ, float* maxX,
                             float* maxY, float* maxZ, float* cx, float* cy, float* cz) {
  float box[6] = {0, 0, 0, 0, 0, 0};
  if (!g || !g->verts || g->numbVerts <= 0) {
    box_out(box, minX, minY, minZ, maxX, maxY, maxZ, cx, cy, cz, true);
    return;
  }
  BBox3Reset(box);
  BBox3AddPoints(g->verts, g->numbVerts, box);
  box_out(box, minX, minY, minZ, maxX, maxY, maxZ, cx, cy, cz, false);
}

void GEOM_GetElementBounds(const GEOM* g, float* minX, float* minY, float* minZ, float* maxX,
                           float* maxY, float* maxZ, float* cx, float* cy, float* cz,
                           bool includeLines) {
  GEOM_GetElementBoundsStrided(1, g, minX, minY, minZ, maxX, maxY, maxZ, cx, cy, cz,
                               includeLines);
}

void GEOM_GetElementBoundsStrided(int32_t stride, const GEOM* g, float* minX, float* minY,
                                  float* minZ, float* maxX, float* maxY, float* maxZ, float* cx,
                                  float* cy, float* cz, bool includeLines) {
  if (!g || !g->verts || g->numbVerts <= 0)
    return;
  if (stride < 1)
    stride = 1;
  float box[6];
  BBox3Reset(box);
  bool any = false;
  for (int32_t e = 0; e < g->numbElems; e += stride) {
    const HvoElement* el = g->Element(e);
    const bool kindOk = el->kind == kGEOM_Face || el->kind == kGEOM_Face2 ||
                        (includeLines && el->kind == kGEOM_Line);
    if ((el->flags & kGEOM_ElemDeleted) || el->count < 3 || !kindOk)
      continue;
    for (int32_t k = 0; k < el->count; ++k) {
      const int32_t v = corner_vertex(g, el, k);
      if (v >= 0) {
        BBox3AddPoints(&g->verts[v], 1, box);
        any = true;
      }
    }
  }
  box_out(box, minX, minY, minZ, maxX, maxY, maxZ, cx, cy, cz, !any);
}

void GEOM::AddToBox(float box[6]) const {
  if (box && verts)
    BBox3AddPoints(verts, numbVerts, box);
}

void BBox3Reset(float box[6]) {
  if (!box)
    return;
  box[0] = box[1] = box[2] = 1e15f;
  box[3] = box[4] = box[5] = -1e15f;
}

void BBox3Union(const float* a, float* b) {
  if (!a || !b)
    return;
  for (int k = 0; k < 3; ++k) {
    if (a[k] < b[k]) b[k] = a[k];
    if (a[k + 3] > b[k + 3]) b[k + 3] = a[k + 3];
  }
}

void BBox3AddPoints(const VERTEX* points, int32_t n, float box[6]) {
  if (!points || !box || n <= 0)
    return;
  for (int32_t i = 0; i < n; ++i) {
    const float p[3] = {points[i].x, points[i].y, points[i].z};
    for (int k = 0; k < 3; ++k) {
      if (p[k] < box[k]) box[k] = p[k];
      if (p[k] > box[k + 3]) box[k + 3] = p[k];
    }
  }
}

void BBox3Corners(VERTEX corners[8], const float box[6]) {
  if (!corners || !box)
    return;
  const float x0 = box[0], y0 = box[1], z0 = box[2], x1 = box[3], y1 = box[4], z1 = box[5];
  const VERTEX c[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                       {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
  std::memcpy(corners, c, sizeof c);
}
