// Building and editing GEOM meshes: appending elements, bridging rings, moving and scaling,
// element groups and materials by name, checking and purging elements. Every function accepts a
// null mesh and then does nothing (or returns 0, false or null).
#pragma once

#include <cstdint>

#include "engine/geometry/GEOM.h"

// --- building ---

// Appends one element: n vertex indices, texture indices (stored only when the mesh has texture
// coordinates), kind, group words (null: none), material, normal indices (null: the default
// normal) and smoothing word. 1, or 0 when an allocation failed (what was appended stays).
int GEOM_AddPolygon(GEOM* geom, const int32_t* vertices, int32_t n, const int32_t* textures,
                    int32_t textureCount, uint8_t kind, const uint32_t* groups,
                    uint16_t material, const int32_t* normalIndices, int32_t smoothGroup);
// Joins each element of first..last to the next by quads when both have the same corner count.
void GEOM_BridgePolygons(GEOM* geom, int32_t first, int32_t last);
void GEOM_MarkElementDeleted(GEOM* geom, int32_t element);

void GEOM_Translate(GEOM* geom, float dx, float dy, float dz);
void GEOM_Scale(GEOM* geom, float factor);
// Moves the centre of the vertex box to the origin.
void GEOM_Center(GEOM* geom);
// Centres the mesh and scales its largest extent to 0.75.
void GEOM_NormalizeSize(GEOM* geom);

// The process-wide weld tolerance (1e-5 at start); not locked.
float GEOM_GetWeldTolerance();
void GEOM_SetWeldTolerance(float tolerance);

// A new block (BMemBlockDispose) with a copy of block's entries and room for at least room;
// null on failure.
VERTEX* GEOM_CopyVertexBlock(const VERTEX* block, int32_t room);
// Releases the array a one-pointer holder owns.
template <typename T>
inline void BFreeHeldArray(T** holder) {
  if (holder && *holder) {
    delete[] *holder;
    *holder = nullptr;
  }
}

// --- groups ---

void GEOM_RemoveMaterialElementsFromGroup(GEOM* geom, const char* material, const char* group);
void GEOM_AddGroupToGroup(GEOM* geom, const char* source, const char* target);
void GEOM_RemoveGroupFromGroup(GEOM* geom, const char* source, const char* target);
// Finds or adds the group and sets its bit on one element (element < numbElems).
void GEOM_AddElementToGroup(GEOM* geom, const char* group, int32_t element, BString* stored);
void GEOM_AddAllElementsToGroup(GEOM* geom, const char* group, BString* stored);
bool GEOM_ElementInGroup(const GEOM* geom, const char* group, int32_t element);
bool GEOM_GroupUsesVertex(const GEOM* geom, int32_t vertex, uint32_t mask, int32_t word);
// Element flag bits kGEOM_ElemNoGroup and kGEOM_ElemManyGroups from the group words.
void GEOM_MarkGroupMembership(GEOM* geom);
void GEOM_SetGroupSmoothing(GEOM* geom, int32_t value, const char* group);

// --- checking and removing ---

// Clamps materials; marks elements deleted whose corners leave the arrays or repeat a vertex;
// drops broken texture ranges (all texture coordinates when their element count is wrong).
void GEOM_ValidateElements(GEOM* geom);
// Removes deleted elements (with their texture ranges and element normals); uncovered corners
// get vertex 0.
void GEOM_PurgeDeletedElements(GEOM* geom);
void GEOM_DeleteGroupElements(GEOM* geom, const char* group);
// The largest corner count into *out; 0, or -1 for a null out.
int GEOM_MaxElementCorners(const GEOM* geom, int32_t* out);

// New meshes (caller owns) with the matching elements; null on failure.
GEOM* GEOM_ExtractGroupElements(const GEOM* geom, const GEOM_GroupFilter& filter,
                                bool keepGroups);
GEOM* GEOM_ExtractMaterialElements(const GEOM* geom, const GEOM_MaterialFilter& filter,
                                   bool keepGroups);

// --- state bits ---

bool GEOM_IsShared(const GEOM* geom);
void GEOM_SetShared(GEOM* geom, int shared);
void GEOM_MarkNormalsDirty(GEOM* geom);
void GEOM_ClearNormalsDirty(GEOM* geom);
