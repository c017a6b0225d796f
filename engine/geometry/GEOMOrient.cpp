#include "engine/geometry/GEOMOrient.h"

#include <algorithm>
#include <vector>

#include "base/BHashMaps.h"
#include "engine/geometry/BTriangleSet.h"
#include "engine/geometry/GEOMMeasure.h"

namespace {

bool has_texture(const GEOM& g) {
  const TEX_GEOM* t = g.texGeom;
  return t && t->numTVerts > 0 && t->numTSets > 0 && t->numTElems > 0 && t->tSets && t->tElems;
}

// Reverses element e's corners in place: vertices, normals when the mesh has its own, texture
// corners when the mesh has texture coordinates. Ranges outside the arrays are left alone.
void reverse_element(GEOM& g, int32_t e) {
  const HvoElement* el = g.Element(e);
  if (el->count < 2 || el->start < 0 || static_cast<int64_t>(el->start) + el->count > g.numbSets)
    return;
  std::reverse(g.sets + el->start, g.sets + el->start + el->count);
  if (g.numbVNormals > 1 && g.normalSets)
    std::reverse(g.normalSets + el->start, g.normalSets + el->start + el->count);
  if (!has_texture(g) || e >= g.texGeom->numTElems) return;
  const HvoTextureElement& te = g.texGeom->tElems[e];
  if (te.count < 2 || te.start < 0 ||
      static_cast<int64_t>(te.start) + te.count > g.texGeom->numTSets)
    return;
  std::reverse(g.texGeom->tSets + te.start, g.texGeom->tSets + te.start + te.count);
}

bool is_live_f_face(const HvoElement* e) {
  return !(e->flags & kGEOM_ElemDeleted) && e->kind == kGEOM_Face2;
}

VERTEX element_normal(const GEOM& g, int32_t e) {
  const HvoElement* el = g.Element(e);
  std::vector<VERTEX> points;
  points.reserve(static_cast<size_t>(el->count));
  for (int32_t k = 0; k < el->count; ++k) {
    const int32_t v = g.sets[el->start + k];
    points.push_back(v >= 0 && v < g.numbVerts ? g.verts[v] : VERTEX(0, 0, 0));
  }
  VERTEX n(0, 0, 0);
  BPolygonNormal(points.data(), el->count, &n, true);
  return n;
}

bool corners_in_range(const GEOM& g, const HvoElement* el) {
  return el->start >= 0 && el->count >= 0 &&
         static_cast<int64_t>(el->start) + el->count <= g.numbSets;
}

// Whether element e runs from u to v along one of its edges, the closing edge included.
bool runs_along(const GEOM& g, int32_t e, int32_t u, int32_t v) {
  const HvoElement* el = g.Element(e);
  const int32_t* s = g.sets + el->start;
  for (int32_t k = 0; k < el->count; ++k)
    if (s[k] == u && s[(k + 1) % el->count] == v) return true;
  return false;
}

}  // namespace

// ============================================================================================
// Element windings
// ============================================================================================

void GEOM::ReverseWinding(const char* groupName) {
  int32_t word = 0;
  uint32_t mask = 0;
  if (groupName) {
    mask = GEOM_FindGroupBit(this, groupName, &word);
    if (!mask) return;
  }
  for (int32_t e = 0; e < numbElems; ++e)
    if (!mask || (GEOM_ElementGroups(Element(e), word) & mask)) reverse_element(*this, e);
}

void GEOM::FlipElementToward(int32_t element, const VERTEX& direction) {
  if (element < 0 || element >= numbElems) return;
  const HvoElement* el = Element(element);
  if (!is_live_f_face(el) || !corners_in_range(*this, el)) return;
  const VERTEX n = element_normal(*this, element);
  if (n.x * direction.x + n.y * direction.y + n.z * direction.z > 0) return;
  if (el->count < 120) reverse_element(*this, element);
}

void GEOM::OrientFrom(int32_t element, BBitArray* visited, BEdgeTable* edges) {
  if (!visited || !edges) return;
  // Depth first over shared edges, in each face's edge order; a frame is a face and its position
  // in its edge list (edge k, then entry slot j). A neighbour agrees with the face it is reached
  // from when it runs along the shared edge the other way; one that runs the same way is
  // reversed (under the rules of FlipElementToward). Comparing normals instead would turn the
  // perpendicular faces of a box, and leaving out the closing edge would cut closed surfaces
  // into pieces that each keep their own side.
  struct Frame {
    int32_t e;
    int32_t k;
    int j;
  };
  std::vector<Frame> stack;
  auto enter = [&](int32_t e) {
    if (e < 0 || e >= numbElems || visited->GetBit(e)) return;
    visited->SetBit(e);
    const HvoElement* el = Element(e);
    if (!is_live_f_face(el) || !corners_in_range(*this, el)) return;
    stack.push_back({e, 0, 0});
  };
  enter(element);
  while (!stack.empty()) {
    Frame& f = stack.back();
    const HvoElement* el = Element(f.e);
    if (f.k >= el->count) {
      stack.pop_back();
      continue;
    }
    const int32_t* s = sets + el->start;
    const int32_t u = s[f.k], v = s[(f.k + 1) % el->count];
    const BEdgeEntry* entry = u != v ? edges->Find(u, v) : nullptr;
    int32_t next = -1;
    if (entry) next = f.j == 0 ? entry->first : entry->second;
    if (!entry || ++f.j == 2) {
      ++f.k;
      f.j = 0;
    }
    if (next >= 0 && next < numbElems && !visited->GetBit(next)) {
      const HvoElement* nel = Element(next);
      if (is_live_f_face(nel) && corners_in_range(*this, nel) && nel->count < 120 &&
          runs_along(*this, next, u, v))
        reverse_element(*this, next);
      enter(next);  // f may move here
    }
  }
}

