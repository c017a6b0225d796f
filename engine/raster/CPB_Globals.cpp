// The platform layer's globals.

#include "engine/raster/CPB_Globals.h"

#include "base/BHalvoPath.h"

namespace {

bool gStarted = false;

bool provide_program_file(BString* programFile) {
  CPB_FileLocation spec;
  CPB_ClearFileSpec(&spec);
  if (!CPB_GetAppFileSpec(&spec))
    return false;
  *programFile = spec.path;
  return true;
}

}  // namespace

bool CPB_InitGlobals(const char* overrideFolder) {
  if (!gStarted && !CPB_GlobalsStartup())
    return false;
  gStarted = true;
  CPB_SetBaseFolder(overrideFolder);
  BSetAppFileProvider(&provide_program_file);
  return true;
}

void CPB_FreeGlobals() {
  if (!gStarted)
    return;
  BSetAppFileProvider(nullptr);
  CPB_SetBaseFolder(nullptr);
  CPB_GlobalsShutdown();
  gStarted = false;
}

bool CPB_GetAppFileSpec(CPB_FileLocation* spec, const char* name) {
  if (!spec || !gStarted)
    return false;
  if (!name || !*name) {
    if (CPB_GetBaseFolder()[0])
      return false;
    CPB_InitFileSpec(spec);
    return CPB_ModuleFileSpec(spec, nullptr);
  }
  const char* base = CPB_GetBaseFolder();
  if (!base[0]) {
    CPB_InitFileSpec(spec);
    return CPB_ModuleFileSpec(spec, name);
  }
  return CPB_ComposeFileSpec(spec, nullptr, base, name, nullptr);
}
