// Preset files of the media plug-ins: any bytes give presets or none, never a crash.
#include "fuzz/FuzzSupport.h"
#include "plugins/media/MPMediaPlugin.h"
#include "plugins/media/MPMediaPreset.h"

namespace {

class FuzzPlugin : public MPMediaPlugin {
public:
  FuzzPlugin() : MPMediaPlugin("fuzz", "fuzz", "fuzz", 1, 1, kBPluginMedia, 0) {}
  BMediaFile* OpenFile(const char*, int32_t, uint32_t, const char*) override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kivo_fuzz::kMaxInput)
    return 0;
  FuzzPlugin plugin;
  std::string path = kivo_fuzz::WriteScratch("input.xml", data, size);
  if (plugin.LoadPresetFile(path.c_str()))
    for (uint64_t i = 0; i < plugin.GetPresetCount(); ++i) {
      BMediaPreset* preset = plugin.GetPreset(i);
      int32_t a = 0, b = 0;
      double rate = 0;
      preset->GetName();
      preset->GetVideoBitrate(&a);
      preset->GetFrameRate(&rate);
      preset->GetSize(&a, &b);
    }
  return 0;
}
