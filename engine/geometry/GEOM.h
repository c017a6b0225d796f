// GEOM - the engine's mesh container: vertices, elements (polygons, polylines and points) that
// index the vertices through a shared corner list, per-corner normals, optional texture
// coordinates, named element groups held as bit sets, and named materials.
//
// Every array is a guarded block of base/BMemBlock.h (null counts as empty); the count fields,
// not the blocks' own counts, say how many entries are valid. A failed allocation puts the base
// library into its memory-exhausted state (BMemFailed) and is reported by the operation's result.
// The element record is packed and its size grows with the group count; read it through
// GEOM::Element and the group-word accessors below. Mesh functions accept a null mesh and then do
// nothing or return -1, 0 or null.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/BArray.h"
#include "base/BMutex.h"
#include "base/BString.h"
#include "engine/geometry/BVector.h"

class BBitArray;
class BEdgeTable;
class BMaterialClassic;  // the base of the preview engine's MEMaterial

// Element kinds.
enum GEOM_ElementKind : uint8_t {
  kGEOM_Face = 0,    // built by code, or read from an OBJ "fo" line
  kGEOM_Line = 1,    // polyline
  kGEOM_Face2 = 2,   // read from an OBJ "f" line
  kGEOM_Point = 3,
};

// Element flag bits.
constexpr int32_t kGEOM_ElemDeleted = 1;       // skipped by writers and bounds, dropped by purges
constexpr int32_t kGEOM_ElemFacesAway = 2;     // set by GEOM::ComputeFacing
constexpr int32_t kGEOM_ElemNoGroup = 8;       // set by GEOM_MarkGroupMembership
constexpr int32_t kGEOM_ElemManyGroups = 16;   // set by GEOM_MarkGroupMembership

// Mesh flag bits.
constexpr uint32_t kGEOM_NotCopied = 2;        // never taken over by CopyFrom
constexpr uint32_t kGEOM_NormalsDirty = 4;     // element normals out of date
constexpr uint32_t kGEOM_Shared = 16;          // held by more than one owner (scene cache)

#pragma pack(push, 1)
// The packed element record; maxNumGroups / 32 group words (uint32) follow it, so a record is
// GEOM::ElementSize() bytes. Records sit unaligned in their block: reach the group words only
// through GEOM_ElementGroups / GEOM_SetElementGroups.
struct HvoElement {
  int32_t start;        // first corner in sets (and normalSets)
  int32_t count;        // number of corners
  int32_t flags;        // kGEOM_Elem* bits
  uint8_t kind;         // GEOM_ElementKind
  uint16_t material;    // index into the materials
  int32_t smoothGroup;  // smoothing word
};
#pragma pack(pop)
static_assert(sizeof(HvoElement) == 19, "the element head is 19 packed bytes");

inline uint32_t GEOM_ElementGroups(const HvoElement* e, int32_t word) {
  uint32_t w;
  std::memcpy(&w, reinterpret_cast<const char*>(e) + sizeof(HvoElement) + 4 * word, 4);
  return w;
}
inline void GEOM_SetElementGroups(HvoElement* e, int32_t word, uint32_t bits) {
  std::memcpy(reinterpret_cast<char*>(e) + sizeof(HvoElement) + 4 * word, &bits, 4);
}

struct HvoTextureVertex {
  float u, v;
};
struct HvoTextureElement {
  int32_t start;  // first texture corner in tSets
  int32_t count;  // 0: the element has no texture coordinates
};

// Texture coordinates; held in a one-element guarded block.
struct TEX_GEOM {
  HvoTextureVertex* tVerts;
  int32_t numTVerts;
  int32_t* tSets;
  int32_t numTSets;
  HvoTextureElement* tElems;  // one per element in a consistent mesh
  int32_t numTElems;
};

// A material entry of a mesh: a name, optionally bound to an engine material (not owned).
class BGeomMaterial {
 public:
  BGeomMaterial() = default;
  BGeomMaterial(const BGeomMaterial& other) { Assign(other); }
  BGeomMaterial& operator=(const BGeomMaterial& other) {
    Assign(other);
    return *this;
  }
  // Deletes the entry (nothing on null).
  virtual void Delete() { delete this; }
  // Null gives the empty name.
  virtual void SetName(const char* text);
  virtual ~BGeomMaterial() = default;
  // Name, binding and user data of other; nothing when other is this entry.
  virtual void Assign(const BGeomMaterial& other);

  BMaterialClassic* material = nullptr;  // an MEMaterial; not owned
  int64_t userData = 0;
  BString name;
};

using BGeomMaterialArray = BArray<BGeomMaterial>;

class GEOM {
 public:
  GEOM();  // 32 group bits
  // groupBits rounded up to a multiple of 32, at least 32. When the blocks cannot be allocated the
  // mesh has null blocks and behaves as empty.
  explicit GEOM(int32_t groupBits);
  GEOM(const GEOM&) = delete;
  GEOM& operator=(const GEOM&) = delete;

