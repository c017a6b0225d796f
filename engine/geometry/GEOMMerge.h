// Merging several meshes into one, with per-vertex and per-element records kept in step.
#pragma once

#include <cstdint>

#include "engine/geometry/GEOM.h"

// Merges n meshes (each first loses its deleted elements) into *result (caller owns). Materials
// bound to the same engine material (all unbound ones count as one) become one; unless
// keepGroupNames, group names of input i become "name:l<i>"; unless keepMaterialNames, equal
// material names are numbered "name:<k>". vertexExtras / elementExtras (optional, one array of
// numbVerts / numbElems records per input) are concatenated into new guarded blocks (caller
// disposes), the element records dropped with the elements the final check removes.
// 0; -1 null result, -2 no inputs (or a null input), -3 the material table, -4 the mesh (or
// sums beyond 2^31), -5 its texture record, -6 its blocks cannot be made; 1 / 2 the vertex /
// element records cannot be allocated (the checked mesh is handed out all the same).
int GEOM_Merge(int32_t n, GEOM* const* inputs, GEOM** result, VERTEX* const* vertexExtras,
               VERTEX** mergedVertexExtras, VERTEX* const* elementExtras,
               VERTEX** mergedElementExtras, int keepGroupNames, int keepMaterialNames);
