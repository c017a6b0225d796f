#include "image/media/BMediaHost.h"

#include "base/BFolderIterator.h"
#include "base/BHalvoPath.h"
#include "base/BLibraryModule.h"
#include "base/BString.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

// ==== Process-wide state ====

namespace {

struct MediaHostState {
  std::string pluginFolder;
  BArray<BLibraryModule*> modules;
  int32_t openOption = 0;
  BSortedArrayString presetFolders{true};  // sorted by bytes
  bool presetsCollected = false;
  BArray<BMediaPreset*> presets{8, 4};
  BMediaPresetReportCallback report = nullptr;
};

MediaHostState& host() {
  static MediaHostState state;
  return state;
}

bool is_folder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_absolute(const std::string& text) {
  if (text.size() < 2)
    return false;
  if (text[0] == '/' || text[0] == '\\')
    return true;
  return ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
         text[1] == ':';
}

std::string native_separators(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty())
    return name;
  if (folder.back() == '/')
    return folder + name;
  return folder + "/" + name;
}

// A text relative to the application root (a native or colon path), resolved.
std::string resolve_against_root(const std::string& text) {
  BHalvoPath path(text.c_str(), kPathNative);
  return path.GetNativePath();
}

// Entries of a folder matching a pattern, files and folders, without "." and "..", hidden
// entries skipped, in the file system's order.
std::vector<std::string> list_folder(const std::string& folder, const char* pattern) {
  std::vector<std::string> names;
  BFolderIterator iterator;
  iterator.Open(BString(folder.c_str()));
  if (!iterator.IsOpen())
    return names;
  BString name;
  for (bool more = iterator.Restart(&name, BString(pattern), kFolderFiles | kFolderFolders); more;
       more = iterator.Next(&name))
    names.push_back(name.String());
  return names;
}

bool path_less(const char* a, const char* b) {
  return std::strcmp(a, b) < 0;  // strcmp compares bytes as unsigned values
}

}  // namespace

// ==== Scan ====

int32_t BLoadMediaPlugins(void* hostData, const char* folder, int32_t openOption,
                          BMediaLabelCallback labelCallback) {
  MediaHostState& state = host();
  state.openOption = openOption;
  if (folder && is_folder(folder))
    state.pluginFolder = folder;
  else
    state.pluginFolder = resolve_against_root("Runtime\\Plugins");

  // Every module is loaded by its full path; the process's current folder never changes.
  std::vector<std::unique_ptr<BLibraryModule>> added;
  char full[PATH_MAX];
  if (realpath(state.pluginFolder.c_str(), full) && is_folder(full)) {
    const std::string base = full;
    for (const std::string& name : list_folder(state.pluginFolder, "*.qmp")) {
      std::string path = join(base, name);
      // A module file already listed by an earlier scan is not loaded a second time.
      bool listed = false;
      for (int64_t m = 0; m < state.modules.GetCount() && !listed; ++m)
        listed = path == state.modules[m]->GetPath();
      if (listed || path.size() >= 1024)
        continue;
      auto module = std::make_unique<BLibraryModule>(path.c_str());
      module->SetHostContext(hostData);
      added.push_back(std::move(module));
    }
  }

  // From the last listed to the first: load, describe, keep the ones that qualify.
  int32_t count = 0;
  for (size_t i = added.size(); i-- > 0;) {
    BLibraryModule* module = added[i].get();
    bool ok = module->Load() == 0 && module->InitModule() == 0 && module->IsLoaded() &&
              module->GetVersion1() > 0 && module->GetVersion2() > 0;
    if (!ok) {
      added.erase(added.begin() + long(i));
      continue;
    }
    for (int k = 0; k < module->GetPluginCount(); ++k) {
      BPlugin* plugin = module->GetPlugin(k);
      if (plugin && plugin->GetType() == kBPluginMedia && plugin->GetVersion1() > 0)
        ++count;
    }
  }

  // In listing order, each at its sorted place; equal paths go after the ones listed.
  for (auto& module : added) {
    int64_t at = 0;
    while (at < state.modules.GetCount() && !path_less(module->GetPath(), state.modules[at]->GetPath()))
      ++at;
    if (state.modules.InsertAt(at, module.get()))
      module.release();
  }

  if (labelCallback)
    for (int64_t m = 0; m < state.modules.GetCount(); ++m)
      for (int k = 0; k < state.modules[m]->GetPluginCount(); ++k)
        if (BMediaPlugin* media = BAsMediaPlugin(state.modules[m]->GetPlugin(k)))
          media->SetHostCallback(labelCallback, hostData);

  return count;
}

