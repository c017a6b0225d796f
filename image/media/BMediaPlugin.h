// The binary contract between the media host and the media plug-in modules ("*.qmp"): the
// plug-in, its presets and their options, media files and their streams, the two Windows
// format records and the label callback. Host and modules are built against this one header and
// a plug-in links nothing of the host. Never reorder the virtual operations or the fields:
// modules built apart depend on their order.
#pragma once

#include "base/BLibraryModule.h"

#include <cstdint>

// ==== Format records (packed, as Windows lays out its BITMAPINFOHEADER and WAVEFORMATEX) ====

#pragma pack(push, 1)
// A device-independent bitmap header: 40 bytes.
struct BMediaBitmapHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;  // positive: rows stored last row first
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;  // 0: uncompressed
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
// An audio format: 18 bytes.
struct BMediaWaveFormat {
  uint16_t wFormatTag;  // 1: PCM
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(BMediaBitmapHeader) == 40, "a bitmap header is 40 bytes");
static_assert(sizeof(BMediaWaveFormat) == 18, "a wave format is 18 bytes");

// The host's label callback: (user data, label id 1..42, variant 0 or 1) -> a text the host
// keeps alive.
using BMediaLabelCallback = const char* (*)(void* userData, uint32_t labelId, int32_t variant);

class BMediaPlugin;
class BMediaFile;

// ==== Options ====

class BMediaPresetOption {
public:
  explicit BMediaPresetOption(int32_t id) : fId(id) {}
  virtual ~BMediaPresetOption() {}
  virtual int32_t GetKind() = 0;  // 0 range, 1 choice
  virtual const char* GetLabel() = 0;
  virtual int32_t GetId() = 0;

protected:
  int32_t fId;
};

class BMediaPresetOptionRange : public BMediaPresetOption {
public:
  using BMediaPresetOption::BMediaPresetOption;
  virtual float GetMinimum() = 0;
  virtual float GetMaximum() = 0;
  virtual float GetValue() = 0;
  virtual bool HasStepList() = 0;
  virtual const float* GetSteps() = 0;
  virtual uint64_t GetStepCount() = 0;
  virtual int32_t GetPrecision() = 0;
  // "id/value" with the option's precision; valid until the next FormatValue of the option.
  virtual const char* FormatValue(float value) = 0;
  virtual void SetPrecision(int32_t count) = 0;
  virtual void SetMinimum(float value) = 0;
  virtual void SetMaximum(float value) = 0;
  virtual void SetValue(float value) = 0;
  virtual void SetStep(float value) = 0;
  virtual void AddStep(float value) = 0;
};

class BMediaPresetOptionChoice : public BMediaPresetOption {
public:
  using BMediaPresetOption::BMediaPresetOption;
  virtual uint64_t GetSelectedIndex() = 0;
  virtual uint64_t GetChoiceCount() = 0;
  virtual const char* GetChoiceLabel(uint64_t index) = 0;
  // "id/text"; valid until the next FormatValue of the option.
  virtual const char* FormatValue(const char* text) = 0;
  virtual uint32_t GetChoiceId(uint64_t index) = 0;
  virtual void AddChoice(uint32_t id) = 0;
  virtual void SetSelectedIndex(uint64_t index) = 0;
};

// ==== Presets ====

// An export preset, made and owned by the plug-in that read it.
class BMediaPreset {
public:
  virtual const char* GetName() = 0;
  virtual const char* GetFilePath() = 0;
  virtual const char* GetAttribute(const char* name) = 0;
  virtual uint64_t GetOptionCount() = 0;
  virtual BMediaPresetOption* GetOption(uint64_t index) = 0;
  virtual BMediaPlugin* GetPlugin() = 0;
  // Opens a file through the preset's plug-in and hands it the preset (caller releases it).
  virtual BMediaFile* OpenFile(const char* path, int32_t mode, uint32_t flags,
                               const char* optionText) = 0;
  virtual bool GetVideoBitrate(int32_t* out) = 0;
  virtual bool GetAudioBitrate(int32_t* out) = 0;
  virtual bool GetFrameRate(double* out) = 0;
  virtual bool GetSize(int32_t* width, int32_t* height) = 0;
  virtual BMediaPlugin* SetPlugin(BMediaPlugin* plugin) = 0;
  virtual ~BMediaPreset() {}
};

// ==== Streams ====

struct BMediaVideoStreamInfo {
  virtual ~BMediaVideoStreamInfo() {}
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  int32_t frameCount = 0;
  double frameRate = 0.0;
  uint8_t bottomUp = 1;
  uint8_t hasAlpha = 0;
};

struct BMediaAudioStreamInfo {
  virtual ~BMediaAudioStreamInfo() {}
  int32_t frameCount = 0;  // sample frames
  int32_t sampleRate = 0;
  int32_t bytesPerSecond = 0;
  int32_t channels = 0;
  int32_t bytesPerSample = 0;
  int32_t blockAlign = 0;
  uint8_t is16Bit = 0;
};

