// Welding vertices within the weld tolerance and splitting polygons into pieces of at most a
// given corner count.
#pragma once

#include <cstdint>

#include "engine/geometry/GEOM.h"

// Makes corners that refer to vertices within the weld tolerance (GEOM_GetWeldTolerance) of each
// other in x, y and z (and, with key, in its three components too) refer to one of them: in x
// order, each vertex takes the target of the last earlier vertex it matches, so chains share one
// target. A tolerance of 0 welds equal positions. Only the corners of the group's elements
// change when a group name is given. remap (optional, numbVerts entries, written only without a
// key) receives every vertex's target. Vertices are not removed; the mesh's own normals are
// dropped (every corner takes the default normal). 0, -1 for a null mesh, -2 when the working
// table cannot be allocated.
int GEOM_WeldVertices(GEOM* geom, const VERTEX* key, const char* groupName, int32_t* remap);
