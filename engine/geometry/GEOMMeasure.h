// Measuring meshes: polygon normals and planes, element and vertex normals, texture tangents,
// element centres, boxes (min x, y, z, max x, y, z; empty = 1e15 / -1e15). Arrays returned are
// guarded blocks the caller frees with BMemBlockDispose.
#pragma once

#include <cstdint>

#include "engine/geometry/GEOM.h"

// Newell's normal of the closed polygon (nothing written for n = 0); normalise gives a unit
// vector, (0, 0, 0) for a degenerate polygon.
void BPolygonNormal(const VERTEX* points, int32_t n, VERTEX* normal, bool normalise);
// a, b, c (unit normal) and d with a x + b y + c z + d = 0.
void BPolygonPlane(const VERTEX* points, int32_t n, float plane[4]);
// Moves point onto the polygon's plane and, when it falls outside, onto the nearest edge. 1.
int BSnapPointToPolygon(const VERTEX* points, int32_t n, VERTEX* point);

// Per element the average corner position, and (optional) the average texture coordinate
// (u, v pairs).
void GEOM_ElementCenters(const GEOM* geom, VERTEX* centres, float* textureCentres);
// Per element the u and v tangent directions (6 floats), from its first three corners; null
// without texture coordinates or on failure.
float* GEOM_ComputeElementTangents(const GEOM* geom);
// Per-vertex normals (new block into *normals) and, with vertexTangents (caller's storage, 6
// floats per vertex), per-vertex tangent pairs from elementTangents. 1, or 0 on failure.
int GEOM_ComputeVertexNormalsAndTangents(const GEOM* geom, const VERTEX* elementVectors,
                                         VERTEX** normals, const float* elementTangents,
                                         float* vertexTangents);

// Vertex box and its centre; nine zeros without vertices.
void GEOM_GetBoundsAndCenter(const GEOM* geom, float* minX, float* minY, float* minZ,
                             float* maxX, float* maxY, float* maxZ, float* cx, float* cy,
                             float* cz);
// Box of the corners of faces (and lines with includeLines) that are not deleted, every
// stride-th element; the empty box and centre 0 when none qualifies.
void GEOM_GetElementBounds(const GEOM* geom, float* minX, float* minY, float* minZ, float* maxX,
                           float* maxY, float* maxZ, float* cx, float* cy, float* cz,
                           bool includeLines);
void GEOM_GetElementBoundsStrided(int32_t stride, const GEOM* geom, float* minX, float* minY,
                                  float* minZ, float* maxX, float* maxY, float* maxZ, float* cx,
                                  float* cy, float* cz, bool includeLines);

void BBox3Reset(float box[6]);
// b grows to enclose a; nothing when either is null.
void BBox3Union(const float* a, float* b);
void BBox3AddPoints(const VERTEX* points, int32_t n, float box[6]);
void BBox3Corners(VERTEX corners[8], const float box[6]);