class BMediaStream {
public:
  BMediaStream(BMediaFile* owner, int32_t index, double duration)
      : fOwner(owner), fIndex(index), fDuration(duration) {}
  virtual ~BMediaStream() {}
  virtual bool Open() = 0;
  virtual bool Close() = 0;
  virtual void Stop(int32_t argument) = 0;
  virtual bool IsReady() = 0;
  virtual int32_t GetIndex() = 0;

protected:
  BMediaFile* fOwner;  // not owned
  int32_t fIndex;
  double fDuration;  // seconds
  bool fReady = false;
};

class BMediaVideoStream : public BMediaStream {
public:
  using BMediaStream::BMediaStream;
  virtual const BMediaVideoStreamInfo* GetInfo() = 0;
  virtual bool CopyCurrentFrame(void* bitmap) = 0;

protected:
  BMediaVideoStreamInfo fInfo;
};

class BMediaAudioStream : public BMediaStream {
public:
  using BMediaStream::BMediaStream;
  virtual const BMediaAudioStreamInfo* GetInfo() = 0;
  virtual const BMediaWaveFormat* GetWaveFormat() = 0;

protected:
  BMediaAudioStreamInfo fInfo;
};

// ==== Media files ====

// A movie opened by a plug-in for reading (mode 0) or writing (mode 1); the host ends it with
// Release. Times are seconds, sample and frame positions count from 0.
class BMediaFile {
public:
  virtual void Release() = 0;
  virtual bool Reserved1() = 0;
  virtual bool Reserved2() = 0;
  // Writers: kind 0 audio (format is a BMediaWaveFormat), 1 video (a BMediaBitmapHeader); size is
  // the audio bytes of one video frame.
  virtual bool AddStream(int32_t kind, const void* format, uint32_t size) = 0;
  virtual int64_t AttachVideoStream(BMediaVideoStream* stream) = 0;
  virtual int64_t AttachAudioStream(BMediaAudioStream* stream) = 0;
  virtual int64_t CountVideoStreams() = 0;
  virtual int64_t CountAudioStreams() = 0;
  // The stream at an index (-1: the selected one), or null.
  virtual BMediaVideoStream* VideoStream(int64_t index) = 0;
  virtual BMediaAudioStream* AudioStream(int64_t index) = 0;
  virtual bool AllStreamsReady() = 0;
  virtual void VideoStreamChanged(int64_t oldIndex, int64_t newIndex) = 0;
  virtual void AudioStreamChanged(int64_t oldIndex, int64_t newIndex) = 0;
  virtual bool SelectVideoStream(int64_t index) = 0;
  virtual bool SelectAudioStream(int64_t index) = 0;
  virtual const char* GetPath() = 0;
  virtual void StopStreams(int32_t argument) = 0;
  virtual void PlayAudio(uint32_t firstSample, uint32_t lastSample) = 0;
  virtual void StopPlayback() = 0;
  virtual int32_t VideoWidth() = 0;
  virtual int32_t VideoHeight() = 0;
  virtual int32_t VideoDepth() = 0;
  virtual int32_t VideoFlags() = 0;
  virtual bool SetVideoFormat(int32_t width, int32_t height, int32_t depth, int32_t flags) = 0;
  // Decodes a frame into FrameBits; false on failure.
  virtual bool ReadVideoFrame(uint32_t frame) = 0;
  virtual bool CopyCurrentFrame() = 0;
  // Interleaved samples first..last (both included) in the stream's format; bytes written.
  virtual uint32_t ReadAudio(uint32_t firstSample, uint32_t lastSample, void* buffer) = 0;
  // BGRA pixels, rows last row first; valid until the format changes or the file goes.
  virtual uint8_t* FrameBits() = 0;
  virtual bool SetPreset(BMediaPreset* preset) = 0;
  virtual void SetFrameRate(double rate) = 0;
  virtual bool BeginWriting() = 0;
  virtual bool WriteVideoFrame(double start, double end, const void* pixels) = 0;
  virtual bool WriteAudio(double start, double end, const void* samples, int32_t count) = 0;
  virtual bool FinishWriting() = 0;

protected:
  virtual ~BMediaFile() {}
};

// ==== The plug-in ====

class BMediaPlugin : public BPlugin {
public:
  BMediaPlugin(const char* internalName, const char* externalName, const char* description,
               int32_t version1, int32_t version2, int32_t flags)
      : BPlugin(internalName, externalName, description, version1, version2, kBPluginMedia,
                flags) {}
  ~BMediaPlugin() override {}

  // mode 0 reads, 1 writes, others give null; the new file (caller releases it) or null.
  virtual BMediaFile* OpenFile(const char* path, int32_t mode, uint32_t flags,
                               const char* optionText) = 0;
  virtual uint64_t GetPresetCount() = 0;
  // A preset owned by the plug-in; index below GetPresetCount.
  virtual BMediaPreset* GetPreset(uint64_t index) = 0;
  // Reads one XML preset file; true when it gave at least one preset.
  virtual bool LoadPresetFile(const char* path) = 0;
  virtual void SetHostCallback(BMediaLabelCallback callback, void* userData) = 0;
};

// The media plug-in of a BPlugin recognised by its type number, or null.
inline BMediaPlugin* BAsMediaPlugin(BPlugin* plugin) {
  return plugin && plugin->GetType() == kBPluginMedia ? static_cast<BMediaPlugin*>(plugin)
                                                      : nullptr;
}
