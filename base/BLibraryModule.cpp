#include "base/BLibraryModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

BLibraryModule::BLibraryModule(const char* path) {
  const size_t len = path ? std::strlen(path) : 0;
  fPathValid = len > 0 && len < sizeof fPath;
  BCopyTextField(fPath, sizeof fPath, fPathValid ? path : "");
  std::memset(fInternalName, 0, sizeof fInternalName);
  std::memset(fExternalName, 0, sizeof fExternalName);
  std::memset(fDescription, 0, sizeof fDescription);
  fPlugins.reserve(8);
}

BLibraryModule::~BLibraryModule() {
  // Plug-ins go before the shared object: their code lives in it.
  for (BPlugin*& plugin : fPlugins) {
    if (plugin && (plugin->GetFlags() & kBPluginOwnedByModule))
      delete plugin;
    plugin = nullptr;
  }
  if (fHandle)
    dlclose(fHandle);
}

void BLibraryModule::SetModuleInfo(const char* internalName, const char* externalName,
                                   const char* description, int32_t version1,
                                   int32_t version2) {
  BCopyTextField(fInternalName, sizeof fInternalName, internalName);
  BCopyTextField(fExternalName, sizeof fExternalName, externalName);
  BCopyTextField(fDescription, sizeof fDescription, description);
  fVersion1 = version1;
  fVersion2 = version2;
}

bool BLibraryModule::AddPlugin(BPlugin* plugin) {
  if (!plugin)
    return false;
  try {
    fPlugins.push_back(plugin);
  } catch (...) {
    return false;
  }
  return true;
}

int BLibraryModule::Load() {
  fLoadError.clear();
  if (!fPathValid) {
    fLoadError = "path is empty or too long";
    return -1;
  }
  if (fHandle)
    return 0;
  // Always by path: a bare name would make the loader search the system's library folders.
  std::string path(fPath);
  if (path[0] != '/') {
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) {
      fLoadError = "cannot resolve a relative path";
      return -1;
    }
    path = std::string(cwd) + "/" + path;
    std::free(cwd);
  }
  fHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!fHandle) {
    const char* why = dlerror();
    fLoadError = why ? why : "cannot load";
    return -1;
  }
  return 0;
}

int BLibraryModule::InitModule() {
  if (!fHandle)
    return -1;
  dlerror();
  fEntry = reinterpret_cast<BInitLibModuleProc>(dlsym(fHandle, "initLibModule"));
  if (!fEntry) {
    fLoadError = "no initLibModule export";
    return -2;
  }
  const int rc = fEntry(this);
  fLoaded = rc == 0 ? 1 : 0;
  if (rc != 0)
    fLoadError = "initLibModule failed with " + std::to_string(rc);
  return rc;
}

BPlugin* BLibraryModule::GetPlugin(int index) const {
  if (fLoaded == 0 || index < 0 || index >= GetPluginCount())
    return nullptr;
  return fPlugins[static_cast<size_t>(index)];
}

namespace {
bool match_from(const char* s, const char* p) {
  for (; *p; ++p) {
    if (*p == '*') {
      for (const char* t = s;; ++t) {
        if (match_from(t, p + 1))
          return true;
        if (!*t)
          return false;
      }
    }
    if (!*s)
      return false;
    if (*p != '?' && std::tolower(static_cast<unsigned char>(*p)) !=
                         std::tolower(static_cast<unsigned char>(*s)))
      return false;
    ++s;
  }
  return *s == 0;
}
}  // namespace

bool BPluginNameMatches(const char* fileName, const char* pattern) {
  return fileName && pattern && match_from(fileName, pattern);
}
