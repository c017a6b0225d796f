// MPMediaPlugin - the base of both media plug-ins: its presets (held where they never move, so
// the host's pointers stay valid when further preset files load) and the module's label
// callback. Each module has one static plug-in object and exports initLibModule alone.
#pragma once

#include "image/media/BMediaPlugin.h"

#include <memory>
#include <vector>

class MPMediaPreset;

class MPMediaPlugin : public BMediaPlugin {
public:
  MPMediaPlugin(const char* internalName, const char* externalName, const char* description,
                int32_t version1, int32_t version2, int32_t type, int32_t flags);
  ~MPMediaPlugin() override;

  // The plug-in behind an interface pointer when it is this module's one plug-in, else null.
  static MPMediaPlugin* Cast(BMediaPlugin* plugin);

  uint64_t GetPresetCount() override { return fPresets.size(); }
  BMediaPreset* GetPreset(uint64_t index) override;
  bool LoadPresetFile(const char* path) override;
  void SetHostCallback(BMediaLabelCallback callback, void* userData) override;

  MPMediaPreset* Preset(uint64_t index) { return fPresets[index].get(); }

private:
  std::vector<std::unique_ptr<MPMediaPreset>> fPresets;
};

// The body of a module's initLibModule: -1 for null, else describes the module, hands over the
// plug-in and answers 0.
int MPInitLibModule(BLibraryModule* module, MPMediaPlugin* plugin);

#define MP_EXPORT extern "C" __attribute__((visibility("default")))
