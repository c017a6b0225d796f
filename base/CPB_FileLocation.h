// File specifications of the rasteriser's platform layer: a valid byte followed by the path as
// NUL-terminated UTF-8 text. The same record as engine/raster/CPB_FileLocation.h, kept here so that
// the file object and the XML tree of this library need nothing above it.
#pragma once

#include <cstdint>

struct CPB_FileLocation {
  uint8_t valid;    // 1 when the record names a path
  char text[4096];  // the path, zero-terminated
};

// Sets the first two bytes to 0: an empty, invalid record.
void CPB_ClearFileSpec(CPB_FileLocation* spec);
// Empties the record and marks it valid with an empty text.
void CPB_InitFileSpec(CPB_FileLocation* spec);
// An empty or null path gives the current folder; a text holding '\' or '/' is copied unchanged;
// a bare name is resolved against the current folder. valid is 1 on success, 0 otherwise (also
// when the path does not fit). flag is reserved.
void CPB_MakeFileSpec(CPB_FileLocation* spec, const char* path, int32_t flag);
