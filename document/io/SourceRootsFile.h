#pragma once
// "SourceRoots.json": the user's library locations (Custom roots), kept in the preferences
// folder and read when the document controller starts.

#include "document/io/SourceRoot.h"

#include <cstdint>

// Writes every Custom root with a name, in set order. 0 on success, else the writer's code.
[[nodiscard]] int32_t SaveSourceRootsFile(const SourceRootSet& roots, const char* path);
// Adds the file's roots as Custom roots. A missing, unparsable or malformed file adds nothing.
void LoadSourceRootsFile(SourceRootSet& roots, const char* path);
