// A media plug-in module for the host tests. Built several times with different definitions:
//   TEST_MEDIA_V2     the module's version 2 (0 makes the module not qualify)
//   TEST_MEDIA_MIXED  adds a media plug-in of version 0 and a plug-in of another type
// It opens "*.tmov" files and takes every preset file that holds "<preset".
#include "image/media/BMediaPlugin.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef TEST_MEDIA_V2
#define TEST_MEDIA_V2 1
#endif

class BMediaPreset {
public:
  std::string path;
};

namespace {

class TestStream : public BMediaStream {
public:
  const BMediaStreamInfo* GetInfo() override { return &fInfo; }
  BMediaStreamInfo fInfo{4, 2, 32, 10, 15.0, 0};
};

class TestMediaFile : public BMediaFile {
public:
  explicit TestMediaFile(const char* path) : fPath(path), fBits(4 * 2 * 4, 0) {}
  int32_t CountVideoStreams() override { return 1; }
  BMediaStream* VideoStream(int32_t index) override { return index <= 0 ? &fStream : nullptr; }
  bool SelectVideoStream(int32_t index) override { return index == 0; }
  const char* GetPath() override { return fPath.c_str(); }
  bool SetVideoFormat(int32_t, int32_t, int32_t, int32_t) override { return true; }
  bool ReadVideoFrame(int32_t frame) override {
    if (frame < 0 || frame >= 10)
      return false;
    for (size_t i = 0; i < fBits.size(); ++i)
      fBits[i] = uint8_t(frame * 10);
    return true;
  }
  uint8_t* FrameBits() override { return fBits.data(); }

private:
  std::string fPath;
  TestStream fStream;
  std::vector<uint8_t> fBits;
};

class TestMediaPlugin : public BMediaPlugin {
public:
  TestMediaPlugin(const char* name, int32_t version1, int32_t flags)
      : BMediaPlugin(name, "Test Media", "opens .tmov files", version1, 1, flags) {}
  ~TestMediaPlugin() override {
    for (BMediaPreset* preset : fPresets)
      delete preset;
  }
  BMediaFile* OpenFile(const char* path, int32_t mode, uint32_t, int64_t) override {
    size_t n = path ? std::strlen(path) : 0;
    if (mode != 0 || n < 5 || std::strcmp(path + n - 5, ".tmov") != 0)
      return nullptr;
    // "label:N.tmov" names the file after the host's label of option N, so the tests see
    // that the callback arrived.
    if (std::strncmp(path, "label:", 6) == 0)
      return new TestMediaFile(fCallback ? fCallback(fUserData, uint32_t(atoi(path + 6)), 0)
                                         : "no callback");
    return new TestMediaFile(path);
  }
  int32_t GetPresetCount() override { return int32_t(fPresets.size()); }
  BMediaPreset* GetPreset(int32_t index) override { return fPresets[size_t(index)]; }
  bool LoadPresetFile(const char* path) override {
    FILE* f = fopen(path, "rb");
    if (!f)
      return false;
    char buf[256] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    if (!std::strstr(buf, "<preset"))
      return false;
    fPresets.push_back(new BMediaPreset{path});
    return true;
  }
  void SetHostCallback(BMediaLabelCallback callback, void* userData) override {
    fCallback = callback;
    fUserData = userData;
  }

  BMediaLabelCallback fCallback = nullptr;
  void* fUserData = nullptr;

private:
  std::vector<BMediaPreset*> fPresets;
};

class OtherPlugin : public BPlugin {
public:
  OtherPlugin() : BPlugin("other", "Other", "", 1, 1, kBPluginRenderer, 0) {}
};

TestMediaPlugin gPlugin("testmedia", 1, 0);
#ifdef TEST_MEDIA_MIXED
TestMediaPlugin gOldPlugin("oldmedia", 0, 0);
OtherPlugin gOther;
#endif

}  // namespace

extern "C" __attribute__((visibility("default"))) int initLibModule(BLibraryModule* module) {
  if (!module)
    return -1;
  // A host context, when given, is a buffer of 4,096 bytes that learns the current folder
  // seen while the module loads.
  if (char* seen = static_cast<char*>(module->GetHostContext()))
    if (!getcwd(seen, 4096))
      seen[0] = 0;
  module->SetModuleInfo("testmedia", "Test Media Module", "media plug-in for tests", 1,
                        TEST_MEDIA_V2);
  module->AddPlugin(&gPlugin);
#ifdef TEST_MEDIA_MIXED
  module->AddPlugin(&gOldPlugin);
  module->AddPlugin(&gOther);
#endif
  return 0;
}
