#include "engine/geometry/GEOM.h"

#include <new>
#include <string>
#include <vector>

#include "base/BMemBlock.h"
#include "engine/geometry/GEOM_p.h"

using geom::dispose;
using geom::new_block;
using geom::set_count;

namespace {

const VERTEX kDefaultNormal{0, 0, 1};

int32_t round_groups(int32_t bits) {
  if (bits < 32)
    return 32;
  const int64_t n = (static_cast<int64_t>(bits) + 31) / 32 * 32;
  return n > 0x7FFFFFE0 ? 0x7FFFFFE0 : static_cast<int32_t>(n);
}

// Copies n entries, or as many as the source block really holds (the rest stays zero).
void copy_entries(void* dst, const void* src, int64_t n, size_t size) {
  const int64_t have = src ? BMemBlockCount(src) : 0;
  if (n > have)
    n = have;
  if (n > 0)
    std::memcpy(dst, src, static_cast<size_t>(n) * size);
}

bool is_space(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// ============================================================================================
// BGeomMaterial
// ============================================================================================

void BGeomMaterial::SetName(const char* text) {
  if (!text)
    text = "";
  if (name != text)
    name = text;
}

void BGeomMaterial::Assign(const BGeomMaterial& other) {
  if (&other == this)
    return;
  SetName(other.name.String());
  material = other.material;
  userData = other.userData;
}

// ============================================================================================
// GEOM - construction
// ============================================================================================

GEOM::GEOM() : GEOM(32) {}

GEOM::GEOM(int32_t groupBits) {
  (void)Init(groupBits);
}

int GEOM::Init(int32_t groupBits) {
  maxNumGroups = round_groups(groupBits);
  numbVerts = numbSets = numbElems = numbVNormals = 0;
  if (!(verts = new_block<VERTEX>(0)))
    return -1;
  if (!(elems = new_block<HvoElement>(0, ElementSize())))
    return -2;
  if (!(elemNormals = new_block<VERTEX>(0)) || !(sets = new_block<int32_t>(0)))
    return -3;
  groupNames.SetCount(0);
  groupNames.SetCount(maxNumGroups);
  texGeom = nullptr;
  materials.SetCount(0);
  flags = 0;
  if (!(normalSets = new_block<int32_t>(0)))
    return -4;
  if (!(normals = new_block<VERTEX>(1)))
    return -5;
  normals[0] = kDefaultNormal;
  numbVNormals = 1;
  return 0;
}

GEOM::~GEOM() {
  FreeTexture();
  materials.SetSize(0);
  dispose(verts);
  dispose(elems);
  dispose(elemNormals);
  dispose(sets);
  dispose(normalSets);
  dispose(normals);
  dispose(vertMap);
  groupNames.SetSize(0);
  mutex.Close();
}

void GEOM::FreeTexture() {
  GEOM_DisposeTexture(texGeom);
  texGeom = nullptr;
}

// ============================================================================================
// GEOM - storage
// ============================================================================================

int GEOM::AllocateMemory(bool keepBindings) {
  if (!set_count(verts, numbVerts) || !set_count(normals, numbVNormals))
    return -2;
  if (!set_count(sets, numbSets) || !set_count(normalSets, numbSets)) {
    Clear();
    return -3;
  }
  if (!set_count(elems, numbElems, ElementSize()) || !set_count(elemNormals, numbElems)) {
    Clear();
    return -4;
  }
  if (texGeom) {
    if (!set_count(texGeom->tVerts, texGeom->numTVerts)) {
      Clear();
      return -5;
    }
    if (!set_count(texGeom->tSets, texGeom->numTSets)) {
      Clear();
      return -6;
    }
    if (!set_count(texGeom->tElems, texGeom->numTElems)) {
      Clear();
      return -7;
    }
  }
  if (!keepBindings)
    for (int64_t i = 0; i < materials.GetCount(); ++i)
      materials[i].material = nullptr;
  return 0;
}

int GEOM::ReallocateMemory(int32_t elements, int32_t vertices, int32_t corners,
                           int textureFollowsVertices, int32_t textureCorners,
                           int32_t textureVertices) {
  if (elements < 0 || vertices < 0 || corners < 0 || textureCorners < 0 || textureVertices < 0)
    return -1;
  int32_t t = texGeom ? texGeom->numTElems : 0;
  if (textureFollowsVertices) {
    textureVertices = vertices;
    t = elements;
  }
  if (textureVertices > 0 && textureCorners > 0 && t > 0 && !texGeom && !AllocateTexture())
    return -1;
  if (texGeom && t < elements)
    t = elements;
  flags = 0;
  numbVerts = vertices;
  numbSets = corners;
  numbElems = elements;
  if (texGeom) {
    texGeom->numTVerts = textureVertices;
    texGeom->numTSets = textureCorners;
    texGeom->numTElems = t;
  }
  return AllocateMemory(true) == 0 ? 0 : -1;
}

void GEOM::Clear() {
  SetNumGroupNames(0);
  if (maxNumGroups != 32) {
    // The element block is made anew for the narrower record.
    if (HvoElement* narrow = new_block<HvoElement>(0, 19 + 4)) {
      dispose(elems);
      elems = narrow;
      maxNumGroups = 32;
    }
  }
  SetNumGroupNames(maxNumGroups);
  numbVerts = numbElems = numbSets = 0;
  BMemBlockEmpty(verts);
  BMemBlockEmpty(elems);
  BMemBlockEmpty(elemNormals);
  BMemBlockEmpty(sets);
  ClearTexture();
  materials.SetCount(0);
  BMemBlockEmpty(normalSets);
  numbVNormals = set_count(normals, 1) ? 1 : 0;
  if (numbVNormals)
    normals[0] = kDefaultNormal;
}

void GEOM::ClearTexture() {
  if (!texGeom)
    return;
  BMemBlockEmpty(texGeom->tVerts);
  BMemBlockEmpty(texGeom->tSets);
  BMemBlockEmpty(texGeom->tElems);
  texGeom->numTVerts = texGeom->numTSets = texGeom->numTElems = 0;
}

TEX_GEOM* GEOM::AllocateTexture() {
  TEX_GEOM* t = GEOM_NewTexture();
  if (!t)
    return nullptr;
  FreeTexture();
  texGeom = t;
  return t;
}

// ============================================================================================
// GEOM - groups
// ============================================================================================

const char* GEOM::GroupName(int64_t index) const {
  if (index < 0 || index >= groupNames.GetCount())
    return nullptr;
  return groupNames[index].String();
}

void GEOM::SetGroupName(int64_t index, const char* text) {
  if (index < 0 || index >= groupNames.GetCount())
    return;
  groupNames[index] = text ? text : "";
}

void GEOM::SetNumGroupNames(int64_t count) {
  const int64_t old = groupNames.GetCount();
  if (!groupNames.SetCount(count < 0 ? 0 : count))
    return;
  for (int64_t i = old; i < count; ++i)
    groupNames[i].Empty();
}

int GEOM::FindGroupName(const char* text) const {
  if (!text || !*text)
    return -1;
  const int64_t n = groupNames.GetCount() < maxNumGroups ? groupNames.GetCount() : maxNumGroups;
  for (int64_t i = 0; i < n; ++i)
    if (groupNames[i] == text)
      return static_cast<int>(i);
  return -1;
}

uint32_t GEOM::AddGroupName(const char* text, int32_t* word, BString* stored) {
  if (stored)
    stored->Empty();
  if (!word)
    return 0;
  *word = 0;
  if (!text || !*text)
    return 0;
  BString s;
  GEOM_StripWhiteSpace(s, text);
  int64_t freeSlot = -1;
  const int64_t n = groupNames.GetCount() < maxNumGroups ? groupNames.GetCount() : maxNumGroups;
  for (int64_t i = 0; i < n; ++i) {
    if (groupNames[i].IsEmpty()) {
      if (freeSlot < 0)
        freeSlot = i;
      continue;
    }
    if (groupNames[i] == s) {
      *word = static_cast<int32_t>(i / 32);
      if (stored)
        *stored = s;
      return 1u << (i % 32);
    }
  }
  if (freeSlot < 0) {
    const int32_t old = maxNumGroups;
    SetMaxNumGroups(maxNumGroups + 32);
    if (BMemFailed.load() || maxNumGroups == old) {
      if (stored)
        *stored = s;
      return 0;
    }
    freeSlot = old;
  }
  groupNames[freeSlot] = s;
  *word = static_cast<int32_t>(freeSlot / 32);
  return 1u << (freeSlot % 32);
}

void GEOM::SetMaxNumGroups(int32_t count) {
  if (groupNames.GetCount() < maxNumGroups)
    maxNumGroups = static_cast<int32_t>(groupNames.GetCount());
  if (count <= maxNumGroups)
    return;
  const int32_t n = round_groups(count);
  const int64_t oldNames = groupNames.GetCount();
  if (!groupNames.SetCount(n))
    return;
  for (int64_t i = oldNames; i < n; ++i)
    groupNames[i].Empty();
  const int32_t oldSize = ElementSize();
  const int32_t newSize = 19 + 4 * (n / 32);
  const int64_t capacity = elems ? BMemBlockCapacity(elems) : 0;
  const int64_t count64 = elems ? BMemBlockCount(elems) : 0;
  auto* grown = static_cast<char*>(BMemBlockNewClear(count64, newSize, capacity - count64));
  if (!grown)
    return;
  const auto* old = reinterpret_cast<const char*>(elems);
  const int64_t copied = count64 < numbElems ? count64 : numbElems;
  for (int64_t i = 0; i < copied; ++i)
    std::memcpy(grown + i * newSize, old + i * oldSize, static_cast<size_t>(oldSize));
  BMemBlockDispose(elems);
  elems = reinterpret_cast<HvoElement*>(grown);
  maxNumGroups = n;
}

void GEOM::PurgeGroupNames() {
  std::vector<char> used;
  try {
    used.assign(static_cast<size_t>(maxNumGroups), 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  const int32_t words = GroupWords();
  for (int32_t e = 0; e < numbElems; ++e) {
    const HvoElement* el = Element(e);
    for (int32_t w = 0; w < words; ++w) {
      uint32_t bits = GEOM_ElementGroups(el, w);
      for (int b = 0; bits; ++b, bits >>= 1)
        if (bits & 1)
          used[static_cast<size_t>(w * 32 + b)] = 1;
    }
  }
  const int64_t n = groupNames.GetCount() < maxNumGroups ? groupNames.GetCount() : maxNumGroups;
  for (int64_t i = 0; i < n; ++i)
    if (!used[static_cast<size_t>(i)])
      groupNames[i].Empty();
}

// ============================================================================================
// GEOM - materials
// ============================================================================================

BGeomMaterialArray& GEOM::SetMaterials(const BGeomMaterialArray& other) {
  if (&other != &materials)
    materials = other;
  return materials;
}

BGeomMaterial* GEOM::Material(int64_t index) {
  return index >= 0 && index < materials.GetCount() ? &materials[index] : nullptr;
}

void GEOM::SetMaterial(int64_t index, const BGeomMaterial& entry) {
  if (BGeomMaterial* m = Material(index))
    m->Assign(entry);
}

void GEOM::SetMaterialObject(int64_t index, BMaterialClassic* object) {
  if (BGeomMaterial* m = Material(index))
    m->material = object;
}

void GEOM::SetMaterialName(int64_t index, const char* text) {
  if (BGeomMaterial* m = Material(index))
    m->SetName(text);
}

void GEOM::SetNumMaterials(int64_t count) {
  const int64_t old = materials.GetCount();
  if (!materials.SetCount(count < 0 ? 0 : count))
    return;
  for (int64_t i = old; i < count; ++i)
    materials[i] = BGeomMaterial();
}

int GEOM::FindOrAddMaterial(const char* text) {
  if (!text)
    text = "";
  for (int64_t i = 0; i < materials.GetCount(); ++i)
    if (materials[i].name == text)
      return static_cast<int>(i);
  BGeomMaterial entry;
  entry.SetName(text);
  if (!materials.Append(entry))
    return -1;
  return static_cast<int>(materials.GetCount() - 1);
}

void GEOM::PurgeMaterials() {
  const int64_t m = materials.GetCount();
  if (m < 1)
    return;
  std::vector<int32_t> newIndex;
  try {
    newIndex.assign(static_cast<size_t>(m), -1);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int32_t e = 0; e < numbElems; ++e) {
    const uint16_t k = Element(e)->material;
    if (k < m)
      newIndex[k] = 0;
  }
  int32_t j = 0;
  for (int64_t k = 0; k < m; ++k) {
    if (newIndex[static_cast<size_t>(k)] < 0)
      continue;
    newIndex[static_cast<size_t>(k)] = j;
    if (j != k)
      materials[j].Assign(materials[k]);
    ++j;
  }
  materials.SetCount(j);
  for (int32_t e = 0; e < numbElems; ++e) {
    HvoElement* el = Element(e);
    if (el->material < m)
      el->material = static_cast<uint16_t>(newIndex[el->material]);
  }
}

// ============================================================================================
// GEOM - copies
// ============================================================================================

GEOM* GEOM::Clone() const {
  GEOM* c = new (std::nothrow) GEOM(32);
  if (!c)
    return nullptr;
  auto fail = [c]() -> GEOM* {
    delete c;
    return nullptr;
  };
  if (!c->verts || !c->elems)
    return fail();
  c->SetMaxNumGroups(maxNumGroups);
  if (c->maxNumGroups != maxNumGroups)
    return fail();
  c->numbVerts = numbVerts;
  c->numbVNormals = numbVNormals;
  c->numbElems = numbElems;
  c->numbSets = numbSets;
  if (!set_count(c->verts, numbVerts) || !set_count(c->normals, numbVNormals) ||
      !set_count(c->elems, numbElems, ElementSize()) || !set_count(c->elemNormals, numbElems) ||
      !set_count(c->sets, numbSets) || !set_count(c->normalSets, numbSets))
    return fail();
  c->SetNumGroupNames(maxNumGroups);
  c->SetNumMaterials(materials.GetCount());
  if (c->groupNames.GetCount() != maxNumGroups || c->materials.GetCount() != materials.GetCount())
    return fail();
  if (texGeom) {
    TEX_GEOM* t = c->AllocateTexture();
    if (!t)
      return fail();
    t->numTVerts = texGeom->numTVerts;
    t->numTSets = texGeom->numTSets;
    t->numTElems = texGeom->numTElems;
    if (!set_count(t->tVerts, t->numTVerts) || !set_count(t->tSets, t->numTSets) ||
        !set_count(t->tElems, t->numTElems))
      return fail();
    copy_entries(t->tVerts, texGeom->tVerts, t->numTVerts, sizeof(HvoTextureVertex));
    copy_entries(t->tSets, texGeom->tSets, t->numTSets, sizeof(int32_t));
    copy_entries(t->tElems, texGeom->tElems, t->numTElems, sizeof(HvoTextureElement));
  }
  const int64_t names = groupNames.GetCount() < c->groupNames.GetCount()
                            ? groupNames.GetCount() : c->groupNames.GetCount();
  for (int64_t i = 0; i < names; ++i)
    c->groupNames[i] = groupNames[i];
  copy_entries(c->verts, verts, numbVerts, sizeof(VERTEX));
  copy_entries(c->normals, normals, numbVNormals, sizeof(VERTEX));
  copy_entries(c->sets, sets, numbSets, sizeof(int32_t));
  if (numbVNormals >= 1)
    copy_entries(c->normalSets, normalSets, numbSets, sizeof(int32_t));
  copy_entries(c->elems, elems, numbElems, static_cast<size_t>(ElementSize()));
  if (elemNormals)
    copy_entries(c->elemNormals, elemNormals, numbElems, sizeof(VERTEX));
  for (int64_t i = 0; i < materials.GetCount(); ++i)
    c->materials[i].SetName(materials[i].name.String());
  if (!GEOM_RepairIndices(c) && (!c->elemNormals || BMemFailed.load()))
    return fail();
  return c;
}

GEOM* GEOM::CopyFrom(const GEOM* source, int copyFlags) {
  if (!source)
    return nullptr;
  if (source == this)
    return this;
  if (source->maxNumGroups > maxNumGroups) {
    SetMaxNumGroups(source->maxNumGroups);
    if (maxNumGroups < source->maxNumGroups)
      return nullptr;
  }
  const int32_t es = ElementSize(), ses = source->ElementSize();
  auto copy_block = [](auto*& dst, const auto* src, int64_t n, int64_t size) -> bool {
    if (!set_count(dst, n, size))
      return false;
    const int64_t have = src ? BMemBlockCount(src) : 0;
    const int64_t m = n < have ? n : have;
    if (m > 0)
      std::memcpy(dst, src, static_cast<size_t>(m * size));
    return true;
  };
  // Element records widen to this mesh's size; their added group words stay zero.
  if (!set_count(elems, source->numbElems, es))
    return nullptr;
  const int64_t haveElems = source->elems ? BMemBlockCount(source->elems) : 0;
  for (int64_t i = 0; i < source->numbElems && i < haveElems; ++i) {
    char* dst = reinterpret_cast<char*>(elems) + i * es;
    std::memset(dst, 0, static_cast<size_t>(es));
    std::memcpy(dst, reinterpret_cast<const char*>(source->elems) + i * ses,
                static_cast<size_t>(ses));
  }
  numbElems = source->numbElems;
  if (!copy_block(elemNormals, source->elemNormals, numbElems, sizeof(VERTEX)) ||
      !copy_block(verts, source->verts, source->numbVerts, sizeof(VERTEX)) ||
      !copy_block(sets, source->sets, source->numbSets, sizeof(int32_t)))
    return nullptr;
  numbVerts = source->numbVerts;
  numbSets = source->numbSets;
  if (source->normalSets) {
    if (!copy_block(normalSets, source->normalSets, numbSets, sizeof(int32_t)))
      return nullptr;
  } else if (!set_count(normalSets, 0) || !set_count(normalSets, numbSets)) {
    return nullptr;
  }
  if (!copy_block(normals, source->normals, source->numbVNormals, sizeof(VERTEX)))
    return nullptr;
  numbVNormals = source->numbVNormals;
  if (groupNames.GetCount() < source->groupNames.GetCount())
    SetNumGroupNames(source->groupNames.GetCount());
  for (int64_t i = 0; i < maxNumGroups && i < source->groupNames.GetCount() &&
                      i < groupNames.GetCount(); ++i)
    groupNames[i] = source->groupNames[i];
  if (source->texGeom) {
    TEX_GEOM* t = AllocateTexture();
    if (!t)
      return nullptr;
    const TEX_GEOM* s = source->texGeom;
    if (!copy_block(t->tElems, s->tElems, s->numTElems, sizeof(HvoTextureElement)) ||
        !copy_block(t->tVerts, s->tVerts, s->numTVerts, sizeof(HvoTextureVertex)) ||
        !copy_block(t->tSets, s->tSets, s->numTSets, sizeof(int32_t)))
      return nullptr;
    t->numTElems = s->numTElems;
    t->numTVerts = s->numTVerts;
    t->numTSets = s->numTSets;
  }
  materials = source->materials;
  if (!(copyFlags & 2))
    for (int64_t i = 0; i < materials.GetCount(); ++i)
      materials[i].material = nullptr;
  if (copyFlags & 1)
    flags = source->flags & ~kGEOM_NotCopied;
  return this;
}

// ============================================================================================
// Factory and free functions
// ============================================================================================

GEOM* GEOM_Factory::NewGeom(int32_t groupBits) {
  return new (std::nothrow) GEOM(groupBits);
}

BGeomMaterial* GEOM_Factory::NewMaterial() {
  return new (std::nothrow) BGeomMaterial();
}

GEOM* GEOM_Create() {
  return GEOM_CreateWithGroups(32);
}

GEOM* GEOM_CreateWithGroups(int32_t groupBits) {
  GEOM_Factory factory;
  return factory.NewGeom(groupBits);
}

GEOM* GEOM_Duplicate(const GEOM* source, int copyFlags) {
  if (!source)
    return nullptr;
  GEOM* g = GEOM_CreateWithGroups(source->maxNumGroups);
  if (!g)
    return nullptr;
  if (!g->CopyFrom(source, copyFlags)) {
    delete g;
    return nullptr;
  }
  return g;
}

GEOM* GEOM_Clone(const GEOM* geom) {
  return geom ? geom->Clone() : nullptr;
}

void GEOM_Delete(GEOM* geom) {
  if (geom)
    geom->Delete();
}

int GEOM_AllocateMemory(GEOM* geom) {
  return geom ? geom->AllocateMemory(false) : -1;
}

int GEOM_FindGroupName(const GEOM* geom, const char* text) {
  return geom ? geom->FindGroupName(text) : -1;
}

uint32_t GEOM_AddGroupName(GEOM* geom, const char* text, int32_t* word, BString* stored) {
  if (!geom)
    return 0;
  BString name;
  const uint32_t mask = geom->AddGroupName(text, word, &name);
  if (stored)
    *stored = name;
  return mask;
}

void GEOM_PurgeGroupNames(GEOM* geom) {
  if (geom)
    geom->PurgeGroupNames();
}

int GEOM_FindOrAddMaterial(GEOM* geom, const char* text) {
  if (!geom || !text || !*text)
    return -1;
  return geom->FindOrAddMaterial(text);
}

void GEOM_PurgeMaterials(GEOM* geom) {
  if (geom && geom->NumMaterials() >= 1)
    geom->PurgeMaterials();
}

void GEOM_EnsurePreviewMaterial(GEOM* geom) {
  if (geom)
    geom->FindOrAddMaterial("Preview");
}

uint32_t GEOM_FindGroupBit(const GEOM* geom, const char* text, int32_t* word) {
  if (!geom || !text)
    return 0;
  const int64_t n = geom->groupNames.GetCount() < geom->maxNumGroups
                        ? geom->groupNames.GetCount() : geom->maxNumGroups;
  for (int64_t i = 0; i < n; ++i) {
    const BString& name = geom->groupNames[i];
    if (!name.IsEmpty() && name == text) {
      if (word)
        *word = static_cast<int32_t>(i / 32);
      return 1u << (i % 32);
    }
  }
  if (word)
    *word = 0;
  return 0;
}

TEX_GEOM* GEOM_NewTexture() {
  auto* t = static_cast<TEX_GEOM*>(BMemBlockNewClear(1, sizeof(TEX_GEOM), 0));
  if (!t)
    return nullptr;
  t->tVerts = new_block<HvoTextureVertex>(0);
  t->tSets = new_block<int32_t>(0);
  t->tElems = new_block<HvoTextureElement>(0);
  if (!t->tVerts || !t->tSets || !t->tElems) {
    GEOM_DisposeTexture(t);
    return nullptr;
  }
  return t;
}

void GEOM_DisposeTexture(TEX_GEOM* texture) {
  if (!texture)
    return;
  BMemBlockDispose(texture->tVerts);
  BMemBlockDispose(texture->tSets);
  BMemBlockDispose(texture->tElems);
  BMemBlockDispose(texture);
}

BString& GEOM_StripWhiteSpace(BString& result, const char* text) {
  result.Empty();
  if (!text)
    return result;
  std::string kept;
  for (const char* p = text; *p; ++p)
    if (!is_space(static_cast<unsigned char>(*p)))
      kept.push_back(*p);
  result = BString(kept.data(), kept.size());
  return result;
}
