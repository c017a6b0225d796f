// File specifications. Kept in a file of their own: where engine/raster/ also provides these
// functions, a static link takes whichever it meets first and never both.
#include "base/CPB_FileLocation.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool set_text(CPB_FileLocation* spec, const std::string& text) {
  if (text.size() >= sizeof spec->text)
    return false;
  std::memcpy(spec->text, text.c_str(), text.size() + 1);
  return true;
}

std::string current_folder() {
  char* cwd = getcwd(nullptr, 0);
  if (!cwd)
    return std::string();
  std::string result(cwd);
  std::free(cwd);
  return result;
}

}  // namespace

void CPB_ClearFileSpec(CPB_FileLocation* spec) {
  if (!spec)
    return;
  spec->valid = 0;
  spec->text[0] = 0;
}

void CPB_InitFileSpec(CPB_FileLocation* spec) {
  if (!spec)
    return;
  CPB_ClearFileSpec(spec);
  spec->valid = 1;
}

void CPB_MakeFileSpec(CPB_FileLocation* spec, const char* path, int32_t /*flag*/) {
  if (!spec)
    return;
  CPB_ClearFileSpec(spec);
  bool ok;
  if (!path || !*path) {
    const std::string cwd = current_folder();
    ok = !cwd.empty() && set_text(spec, cwd);
  } else if (std::strchr(path, '/') || std::strchr(path, '\\')) {
    ok = set_text(spec, path);
  } else {
    const std::string cwd = current_folder();
    ok = !cwd.empty() && set_text(spec, cwd + "/" + path);
  }
  if (!ok)
    CPB_ClearFileSpec(spec);
  spec->valid = ok ? 1 : 0;
}
