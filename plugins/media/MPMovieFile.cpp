#include "plugins/media/MPMovieFile.h"

#include <cstring>
#include <limits>
#include <new>

namespace {

class MovieVideoStream : public MPMediaVideoStream {
public:
  MovieVideoStream(BMediaFile* owner, int32_t index, const MPMovieStreamInfo& info)
      : MPMediaVideoStream(owner, index, info.duration) {
    fInfo.width = info.width;
    fInfo.height = info.height;
    fInfo.depth = 32;
    fInfo.frameCount = info.frameCount;
    fInfo.frameRate = info.frameRate;
    fInfo.bottomUp = 1;
    fReady = info.width > 0 && info.height > 0 && info.frameCount > 0;
  }
  bool Open() override { return fReady; }
  bool Close() override { return true; }
  void SetAlpha(bool alpha) { fInfo.hasAlpha = alpha ? 1 : 0; }
};

class MovieAudioStream : public MPMediaAudioStream {
public:
  MovieAudioStream(BMediaFile* owner, int32_t index, const MPMovieStreamInfo& info)
      : MPMediaAudioStream(owner, index, info.duration) {
    // Delivered as interleaved signed 16-bit samples whatever the source's format.
    fInfo.sampleRate = info.sampleRate;
    fInfo.channels = info.channels;
    fInfo.bytesPerSample = 2;
    fInfo.blockAlign = 2 * info.channels;
    fInfo.bytesPerSecond = fInfo.blockAlign * info.sampleRate;
    fInfo.is16Bit = 1;
    fInfo.frameCount = info.sampleCount > 0 && info.sampleCount < INT32_MAX
                           ? int32_t(info.sampleCount)
                           : 0;
    fFormat = BMediaWaveFormat{1,
                               uint16_t(info.channels),
                               uint32_t(info.sampleRate),
                               uint32_t(fInfo.bytesPerSecond),
                               uint16_t(fInfo.blockAlign),
                               16,
                               0};
    fReady = fInfo.sampleRate > 0 && fInfo.channels > 0;
  }
  bool Open() override { return fReady; }
  bool Close() override { return true; }
  const BMediaWaveFormat* GetWaveFormat() override { return &fFormat; }

private:
  BMediaWaveFormat fFormat;
};

}  // namespace

MPMovieFileReader::MPMovieFileReader(const char* path, const char* optionText,
                                     MPReaderTraits traits)
    : MPMediaFile(path, optionText), fTraits(traits) {
  if (!fMovie.Open(path))
    return;
  const auto& streams = fMovie.Streams();
  for (size_t i = 0; i < streams.size(); ++i) {
    const MPMovieStreamInfo& info = streams[i];
    int64_t duration = int64_t(info.duration * 10000000.0);
    fDuration = std::max(fDuration, duration);
    if (info.video) {
      auto* stream = new MovieVideoStream(this, int32_t(i), info);
      stream->SetAlpha(traits.reportAlpha && info.hasAlpha);
      AttachVideoStream(stream);
    } else {
      AttachAudioStream(new MovieAudioStream(this, int32_t(i), info));
    }
  }
  fOpen = (CountVideoStreams() > 0 || CountAudioStreams() > 0) && AllStreamsReady();
}

BMediaFile* MPOpenMovieReader(const char* path, const char* optionText, MPReaderTraits traits) {
  if (!path)
    return nullptr;
  auto* reader = new (std::nothrow) MPMovieFileReader(path, optionText, traits);
  if (reader && !reader->IsOpen()) {
    reader->Release();
    reader = nullptr;
  }
  return reader;
}

size_t MPMovieFileReader::CoreIndex(BMediaStream* stream) const {
  return stream ? size_t(stream->GetIndex()) : std::numeric_limits<size_t>::max();
}

bool MPMovieFileReader::ReadVideoFrame(uint32_t frame) {
  BMediaVideoStream* stream = VideoStream(-1);
  if (!stream || !FrameBits())
    return false;
  return fMovie.ReadVideoFrame(CoreIndex(stream), frame, FrameBits(), fWidth, fHeight);
}

