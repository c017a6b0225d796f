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

class TestPreset : public BMediaPreset {
public:
  explicit TestPreset(const char* file) : path(file) {}
  const char* GetName() override { return path.c_str(); }
  const char* GetFilePath() override { return path.c_str(); }
  const char* GetAttribute(const char*) override { return ""; }
  uint64_t GetOptionCount() override { return 0; }
  BMediaPresetOption* GetOption(uint64_t) override { return nullptr; }
  BMediaPlugin* GetPlugin() override { return nullptr; }
  BMediaFile* OpenFile(const char*, int32_t, uint32_t, const char*) override { return nullptr; }
  bool GetVideoBitrate(int32_t*) override { return false; }
  bool GetAudioBitrate(int32_t*) override { return false; }
  bool GetFrameRate(double*) override { return false; }
  bool GetSize(int32_t*, int32_t*) override { return false; }
  BMediaPlugin* SetPlugin(BMediaPlugin*) override { return nullptr; }
  std::string path;
};

namespace {

class TestStream : public BMediaVideoStream {
public:
  TestStream() : BMediaVideoStream(nullptr, 0, 10 / 15.0) {
    fInfo.width = 4;
    fInfo.height = 2;
    fInfo.depth = 32;
    fInfo.frameCount = 10;
    fInfo.frameRate = 15.0;
  }
  bool Open() override { return true; }
  bool Close() override { return true; }
  void Stop(int32_t) override {}
  bool IsReady() override { return true; }
  int32_t GetIndex() override { return 0; }
  const BMediaVideoStreamInfo* GetInfo() override { return &fInfo; }
  bool CopyCurrentFrame(void*) override { return false; }
};

// Only the reading operations the host tests use do anything.
class TestMediaFile : public BMediaFile {
public:
  explicit TestMediaFile(const char* path) : fPath(path), fBits(4 * 2 * 4, 0) {}
  void Release() override { delete this; }
  bool Reserved1() override { return false; }
  bool Reserved2() override { return false; }
  bool AddStream(int32_t, const void*, uint32_t) override { return false; }
  int64_t AttachVideoStream(BMediaVideoStream*) override { return -1; }
  int64_t AttachAudioStream(BMediaAudioStream*) override { return -1; }
  int64_t CountVideoStreams() override { return 1; }
  int64_t CountAudioStreams() override { return 0; }
  BMediaVideoStream* VideoStream(int64_t index) override { return index <= 0 ? &fStream : nullptr; }
  BMediaAudioStream* AudioStream(int64_t) override { return nullptr; }
  bool AllStreamsReady() override { return true; }
  void VideoStreamChanged(int64_t, int64_t) override {}
  void AudioStreamChanged(int64_t, int64_t) override {}
  bool SelectVideoStream(int64_t index) override { return index == 0; }
  bool SelectAudioStream(int64_t) override { return false; }
  const char* GetPath() override { return fPath.c_str(); }
  void StopStreams(int32_t) override {}
  void PlayAudio(uint32_t, uint32_t) override {}
  void StopPlayback() override {}
  int32_t VideoWidth() override { return 4; }
  int32_t VideoHeight() override { return 2; }
  int32_t VideoDepth() override { return 32; }
  int32_t VideoFlags() override { return 257; }
  bool SetVideoFormat(int32_t, int32_t, int32_t, int32_t) override { return true; }
  bool ReadVideoFrame(uint32_t frame) override {
    if (frame >= 10)
      return false;
    for (size_t i = 0; i < fBits.size(); ++i)
      fBits[i] = uint8_t(frame * 10);
    return true;
  }
  bool CopyCurrentFrame() override { return false; }
  uint32_t ReadAudio(uint32_t, uint32_t, void*) override { return 0; }
  uint8_t* FrameBits() override { return fBits.data(); }
  bool SetPreset(BMediaPreset*) override { return true; }
  void SetFrameRate(double) override {}
  bool BeginWriting() override { return false; }
  bool WriteVideoFrame(double, double, const void*) override { return false; }
  bool WriteAudio(double, double, const void*, int32_t) override { return false; }
  bool FinishWriting() override { return false; }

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
  BMediaFile* OpenFile(const char* path, int32_t mode, uint32_t, const char*) override {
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
  uint64_t GetPresetCount() override { return fPresets.size(); }
  BMediaPreset* GetPreset(uint64_t index) override { return fPresets[size_t(index)]; }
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
    fPresets.push_back(new TestPreset(path));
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
