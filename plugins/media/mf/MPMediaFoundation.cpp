// Q1_MFMedia: the plug-in that reads any movie and writes H.264 with AAC in MP4 and QuickTime
// files, the container chosen by the file's extension.
#include "plugins/media/MPMediaPlugin.h"
#include "plugins/media/MPMediaPreset.h"
#include "plugins/media/MPMediaPresetOption.h"
#include "plugins/media/MPMovieFile.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <cmath>
#include <cstdio>
#include <new>

namespace {

// ==== Writer ====

// The bitrate in kilobits per second a video of so many pixels gets without the option.
int32_t default_video_bitrate(uint32_t pixels) {
  if (pixels == 0)
    return 12000;
  if (pixels < 76800)
    return 2500;
  if (pixels < 307200)
    return 5000;
  if (pixels < 921600)
    return 15000;
  if (pixels <= 1966080)
    return 20000;
  return 25000;
}

class MPMediaFoundationFileWriter : public MPMediaFile {
public:
  MPMediaFoundationFileWriter(const char* path, uint32_t, const char* optionText)
      : MPMediaFile(path, optionText) {
    std::string extension = MPExtension(path);
    const char* container = extension == "mp4" || extension == "m4v" || extension == "m4a"
                                ? "mp4"
                                : extension == "mov" ? "mov" : nullptr;
    fOpen = container && fMovie.Open(path, container);
  }

  bool IsOpen() const { return fOpen; }

  bool SetPreset(BMediaPreset* preset) override {
    MPMediaFile::SetPreset(preset);
    fH264 = fPreset && MPString(fPreset->GetVideoAttribute("codec")).CompareNoCase("h.264") == 0;
    fAac = fPreset && MPString(fPreset->GetAudioAttribute("codec")).CompareNoCase("aac") == 0;
    return true;
  }

  bool AddStream(int32_t kind, const void* format, uint32_t) override {
    if (fMovie.IsWriting()) {
      std::fprintf(stderr, "ERROR: You must add %s streams before calling BeginWriting()!\n",
                   kind == 0 ? "audio" : "video");
      return false;
    }
    if (kind == 1)
      return ConfigureVideoStream(format);
    if (kind == 0)
      return ConfigureAudioStream(format);
    return false;
  }

  bool BeginWriting() override { return fMovie.Begin(); }

  bool WriteVideoFrame(double start, double, const void* pixels) override {
    if (!fMovie.HasVideo() || !pixels)
      return false;
    return fMovie.WriteVideo(static_cast<const uint8_t*>(pixels),
                             int64_t(std::llround(start * fRate.num / fRate.den)));
  }

  bool WriteAudio(double start, double end, const void* samples, int32_t count) override {
    if (!fMovie.HasAudio() || count < 0)
      return false;
    // The samples of the time range, rounded up: a host that hands out the rounding remainder
    // frame by frame loses nothing.
    double range = std::ceil(double(fWave.nSamplesPerSec) * (end - start) - 1e-6);
    int32_t frames = range < double(count) ? int32_t(std::max(0.0, range)) : count;
    return fMovie.WriteAudio(samples, frames);
  }

  bool FinishWriting() override { return fMovie.Finish(); }

private:
  bool ConfigureVideoStream(const void* format) {
    BMediaBitmapHeader header;
    if (!fH264 || !MPValidBitmapHeader(format, &header))
      return false;
    const int32_t width = header.biWidth;
    const int32_t height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    MPVideoSettings settings;
    settings.encoder = "libx264";
    int32_t presetWidth = 0, presetHeight = 0;
    if (fPreset && fPreset->GetSize(&presetWidth, &presetHeight) &&
        presetWidth <= kMPMaxFrameSide && presetHeight <= kMPMaxFrameSide) {
      settings.width = presetWidth;
      settings.height = presetHeight;
    }
    double rate = 0.0;
    if (!fPreset || !fPreset->GetFrameRate(&rate) || !(rate > 0.0))
      rate = FrameRate();
    if (!(rate > 0.0 && rate <= 1000.0))
      rate = 30.0;
    // The frame rate as 30000 over a whole number, as the output type states it.
    uint32_t denominator = uint32_t(30000.0 / rate);
    if (denominator == 0)
      denominator = 1;
    av_reduce(&fRate.num, &fRate.den, 30000, denominator, 1 << 30);
    settings.rateNum = fRate.num;
    settings.rateDen = fRate.den;
    // Rate control: the bitrate for "Bitrate", else the quality (the encoder's own default
    // without one).
    uint32_t control = 0;
    int32_t kilobits = 0;
    if (!GetIntOption(16, &kilobits) || kilobits <= 0)
      kilobits = default_video_bitrate(uint32_t(width) * uint32_t(height));
    if (GetChoiceOption(1, &control) && control == 3) {
      settings.bitrate = int64_t(kilobits) * 1000;
    } else {
      int32_t quality = 0;
      if (GetIntOption(4, &quality) && quality >= 1 && quality <= 100)
        settings.quality = quality;
    }
    // The system counts as 10.0, so High is the default profile.
    settings.profile = "high";
    uint32_t profile = 0;
    if (GetChoiceOption(11, &profile)) {
      if (profile == 12 || profile == 13)
        settings.profile = "baseline";
      else if (profile == 14)
        settings.profile = "main";
    }
    return fMovie.AddVideo(settings, width, height);
  }

