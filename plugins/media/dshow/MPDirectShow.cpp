// Q2_DShowMedia: the plug-in that reads any movie and writes AVI (by default) or ASF (".asf",
// ".wmv") with the codec its preset names: Motion JPEG, DV, Windows Media 8 and Windows Media
// Audio 2, PCM, Microsoft ADPCM and MP3, or uncompressed 32-bit pictures.
#include "plugins/media/MPMediaPlugin.h"
#include "plugins/media/MPMediaPreset.h"
#include "plugins/media/MPMediaPresetOption.h"
#include "plugins/media/MPMovieFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/rational.h>
}

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// The encoders standing for the compressors the codec names of the presets choose.
struct CodecRow {
  const char* name;
  const char* encoder;  // null: no encoder, the stream is written uncompressed
  bool video;
};
constexpr CodecRow kCodecs[] = {
    {"mjpg", "mjpeg", true},      {"wmv9", nullptr, true},        {"wmv8", "wmv2", true},
    {"mssc", nullptr, true},      {"dv", "dvvideo", true},        {"wma", "wmav2", false},
    {"pcm", "pcm_s16le", false},  {"adpcm", "adpcm_ms", false},   {"mpg3", "libmp3lame", false},
};

// The encoder of a codec name for a kind of stream; empty when nothing matches.
std::string match_codec(const MPString& codec, bool video) {
  if (codec.Length() == 0)
    return std::string();
  for (const CodecRow& row : kCodecs)
    if (row.video == video && codec.CompareNoCase(row.name) == 0)
      return row.encoder ? row.encoder : "";
  // A name outside the table matches an encoder of exactly that name.
  const AVCodec* encoder = avcodec_find_encoder_by_name(codec.Text());
  if (encoder && (encoder->type == AVMEDIA_TYPE_VIDEO) == video)
    return codec.Text();
  return std::string();
}

bool is_on(const char* text) {
  MPString value(text);
  return value.CompareNoCase("true") == 0 || value.CompareNoCase("on") == 0 ||
         value.Equals("1");
}

class MPDirectShowFileWriter : public MPMediaFile {
public:
  MPDirectShowFileWriter(const char* path, const char* optionText)
      : MPMediaFile(path, optionText) {}

  bool IsUsable() const { return true; }

  bool SetPreset(BMediaPreset* preset) override {
    MPMediaFile::SetPreset(preset);
    std::string extension = MPExtension(GetPath());
    fAsf = extension == "asf" || extension == "wmv";
    if (!fMovie.Open(GetPath(), fAsf ? "asf" : "avi"))
      return false;
    if (fPreset && is_on(fPreset->GetAttribute("showUI"))) {
      // Compressor dialogs would block a batch export; the settings come from the options.
      static std::atomic<bool> told{false};
      if (!told.exchange(true))
        std::fprintf(stderr, "showUI is not supported; the preset's options apply\n");
    }
    return !fAsf || LoadProfile();
  }

  bool AddStream(int32_t kind, const void* format, uint32_t) override {
    if (fMovie.IsWriting() || !fMovie.Error().empty())
      return false;
    if (kind == 1)
      return AddVideo(format);
    if (kind == 0)
      return AddAudio(format);
    return false;
  }

  void SetFrameRate(double rate) override {
    if (rate > 0.0 && rate <= 1000.0)
      MPMediaFile::SetFrameRate(rate);
  }

  bool BeginWriting() override { return fMovie.Begin(); }

  bool WriteVideoFrame(double start, double, const void* pixels) override {
    if (!fMovie.HasVideo() || !pixels)
      return false;
    return fMovie.WriteVideo(static_cast<const uint8_t*>(pixels),
                             int64_t(std::llround(start * fRate.num / fRate.den)));
  }

  bool WriteAudio(double, double, const void* samples, int32_t count) override {
    return fMovie.HasAudio() && fMovie.WriteAudio(samples, count);
  }

