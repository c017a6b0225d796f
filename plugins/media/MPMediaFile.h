// MPMediaFile - the base of every movie reader and writer of the media plug-ins: stream lists
// and selection, the frame bitmap (owned BGRA pixels, rows last row first), the video format,
// the option table parsed from the host's option text, and the preset a writer was opened with.
#pragma once

#include "image/media/BMediaPlugin.h"
#include "plugins/media/MPString.h"

#include <map>
#include <string>
#include <vector>

class MPMediaPreset;

class MPMediaVideoStream : public BMediaVideoStream {
public:
  MPMediaVideoStream(BMediaFile* owner, int32_t index, double duration)
      : BMediaVideoStream(owner, index, duration) {}
  bool Open() override { return false; }
  bool Close() override { return false; }
  void Stop(int32_t) override {}
  bool IsReady() override { return fReady; }
  int32_t GetIndex() override { return fIndex; }
  const BMediaVideoStreamInfo* GetInfo() override { return &fInfo; }
  bool CopyCurrentFrame(void*) override { return false; }
  BMediaVideoStreamInfo& Info() { return fInfo; }
  void SetReady(bool ready) { fReady = ready; }
  double Duration() const { return fDuration; }
};

class MPMediaAudioStream : public BMediaAudioStream {
public:
  MPMediaAudioStream(BMediaFile* owner, int32_t index, double duration)
      : BMediaAudioStream(owner, index, duration) {}
  bool Open() override { return false; }
  bool Close() override { return false; }
  void Stop(int32_t) override {}
  bool IsReady() override { return fReady; }
  int32_t GetIndex() override { return fIndex; }
  const BMediaAudioStreamInfo* GetInfo() override { return &fInfo; }
  const BMediaWaveFormat* GetWaveFormat() override { return nullptr; }
  BMediaAudioStreamInfo& Info() { return fInfo; }
  void SetReady(bool ready) { fReady = ready; }
  double Duration() const { return fDuration; }
};

// Parses an option text ("4/70/31/NTSC") into its table: ids 1..42 with non-empty values.
std::map<int32_t, std::string> MPParseOptionText(const char* optionText);

class MPMediaFile : public BMediaFile {
public:
  MPMediaFile(const char* path, const char* optionText);
  ~MPMediaFile() override;
  MPMediaFile(const MPMediaFile&) = delete;
  MPMediaFile& operator=(const MPMediaFile&) = delete;

  void Release() override { delete this; }
  bool Reserved1() override { return false; }
  bool Reserved2() override { return false; }
  bool AddStream(int32_t, const void*, uint32_t) override { return false; }
  int64_t AttachVideoStream(BMediaVideoStream* stream) override;
  int64_t AttachAudioStream(BMediaAudioStream* stream) override;
  int64_t CountVideoStreams() override { return int64_t(fVideoStreams.size()); }
  int64_t CountAudioStreams() override { return int64_t(fAudioStreams.size()); }
  BMediaVideoStream* VideoStream(int64_t index) override;
  BMediaAudioStream* AudioStream(int64_t index) override;
  bool AllStreamsReady() override;
  void VideoStreamChanged(int64_t oldIndex, int64_t newIndex) override;
  void AudioStreamChanged(int64_t oldIndex, int64_t newIndex) override;
  bool SelectVideoStream(int64_t index) override;
  bool SelectAudioStream(int64_t index) override;
  const char* GetPath() override { return fPath.Text(); }
  void StopStreams(int32_t argument) override;
  void PlayAudio(uint32_t, uint32_t) override {}
  void StopPlayback() override {}
  int32_t VideoWidth() override { return fWidth; }
  int32_t VideoHeight() override { return fHeight; }
  int32_t VideoDepth() override { return fDepth; }
  int32_t VideoFlags() override { return fFlags; }
  bool SetVideoFormat(int32_t width, int32_t height, int32_t depth, int32_t flags) override;
  bool ReadVideoFrame(uint32_t) override { return false; }
  bool CopyCurrentFrame() override { return false; }
  uint32_t ReadAudio(uint32_t, uint32_t, void*) override { return 0; }
  uint8_t* FrameBits() override { return fFrameBits.empty() ? nullptr : fFrameBits.data(); }
  bool SetPreset(BMediaPreset* preset) override;
  void SetFrameRate(double rate) override { fFrameRate = rate; }
  bool BeginWriting() override { return false; }
  bool WriteVideoFrame(double, double, const void*) override { return false; }
  bool WriteAudio(double, double, const void*, int32_t) override { return false; }
  bool FinishWriting() override { return false; }

  virtual void Close();
  virtual bool CreateFrameBitmap();
  virtual bool ReleaseFrameBitmap();
  // Option table look-ups; false (out unchanged) when the id is absent or does not read.
  bool GetChoiceOption(int32_t id, uint32_t* out) const;
  bool GetIntOption(int32_t id, int32_t* out) const;
  bool GetFloatOption(int32_t id, float* out) const;

  double FrameRate() const { return fFrameRate; }
  MPMediaPreset* Preset() const { return fPreset; }
  const std::map<int32_t, std::string>& Options() const { return fOptions; }

protected:
  std::vector<BMediaVideoStream*> fVideoStreams;
  std::vector<BMediaAudioStream*> fAudioStreams;
  MPString fPath;
  int64_t fSelectedVideo = -1;
  int64_t fSelectedAudio = -1;
  std::vector<uint8_t> fFrameBits;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fDepth = 0;
  int32_t fFlags = 257;
  double fFrameRate = 30.0;
  int64_t fDuration = 0;  // 100-ns units
  int64_t fPlayStart = 0;
  int64_t fPlayStop = 0;
  MPMediaPreset* fPreset = nullptr;
  std::map<int32_t, std::string> fOptions;
};

// The largest frame side a plug-in accepts from a header or a movie.
constexpr int32_t kMPMaxFrameSide = 16384;

// A host's video header a writer accepts: 40 bytes or more, 32 bits per pixel, sides 1..16384.
bool MPValidBitmapHeader(const void* format, BMediaBitmapHeader* out);
// A host's audio format a writer accepts: PCM of 8 or 16 bits, 1..8 channels, 1..768000 Hz.
bool MPValidWaveFormat(const void* format, BMediaWaveFormat* out);
// The movie's extension, lower case, without the dot ("" when none).
std::string MPExtension(const char* path);
