// The platform layer's globals.

#include "engine/raster/CPB_Globals.h"

#include "base/BHalvoPath.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::unique_ptr<CPB_Globals> gGlobals;

std::string program_file() {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0)
    return std::string();
  return std::string(exe, static_cast<size_t>(n));
}

bool provide_program_file(BString* programFile) {
  CPB_FileLocation spec;
  CPB_ClearFileSpec(&spec);
  if (!CPB_GetAppFileSpec(&spec))
    return false;
  *programFile = spec.text;
  return true;
}

}  // namespace

void CPB_InitGlobals(const char* overrideFolder) {
  if (!gGlobals)
    gGlobals = std::make_unique<CPB_Globals>();
  gGlobals->overrideFolder[0] = 0;
  if (overrideFolder && std::strlen(overrideFolder) < sizeof gGlobals->overrideFolder)
    std::strcpy(gGlobals->overrideFolder, overrideFolder);
  BSetAppFileProvider(&provide_program_file);
}

void CPB_FreeGlobals() {
  BSetAppFileProvider(nullptr);
  gGlobals.reset();
}

CPB_Globals* CPB_GetGlobals() {
  return gGlobals.get();
}

bool CPB_GetAppFileSpec(CPB_FileLocation* spec, const char* name) {
  if (!spec || !gGlobals)
    return false;
  const bool overridden = gGlobals->overrideFolder[0] != 0;
  std::string text;
  if (!name || !*name) {
    if (overridden)
      return false;
    text = program_file();
  } else {
    std::string folder = overridden ? std::string(gGlobals->overrideFolder) : program_file();
    if (!overridden) {
      const size_t slash = folder.rfind('/');
      folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    }
    text = folder + "/" + name;
  }
  if (text.empty() || text.size() >= sizeof spec->text)
    return false;
  std::memcpy(spec->text, text.c_str(), text.size() + 1);
  spec->valid = 1;
  return true;
}
