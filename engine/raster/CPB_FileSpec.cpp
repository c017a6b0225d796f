// File specifications.

#include "engine/raster/CPB_FileSpec.h"

#include <unistd.h>

#include <cstring>
#include <string>

namespace {

bool set_text(CPB_FileSpec* spec, const std::string& text) {
  if (text.size() >= sizeof spec->text)
    return false;
  std::memcpy(spec->text, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

void CPB_ClearFileSpec(CPB_FileSpec* spec) {
  if (!spec)
    return;
  spec->valid = 0;
  spec->text[0] = 0;
}

void CPB_InitFileSpec(CPB_FileSpec* spec) {
  if (!spec)
    return;
  CPB_ClearFileSpec(spec);
  spec->valid = 1;
}

void CPB_MakeFileSpec(CPB_FileSpec* spec, const char* path, int32_t /*flag*/) {
  if (!spec)
    return;
  CPB_ClearFileSpec(spec);
  char cwd[sizeof spec->text];
  bool ok;
  if (!path || !*path) {
    ok = getcwd(cwd, sizeof cwd) && set_text(spec, cwd);
  } else if (std::strchr(path, '/') || std::strchr(path, '\\')) {
    ok = set_text(spec, path);
  } else {
    ok = getcwd(cwd, sizeof cwd) && set_text(spec, std::string(cwd) + "/" + path);
  }
  if (!ok)
    CPB_ClearFileSpec(spec);
  spec->valid = ok ? 1 : 0;
}
