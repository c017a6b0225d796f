#include "engine/geometry/GEOMMerge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/geometry/BMaterialClassic.h"
#include "engine/geometry/GEOMEdit.h"
#include "engine/geometry/GEOM_p.h"

namespace {

constexpr uint32_t kMaterialTakesNumber = 0x800;  // flag of the engine material

struct NameMap {
  std::string name;
  int32_t index = -1;
};

struct Sums {
  int64_t verts = 0, sets = 0, elems = 0, materials = 0, groups = 0, normals = 0, namedGroups = 0;
  int64_t tVerts = 0, tSets = 0, tElems = 0;
};

// The concatenated records of every input, as a new guarded block; null on failure.
VERTEX* concatenate(int32_t n, GEOM* const* inputs, VERTEX* const* extras, int64_t total,
                    bool perElement) {
  VERTEX* out = geom::new_block<VERTEX>(total);
  if (!out) return nullptr;
  int64_t at = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t count = perElement ? inputs[i]->numbElems : inputs[i]->numbVerts;
    if (extras[i] && count > 0) std::memcpy(out + at, extras[i], sizeof(VERTEX) * count);
    at += count;
  }
  return out;
}

// Numbers equal material names "%s:%d" in name order; a first entry whose engine material asks
// for it takes the number itself.
void number_duplicate_names(GEOM& g) {
  std::vector<NameMap> list;
  for (int64_t m = 0; m < g.NumMaterials(); ++m)
    list.push_back({g.Material(m)->name.String(), static_cast<int32_t>(m)});
  std::sort(list.begin(), list.end(), [](const NameMap& a, const NameMap& b) {
    const int c = std::strcmp(a.name.c_str(), b.name.c_str());
    return c != 0 ? c < 0 : a.index < b.index;
  });
  size_t o = 0;
  int c = 0;
  for (size_t i = 1; i < list.size(); ++i) {
    if (list[i].name != list[o].name) {
      o = i;
      c = 0;
      continue;
    }
    char text[1100];
    std::snprintf(text, sizeof text, "%.1000s:%d", list[o].name.c_str(), c++);
    const BMaterialClassic* bound = g.Material(list[o].index)->material;
    if (bound && (bound->Flags() & kMaterialTakesNumber)) {
      list[o].name = text;
      // Entry i keeps the name and leads the run on, so later equal names are still numbered.
      o = i;
    } else {
      list[i].name = text;
    }
  }
  for (const NameMap& e : list) g.SetMaterialName(e.index, e.name.c_str());
}

// Drops the records of the elements marked deleted, in place; the number kept.
int32_t drop_deleted_records(const GEOM& g, VERTEX* records) {
  int32_t kept = 0;
  for (int32_t e = 0; e < g.numbElems; ++e)
    if (!(g.Element(e)->flags & kGEOM_ElemDeleted)) records[kept++] = records[e];
  return kept;
}

}  // namespace

