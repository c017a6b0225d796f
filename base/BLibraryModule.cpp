#include "base/BLibraryModule.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace {

#if defined(__x86_64__)
constexpr uint16_t kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kHostMachine = EM_AARCH64;
#else
#error "a plug-in host needs its ELF machine number"
#endif

bool read_at(int fd, void* out, size_t n, uint64_t offset) {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = pread(fd, static_cast<char*>(out) + done, n - done,
                            static_cast<off_t>(offset + done));
    if (r <= 0)
      return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

// The loader maps every loadable segment of a shared object straight from the file; a page that
// lies past the end of a cut file raises SIGBUS in the loader itself. So before dlopen: a 64-bit
// shared object of this machine whose program headers and loadable segments all lie inside the
// file. Empty when it does, else why not.
std::string check_elf(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return "cannot open the file";
  std::string why;
  struct stat st;
  Elf64_Ehdr h;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else if (!read_at(fd, &h, sizeof h, 0) || std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0) {
    why = "not an ELF file";
  } else if (h.e_ident[EI_CLASS] != ELFCLASS64 || h.e_ident[EI_DATA] != ELFDATA2LSB ||
             h.e_type != ET_DYN || h.e_machine != kHostMachine ||
             h.e_phentsize != sizeof(Elf64_Phdr) || h.e_phnum == 0) {
    why = "not a shared object for this machine";
  } else {
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    const uint64_t table = static_cast<uint64_t>(h.e_phnum) * sizeof(Elf64_Phdr);
    if (h.e_phoff > size || table > size - h.e_phoff)
      why = "the file is cut short";
    for (uint16_t i = 0; why.empty() && i < h.e_phnum; ++i) {
      Elf64_Phdr ph;
      if (!read_at(fd, &ph, sizeof ph, h.e_phoff + i * sizeof ph))
        why = "the file is cut short";
      else if (ph.p_type == PT_LOAD && (ph.p_offset > size || ph.p_filesz > size - ph.p_offset))
        why = "the file is cut short";
    }
  }
  close(fd);
  return why;
}

}  // namespace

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
  const std::string damaged = check_elf(path.c_str());
  if (!damaged.empty()) {
    fLoadError = damaged;
    return -1;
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
  void* symbol = dlsym(fHandle, "initLibModule");
  if (!symbol) {
    fLoadError = "no initLibModule export";
    return -2;
  }
  // Only a function is called: a data object of that name would be jumped into.
  Dl_info info;
  void* found = nullptr;
  const bool known = dladdr1(symbol, &info, &found, RTLD_DL_SYMENT) != 0;
  const auto* entry = static_cast<const ElfW(Sym)*>(found);
  if (!known || !entry ||
      (ELF64_ST_TYPE(entry->st_info) != STT_FUNC &&
       ELF64_ST_TYPE(entry->st_info) != STT_GNU_IFUNC)) {
    fLoadError = "initLibModule is not a function";
    return -1;
  }
  fEntry = reinterpret_cast<BInitLibModuleProc>(symbol);
  int rc;
  try {
    rc = fEntry(this);
  } catch (...) {
    // No exception leaves a plug-in's entry: the module is dropped instead.
    rc = -1;
    fLoaded = 0;
    fLoadError = "initLibModule threw an exception";
    return rc;
  }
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