  bool ConfigureAudioStream(const void* format) {
    if (!fAac || !MPValidWaveFormat(format, &fWave))
      return false;
    MPAudioSettings settings;
    settings.encoder = "aac";
    uint32_t choice = 0;
    settings.sampleRate = GetChoiceOption(23, &choice) && choice == 25 ? 48000 : 44100;
    if (!GetChoiceOption(23, &choice) &&
        (fWave.nSamplesPerSec == 44100 || fWave.nSamplesPerSec == 48000))
      settings.sampleRate = int32_t(fWave.nSamplesPerSec);
    settings.bitrate = 96000;
    if (GetChoiceOption(26, &choice) && choice >= 27 && choice <= 30)
      settings.bitrate = 96000 + int64_t(choice - 27) * 32000;
    settings.channels = fWave.nChannels;
    if (GetChoiceOption(20, &choice) && (choice == 21 || choice == 22))
      settings.channels = choice == 21 ? 1 : 2;
    return fMovie.AddAudio(settings, int32_t(fWave.nSamplesPerSec), fWave.nChannels,
                           fWave.wBitsPerSample);
  }

  MPMovieWriter fMovie;
  bool fOpen = false;
  bool fH264 = false;
  bool fAac = false;
  AVRational fRate{30, 1};
  BMediaWaveFormat fWave{};
};

// ==== Plug-in ====

class MPMediaFoundation : public MPMediaPlugin {
public:
  MPMediaFoundation()
      : MPMediaPlugin("MediaFoundation (internal)", "MediaFoundation (external)",
                      "MediaFoundation (description)", 1, 1, kBPluginMedia, 0) {}

  BMediaFile* OpenFile(const char* path, int32_t mode, uint32_t flags,
                       const char* optionText) override {
    if (!path)
      return nullptr;
    if (mode == 0)
      return MPOpenMovieReader(path, optionText, MPReaderTraits{false, true});
    if (mode == 1) {
      auto* writer = new (std::nothrow) MPMediaFoundationFileWriter(path, flags, optionText);
      if (writer && !writer->IsOpen()) {
        writer->Release();
        writer = nullptr;
      }
      return writer;
    }
    return nullptr;
  }

  bool LoadPresetFile(const char* path) override {
    uint64_t before = GetPresetCount();
    if (!MPMediaPlugin::LoadPresetFile(path))
      return false;
    for (uint64_t i = before; i < GetPresetCount(); ++i) {
      MPMediaPreset* preset = Preset(i);
      if (MPString(preset->GetVideoAttribute("codec")).CompareNoCase("h.264") == 0) {
        preset->AddOption(MPNewChoiceOption(1, 2, 3, 0));
        preset->AddOption(MPNewRangeOption(4, 1, 100, 70, 1));
        preset->AddOption(MPNewRangeOption(16, 1000, 10000, 2500, 500));
      }
      if (MPString(preset->GetAudioAttribute("codec")).CompareNoCase("aac") == 0) {
        preset->AddOption(MPNewChoiceOption(20, 21, 22, 1));
        preset->AddOption(MPNewChoiceOption(23, 24, 25, 0));
        preset->AddOption(MPNewChoiceOption(26, 27, 30, 0));
      }
    }
    return true;
  }
};

MPMediaFoundation gPlugin;

}  // namespace

MP_EXPORT int initLibModule(BLibraryModule* module) {
  return MPInitLibModule(module, &gPlugin);
}