  virtual void Delete() { delete this; }
  // Brings every block to its count (existing blocks keep their leading contents, new ones are
  // zeroed); unless keepBindings, clears every material binding. 0, or at the first failure -2
  // (verts, normals), -3 (sets, normalSets), -4 (elems, elemNormals), -5 (tVerts), -6 (tSets),
  // -7 (tElems); from -3 on the mesh is cleared.
  virtual int AllocateMemory(bool keepBindings);
  // Sets the counts (texture counts too when texture coordinates exist or are asked for) and
  // sizes the blocks for direct filling; flags become 0. 0, or -1.
  virtual int ReallocateMemory(int32_t elements, int32_t vertices, int32_t corners,
                               int textureFollowsVertices, int32_t textureCorners,
                               int32_t textureVertices);
  // Empty mesh with 32 group bits and the default normal; storage and flags are kept.
  virtual void Clear();
  virtual void ClearTexture();
  // A new empty texture record replacing the old one; null on failure.
  virtual TEX_GEOM* AllocateTexture();
  // Null when out of range.
  virtual const char* GroupName(int64_t index) const;
  virtual void SetGroupName(int64_t index, const char* text);
  virtual int64_t NumGroupNames() const { return groupNames.GetCount(); }
  virtual void SetNumGroupNames(int64_t count);
  // The first group with exactly this name; -1 when none or for a null or empty text.
  virtual int FindGroupName(const char* text) const;
  // Finds or adds the group named text without its white space; *word gets its word index and
  // the result is its mask (0 for a null or empty text, or when the group count cannot grow).
  // stored receives the name when it was found (not when it was added).
  virtual uint32_t AddGroupName(const char* text, int32_t* word, BString* stored);
  virtual BGeomMaterialArray& Materials() { return materials; }
  virtual BGeomMaterialArray& SetMaterials(const BGeomMaterialArray& other);
  virtual BGeomMaterial* Material(int64_t index);
  virtual int64_t NumMaterials() const { return materials.GetCount(); }
  virtual void SetMaterial(int64_t index, const BGeomMaterial& entry);
  virtual void SetMaterialObject(int64_t index, BMaterialClassic* object);
  virtual void SetMaterialName(int64_t index, const char* text);
  virtual void SetNumMaterials(int64_t count);
  // Index of the first material of this exact name, appended when absent; -1 when it cannot be
  // appended.
  virtual int FindOrAddMaterial(const char* text);
  // Empties the name of every group no element belongs to.
  virtual void PurgeGroupNames();
  // Removes the materials no element uses and renumbers the elements' material.
  virtual void PurgeMaterials();
  // A new mesh (caller owns) with everything copied except material bindings and user data;
  // null on failure.
  virtual GEOM* Clone() const;
  // Replaces the contents by a copy of source. flags bit 0: take over source's flags (except
  // kGEOM_NotCopied); bit 1: keep the material bindings. This mesh, or null on failure.
  virtual GEOM* CopyFrom(const GEOM* source, int flags);
  // Grows the group capacity (rounded up to a multiple of 32), widening every element record.
  virtual void SetMaxNumGroups(int32_t count);
  virtual ~GEOM();
  // 0, or -1..-5 for the block that could not be allocated.
  virtual int Init(int32_t groupBits);

  int32_t ElementSize() const { return 19 + 4 * (maxNumGroups / 32); }
  int32_t GroupWords() const { return maxNumGroups / 32; }
  HvoElement* Element(int64_t index) {
    return reinterpret_cast<HvoElement*>(reinterpret_cast<char*>(elems) + index * ElementSize());
  }
  const HvoElement* Element(int64_t index) const {
    return reinterpret_cast<const HvoElement*>(reinterpret_cast<const char*>(elems) +
                                               index * ElementSize());
  }
  // Frees the texture record and its blocks.
  void FreeTexture();

  // --- building and editing ---
  // Drops vertices (removeVertices), normals and texture data (cleanTexture) that nothing refers
  // to. vertexMap (optional) gets, per old vertex, its new index or -1. True when something was
  // removed.
  bool RemoveUnused(bool removeVertices, bool cleanTexture, BArray<int32_t>* vertexMap);
  // New meshes (caller owns) with the elements of one group or one material; vertMap gives each
  // vertex's index in this mesh. Null when the group does not exist or on failure.
  GEOM* ExtractGroup(const char* groupName, bool keepGroups);
  GEOM* ExtractMaterial(const char* materialName, bool keepGroups);

  // --- measuring ---
  // One normal per element into caller's storage. 0, or -1 for null storage.
  int ComputeElementNormals(VERTEX* normals) const;
  // Element normals of faces into caller's storage and facing bit kGEOM_ElemFacesAway against
  // an eye at (0, 0, 1.1). 0, or -1 for null storage.
  int ComputeFacing(VERTEX* normals);
  // Per-vertex vectors from one vector per element (lines: perpendicular to segment and vector).
  // Reuses block (sized to numbVerts) or makes a new one; null on failure.
  VERTEX* ComputeLineNormals(const VERTEX* elementVectors, VERTEX* block) const;
  // Grows box (min x, y, z, max x, y, z) by every vertex.
  void AddToBox(float box[6]) const;