void BSetMediaOpenOption(int32_t option) {
  host().openOption = option;
}

int32_t BGetMediaOpenOption() {
  return host().openOption;
}

const BArray<BLibraryModule*>& BGetMediaModules() {
  return host().modules;
}

const char* BGetMediaPluginFolder() {
  return host().pluginFolder.c_str();
}

// ==== Presets ====

void BAddMediaPresetFile(const char* folder) {
  if (!folder)
    return;
  host().presetFolders.Insert(BString(resolve_against_root(folder).c_str()));
}

void BSetMediaPresetReportCallback(BMediaPresetReportCallback callback) {
  host().report = callback;
}

void BLoadPresetFileForPlugin(BMediaPlugin* plugin, const char* presetFolder,
                              const char* modulePath) {
  if (!plugin || !presetFolder || !modulePath)
    return;
  std::string folder = is_absolute(presetFolder) ? native_separators(presetFolder)
                                                 : BPath(presetFolder, kPathNative).GetNativePath();
  std::string module = native_separators(modulePath);
  size_t slash = module.rfind('/');
  std::string name = slash == std::string::npos ? module : module.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos)
    name.erase(dot);
  std::string search = join(folder, name);
  for (const std::string& entry : list_folder(search, "*.xml")) {
    std::string path = join(search, entry);
    bool gave = plugin->LoadPresetFile(path.c_str());
    if (host().report)
      host().report(path.c_str(), int32_t(plugin->GetPresetCount()), gave);
  }
}

BArray<BMediaPreset*>* BGetMediaPresets() {
  MediaHostState& state = host();
  if (!state.presetsCollected) {
    state.presetFolders.Insert(BString(state.pluginFolder.c_str()));
    for (int64_t m = 0; m < state.modules.GetCount(); ++m) {
      BLibraryModule* module = state.modules[m];
      for (int k = 0; k < module->GetPluginCount(); ++k) {
        BMediaPlugin* media = BAsMediaPlugin(module->GetPlugin(k));
        if (!media)
          continue;
        for (size_t f = 0; f < state.presetFolders.GetCount(); ++f)
          BLoadPresetFileForPlugin(media, state.presetFolders[f].String(), module->GetPath());
        for (uint64_t p = 0; p < media->GetPresetCount(); ++p)
          state.presets.Append(media->GetPreset(p));
      }
    }
    state.presetsCollected = true;
  }
  auto* copy = new (std::nothrow) BArray<BMediaPreset*>(8, 4);
  if (copy)
    *copy = state.presets;
  return copy;
}

// ==== Opening movies ====

BMediaFile* BOpenMediaFile(const char* path, int32_t mode, uint32_t openOption) {
  if (!path)
    return nullptr;
  const BArray<BLibraryModule*>& modules = host().modules;
  for (int64_t m = 0; m < modules.GetCount(); ++m)
    for (int k = 0; k < modules[m]->GetPluginCount(); ++k)
      if (BMediaPlugin* media = BAsMediaPlugin(modules[m]->GetPlugin(k)))
        if (BMediaFile* file = media->OpenFile(path, mode, openOption, nullptr))
          return file;
  return nullptr;
}

BMediaFile* BOpenMediaFile(const char* path, uint32_t openOption) {
  return BOpenMediaFile(path, 0, openOption);
}

// ==== Labels ====

static BMediaLabelLookup gLabelLookup = nullptr;

void BSetMediaLabelLookup(BMediaLabelLookup lookup) {
  gLabelLookup = lookup;
}

