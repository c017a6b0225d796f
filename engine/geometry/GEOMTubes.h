// Tubes swept along line elements, and small mesh builders.
#pragma once

#include <cstdint>

#include "engine/geometry/GEOM.h"

// A new mesh (*out, caller owns) of tubes around every line (not deleted, two or more corners):
// per corner a ring of sides points, consecutive rings joined by quads. Rings run from the start
// diameter towards the end diameter; closeEnd ends each tube in the line's last point; surface
// moves each ring so that the line runs along the tube's side instead of its axis. With
// texture, one texture vertex per ring: (line index / (elements - 1), ring / (corners - 1)), u 0
// for a mesh of one element. 0; -1 null source or out, -2 the mesh (or counts beyond 2^31),
// -3 its texture record, -4 its blocks cannot be made.
int GEOM_LinesToTubes(const GEOM* source, float startDiameter, float endDiameter, int32_t sides,
                      bool closeEnd, bool texture, GEOM** out, bool surface);
// A new zeroed mesh of elements x corners vertices and corners (and with texture as many texture
// vertices and corners and one texture element per element); null on failure.
GEOM* GEOM_CreateSized(int32_t elements, int32_t corners, bool texture);
// Appends n new vertices (and normals, and texture vertices when the mesh has texture
// coordinates) and a polygon over them; nothing when an allocation fails.
void GEOM_AddPolygonWithNewVertices(GEOM* geom, const VERTEX* vertices, const float* uv, int32_t n,
                                    uint8_t kind, const VERTEX* normals);
// Least-squares plane (unit normal a, b, c and d); written only on success.
bool GEOM_FitPlane(const VERTEX* points, int32_t count, float plane[4]);
// The average of the points; (0, 0, 0) for none.
void GEOM_Centroid(const VERTEX* points, int32_t count, VERTEX* out);
