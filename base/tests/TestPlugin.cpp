// A media plug-in as every plug-in shared object is built: one static object that the module
// only refers to, and one heap object that the module deletes. The heap object counts its
// destruction in the int the host passes as its context.
#include "base/BLibraryModule.h"

#ifndef TEST_PLUGIN_RESULT
#define TEST_PLUGIN_RESULT 0
#endif

namespace {

class CountingPlugin : public BPlugin {
public:
  explicit CountingPlugin(int* counter)
      : BPlugin("counting", "Counting Plug-in", "deleted by its module", 1, 2, kBPluginRenderer,
                kBPluginOwnedByModule),
        fCounter(counter) {}
  ~CountingPlugin() override {
    if (fCounter)
      ++*fCounter;
  }

private:
  int* fCounter;
};

BPlugin gStaticPlugin("testmedia", "Test Media", "static object of the plug-in", 3, 4,
                      kBPluginMedia, 0);

}  // namespace

extern "C" __attribute__((visibility("default"))) int initLibModule(BLibraryModule* module) {
  if (!module)
    return -1;
  module->SetModuleInfo("kivotest", "Kivo Test Plug-in", "loaded by the base tests", 7, 8);
  module->AddPlugin(&gStaticPlugin);
  module->AddPlugin(new CountingPlugin(static_cast<int*>(module->GetHostContext())));
#ifdef TEST_PLUGIN_THROWS
  throw 42;
#endif
  return TEST_PLUGIN_RESULT;
}