const char* BMediaPluginLabel(void*, uint32_t optionId, int32_t) {
  static const char* const kLabels[42] = {
      "Constraint", "Quality", "Bitrate", "Video Quality", "Lossless", "Max", "Min", "Low",
      "Normal", "High", "H.264 Profile", "Simple", "Base", "Main", "High", "Video Bitrate",
      "Low (2000 kbit)", "Medium (5000 kbit)", "High (10000 kbit)", "Audio Channels", "Mono",
      "Stereo", "Audio Sample Rate", "44100", "48000", "Encoded Audio Rate", "96 Kbps",
      "128 Kbps", "160 Kbps", "192 Kbps", "DV Type", "NTSC", "PAL", "DV Format", "DVSD", "DVHD",
      "DVSL", "DV Resolution", "720x480", "360x240", "180x120", "88x60"};
  if (optionId < 1 || optionId > 42)
    return "BadTrans";
  if (!gLabelLookup)
    return kLabels[optionId - 1];
  // Localized texts are looked up once and kept for the life of the process.
  static std::mutex lock;
  static std::unique_ptr<std::string> localized[42];
  std::lock_guard<std::mutex> hold(lock);
  std::unique_ptr<std::string>& text = localized[optionId - 1];
  if (!text) {
    BString found;
    text = std::make_unique<std::string>(gLabelLookup(optionId, &found) ? found.String()
                                                                       : kLabels[optionId - 1]);
  }
  return text->c_str();
}

// ==== Capabilities ====

bool BMediaFoundationReaderAvailable() {
  const BArray<BLibraryModule*>& modules = host().modules;
  for (int64_t m = 0; m < modules.GetCount(); ++m)
    for (int k = 0; k < modules[m]->GetPluginCount(); ++k)
      if (BAsMediaPlugin(modules[m]->GetPlugin(k)))
        return true;
  return false;
}

int32_t BGetWindowsVersion() {
  return (10 << 16) | 0;
}

bool BMediaKindSupported(int32_t kind) {
  if (kind == 0)
    return BMediaFoundationReaderAvailable();
  return kind == 1;
}

static BSortedArrayString extension_list(int32_t kind, bool full) {
  BSortedArrayString list(true);
  if (kind != 0 && kind != 1)
    return list;
  auto add = [&](std::initializer_list<const char*> items) {
    for (const char* item : items)
      if (list.IndexOf(item) < 0)
        list.Insert(BString(item));
  };
  const bool mf = BMediaFoundationReaderAvailable();
  const int32_t version = BGetWindowsVersion();
  const bool win7 = (version >> 16) > 6 || ((version >> 16) == 6 && (version & 0xFFFF) >= 1);
  if (kind == 1) {
    if (mf) {
      add(full ? std::initializer_list<const char*>{"avi", "wmv"} : std::initializer_list<const char*>{"wmv"});
      if (win7)
        add({"mp4", "m4v", "mov"});
    }
    if (full)
      add({"asf", "wmv", "mpg", "mpeg", "avi"});
    else
      add({"asf", "wmv", "mpg", "avi"});
  } else {
    if (mf) {
      add({"wma", "mp3"});
      if (win7) {
        if (full)
          add({"aac", "adts", "avi", "m4a", "mp4", "wav"});
        else
          add({"aac", "adts", "m4a", "mp4", "wav"});
      }
    }
    if (full)
      add({"asf", "wma", "wmv", "aiff", "aif", "au", "avi", "midi", "snd", "mpg", "mpeg", "wav"});
    else
      add({"asf", "wma", "aiff", "au", "avi", "midi", "snd", "mpg", "wav"});
  }
  return list;
}

BSortedArrayString BMediaExtensionsFull(int32_t kind) {
  return extension_list(kind, true);
}

BSortedArrayString BMediaExtensionsShort(int32_t kind) {
  return extension_list(kind, false);
}

void BResetMediaHostForTesting() {
  MediaHostState& state = host();
  for (int64_t m = 0; m < state.modules.GetCount(); ++m)
    delete state.modules[m];
  state.modules.SetSize(0);
  state.presets.SetSize(0);
  state.presetFolders.RemoveAll();
  state.presetsCollected = false;
  state.report = nullptr;
  state.pluginFolder.clear();
  state.openOption = 0;
}
