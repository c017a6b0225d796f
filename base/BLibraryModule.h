// BLibraryModule and BPlugin - the binary contract between the engine and every plug-in shared
// object (media "*.qmp", renderer "*.hvoRenderPlugin", shader-node "*.halvoshader").
//
// A plug-in is an ELF shared object exporting `extern "C" int initLibModule(BLibraryModule*)`.
// It is handed the module and calls, through the virtual table, SetModuleInfo once and AddPlugin
// once per plug-in object, then returns 0 (a null module returns -1). The order of the virtual
// operations below and their argument lists are that contract: never reorder them. Plug-ins
// are recognised by their type number, never by dynamic_cast across the shared-object border.
// BPlugin is defined entirely in this header so that a plug-in links nothing of the host.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

enum BPluginType : int32_t {
  kBPluginShaderNode = 4,
  kBPluginMedia = 5,
  kBPluginRenderer = 6,
};

// Plug-in flag bit 0: the module deletes the object when the module is destroyed.
constexpr int32_t kBPluginOwnedByModule = 1;

// Copies text into a fixed field of `size` bytes. Over-long text is cut at the last whole UTF-8
// character that fits, so the field always holds valid, terminated text. False when it was cut.
inline bool BCopyTextField(char* field, size_t size, const char* text) {
  if (size == 0)
    return false;
  const size_t len = text ? std::strlen(text) : 0;
  size_t n = len < size - 1 ? len : size - 1;
  if (n < len)
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
      --n;
  if (n)
    std::memcpy(field, text, n);
  std::memset(field + n, 0, size - n);
  return n == len;
}

class BPlugin {
public:
  BPlugin(const char* internalName, const char* externalName, const char* description,
          int32_t version1, int32_t version2, int32_t type, int32_t flags)
      : fVersion1(version1), fVersion2(version2), fType(type), fFlags(flags) {
    BCopyTextField(fExternalName, sizeof fExternalName, externalName);
    BCopyTextField(fInternalName, sizeof fInternalName, internalName);
    BCopyTextField(fDescription, sizeof fDescription, description);
  }
  virtual ~BPlugin() {}

  int32_t GetFlags() const { return fFlags; }
  int32_t GetType() const { return fType; }
  int32_t GetVersion1() const { return fVersion1; }
  int32_t GetVersion2() const { return fVersion2; }
  const char* GetInternalName() const { return fInternalName; }
  const char* GetExternalName() const { return fExternalName; }
  const char* GetDescription() const { return fDescription; }

protected:
  uint64_t fReserved1 = 0;
  uint64_t fReserved2 = 0;
  char fExternalName[256];
  int32_t fVersion1;
  int32_t fVersion2;
  char fInternalName[256];
  char fDescription[1024];
  int32_t fType;
  int32_t fFlags;
};

class BLibraryModule;
using BInitLibModuleProc = int (*)(BLibraryModule*);

class BLibraryModule {
public:
  // path: the shared object's full path, UTF-8. A path of 1,024 bytes or more is refused:
  // Load then answers -1.
  explicit BLibraryModule(const char* path);
  virtual ~BLibraryModule();
  BLibraryModule(const BLibraryModule&) = delete;
  BLibraryModule& operator=(const BLibraryModule&) = delete;

  // Called by the plug-in (virtual slot 1). Over-long texts are cut to their fields.
  virtual void SetModuleInfo(const char* internalName, const char* externalName,
                             const char* description, int32_t version1, int32_t version2);
  // Called by the plug-in (virtual slot 2). The module owns the object only when its flags
  // have bit 0 set. False when the list cannot grow or the pointer is null.
  virtual bool AddPlugin(BPlugin* plugin);

  // Loads the shared object by its full path. 0, or -1 (LoadError tells why). A file that is
  // not a shared object of this machine, or is cut short, is refused before it is mapped.
  [[nodiscard]] int Load();
  // Calls initLibModule: -1 without a loaded object, when the export is no function or when
  // the call throws; -2 when the export is missing; else the plug-in's result (0 success;
  // loaded is set only then).
  [[nodiscard]] int InitModule();

  // The plug-in at a 0-based index; null outside 0..count-1 and for every index until
  // initLibModule succeeded.
  BPlugin* GetPlugin(int index) const;
  int GetPluginCount() const { return static_cast<int>(fPlugins.size()); }

  bool IsLoaded() const { return fLoaded == 1; }
  const char* GetPath() const { return fPath; }
  int32_t GetVersion1() const { return fVersion1; }
  int32_t GetVersion2() const { return fVersion2; }
  const char* GetInternalName() const { return fInternalName; }
  const char* GetExternalName() const { return fExternalName; }
  const char* GetDescription() const { return fDescription; }
  // A pointer of the loader's own, set before InitModule for the plug-in to read; not used here.
  void SetHostContext(void* context) { fHostContext = context; }
  void* GetHostContext() const { return fHostContext; }
  // Why Load or InitModule failed, for the loader's report; empty after success.
  const std::string& LoadError() const { return fLoadError; }

private:
  int32_t fLoaded = 0;
  void* fHandle = nullptr;
  BInitLibModuleProc fEntry = nullptr;
  char fPath[1024];
  bool fPathValid;
  int32_t fVersion1 = 0;
  int32_t fVersion2 = 0;
  char fInternalName[256];
  char fExternalName[256];
  char fDescription[1024];
  std::vector<BPlugin*> fPlugins;
  void* fHostContext = nullptr;
  std::string fLoadError;
};

// Whether a file name matches a plug-in pattern such as "*.qmp" (case-insensitive; '*' and '?'
// are the only wild cards).
bool BPluginNameMatches(const char* fileName, const char* pattern);
