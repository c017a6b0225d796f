#include "plugins/media/MPMediaPlugin.h"

#include "plugins/media/MPMediaPreset.h"
#include "plugins/media/MPMediaPresetOption.h"

namespace {

MPMediaPlugin* gPlugin = nullptr;  // the module's one plug-in object

}  // namespace

MPMediaPlugin::MPMediaPlugin(const char* internalName, const char* externalName,
                             const char* description, int32_t version1, int32_t version2,
                             int32_t type, int32_t flags)
    : BMediaPlugin(internalName, externalName, description, version1, version2, flags) {
  fType = type;
  gPlugin = this;
}

MPMediaPlugin::~MPMediaPlugin() {
  if (gPlugin == this)
    gPlugin = nullptr;
}

MPMediaPlugin* MPMediaPlugin::Cast(BMediaPlugin* plugin) {
  return plugin && plugin == gPlugin ? gPlugin : nullptr;
}

BMediaPreset* MPMediaPlugin::GetPreset(uint64_t index) {
  return index < fPresets.size() ? fPresets[index].get() : nullptr;
}

bool MPMediaPlugin::LoadPresetFile(const char* path) {
  if (!path)
    return false;
  MPMediaPresetFile file(path);
  if (!file.Parse())
    return false;
  uint64_t added = 0;
  for (uint64_t i = 0; i < file.GetPresetCount(); ++i) {
    auto preset = std::make_unique<MPMediaPreset>(*file.GetPreset(i));
    preset->SetPlugin(this);
    fPresets.push_back(std::move(preset));
    ++added;
  }
  return added > 0;
}

void MPMediaPlugin::SetHostCallback(BMediaLabelCallback callback, void* userData) {
  MPSetLabelCallback(callback, userData);
}

int MPInitLibModule(BLibraryModule* module, MPMediaPlugin* plugin) {
  if (!module)
    return -1;
  module->SetModuleInfo(plugin->GetInternalName(), plugin->GetExternalName(),
                        plugin->GetDescription(), plugin->GetVersion1(), plugin->GetVersion2());
  module->AddPlugin(plugin);
  return 0;
}
