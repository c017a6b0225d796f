// The engine library's start-up of the platform layer: the globals record of the counted memory
// (base/CPB_Memory.h), the folder bare file names resolve against, and the program file path the
// base library asks for.
#pragma once

#include "base/CPB_Memory.h"
#include "engine/raster/CPB_FileLocation.h"

// Library load: attaches the globals record once (later calls only change the folder) and lets
// the base library ask for the program's file path. With an override folder, bare names resolve
// there and the layer gives no program file path. False when the record cannot be attached.
[[nodiscard]] bool CPB_InitGlobals(const char* overrideFolder = nullptr);
// Library unload: detaches what CPB_InitGlobals attached and removes the folder and provider.
void CPB_FreeGlobals();

// Without a name and without an override folder: the full path of the running program's
// executable, true. With an override folder: writes nothing, false. With a name: that name in
// the program's folder (or in the override folder), true. False when the layer has not been
// started or the path does not fit.
bool CPB_GetAppFileSpec(CPB_FileLocation* spec, const char* name = nullptr);