  // --- winding (GEOMOrient.cpp) ---
  // Reverses the corner order (vertex, normal and texture corners) of every element of two or
  // more corners, or only of those in the group; nothing for a name that is no group.
  void ReverseWinding(const char* groupName);
  // Reverses a face read as "f" (not deleted, under 120 corners) whose normal does not point
  // along direction.
  void FlipElementToward(int32_t element, const VERTEX& direction);
  // Turns every face reached from element through shared edges (edges: first two elements per
  // edge) to the side of the face it was reached from. Depth first with its own stack.
  void OrientFrom(int32_t element, BBitArray* visited, BEdgeTable* edges);
  // Up to 100 passes of OrientFrom, the first from the middle face (else face 0), each later one
  // from the highest element not yet reached.
  void MakeOrientationConsistent();

  // --- welding and splitting (GEOMWeld.cpp) ---
  // GEOM_WeldVertices without a group, and without a remap output.
  int WeldVertices(const VERTEX* key, int32_t* remap);
  int WeldGroupVertices(const VERTEX* key, const char* groupName);
  // Cuts faces of more than limit corners (points, lines and deleted elements are left alone)
  // by cutting off a convex corner, which for a polygon that is not convex must also be an ear,
  // until every piece has at most limit corners; each cut appends the triangle and the rest and
  // marks the element deleted. records (optional, one VERTEX per element; may move) gets the cut
  // element's record again for each piece. Polygons of more than 1,024 corners are cut into
  // their final pieces at once, without the intermediate rests. False when an allocation failed.
  bool SplitPolygons(int32_t limit, VERTEX** records);

  // --- groups and materials ---
  void AddMaterialElementsToGroup(const char* materialName, const char* groupName);
  void ClearGroupMembership(const char* groupName);
  void AssignMaterialToGroup(const char* materialName, const char* groupName);
  void MarkUsedVertices(BBitArray* used) const;
  int NormalsDirty() const { return (flags & kGEOM_NormalsDirty) ? 1 : 0; }

  VERTEX* verts = nullptr;
  int32_t* vertMap = nullptr;  // per vertex, its index in the mesh it was extracted from
  int32_t numbVerts = 0;
  int32_t* sets = nullptr;     // corner list: vertex index per corner
  int32_t numbSets = 0;
  HvoElement* elems = nullptr;
  int32_t numbElems = 0;
  TEX_GEOM* texGeom = nullptr;
  int32_t maxNumGroups = 32;
  uint32_t flags = 0;
  int32_t numbVNormals = 0;
  int32_t* normalSets = nullptr;  // normal index per corner
  VERTEX* normals = nullptr;      // normal 0 is the default (0, 0, 1)
  VERTEX* elemNormals = nullptr;
  BMutex mutex;                   // for the mesh's users; the container never takes it
  BGeomMaterialArray materials{8, 4};
  BArray<BString> groupNames{8, 4};
};

// Makes meshes and material entries for callers that build them through a factory.
class GEOM_Factory {
 public:
  virtual ~GEOM_Factory() = default;
  // Null when allocation fails; caller owns.
  virtual GEOM* NewGeom(int32_t groupBits);
  virtual BGeomMaterial* NewMaterial();
};

// Element filters of the extraction operations.
struct GEOM_GroupFilter {
  uint32_t mask;  // 0 matches nothing
  int32_t word;
};
struct GEOM_MaterialFilter {
  const BGeomMaterialArray* materials;  // not owned
  BString name;
};

// --- container functions (each accepts a null mesh) ---
GEOM* GEOM_Create();
GEOM* GEOM_CreateWithGroups(int32_t groupBits);
// A new mesh filled by CopyFrom(source, flags); null for a null source or on failure.
GEOM* GEOM_Duplicate(const GEOM* source, int flags);
GEOM* GEOM_Clone(const GEOM* geom);
void GEOM_Delete(GEOM* geom);
int GEOM_AllocateMemory(GEOM* geom);
int GEOM_FindGroupName(const GEOM* geom, const char* text);
uint32_t GEOM_AddGroupName(GEOM* geom, const char* text, int32_t* word, BString* stored);
void GEOM_PurgeGroupNames(GEOM* geom);
int GEOM_FindOrAddMaterial(GEOM* geom, const char* text);
void GEOM_PurgeMaterials(GEOM* geom);
// Adds the material "Preview" unless present.
void GEOM_EnsurePreviewMaterial(GEOM* geom);
// The mask of the first non-empty group named text and its word index; 0 (word 0) when none,
// 0 (word untouched) for a null mesh or text.
uint32_t GEOM_FindGroupBit(const GEOM* geom, const char* text, int32_t* word);
// An empty texture record; null on failure. Free with GEOM_DisposeTexture.
TEX_GEOM* GEOM_NewTexture();
void GEOM_DisposeTexture(TEX_GEOM* texture);
// text without its white-space characters (bytes of 128 and above stay); null gives "".
BString& GEOM_StripWhiteSpace(BString& result, const char* text);

// Brings elemNormals, sets and normalSets to the counts and every vertex, normal and texture
// index into range (out-of-range ones become 0). True when elemNormals already had one entry
// per element; false when it was made or resized, or on allocation failure.
bool GEOM_RepairIndices(GEOM* geom);