void GEOM::MakeOrientationConsistent() {
  if (numbElems <= 0) return;
  int32_t start = numbElems / 2;
  if (!is_live_f_face(Element(start))) {
    start = 0;
    if (!is_live_f_face(Element(0))) return;
  }
  BBitArray visited(numbElems);
  BEdgeTable edges;
  if (!edges.Create(
          static_cast<int32_t>(std::min<int64_t>(2 * int64_t{numbSets} + 100, INT32_MAX))))
    return;
  for (int32_t j = 0; j < numbElems; ++j) {
    const HvoElement* el = Element(j);
    if (!corners_in_range(*this, el)) continue;
    for (int32_t k = 0; k < el->count; ++k)
      edges.AttachTriangle(j, sets[el->start + k], sets[el->start + (k + 1) % el->count]);
  }
  for (int pass = 0; pass < 100; ++pass) {
    OrientFrom(start, &visited, &edges);
    if (visited.CountSetBits() >= numbElems) break;
    start = numbElems - 1;
    while (start >= 0 && visited.GetBit(start)) --start;
  }
}

// ============================================================================================
// Whole meshes
// ============================================================================================

int GEOM_ReverseAllWindings(GEOM* geom, int32_t /*scratchSize*/) {
  if (!geom) return -1;
  for (int32_t e = 0; e < geom->numbElems; ++e) reverse_element(*geom, e);
  geom->flags |= kGEOM_NormalsDirty;
  return 0;
}

int GEOM_OrientToNormals(GEOM* geom, int32_t /*scratchSize*/, int reverse, const VERTEX* normals,
                         const int32_t* normalIndices) {
  if (!geom) return -1;
  if (!normals || !normalIndices) return 1;
  GEOM& g = *geom;
  for (int32_t e = 0; e < g.numbElems; ++e) {
    const HvoElement* el = g.Element(e);
    if (el->count < 3 || !corners_in_range(g, el)) continue;
    const int32_t order[3] = {reverse ? 2 : 0, 1, reverse ? 0 : 2};
    VERTEX p[3];
    VERTEX sum(0, 0, 0);
    bool valid = true;
    for (int i = 0; i < 3 && valid; ++i) {
      const int32_t corner = el->start + order[i];
      const int32_t v = g.sets[corner];
      valid = v >= 0 && v < g.numbVerts && normalIndices[corner] >= 0;
      if (valid) {
        p[i] = g.verts[v];
        sum += normals[normalIndices[corner]];
      }
    }
    if (!valid) continue;
    const VERTEX a(p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z);
    const VERTEX b(p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z);
    const VERTEX n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    if (n.x * sum.x + n.y * sum.y + n.z * sum.z < 0) reverse_element(g, e);
  }
  g.flags |= kGEOM_NormalsDirty;
  return 0;
}

int GEOM_TextureBounds(const GEOM* geom, float minimum[2], float maximum[2]) {
  if (!geom || !geom->texGeom || !minimum || !maximum) return -1;
  minimum[0] = minimum[1] = 0;
  maximum[0] = maximum[1] = 1;
  const TEX_GEOM* t = geom->texGeom;
  for (int32_t i = 0; i < t->numTVerts && t->tVerts; ++i) {
    minimum[0] = std::min(minimum[0], t->tVerts[i].u);
    minimum[1] = std::min(minimum[1], t->tVerts[i].v);
    maximum[0] = std::max(maximum[0], t->tVerts[i].u);
    maximum[1] = std::max(maximum[1], t->tVerts[i].v);
  }
  return 0;
}

int GEOM_MirrorTextureCoordinates(GEOM* geom, int mirrorU, int mirrorV) {
  float lo[2], hi[2];
  if ((!mirrorU && !mirrorV) || GEOM_TextureBounds(geom, lo, hi) != 0) return 0;
  TEX_GEOM* t = geom->texGeom;
  for (int32_t i = 0; i < t->numTVerts && t->tVerts; ++i) {
    if (mirrorV) t->tVerts[i].v = lo[1] + hi[1] - t->tVerts[i].v;
    if (mirrorU) t->tVerts[i].u = lo[0] + hi[0] - t->tVerts[i].u;
  }
  return 0;
}
