#pragma once
// The engine's temporary folder and the texture cache folder inside it.

#include "base/BString.h"

// The engine's temporary folder: a private per-user folder (mode 0700) under $TMPDIR or /tmp,
// created when missing. Ends without a separator.
BString HETempFolderPath();
// The temporary folder joined with "HalvoTextureCache" (created when missing), the path's file
// name with its extension, and ".exr".
BString HETextureCachePath(const char* path);
