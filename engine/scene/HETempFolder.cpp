#include "engine/scene/HETempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

BString HETempFolderPath() {
  const char* tmp = getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/')
    base.pop_back();
  // Per user and private: other users can neither read frame files nor plant them.
  std::string folder = base + "/halvo-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0) {
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
      return BString();
    if ((st.st_mode & 077) != 0)
      chmod(folder.c_str(), 0700);
  }
  return BString(folder.c_str());
}

BString HETextureCachePath(const char* path) {
  BString temp = HETempFolderPath();
  if (temp.Length() == 0)
    return BString();
  std::string folder = std::string(temp.String()) + "/HalvoTextureCache";
  mkdir(folder.c_str(), 0700);
  std::string name = path ? path : "";
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos)
    name.erase(0, slash + 1);
  return BString((folder + "/" + name + ".exr").c_str());
}
