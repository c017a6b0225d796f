// The engine's geometry files: Wavefront OBJ text ("obj") and its gzip-compressed twin ("obz").
// The reader takes vertices, texture vertices, normals, faces ("f", "fo"), lines ("l"), points
// ("p"), groups ("g"), smoothing ("s") and materials ("usemtl") and skips everything else; the
// writer writes exactly that subset. Numbers are read and written in the "C" form whatever the
// process locale is.
#pragma once

#include <cstdint>

#include "base/BString.h"
#include "engine/geometry/GEOM.h"

class BFile;

// Called with the fraction read (0..1); returning 1 cancels the read.
using GEOM_OBJProgress = int (*)(float fraction);

// Reads an OBJ text from an open file (left open, rewound once) into a new mesh (caller owns).
// Null on a failed allocation, a cancelled read or a file beyond the reader's limits (more than
// kGEOM_MaxReadGroups groups or 65,536 materials); error (optional) then says why. Indices out of
// range are repaired to 0.
GEOM* GEOM_ParseOBJ(BFile* file, GEOM_OBJProgress progress, BString* error = nullptr);
// Adds the file's upper-bound counts to the counters and leaves the file at its end. False when a
// count does not fit 32 bits.
bool GEOM_CountOBJ(BFile* file, int32_t* vertices, int32_t* corners, int32_t* elements,
                   int32_t* normals, int32_t* textureVertices);

// Locates (search paths, then the obj/obz twin), opens and reads a geometry file under the
// process-wide geometry-reading lock; gives it the material "Preview" when it names none and
// purges unused materials. usedPath (optional) receives the located path whenever a file opened.
// Null when no file opens or reading fails.
GEOM* GEOM_ReadGeometryFile(const char* path, GEOM_OBJProgress progress, BString* usedPath);
// Three line elements along the axes, half-length h, material "Preview"; null on failure.
GEOM* GEOM_MakeAxisCross(float h);
// Drops texture coordinates and the mesh's own normals; returns geom.
GEOM* GEOM_StripTexturesAndNormals(GEOM* geom);

// Writes geom as OBJ to path (gzip-compressed when BGetCompressFiles is set), replacing the file
// only when everything was written, then deletes the obj/obz twin. Repairs geom's indices first
// and drops an empty texture record. False for a null mesh or any open, write or close failure.
bool GEOM_WriteOBJ(const char* path, GEOM* geom);

// Groups a read file may name before the read is refused: element records grow by 4 bytes per 32
// groups, so this bounds what a hostile file can make the reader allocate per element.
constexpr int32_t kGEOM_MaxReadGroups = 1024;