  bool FinishWriting() override { return fMovie.Finish(); }

private:
  // An ASF output needs the Windows Media profile its preset names, in the preset's folder.
  bool LoadProfile() {
    if (!fPreset)
      return false;
    MPString name(fPreset->GetAttribute("profile"));
    if (name.Length() == 0)
      return false;
    MPString folder = MPString(fPreset->GetFilePath()).BeforeLast('/');
    MPString full = MPString::FullPath(name.Text(), folder.Text());
    std::string prefix = std::string(MPString::FullPath(".", folder.Text()).Text()) + "/";
    if (std::string(full.Text()).compare(0, prefix.size(), prefix) != 0)
      return false;  // a profile outside the preset folder is refused
    FILE* file = MPOpenFile(full, "rb");
    if (!file)
      return false;
    struct stat st;
    bool ok = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
              st.st_size <= (1 << 20);
    std::string bytes(ok ? size_t(st.st_size) : 0, '\0');
    ok = ok && std::fread(&bytes[0], 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return ok;
  }

  bool AddVideo(const void* format) {
    BMediaBitmapHeader header;
    if (!MPValidBitmapHeader(format, &header))
      return false;
    const int32_t width = header.biWidth;
    const int32_t height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    MPString codec(fPreset ? fPreset->GetVideoAttribute("codec") : "");
    MPVideoSettings settings;
    settings.encoder = match_codec(codec, true);
    av_reduce(&fRate.num, &fRate.den, int64_t(std::llround(FrameRate() * 1000)), 1000, 1 << 30);
    if (settings.encoder.empty()) {
      settings.encoder = "rawvideo";
      settings.pixelFormat = "bgra";
    } else if (settings.encoder == "dvvideo") {
      // NTSC or PAL: the option, else the preset's choice, else NTSC.
      uint32_t standard = 0;
      if (!GetChoiceOption(31, &standard) && fPreset)
        for (uint64_t i = 0; i < fPreset->GetOptionCount() && !standard; ++i) {
          BMediaPresetOption* option = fPreset->GetOption(i);
          if (option->GetId() == 31 && option->GetKind() == 1) {
            auto* choice = static_cast<BMediaPresetOptionChoice*>(option);
            standard = choice->GetChoiceId(choice->GetSelectedIndex());
          }
        }
      bool pal = standard == 33;
      settings.width = 720;
      settings.height = pal ? 576 : 480;
      settings.pixelFormat = pal ? "yuv420p" : "yuv411p";
      fRate = pal ? AVRational{25, 1} : AVRational{30000, 1001};
    } else if (settings.encoder == "mjpeg") {
      settings.pixelFormat = "yuvj420p";
    }
    int32_t quality = 0;
    if (settings.encoder == "mjpeg" && GetIntOption(4, &quality) && quality >= 1 &&
        quality <= 100)
      settings.quality = quality;
    // The Video Bitrate option (kilobits per second), else the preset's bitrate.
    int32_t kilobits = 0, bits = 0;
    if (GetIntOption(16, &kilobits) && kilobits > 0)
      settings.bitrate = int64_t(kilobits) * 1000;
    else if (fPreset && fPreset->GetVideoBitrate(&bits))
      settings.bitrate = bits;
    if (settings.encoder == "wmv2" && settings.bitrate <= 0)
      settings.bitrate = 2000000;
    settings.rateNum = fRate.num;
    settings.rateDen = fRate.den;
    return fMovie.AddVideo(settings, width, height);
  }

  bool AddAudio(const void* format) {
    BMediaWaveFormat wave;
    if (!MPValidWaveFormat(format, &wave))
      return false;
    MPString codec(fPreset ? fPreset->GetAudioAttribute("codec") : "");
    MPAudioSettings settings;
    settings.encoder = match_codec(codec, false);
    if (settings.encoder.empty() || (settings.encoder == "pcm_s16le" && wave.wBitsPerSample == 8))
      settings.encoder = wave.wBitsPerSample == 8 ? "pcm_u8" : "pcm_s16le";
    int32_t bits = 0;
    if (fPreset && fPreset->GetAudioBitrate(&bits))
      settings.bitrate = bits;
    else if (settings.encoder == "libmp3lame" || settings.encoder == "wmav2")
      settings.bitrate = 128000;
    return fMovie.AddAudio(settings, int32_t(wave.nSamplesPerSec), wave.nChannels,
                           wave.wBitsPerSample);
  }

  MPMovieWriter fMovie;
  bool fAsf = false;
  AVRational fRate{30, 1};
};

class MPDirectShow : public MPMediaPlugin {
public:
  MPDirectShow()
      : MPMediaPlugin("DirectShow (internal)", "DirectShow (external)",
                      "DirectShow (description)", 1, 1, kBPluginMedia, 0) {}

  BMediaFile* OpenFile(const char* path, int32_t mode, uint32_t, const char* optionText) override {
    if (!path)
      return nullptr;
    if (mode == 0)
      return MPOpenMovieReader(path, optionText, MPReaderTraits{true, false});
    if (mode == 1)
      return new (std::nothrow) MPDirectShowFileWriter(path, optionText);
    return nullptr;
  }

  bool LoadPresetFile(const char* path) override {
    uint64_t before = GetPresetCount();
    if (!MPMediaPlugin::LoadPresetFile(path))
      return false;
    for (uint64_t i = before; i < GetPresetCount(); ++i) {
      MPMediaPreset* preset = Preset(i);
      MPString codec(preset->GetVideoAttribute("codec"));
      if (codec.CompareNoCase("mjpg") == 0)
        preset->AddOption(MPNewRangeOption(4, 1, 100, 70, 1));
      else if (codec.CompareNoCase("dv") == 0)
        preset->AddOption(MPNewChoiceOption(31, 32, 33, 0));
    }
    return true;
  }
};

MPDirectShow gPlugin;

}  // namespace

MP_EXPORT int initLibModule(BLibraryModule* module) {
  return MPInitLibModule(module, &gPlugin);
}
