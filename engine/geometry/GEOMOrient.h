// Winding and texture-coordinate operations on whole meshes (the element-level ones are members
// of GEOM). Every function accepts a null mesh.
#pragma once

#include <cstdint>

#include "engine/geometry/GEOM.h"

// Reverses every element and marks the element normals out of date. 0.
int GEOM_ReverseAllWindings(GEOM* geom, int32_t scratchSize);
// Reverses every element of three or more corners whose first three corners (last three first
// with reverse) turn against the sum of their normals (normalIndices is indexed like sets).
// 1 when an array is null, else 0.
int GEOM_OrientToNormals(GEOM* geom, int32_t scratchSize, int reverse, const VERTEX* normals,
                         const int32_t* normalIndices);
// Box of the texture vertices, at least the unit square. -1 without texture coordinates or for
// a null output, else 0.
int GEOM_TextureBounds(const GEOM* geom, float minimum[2], float maximum[2]);
// Mirrors u and/or v within the texture bounds. 0.
int GEOM_MirrorTextureCoordinates(GEOM* geom, int mirrorU, int mirrorV);