int GEOM_Merge(int32_t n, GEOM* const* inputs, GEOM** result, VERTEX* const* vertexExtras,
               VERTEX** mergedVertexExtras, VERTEX* const* elementExtras,
               VERTEX** mergedElementExtras, int keepGroupNames, int keepMaterialNames) {
  if (!result) return -1;
  *result = nullptr;
  if (mergedVertexExtras) *mergedVertexExtras = nullptr;
  if (mergedElementExtras) *mergedElementExtras = nullptr;
  if (n <= 0 || !inputs) return -2;
  for (int32_t i = 0; i < n; ++i)
    if (!inputs[i]) return -2;

  Sums sum;
  for (int32_t i = 0; i < n; ++i) {
    GEOM& in = *inputs[i];
    GEOM_PurgeDeletedElements(&in);
    sum.verts += in.numbVerts;
    sum.sets += in.numbSets;
    sum.elems += in.numbElems;
    sum.materials += in.NumMaterials();
    sum.groups += in.maxNumGroups;
    if (in.numbVNormals > 1) sum.normals += in.numbVNormals;
    for (int64_t p = 0; p < in.NumGroupNames(); ++p)
      if (in.GroupName(p) && *in.GroupName(p)) ++sum.namedGroups;
    if (in.texGeom) {
      sum.tVerts += in.texGeom->numTVerts;
      sum.tSets += in.texGeom->numTSets;
      sum.tElems += in.texGeom->numTElems;
    } else {
      sum.tVerts += 1;
      sum.tSets += in.numbSets;
      sum.tElems += in.numbElems;
    }
  }
  for (int64_t s : {sum.verts, sum.sets, sum.elems, sum.normals, sum.namedGroups, sum.tVerts,
                    sum.tSets, sum.tElems, sum.materials})
    if (s > INT32_MAX) return -4;

  // Material table: per input material, the index of its binding among the distinct bindings.
  std::vector<int32_t> bindingOf, materialOffset;
  std::vector<std::pair<int32_t, int32_t>> firstOfBinding;  // (input, material) per binding
  try {
    std::unordered_map<const BMaterialClassic*, int32_t> bindings;
    bindingOf.reserve(static_cast<size_t>(sum.materials));
    for (int32_t i = 0; i < n; ++i) {
      materialOffset.push_back(static_cast<int32_t>(bindingOf.size()));
      for (int64_t m = 0; m < inputs[i]->NumMaterials(); ++m) {
        const BMaterialClassic* b = inputs[i]->Material(m)->material;
        auto it = bindings.find(b);
        if (it == bindings.end()) {
          it = bindings.emplace(b, static_cast<int32_t>(firstOfBinding.size())).first;
          firstOfBinding.emplace_back(i, static_cast<int32_t>(m));
        }
        bindingOf.push_back(it->second);
      }
    }
  } catch (const std::bad_alloc&) {
    return -3;
  }

  const int32_t groupBits = sum.namedGroups > 0 ? static_cast<int32_t>(sum.namedGroups) : 32;
  GEOM* out = GEOM_CreateWithGroups(groupBits);
  if (!out) return -4;
  GEOM& g = *out;
  if (sum.tVerts > 0 && sum.tSets > 0 && sum.tElems > 0 && !g.AllocateTexture()) {
    GEOM_Delete(out);
    return -5;
  }
  g.flags = 0;
  g.numbVerts = static_cast<int32_t>(sum.verts);
  g.numbSets = static_cast<int32_t>(sum.sets);
  g.numbElems = static_cast<int32_t>(sum.elems);
  if (sum.normals > 0) g.numbVNormals = static_cast<int32_t>(sum.normals);
  if (g.texGeom) {
    g.texGeom->numTVerts = static_cast<int32_t>(sum.tVerts);
    g.texGeom->numTSets = static_cast<int32_t>(sum.tSets);
    g.texGeom->numTElems = static_cast<int32_t>(std::max(sum.tElems, sum.elems));
  }
  g.SetNumMaterials(static_cast<int64_t>(firstOfBinding.size()));
  if (g.NumMaterials() != static_cast<int64_t>(firstOfBinding.size()) ||
      g.AllocateMemory(false) != 0) {
    GEOM_Delete(out);
    return -6;
  }

  // Group names, per group position of every input, made unique per input when asked.
  std::vector<std::string> collected;
  std::vector<int32_t> groupOffset;
  for (int32_t i = 0; i < n; ++i) {
    groupOffset.push_back(static_cast<int32_t>(collected.size()));
    for (int32_t p = 0; p < inputs[i]->maxNumGroups; ++p) {
      const char* name = inputs[i]->GroupName(p);
      std::string text = name ? name : "";
      if (!text.empty() && !keepGroupNames) text += ":l" + std::to_string(i);
      collected.push_back(std::move(text));
    }
  }
  for (int32_t i = 0; i < n; ++i) g.flags |= inputs[i]->flags;
  g.flags &= ~kGEOM_NotCopied;

  // Vertices, normals and corners.
  int64_t vAt = 0, nAt = 0, sAt = 0;
  if (sum.normals > 0) nAt = 0;
  for (int32_t i = 0; i < n; ++i) {
    const GEOM& in = *inputs[i];
    if (in.numbVerts) std::memcpy(g.verts + vAt, in.verts, sizeof(VERTEX) * in.numbVerts);
    const bool ownNormals = in.numbVNormals > 1;
    if (ownNormals) std::memcpy(g.normals + nAt, in.normals, sizeof(VERTEX) * in.numbVNormals);
    for (int32_t c = 0; c < in.numbSets; ++c) {
      g.sets[sAt + c] = in.sets[c] + static_cast<int32_t>(vAt);
      g.normalSets[sAt + c] =
          ownNormals && in.normalSets ? in.normalSets[c] + static_cast<int32_t>(nAt) : 0;
    }
    vAt += in.numbVerts;
    sAt += in.numbSets;
    if (ownNormals) nAt += in.numbVNormals;
  }

  // Materials: the first of each binding, then unique names.
  for (size_t k = 0; k < firstOfBinding.size(); ++k)
    g.SetMaterial(static_cast<int64_t>(k),
                  *inputs[firstOfBinding[k].first]->Material(firstOfBinding[k].second));
  if (!keepMaterialNames) number_duplicate_names(g);

  // Group positions: equal names share one.
  std::unordered_map<std::string, int32_t> position;
  g.SetNumGroupNames(0);
  for (const std::string& name : collected) {
    if (name.empty() || position.count(name)) continue;
    const int32_t p = static_cast<int32_t>(position.size());
    position.emplace(name, p);
    g.SetNumGroupNames(p + 1);
    g.SetGroupName(p, name.c_str());
  }

  // Elements with their groups, normals and texture ranges.
  int64_t eAt = 0, cornerBase = 0, tCorner = 0;
  const int32_t words = g.GroupWords();
  for (int32_t i = 0; i < n; ++i) {
    const GEOM& in = *inputs[i];
    const int64_t materials = in.NumMaterials();
    for (int32_t e = 0; e < in.numbElems; ++e) {
      const HvoElement* src = in.Element(e);
      HvoElement* dst = g.Element(eAt + e);
      dst->start = src->start + static_cast<int32_t>(cornerBase);
      dst->count = src->count;
      dst->kind = src->kind;
      dst->flags = src->flags;
      dst->smoothGroup = src->smoothGroup;
      const int64_t m = src->material < materials ? src->material : 0;
      dst->material = materials > 0 ? static_cast<uint16_t>(bindingOf[materialOffset[i] + m]) : 0;
      for (int32_t w = 0; w < words; ++w) GEOM_SetElementGroups(dst, w, 0);
      for (int32_t w = 0; w < in.GroupWords(); ++w) {
        const uint32_t bits = GEOM_ElementGroups(src, w);
        for (int b = 0; b < 32 && bits; ++b) {
          if (!(bits & (1u << b))) continue;
          const std::string& name = collected[groupOffset[i] + 32 * w + b];
          auto it = position.find(name);
          if (it == position.end() || it->second >= g.maxNumGroups) continue;
          const int32_t p = it->second;
          GEOM_SetElementGroups(dst, p / 32, GEOM_ElementGroups(dst, p / 32) | (1u << (p % 32)));
        }
      }
      g.elemNormals[eAt + e] = in.elemNormals ? in.elemNormals[e] : VERTEX(0, 0, 1);
      if (g.texGeom) {
        HvoTextureElement& t = g.texGeom->tElems[eAt + e];
        if (in.texGeom && in.texGeom->tElems && e < in.texGeom->numTElems) {
          t = in.texGeom->tElems[e];
          t.start += static_cast<int32_t>(tCorner);
        } else {
          t = {static_cast<int32_t>(tCorner), src->count};
          if (!in.texGeom) tCorner += src->count;
        }
      }
    }
    if (in.texGeom) tCorner += in.texGeom->numTSets;
    eAt += in.numbElems;
    cornerBase += in.numbSets;
  }

  // Texture vertices and corners.
  if (g.texGeom) {
    int64_t tvAt = 0, tsAt = 0;
    for (int32_t i = 0; i < n; ++i) {
      const GEOM& in = *inputs[i];
      if (in.texGeom) {
        const TEX_GEOM& t = *in.texGeom;
        if (t.numTVerts)
          std::memcpy(g.texGeom->tVerts + tvAt, t.tVerts, sizeof(HvoTextureVertex) * t.numTVerts);
        for (int32_t c = 0; c < t.numTSets; ++c)
          g.texGeom->tSets[tsAt + c] = t.tSets[c] + static_cast<int32_t>(tvAt);
        tvAt += t.numTVerts;
        tsAt += t.numTSets;
      } else {
        g.texGeom->tVerts[tvAt] = {0, 0};
        for (int32_t c = 0; c < in.numbSets; ++c)
          g.texGeom->tSets[tsAt + c] = static_cast<int32_t>(tvAt);
        tvAt += 1;
        tsAt += in.numbSets;
      }
    }
  }

  int code = 0;
  if (vertexExtras && mergedVertexExtras) {
    *mergedVertexExtras = concatenate(n, inputs, vertexExtras, g.numbVerts, false);
    if (!*mergedVertexExtras) code = 1;
  }
  if (code == 0 && elementExtras && mergedElementExtras) {
    *mergedElementExtras = concatenate(n, inputs, elementExtras, g.numbElems, true);
    if (!*mergedElementExtras) code = 2;
  }
  // The checks run on every path; element records follow the elements they drop.
  GEOM_ValidateElements(&g);
  if (mergedElementExtras && *mergedElementExtras)
    geom::set_count(*mergedElementExtras, drop_deleted_records(g, *mergedElementExtras));
  GEOM_PurgeDeletedElements(&g);
  GEOM_RepairIndices(&g);
  *result = out;
  return code;
}
