#include "engine/scene/HEUniverse.h"

#include "base/BFile.h"
#include "base/BHalvoPath.h"
#include "engine/scene/HETempFolder.h"
#include "engine/strings/GetStringRes.h"
#include "engine/strings/HEStringTable.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

struct UniverseState {
  HEUniverse* current = nullptr;
  int32_t count = 0;
  std::unique_ptr<BString> tempFolder;
  BString contentRoot;
  BString product = "Halvo";
  BString version = "11";
};

UniverseState& State() {
  static UniverseState state;
  return state;
}

// Creates every missing folder of the path.
void MakeFolders(const std::string& path, mode_t mode) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/')
      mkdir(path.substr(0, i).c_str(), mode);
  }
}

bool OnMainThread() {
  return gettid() == getpid();
}

}  // namespace

HEUniverse::HEUniverse(const char* applicationFolder)
    : fApplicationFolder(applicationFolder ? applicationFolder : "") {
  State().current = this;
  ++State().count;
  if (State().contentRoot.IsEmpty())
    State().contentRoot = fApplicationFolder;
  // The process's string table, read once from the content folder.
  HEEnsureGlobalStringTable(State().contentRoot.String());
}

HEUniverse::~HEUniverse() {
  UniverseState& state = State();
  if (state.current == this)
    state.current = nullptr;
  if (--state.count == 0)
    state.contentRoot.Empty();
  state.tempFolder.reset();
  if (fLog)
    fLog->Close();
}

HEUniverse* HEUniverse::Current() {
  return State().current;
}

void HEUniverse::SetCurrent(HEUniverse* universe) {
  State().current = universe;
}

int32_t HEUniverse::Count() {
  return State().count;
}

BString HEUniverse::LogFilePath() const {
  BString folder = HECurrentTempFolderPath();
  if (folder.IsEmpty())
    return BString();
  return BString::FromFormat("%s/Halvo.log", folder.String());
}

bool HEUniverse::OpenLog() {
  if (fLog)
    fLog->Close();
  fLog.reset();
  BString path = LogFilePath();
  if (path.IsEmpty())
    return false;
  fLog.reset(BOpenFile(path.String(), 0x002, false));
  return fLog != nullptr;
}

void HEUniverse::Log(const char* category, const char* message) {
  if (!fLog || !OnMainThread())
    return;
  fLog->Printf("%s: %s\n", category ? category : "", message ? message : "");
  fLog->Flush();
}

void HEUniverse::LogCurrent(const char* category, const char* message) {
  if (HEUniverse* universe = Current())
    universe->Log(category, message);
}

BString HEUniverse::PreferenceFolder() {
  std::string base;
  const char* config = getenv("XDG_CONFIG_HOME");
  if (config && *config == '/') {
    base = config;
  } else {
    const char* home = getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  std::string folder =
      base + "/" + State().product.String() + "/" + State().version.String();
  MakeFolders(folder, 0700);
  return BString(folder.c_str());
}

BString HEUniverse::ResourcePath(int32_t item) {
  BString text = GetStringRes(2032, item);
  if (text.IsEmpty())
    return text;
  std::string relative = text.String();
  for (char& c : relative)
    if (c == '\\')
      c = '/';
  // A relative item only: outside text never names a place beyond the application root.
  if (relative.empty() || relative[0] == '/' || relative.find("..") != std::string::npos)
    return BString();
  BString root = BGetAppRootFolder();
  if (root.IsEmpty())
    return BString(relative.c_str());
  return BString::FromFormat("%s/%s", root.String(), relative.c_str());
}

BString HEUniverse::ContentRoot() {
  return State().contentRoot;
}

void HEUniverse::SetContentRoot(const char* folder) {
  State().contentRoot = folder ? folder : "";
}

void HEUniverse::SetProductName(const char* product, const char* version) {
  State().product = product && *product ? product : "Halvo";
  State().version = version && *version ? version : "11";
}

BString HECurrentTempFolderPath() {
  if (State().tempFolder)
    return *State().tempFolder;
  return HETempFolderPath();
}

void HESetTempFolderPath(const char* path) {
  if (!path || !*path) {
    State().tempFolder.reset();
    return;
  }
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  MakeFolders(folder, 0700);
  State().tempFolder = std::make_unique<BString>(folder.c_str());
}