uint32_t MPMovieFileReader::ReadAudio(uint32_t firstSample, uint32_t lastSample, void* buffer) {
  BMediaAudioStream* stream = AudioStream(-1);
  if (!stream || !buffer || lastSample < firstSample)
    return 0;
  const BMediaAudioStreamInfo* info = stream->GetInfo();
  const int64_t count = int64_t(lastSample) - int64_t(firstSample) + 1;
  const int64_t frameBytes = int64_t(info->channels) * 2;
  if (count * frameBytes > int64_t(UINT32_MAX))
    return 0;
  int64_t covered = fMovie.ReadAudio(CoreIndex(stream), firstSample, count,
                                     static_cast<int16_t*>(buffer));
  return uint32_t((fTraits.padAudio ? count : covered) * frameBytes);
}

// ==== Playback through PortAudio ====

#include <portaudio.h>

#include <atomic>
#include <vector>

struct MPMovieFileReader::Playback {
  ~Playback() { Stop(); }

  void Stop() {
    if (stream) {
      Pa_StopStream(stream);
      Pa_CloseStream(stream);
      stream = nullptr;
    }
    if (initialized) {
      Pa_Terminate();
      initialized = false;
    }
  }

  static int Fill(const void*, void* output, unsigned long frames,
                  const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* user) {
    auto* self = static_cast<Playback*>(user);
    auto* out = static_cast<int16_t*>(output);
    size_t wanted = size_t(frames) * size_t(self->channels);
    size_t at = self->position.load();
    size_t n = std::min(wanted, self->samples.size() - at);
    std::memcpy(out, self->samples.data() + at, n * sizeof(int16_t));
    std::memset(out + n, 0, (wanted - n) * sizeof(int16_t));
    self->position = at + n;
    return at + n >= self->samples.size() ? paComplete : paContinue;
  }

  std::vector<int16_t> samples;
  std::atomic<size_t> position{0};
  int channels = 0;
  PaStream* stream = nullptr;
  bool initialized = false;
};

MPMovieFileReader::~MPMovieFileReader() {
  delete fPlayback;
}

void MPMovieFileReader::PlayAudio(uint32_t firstSample, uint32_t lastSample) {
  StopPlayback();
  BMediaAudioStream* stream = AudioStream(-1);
  if (!stream || lastSample < firstSample)
    return;
  const BMediaAudioStreamInfo* info = stream->GetInfo();
  // The range ends at the stream's end; ten minutes at most are held at once.
  int64_t last = std::min<int64_t>(lastSample, int64_t(info->frameCount) - 1);
  int64_t count = std::min<int64_t>(last - int64_t(firstSample) + 1,
                                    int64_t(info->sampleRate) * 600);
  if (count <= 0)
    return;
  auto* playback = new (std::nothrow) Playback;
  if (!playback)
    return;
  playback->channels = info->channels;
  playback->samples.resize(size_t(count) * size_t(info->channels));
  fPlayStart = int64_t(firstSample) * 10000000 / info->sampleRate;
  fPlayStop = std::min(fDuration, (int64_t(firstSample) + count) * 10000000 / info->sampleRate);
  fMovie.ReadAudio(CoreIndex(stream), firstSample, count, playback->samples.data());
  fPlayback = playback;
  // Without an output device nothing plays.
  if (Pa_Initialize() != paNoError)
    return;
  playback->initialized = true;
  if (Pa_OpenDefaultStream(&playback->stream, 0, info->channels, paInt16, info->sampleRate,
                           paFramesPerBufferUnspecified, &Playback::Fill, playback) != paNoError) {
    playback->stream = nullptr;
    return;
  }
  if (Pa_StartStream(playback->stream) != paNoError)
    playback->Stop();
}

void MPMovieFileReader::StopPlayback() {
  delete fPlayback;
  fPlayback = nullptr;
}
