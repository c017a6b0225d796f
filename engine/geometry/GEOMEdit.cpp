#include "engine/geometry/GEOMEdit.h"

#include <new>
#include <vector>

#include "base/BHashMaps.h"
#include "base/BMemBlock.h"
#include "engine/geometry/GEOMMeasure.h"
#include "engine/geometry/GEOM_p.h"

namespace {

float gWeldTolerance = 1e-5f;
const VERTEX kUp{0, 0, 1};

template <typename T>
bool try_assign(std::vector<T>& v, size_t n, const T& value) {
  try {
    v.assign(n, value);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool in_group(const HvoElement* e, uint32_t mask, int32_t word) {
  return mask && (GEOM_ElementGroups(e, word) & mask);
}

// Sets or clears a group bit on every element for which match(element) holds.
template <typename Match>
void set_group_bit(GEOM* g, uint32_t mask, int32_t word, bool set, Match match) {
  if (!mask || word < 0 || word >= g->GroupWords())
    return;
  for (int32_t e = 0; e < g->numbElems; ++e) {
    HvoElement* el = g->Element(e);
    if (!match(e, el))
      continue;
    const uint32_t bits = GEOM_ElementGroups(el, word);
    GEOM_SetElementGroups(el, word, set ? bits | mask : bits & ~mask);
  }
}

bool material_named(const GEOM* g, const HvoElement* e, const char* name) {
  return e->material < g->materials.GetCount() && g->materials[e->material].name == name;
}

// The shared body of both extractions.
template <typename Match>
GEOM* extract_elements(const GEOM* src, bool keepGroups, Match match) {
  GEOM* g = GEOM_CreateWithGroups(keepGroups ? src->maxNumGroups : 32);
  if (!g)
    return nullptr;
  auto fail = [g]() -> GEOM* {
    delete g;
    return nullptr;
  };
  if (!g->verts || g->maxNumGroups != (keepGroups ? src->maxNumGroups : 32))
    return fail();
  const bool textured = src->texGeom != nullptr;
  if (textured && !g->AllocateTexture())
    return fail();
  auto copy_all = [](auto*& dst, const auto* from, int32_t n) -> bool {
    if (!geom::set_count(dst, n))
      return false;
    const int64_t have = from ? BMemBlockCount(from) : 0;
    const int64_t m = n < have ? n : have;
    if (m > 0)
      std::memcpy(dst, from, static_cast<size_t>(m) * sizeof(*dst));
    return true;
  };
  if (!copy_all(g->verts, src->verts, src->numbVerts) ||
      !copy_all(g->normals, src->normals, src->numbVNormals))
    return fail();
  g->numbVerts = src->numbVerts;
  g->numbVNormals = src->numbVNormals;
  if (textured) {
    if (!copy_all(g->texGeom->tVerts, src->texGeom->tVerts, src->texGeom->numTVerts))
      return fail();
    g->texGeom->numTVerts = src->texGeom->numTVerts;
  }
  g->SetMaterials(src->materials);
  int32_t matching = 0;
  for (int32_t e = 0; e < src->numbElems; ++e)
    if (match(src->Element(e)))
      ++matching;
  if (keepGroups)
    for (int64_t i = 0; i < g->maxNumGroups && i < src->groupNames.GetCount(); ++i)
      g->groupNames[i] = src->groupNames[i];
  if (matching > 0) {
    const int64_t corners = 4 * static_cast<int64_t>(matching);
    if (!geom::reserve(g->elems, matching, g->ElementSize()) ||
        !geom::reserve(g->elemNormals, matching) || !geom::reserve(g->sets, corners) ||
        !geom::reserve(g->normalSets, corners))
      return fail();
    if (textured && (!geom::reserve(g->texGeom->tElems, matching) ||
                     !geom::reserve(g->texGeom->tSets, corners)))
      return fail();
  }
  const TEX_GEOM* st = src->texGeom;
  for (int32_t e = 0; e < src->numbElems; ++e) {
    const HvoElement* el = src->Element(e);
    if (!match(el))
      continue;
    const int32_t* tex = nullptr;
    int32_t texCount = 0;
    if (textured && e < st->numTElems && st->tElems[e].count > 0 &&
        st->tElems[e].start >= 0 && st->tElems[e].start + st->tElems[e].count <= st->numTSets) {
      tex = st->tSets + st->tElems[e].start;
      texCount = st->tElems[e].count;
    }
    const bool cornersOk = el->start >= 0 && el->count >= 0 &&
                           static_cast<int64_t>(el->start) + el->count <= src->numbSets;
    if (!cornersOk)
      continue;
    if (!GEOM_AddPolygon(g, src->sets + el->start, el->count, tex, texCount, el->kind, nullptr,
                         el->material, src->normalSets ? src->normalSets + el->start : nullptr,
                         el->smoothGroup))
      return fail();
    HvoElement* added = g->Element(g->numbElems - 1);
    if (src->elemNormals && e < BMemBlockCount(src->elemNormals))
      g->elemNormals[g->numbElems - 1] = src->elemNormals[e];
    if (keepGroups)
      for (int32_t w = 0; w < g->GroupWords(); ++w)
        GEOM_SetElementGroups(added, w, GEOM_ElementGroups(el, w));
  }
  if (keepGroups)
    g->PurgeGroupNames();
  if (!geom::set_count(g->vertMap, g->numbVerts))
    return fail();
  for (int32_t v = 0; v < g->numbVerts; ++v)
    g->vertMap[v] = v;
  g->RemoveUnused(true, true, nullptr);
  return g;
}

}  // namespace

// ============================================================================================
// Building
// ============================================================================================

int GEOM_AddPolygon(GEOM* g, const int32_t* vertices, int32_t n, const int32_t* textures,
                    int32_t textureCount, uint8_t kind, const uint32_t* groups,
                    uint16_t material, const int32_t* normalIndices, int32_t smoothGroup) {
  if (!g || n < 0 || (n > 0 && !vertices))
    return 0;
  const int32_t es = g->ElementSize();
  char record[19 + 4 * 64];
  std::vector<char> wide;
  char* r = record;
  if (es > static_cast<int32_t>(sizeof record)) {
    try {
      wide.assign(static_cast<size_t>(es), 0);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    r = wide.data();
  }
  std::memset(r, 0, static_cast<size_t>(es));
  HvoElement head{g->numbSets, n, 0, kind, material, smoothGroup};
  std::memcpy(r, &head, sizeof head);
  if (groups)
    std::memcpy(r + sizeof head, groups, static_cast<size_t>(4 * g->GroupWords()));
  if (static_cast<int64_t>(g->numbSets) + n > 0x7FFFFFFF || g->numbElems == 0x7FFFFFFF)
    return 0;
  if (!geom::set_count(g->sets, g->numbSets) || !geom::append(g->sets, vertices, n))
    return 0;
  if (!geom::set_count(g->normalSets, g->numbSets))
    return 0;
  if (normalIndices) {
    if (!geom::append(g->normalSets, normalIndices, n))
      return 0;
  } else if ((BMemBlockCapacity(g->normalSets) < int64_t{g->numbSets} + n &&
              !geom::reserve(g->normalSets, g->numbSets + n + g->numbSets / 2 + 16)) ||
             !geom::set_count(g->normalSets, static_cast<int64_t>(g->numbSets) + n)) {
    // Growing by half again, as append does, keeps building a mesh element by element linear.
    return 0;
  }
  g->numbSets += n;
  if (!geom::set_count(g->elems, g->numbElems, es) || !geom::append(g->elems, r, 1, es))
    return 0;
  if (!geom::set_count(g->elemNormals, g->numbElems) || !geom::append(g->elemNormals, &kUp, 1))
    return 0;
  ++g->numbElems;
  g->flags |= kGEOM_NormalsDirty;
  if (TEX_GEOM* t = g->texGeom) {
    // Elements added before the texture record existed get empty ranges, so that texture
    // element i stays the range of element i.
    if (!geom::set_count(t->tElems, t->numTElems))
      return 0;
    while (t->numTElems < g->numbElems - 1) {
      const HvoTextureElement none{t->numTSets, 0};
      if (!geom::append(t->tElems, &none, 1))
        return 0;
      ++t->numTElems;
    }
    const HvoTextureElement te{t->numTSets, textureCount > 0 && textures ? textureCount : 0};
    if (!geom::append(t->tElems, &te, 1))
      return 0;
    ++t->numTElems;
    if (te.count > 0) {
      if (!geom::set_count(t->tSets, t->numTSets) || !geom::append(t->tSets, textures, te.count))
        return 0;
      t->numTSets += te.count;
    }
  }
  return 1;
}

void GEOM_BridgePolygons(GEOM* g, int32_t first, int32_t last) {
  if (!g || first >= last || first < 0 || last >= g->numbElems)
    return;
  for (int32_t e = first; e < last; ++e) {
    // Records are read again after each addition: the element block can move.
    const int32_t n = g->Element(e)->count;
    if (n != g->Element(e + 1)->count || n < 1)
      continue;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t a = g->Element(e)->start, b = g->Element(e + 1)->start;
      const int32_t j = i + 1 < n ? i + 1 : 0;
      const int32_t quad[4] = {g->sets[a + i], g->sets[b + i], g->sets[b + j], g->sets[a + j]};
      GEOM_AddPolygon(g, quad, 4, nullptr, 0, kGEOM_Face, nullptr, 0, nullptr, 0);
    }
  }
}

void GEOM_MarkElementDeleted(GEOM* g, int32_t element) {
  if (g && element >= 0 && element < g->numbElems)
    g->Element(element)->flags |= kGEOM_ElemDeleted;
}

bool GEOM::RemoveUnused(bool removeVertices, bool cleanTexture, BArray<int32_t>* vertexMap) {
  bool removed = false;
  // Vertices.
  if (removeVertices) {
    std::vector<int32_t> newIndex;
    if (!try_assign(newIndex, static_cast<size_t>(numbVerts), -1))
      return removed;
    for (int32_t c = 0; c < numbSets; ++c)
      if (sets[c] >= 0 && sets[c] < numbVerts)
        newIndex[static_cast<size_t>(sets[c])] = 0;
    int32_t used = 0;
    for (int32_t v = 0; v < numbVerts; ++v)
      if (newIndex[static_cast<size_t>(v)] == 0)
        newIndex[static_cast<size_t>(v)] = used++;
    if (vertexMap) {
      vertexMap->SetCount(numbVerts);
      for (int32_t v = 0; v < numbVerts && v < vertexMap->GetCount(); ++v)
        (*vertexMap)[v] = newIndex[static_cast<size_t>(v)];
    }
    if (used < numbVerts) {
      for (int32_t v = 0; v < numbVerts; ++v) {
        const int32_t j = newIndex[static_cast<size_t>(v)];
        if (j < 0)
          continue;
        verts[j] = verts[v];
        if (vertMap && v < BMemBlockCount(vertMap))
          vertMap[j] = vertMap[v];
      }
      for (int32_t c = 0; c < numbSets; ++c)
        if (sets[c] >= 0 && sets[c] < numbVerts)
          sets[c] = newIndex[static_cast<size_t>(sets[c])];
      numbVerts = used;
      verts = static_cast<VERTEX*>(BMemBlockSetCount(verts, used));
      if (vertMap)
        vertMap = static_cast<int32_t*>(BMemBlockSetCount(vertMap, used));
      removed = true;
    }
  }
  // Normals.
  if (numbVNormals >= 1 && normals) {
    std::vector<int32_t> newIndex;
    if (!try_assign(newIndex, static_cast<size_t>(numbVNormals), -1))
      return removed;
    for (int32_t c = 0; c < numbSets && normalSets; ++c)
      if (normalSets[c] >= 0 && normalSets[c] < numbVNormals)
        newIndex[static_cast<size_t>(normalSets[c])] = 0;
    // The default normal stays at index 0 even when no corner uses it: a mesh whose only normal
    // is its own would otherwise count as having none.
    newIndex[0] = 0;
    int32_t used = 0;
    for (int32_t n = 0; n < numbVNormals; ++n)
      if (newIndex[static_cast<size_t>(n)] == 0)
        newIndex[static_cast<size_t>(n)] = used++;
    if (used < numbVNormals) {
      for (int32_t n = 0; n < numbVNormals; ++n)
        if (newIndex[static_cast<size_t>(n)] >= 0)
          normals[newIndex[static_cast<size_t>(n)]] = normals[n];
      for (int32_t c = 0; c < numbSets && normalSets; ++c)
        if (normalSets[c] >= 0 && normalSets[c] < numbVNormals)
          normalSets[c] = newIndex[static_cast<size_t>(normalSets[c])];
      numbVNormals = used;
      normals = static_cast<VERTEX*>(BMemBlockSetCount(normals, used));
      removed = true;
    }
  }
  // Texture corners, then texture vertices.
  if (cleanTexture && texGeom) {
    TEX_GEOM* t = texGeom;
    std::vector<int32_t> newIndex;
    if (!try_assign(newIndex, static_cast<size_t>(t->numTSets), -1))
      return removed;
    for (int32_t e = 0; e < t->numTElems; ++e)
      for (int32_t k = 0; k < t->tElems[e].count; ++k) {
        const int64_t c = static_cast<int64_t>(t->tElems[e].start) + k;
        if (c >= 0 && c < t->numTSets)
          newIndex[static_cast<size_t>(c)] = 0;
      }
    int32_t kept = 0;
    for (int32_t c = 0; c < t->numTSets; ++c)
      if (newIndex[static_cast<size_t>(c)] == 0)
        newIndex[static_cast<size_t>(c)] = kept++;
    if (kept < t->numTSets) {
      for (int32_t c = 0; c < t->numTSets; ++c)
        if (newIndex[static_cast<size_t>(c)] >= 0)
          t->tSets[newIndex[static_cast<size_t>(c)]] = t->tSets[c];
      for (int32_t e = 0; e < t->numTElems; ++e) {
        HvoTextureElement& te = t->tElems[e];
        if (te.count > 0 && te.start >= 0 && te.start < t->numTSets)
          te.start = newIndex[static_cast<size_t>(te.start)];
      }
      t->numTSets = kept;
      t->tSets = static_cast<int32_t*>(BMemBlockSetCount(t->tSets, kept));
      removed = true;
    }
    std::vector<int32_t> newVertex;
    if (!try_assign(newVertex, static_cast<size_t>(t->numTVerts), -1))
      return removed;
    for (int32_t c = 0; c < t->numTSets; ++c)
      if (t->tSets[c] >= 0 && t->tSets[c] < t->numTVerts)
        newVertex[static_cast<size_t>(t->tSets[c])] = 0;
    int32_t usedT = 0;
    for (int32_t v = 0; v < t->numTVerts; ++v)
      if (newVertex[static_cast<size_t>(v)] == 0)
        newVertex[static_cast<size_t>(v)] = usedT++;
    if (usedT < t->numTVerts) {
      for (int32_t v = 0; v < t->numTVerts; ++v)
        if (newVertex[static_cast<size_t>(v)] >= 0)
          t->tVerts[newVertex[static_cast<size_t>(v)]] = t->tVerts[v];
      for (int32_t c = 0; c < t->numTSets; ++c)
        if (t->tSets[c] >= 0 && t->tSets[c] < t->numTVerts)
          t->tSets[c] = newVertex[static_cast<size_t>(t->tSets[c])];
      t->numTVerts = usedT;
      t->tVerts = static_cast<HvoTextureVertex*>(BMemBlockSetCount(t->tVerts, usedT));
      removed = true;
    }
  }
  return removed;
}

GEOM* GEOM::ExtractGroup(const char* groupName, bool keepGroups) {
  int32_t word = 0;
  const uint32_t mask = GEOM_FindGroupBit(this, groupName, &word);
  if (!mask)
    return nullptr;
  return GEOM_ExtractGroupElements(this, GEOM_GroupFilter{mask, word}, keepGroups);
}

GEOM* GEOM::ExtractMaterial(const char* materialName, bool keepGroups) {
  GEOM_MaterialFilter filter{&materials, BString(materialName)};
  return GEOM_ExtractMaterialElements(this, filter, keepGroups);
}

void GEOM_Translate(GEOM* g, float dx, float dy, float dz) {
  if (!g || !g->verts)
    return;
  for (int32_t v = 0; v < g->numbVerts; ++v) {
    g->verts[v].x += dx;
    g->verts[v].y += dy;
    g->verts[v].z += dz;
  }
}

void GEOM_Scale(GEOM* g, float factor) {
  if (!g || !g->verts || factor == 1.0f)
    return;
  for (int32_t v = 0; v < g->numbVerts; ++v)
    g->verts[v] *= factor;
}

void GEOM_Center(GEOM* g) {
  if (!g || !g->verts || g->numbVerts <= 0)
    return;
  float box[6];
  BBox3Reset(box);
  BBox3AddPoints(g->verts, g->numbVerts, box);
  GEOM_Translate(g, -(box[0] + box[3]) * 0.5f, -(box[1] + box[4]) * 0.5f,
                 -(box[2] + box[5]) * 0.5f);
}

void GEOM_NormalizeSize(GEOM* g) {
  if (!g || !g->verts || g->numbVerts <= 0)
    return;
  // This box starts at +-100000, not at the empty box: coordinates beyond that widen it on one
  // side only.
  float box[6] = {100000, 100000, 100000, -100000, -100000, -100000};
  BBox3AddPoints(g->verts, g->numbVerts, box);
  const float* lo = box;
  const float* hi = box + 3;
  float extent = 0;
  for (int k = 0; k < 3; ++k)
    if (hi[k] - lo[k] > extent)
      extent = hi[k] - lo[k];
  if (extent <= 0)
    return;
  const float s = 0.75f / extent;
  const VERTEX c{(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f};
  for (int32_t v = 0; v < g->numbVerts; ++v)
    g->verts[v] = (g->verts[v] - c) * s;
}

float GEOM_GetWeldTolerance() {
  return gWeldTolerance;
}

void GEOM_SetWeldTolerance(float tolerance) {
  gWeldTolerance = tolerance;
}

VERTEX* GEOM_CopyVertexBlock(const VERTEX* block, int32_t room) {
  const int32_t n = block ? BMemBlockCount(block) : 0;
  auto* copy = static_cast<VERTEX*>(
      BMemBlockNewClear(n, sizeof(VERTEX), room > n ? room - n : 0));
  if (copy && n > 0)
    std::memcpy(copy, block, static_cast<size_t>(n) * sizeof(VERTEX));
  return copy;
}

// ============================================================================================
// Groups
// ============================================================================================

void GEOM::AddMaterialElementsToGroup(const char* materialName, const char* groupName) {
  int32_t word = 0;
  const uint32_t mask = GEOM_FindGroupBit(this, groupName, &word);
  if (!materialName)
    return;
  set_group_bit(this, mask, word, true, [&](int32_t, const HvoElement* e) {
    return material_named(this, e, materialName);
  });
}

void GEOM_RemoveMaterialElementsFromGroup(GEOM* g, const char* material, const char* group) {
  if (!g || !material)
    return;
  int32_t word = 0;
  const uint32_t mask = GEOM_FindGroupBit(g, group, &word);
  set_group_bit(g, mask, word, false, [&](int32_t, const HvoElement* e) {
    return material_named(g, e, material);
  });
}

// Sets (or clears) the target group's bit on every element of the source group.
static void group_to_group(GEOM* g, const char* source, const char* target, bool set) {
  if (!g)
    return;
  int32_t sw = 0, tw = 0;
  const uint32_t sm = GEOM_FindGroupBit(g, source, &sw), tm = GEOM_FindGroupBit(g, target, &tw);
  if (!sm)
    return;
  set_group_bit(g, tm, tw, set, [&](int32_t, const HvoElement* e) { return in_group(e, sm, sw); });
}

void GEOM_AddGroupToGroup(GEOM* g, const char* source, const char* target) {
  group_to_group(g, source, target, true);
}

void GEOM_RemoveGroupFromGroup(GEOM* g, const char* source, const char* target) {
  group_to_group(g, source, target, false);
}

void GEOM_AddElementToGroup(GEOM* g, const char* group, int32_t element, BString* stored) {
  if (!g)
    return;
  int32_t word = 0;
  const uint32_t mask = GEOM_AddGroupName(g, group, &word, stored);
  if (!mask || element < 0 || element >= g->numbElems)
    return;
  HvoElement* e = g->Element(element);
  GEOM_SetElementGroups(e, word, GEOM_ElementGroups(e, word) | mask);
}

void GEOM_AddAllElementsToGroup(GEOM* g, const char* group, BString* stored) {
  if (!g)
    return;
  int32_t word = 0;
  const uint32_t mask = GEOM_AddGroupName(g, group, &word, stored);
  set_group_bit(g, mask, word, true, [](int32_t, const HvoElement*) { return true; });
}

bool GEOM_ElementInGroup(const GEOM* g, const char* group, int32_t element) {
  if (!g || element < 0 || element >= g->numbElems)
    return false;
  int32_t word = 0;
  const uint32_t mask = GEOM_FindGroupBit(g, group, &word);
  return in_group(g->Element(element), mask, word);
}

void GEOM::ClearGroupMembership(const char* groupName) {
  if (!groupName || !*groupName)
    return;
  int32_t word = 0;
  const uint32_t mask = GEOM_FindGroupBit(this, groupName, &word);
  set_group_bit(this, mask, word, false, [](int32_t, const HvoElement*) { return true; });
}

bool GEOM_GroupUsesVertex(const GEOM* g, int32_t vertex, uint32_t mask, int32_t word) {
  if (!g || word < 0 || word >= g->GroupWords())
    return false;
  for (int32_t e = 0; e < g->numbElems; ++e) {
    const HvoElement* el = g->Element(e);
    if (!in_group(el, mask, word))
      continue;
    for (int32_t k = 0; k < el->count; ++k) {
      const int64_t c = static_cast<int64_t>(el->start) + k;
      if (c >= 0 && c < g->numbSets && g->sets[c] == vertex)
        return true;
    }
  }
  return false;
}

void GEOM_MarkGroupMembership(GEOM* g) {
  if (!g)
    return;
  for (int32_t e = 0; e < g->numbElems; ++e) {
    HvoElement* el = g->Element(e);
    el->flags &= ~(kGEOM_ElemNoGroup | kGEOM_ElemManyGroups);
    if (el->flags & kGEOM_ElemDeleted)
      continue;
    int bits = 0;
    for (int32_t w = 0; w < g->GroupWords() && bits < 2; ++w)
      for (uint32_t b = GEOM_ElementGroups(el, w); b && bits < 2; b &= b - 1)
        ++bits;
    if (bits == 0 || g->maxNumGroups < 32)
      el->flags |= kGEOM_ElemNoGroup;
    else if (bits > 1)
      el->flags |= kGEOM_ElemManyGroups;
  }
}

void GEOM::AssignMaterialToGroup(const char* materialName, const char* groupName) {
  int32_t word = 0;
  const uint32_t mask = GEOM_FindGroupBit(this, groupName, &word);
  if (!mask || !materialName)
    return;
  for (int64_t m = 0; m < materials.GetCount(); ++m) {
    if (materials[m].name != materialName)
      continue;
    for (int32_t e = 0; e < numbElems; ++e)
      if (in_group(Element(e), mask, word))
        Element(e)->material = static_cast<uint16_t>(m);
    return;
  }
}

void GEOM_SetGroupSmoothing(GEOM* g, int32_t value, const char* group) {
  if (!g)
    return;
  int32_t word = 0;
  const uint32_t mask = GEOM_FindGroupBit(g, group, &word);
  for (int32_t e = 0; e < g->numbElems; ++e)
    if (in_group(g->Element(e), mask, word))
      g->Element(e)->smoothGroup = value;
}

// ============================================================================================
// Checking and removing
// ============================================================================================

void GEOM_ValidateElements(GEOM* g) {
  if (!g)
    return;
  const int64_t materialCount = g->materials.GetCount();
  for (int32_t e = 0; e < g->numbElems; ++e) {
    HvoElement* el = g->Element(e);
    if (el->material >= materialCount)
      el->material = 0;
    if ((el->flags & kGEOM_ElemDeleted) || el->count < 2)
      continue;
    for (int32_t k = 0; k + 1 < el->count; ++k) {
      const int64_t c0 = static_cast<int64_t>(el->start) + k, c1 = c0 + 1;
      if (c0 < 0 || c1 >= g->numbSets) {
        el->flags |= kGEOM_ElemDeleted;
        break;
      }
      const int32_t v0 = g->sets[c0], v1 = g->sets[c1];
      if (v0 < 0 || v0 >= g->numbVerts || v1 < 0 || v1 >= g->numbVerts) {
        el->flags |= kGEOM_ElemDeleted;
        break;
      }
      if (v0 == v1)
        el->flags |= kGEOM_ElemDeleted;
    }
  }
  TEX_GEOM* t = g->texGeom;
  if (!t)
    return;
  if (t->numTElems != g->numbElems) {
    g->FreeTexture();
    return;
  }
  for (int32_t e = 0; e < t->numTElems; ++e) {
    HvoTextureElement& te = t->tElems[e];
    for (int32_t k = 0; k + 1 < te.count; ++k) {
      const int64_t c0 = static_cast<int64_t>(te.start) + k, c1 = c0 + 1;
      bool bad = c0 < 0 || c1 >= t->numTSets;
      if (!bad) {
        const int32_t v0 = t->tSets[c0], v1 = t->tSets[c1];
        bad = v0 < 0 || v0 >= t->numTVerts || v1 < 0 || v1 >= t->numTVerts || v0 == v1;
      }
      if (bad) {
        te.count = 0;
        break;
      }
    }
  }
}

void GEOM_PurgeDeletedElements(GEOM* g) {
  if (!g)
    return;
  const int32_t es = g->ElementSize();
  TEX_GEOM* t = g->texGeom;
  int32_t kept = 0;
  for (int32_t e = 0; e < g->numbElems; ++e) {
    if (g->Element(e)->flags & kGEOM_ElemDeleted)
      continue;
    if (kept != e) {
      std::memmove(g->Element(kept), g->Element(e), static_cast<size_t>(es));
      if (t && e < t->numTElems && kept < t->numTElems)
        t->tElems[kept] = t->tElems[e];
      if (g->elemNormals && e < BMemBlockCount(g->elemNormals))
        g->elemNormals[kept] = g->elemNormals[e];
    }
    ++kept;
  }
  const int32_t deleted = g->numbElems - kept;
  if (deleted > 0) {
    g->numbElems = kept;
    g->elems = static_cast<HvoElement*>(BMemBlockSetCount(g->elems, kept));
    if (g->elemNormals && BMemBlockCount(g->elemNormals) > kept)
      g->elemNormals = static_cast<VERTEX*>(BMemBlockSetCount(g->elemNormals, kept));
    if (t) {
      t->numTElems = t->numTElems > deleted ? t->numTElems - deleted : 0;
      t->tElems = static_cast<HvoTextureElement*>(BMemBlockSetCount(t->tElems, t->numTElems));
    }
  }
  std::vector<char> covered;
  if (!try_assign(covered, static_cast<size_t>(g->numbSets), char(0)))
    return;
  for (int32_t e = 0; e < g->numbElems; ++e) {
    const HvoElement* el = g->Element(e);
    for (int32_t k = 0; k < el->count; ++k) {
      const int64_t c = static_cast<int64_t>(el->start) + k;
      if (c >= 0 && c < g->numbSets)
        covered[static_cast<size_t>(c)] = 1;
    }
  }
  for (int32_t c = 0; c < g->numbSets; ++c)
    if (!covered[static_cast<size_t>(c)])
      g->sets[c] = 0;
}

void GEOM_DeleteGroupElements(GEOM* g, const char* group) {
  if (!g)
    return;
  int32_t word = 0;
  const uint32_t mask = GEOM_FindGroupBit(g, group, &word);
  for (int32_t e = 0; e < g->numbElems; ++e)
    if (in_group(g->Element(e), mask, word))
      g->Element(e)->flags |= kGEOM_ElemDeleted;
  GEOM_PurgeDeletedElements(g);
}

int GEOM_MaxElementCorners(const GEOM* g, int32_t* out) {
  if (!out)
    return -1;
  *out = 0;
  if (!g)
    return 0;
  for (int32_t e = 0; e < g->numbElems; ++e)
    if (g->Element(e)->count > *out)
      *out = g->Element(e)->count;
  return 0;
}

void GEOM::MarkUsedVertices(BBitArray* used) const {
  if (!used || !used->SetSize(numbVerts))
    return;
  used->ClearAll();
  for (int32_t c = 0; c < numbSets; ++c)
    if (sets[c] >= 0 && sets[c] < numbVerts)
      used->SetBit(sets[c]);
}

GEOM* GEOM_ExtractGroupElements(const GEOM* g, const GEOM_GroupFilter& filter, bool keepGroups) {
  if (!g)
    return nullptr;
  const bool wordOk = filter.word >= 0 && filter.word < g->GroupWords();
  return extract_elements(g, keepGroups, [&](const HvoElement* e) {
    return wordOk && in_group(e, filter.mask, filter.word);
  });
}

GEOM* GEOM_ExtractMaterialElements(const GEOM* g, const GEOM_MaterialFilter& filter,
                                   bool keepGroups) {
  if (!g)
    return nullptr;
  return extract_elements(g, keepGroups, [&](const HvoElement* e) {
    return filter.materials && e->material < filter.materials->GetCount() &&
           (*filter.materials)[e->material].name == filter.name;
  });
}

// ============================================================================================
// State bits
// ============================================================================================

bool GEOM_IsShared(const GEOM* g) {
  return g && (g->flags & kGEOM_Shared);
}

void GEOM_SetShared(GEOM* g, int shared) {
  if (!g)
    return;
  if (shared)
    g->flags |= kGEOM_Shared;
  else
    g->flags &= ~kGEOM_Shared;
}

void GEOM_MarkNormalsDirty(GEOM* g) {
  if (g)
    g->flags |= kGEOM_NormalsDirty;
}

void GEOM_ClearNormalsDirty(GEOM* g) {
  if (g)
    g->flags &= ~kGEOM_NormalsDirty;
}
