// BMediaPlugin, BMediaFile and the label callback - the binary contract between the media host
// and the media plug-in modules ("*.qmp"). A plug-in module derives its media plug-in from
// BMediaPlugin (type 5) and its movie readers and writers from BMediaFile. Everything here is
// defined in this header, so a plug-in links nothing of the host. Never reorder the virtual
// operations: modules built apart depend on their order.
#pragma once

#include "base/BLibraryModule.h"

#include <cstdint>

class BMediaPreset;  // an export preset, made and owned by the plug-in that read it

// The host's label callback: (user data, option id, mode) -> a text the host keeps alive.
using BMediaLabelCallback = const char* (*)(void* userData, uint32_t optionId, int32_t mode);

// What the host and the video frame sources read of a video stream.
struct BMediaStreamInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitDepth = 0;
  int32_t frameCount = 0;
  double frameRate = 0.0;
  uint8_t hasAlpha = 0;
};

class BMediaStream {
public:
  virtual ~BMediaStream() {}
  virtual const BMediaStreamInfo* GetInfo() = 0;
};

// A movie opened by a plug-in for reading (mode 0) or writing (mode 1); the caller deletes it.
class BMediaFile {
public:
  virtual ~BMediaFile() {}
  virtual int32_t CountVideoStreams() = 0;
  // The stream at an index (-1: the selected one), or null.
  virtual BMediaStream* VideoStream(int32_t index) = 0;
  virtual bool SelectVideoStream(int32_t index) = 0;
  virtual const char* GetPath() = 0;
  virtual bool SetVideoFormat(int32_t width, int32_t height, int32_t depth, int32_t flags) = 0;
  // Decodes a frame into FrameBits; false on failure.
  virtual bool ReadVideoFrame(int32_t frameIndex) = 0;
  // The frame pixel memory, valid for the life of the file object.
  virtual uint8_t* FrameBits() = 0;
};

class BMediaPlugin : public BPlugin {
public:
  BMediaPlugin(const char* internalName, const char* externalName, const char* description,
               int32_t version1, int32_t version2, int32_t flags)
      : BPlugin(internalName, externalName, description, version1, version2, kBPluginMedia,
                flags) {}
  ~BMediaPlugin() override {}

  // mode 0 reads, 1 writes, others give null; the new file (caller owns) or null.
  virtual BMediaFile* OpenFile(const char* path, int32_t mode, uint32_t option, int64_t extra) = 0;
  virtual int32_t GetPresetCount() = 0;
  // A preset owned by the plug-in; index below GetPresetCount.
  virtual BMediaPreset* GetPreset(int32_t index) = 0;
  // Reads one XML preset file; true when it gave at least one preset.
  virtual bool LoadPresetFile(const char* path) = 0;
  virtual void SetHostCallback(BMediaLabelCallback callback, void* userData) = 0;
};

// The media plug-in of a BPlugin recognised by its type number, or null.
inline BMediaPlugin* BAsMediaPlugin(BPlugin* plugin) {
  return plugin && plugin->GetType() == kBPluginMedia ? static_cast<BMediaPlugin*>(plugin)
                                                      : nullptr;
}
