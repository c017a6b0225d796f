// The platform layer's process-wide record and the program's file specification.
#pragma once

#include "engine/raster/CPB_FileLocation.h"

struct CPB_Globals {
  // When set, the layer gives no program file path (hosts that keep the engine's files apart).
  char overrideFolder[4096];
};

// Starts the platform layer (idempotent) and lets the base library ask it for the program's
// file path. overrideFolder may be null.
void CPB_InitGlobals(const char* overrideFolder = nullptr);
// Stops it: CPB_GetGlobals is null again.
void CPB_FreeGlobals();
// The record, or null when the layer has not been started.
CPB_Globals* CPB_GetGlobals();

// Without a name and without an override folder: the full path of the running program's
// executable, true. With an override folder: writes nothing, false. With a name: that name in
// the program's folder (or in the override folder), true. False when the layer is not started
// or the path does not fit.
bool CPB_GetAppFileSpec(CPB_FileLocation* spec, const char* name = nullptr);
