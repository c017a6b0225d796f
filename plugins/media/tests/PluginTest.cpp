// Both plug-in modules through the real host: the module contract, every shipped preset written
// and checked by ffprobe and read back by both readers, the options, and the readers against
// ffmpeg's own decoding of clips ffmpeg makes.
#include "plugins/media/tests/MediaTestSupport.h"

#include "base/BLibraryModule.h"

#include <catch2/catch.hpp>

#include <dlfcn.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>

using namespace media_test;

namespace {

struct Movie {
  std::string preset;
  std::string options = "";
  int width = 64, height = 48;
  double rate = 24.0;
  int frames = 24;
  bool video = true;
  bool audio = true;
  int sampleRate = 44100;
};

// Writes a movie the way the hosts do; false at the first step that fails.
bool write_movie(const Movie& m, const std::string& path) {
  BMediaPreset* p = preset(m.preset);
  if (!p)
    return false;
  std::unique_ptr<BMediaFile, void (*)(BMediaFile*)> file(
      p->OpenFile(path.c_str(), 1, 0, m.options.empty() ? nullptr : m.options.c_str()), release);
  if (!file)
    return false;
  file->SetFrameRate(m.video ? m.rate : 30.0);
  const int channels = 2;
  const int perFrame = int(m.sampleRate / m.rate);
  if (m.video) {
    BMediaBitmapHeader header{40, m.width, m.height, 1, 32, 0, uint32_t(m.width * m.height * 4),
                              10000, 10000, 0, 0};
    if (!file->AddStream(1, &header, 0))
      return false;
    file->SetVideoFormat(m.width, m.height, 32, 257);
  }
  if (m.audio) {
    BMediaWaveFormat wave{1, channels, uint32_t(m.sampleRate), uint32_t(m.sampleRate * 4), 4,
                          16, 0};
    if (!file->AddStream(0, &wave, uint32_t(perFrame * 4)))
      return false;
  }
  if (!file->BeginWriting())
    return false;
  const int total = int(m.frames / m.rate * m.sampleRate);
  std::vector<int16_t> sound = sine(m.sampleRate, total, 440.0);
  for (int n = 0; n < m.frames; ++n) {
    double start = n / m.rate, end = (n + 1) / m.rate;
    if (m.video) {
      std::vector<uint8_t> pixels = make_frame(n, m.width, m.height);
      if (!file->WriteVideoFrame(start, end, pixels.data()))
        return false;
    }
    if (m.audio) {
      // The host hands out the rounding remainder: floor((n+1)r/f) - floor(nr/f) frames.
      int64_t from = int64_t(std::floor(n * m.sampleRate / m.rate));
      int64_t to = std::min<int64_t>(int64_t(std::floor((n + 1) * m.sampleRate / m.rate)), total);
      if (to > from &&
          !file->WriteAudio(start, end, sound.data() + from * channels, int32_t(to - from)))
        return false;
    }
  }
  return file->FinishWriting();
}

// Reads every frame in a shuffled order and the whole sound through one plug-in.
void read_back(int which, const std::string& path, const Movie& m, int expectFrames,
               int tolerance, bool alpha) {
  INFO("plug-in " << which << " reading " << path);
  std::unique_ptr<BMediaFile, void (*)(BMediaFile*)> file(plugin(which)->OpenFile(path.c_str(), 0, 0, nullptr),
                                                           release);
  REQUIRE(file);
  if (m.video) {
    REQUIRE(file->CountVideoStreams() == 1);
    file->SelectVideoStream(0);
    const BMediaVideoStreamInfo* info = file->VideoStream(-1)->GetInfo();
    CHECK(std::abs(info->frameCount - expectFrames) <= 1);
    // Only the DirectShow reader tells of an alpha channel.
    CHECK(info->hasAlpha == (which == 1 && alpha ? 1 : 0));
    file->SetVideoFormat(info->width, info->height, 32, 257);
    std::vector<int> order;
    for (int n = 0; n < std::min(expectFrames, info->frameCount); ++n)
      order.push_back(n);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int n : order) {
      INFO("frame " << n);
      REQUIRE(file->ReadVideoFrame(uint32_t(n)));
      int error = 0;
      CHECK(nearest_frame(file->FrameBits(), info->width, info->height, m.frames, &error) == n);
      CHECK(error <= tolerance);
    }
    CHECK_FALSE(file->ReadVideoFrame(uint32_t(info->frameCount + 5)));
  }
  if (m.audio) {
    REQUIRE(file->CountAudioStreams() == 1);
    file->SelectAudioStream(0);
    BMediaAudioStreamInfo info = *file->AudioStream(-1)->GetInfo();
    CHECK(info.channels == 2);
    CHECK(info.bytesPerSample == 2);
    const int64_t written = int64_t(m.frames / m.rate * m.sampleRate);
    CHECK(std::abs(info.frameCount * double(m.sampleRate) / info.sampleRate - written) <
          m.sampleRate / 20);
    std::vector<int16_t> samples(size_t(info.frameCount) * 2 + 8);
    // Two pieces, the second first, as a host may ask.
    int32_t half = info.frameCount / 2;
    uint32_t second = file->ReadAudio(uint32_t(half), uint32_t(info.frameCount - 1),
                                      samples.data() + size_t(half) * 2);
    uint32_t first = file->ReadAudio(0, uint32_t(half - 1), samples.data());
    CHECK(first == uint32_t(half) * 4);
    CHECK(second > uint32_t(info.frameCount - half - info.sampleRate / 10) * 4);
    // FFmpeg's own AVI round trip of MP3 sound does not keep the tone (ffmpeg's command line
    // gives the same), so only its length is checked.
    if (m.preset.find("MP3") == std::string::npos)
      CHECK(frequency(samples.data(), info.frameCount, 2, info.sampleRate) ==
            Approx(440.0).epsilon(0.02));
  }
}

}  // namespace

TEST_CASE("The modules speak the host's contract") {
  REQUIRE(plugin(0));
  REQUIRE(plugin(1));
  // Ordered by path: Media Foundation is asked first.
  CHECK(std::string(plugin(0)->GetInternalName()) == "MediaFoundation (internal)");
  CHECK(std::string(plugin(0)->GetExternalName()) == "MediaFoundation (external)");
  CHECK(std::string(plugin(1)->GetInternalName()) == "DirectShow (internal)");
  CHECK(std::string(plugin(1)->GetDescription()) == "DirectShow (description)");
  for (int which : {0, 1}) {
    CHECK(plugin(which)->GetVersion1() == 1);
    CHECK(plugin(which)->GetVersion2() == 1);
    CHECK(plugin(which)->GetFlags() == 0);
    CHECK(plugin(which)->OpenFile("x.mp4", 2, 0, nullptr) == nullptr);
    CHECK(plugin(which)->OpenFile(scratch("missing.mp4").c_str(), 0, 0, nullptr) == nullptr);
  }
  for (const char* module : {"Q1_MFMedia.qmp", "Q2_DShowMedia.qmp"}) {
    std::string path = std::string(KIVO_MEDIA_PLUGIN_DIR) + "/" + module;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    REQUIRE(handle);
    auto entry = reinterpret_cast<int (*)(BLibraryModule*)>(dlsym(handle, "initLibModule"));
    REQUIRE(entry);
    CHECK(entry(nullptr) == -1);
    dlclose(handle);
    CHECK(run("nm -D --defined-only '" + path + "' | awk '{print $3}'") == "initLibModule\n");
  }
}

TEST_CASE("The presets come from the plug-ins' folders with their options") {
  struct Expect {
    const char* name;
    std::vector<int32_t> options;
  } expected[] = {
      {"MPEG-4 H.264", {1, 4, 16, 20, 23, 26}},
      {"QuickTime H.264", {1, 4, 16, 20, 23, 26}},
      {"mp4_audio", {20, 23, 26}},
      {"AVI Motion JPEG", {4}},
      {"AVI DV", {31}},
      {"AVI Uncompressed", {}},
      {"Windows Media Video", {}},
  };
  for (auto& e : expected) {
    INFO(e.name);
    BMediaPreset* p = preset(e.name);
    REQUIRE(p);
    std::vector<int32_t> ids;
    for (uint64_t i = 0; i < p->GetOptionCount(); ++i)
      ids.push_back(p->GetOption(i)->GetId());
    CHECK(ids == e.options);
  }
  // The host's labels arrive, and the defaults shown are the ones the plug-in chose.
  BMediaPreset* h264 = preset("MPEG-4 H.264");
  CHECK(std::string(h264->GetOption(1)->GetLabel()) == "Video Quality");
  auto* channels = static_cast<BMediaPresetOptionChoice*>(h264->GetOption(3));
  CHECK(std::string(channels->GetChoiceLabel(channels->GetSelectedIndex())) == "Stereo");
  auto* quality = static_cast<BMediaPresetOptionRange*>(preset("AVI Motion JPEG")->GetOption(0));
  CHECK((quality->GetMinimum() == 1 && quality->GetMaximum() == 100 && quality->GetValue() == 70));
  auto* dv = static_cast<BMediaPresetOptionChoice*>(preset("AVI DV")->GetOption(0));
  CHECK(std::string(dv->GetChoiceLabel(1)) == "PAL");
}

TEST_CASE("Every shipped preset writes a movie ffprobe accepts, and both readers read it back") {
  struct Row {
    Movie movie;
    const char* extension;
    // video codec, profile, pixel format, size, rate; audio codec, rate, channels ("" skips)
    const char *codec, *profile, *pixels;
    int width, height;
    const char *rate, *audioCodec;
    int sampleRate;
    int tolerance;
  } rows[] = {
      {{"MPEG-4 H.264"}, "mp4", "h264", "High", "yuv420p", 64, 48, "24/1", "aac", 44100, 8},
      // 4:2:0 pictures have even sides: odd ones grow by their repeated edge.
      {{"MPEG-4 H.264", "", 65, 49}, "mp4", "h264", "High", "yuv420p", 66, 50, "24/1", "aac", 44100, 8},
      {{"QuickTime H.264"}, "mov", "h264", "High", "yuv420p", 64, 48, "24/1", "aac", 44100, 8},
      {{"mp4_audio", "", 64, 48, 24.0, 24, false}, "m4a", "", "", "", 0, 0, "", "aac", 44100, 0},
      {{"AVI Motion JPEG"}, "avi", "mjpeg", "", "yuvj420p", 64, 48, "24/1", "pcm_s16le", 44100, 8},
      {{"AVI Motion JPEG, ADPCM sound"}, "avi", "mjpeg", "", "yuvj420p", 64, 48, "24/1",
       "adpcm_ms", 44100, 8},
      {{"AVI Motion JPEG, MP3 sound"}, "avi", "mjpeg", "", "yuvj420p", 64, 48, "24/1", "mp3",
       44100, 8},
      {{"AVI DV", "31/NTSC", 64, 48, 30000 / 1001.0, 30}, "avi", "dvvideo", "", "yuv411p", 720, 480,
       "30000/1001", "pcm_s16le", 44100, 12},
      {{"AVI DV", "31/PAL", 64, 48, 25.0, 25}, "avi", "dvvideo", "", "yuv420p", 720, 576, "25/1",
       "pcm_s16le", 44100, 12},
      {{"AVI Uncompressed"}, "avi", "rawvideo", "", "bgra", 64, 48, "24/1", "pcm_s16le", 44100, 0},
      {{"Windows Media Video"}, "wmv", "wmv2", "", "yuv420p", 64, 48, "", "wmav2", 44100, 12},
  };
  int index = 0;
  for (Row& row : rows) {
    std::string path = scratch("preset" + std::to_string(index++) + "." + row.extension);
    INFO(row.movie.preset << " " << row.movie.options << " -> " << path);
    REQUIRE(write_movie(row.movie, path));
    auto streams = probe(path);
    REQUIRE(streams.size() == size_t(row.movie.video) + size_t(row.movie.audio));
    for (auto& s : streams) {
      if (s["codec_type"] == "video") {
        CHECK(s["codec_name"] == row.codec);
        if (*row.profile)
          CHECK(s["profile"] == row.profile);
        CHECK(s["pix_fmt"] == row.pixels);
        CHECK(s["width"] == std::to_string(row.width));
        CHECK(s["height"] == std::to_string(row.height));
        if (*row.rate)
          CHECK(s["r_frame_rate"] == row.rate);
        CHECK(s["nb_read_frames"] == std::to_string(row.movie.frames));
      } else {
        CHECK(s["codec_name"] == row.audioCodec);
        CHECK(s["sample_rate"] == std::to_string(row.sampleRate));
        CHECK(s["channels"] == "2");
      }
    }
    CHECK(run("ffmpeg -v error -i '" + path + "' -f null - 2>&1") == "");
    for (int which : {0, 1})
      read_back(which, path, row.movie, row.movie.frames, row.tolerance,
                std::string(row.pixels) == "bgra");
  }
}

TEST_CASE("Options change what the writers make") {
  // A picture with detail, so quality and bitrate matter.
  auto write_textured = [](const std::string& presetName, const std::string& options,
                           const std::string& path, int frames) {
    BMediaPreset* p = preset(presetName);
    std::unique_ptr<BMediaFile, void (*)(BMediaFile*)> file(
        p->OpenFile(path.c_str(), 1, 0, options.c_str()), release);
    if (!file)
      return false;
    file->SetFrameRate(25.0);
    const int w = 320, h = 240;
    BMediaBitmapHeader header{40, w, h, 1, 32, 0, uint32_t(w * h * 4), 10000, 10000, 0, 0};
    if (!file->AddStream(1, &header, 0) || !file->BeginWriting())
      return false;
    std::mt19937 random(3);
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (int n = 0; n < frames; ++n) {
      for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i / 4 % w + n * 3) ^ (random() & 31));
      if (!file->WriteVideoFrame(n / 25.0, (n + 1) / 25.0, pixels.data()))
        return false;
    }
    return file->FinishWriting();
  };
  auto size_of = [](const std::string& path) { return fs::exists(path) ? fs::file_size(path) : 0; };

  for (auto* name : {"MPEG-4 H.264", "AVI Motion JPEG"}) {
    INFO(name);
    std::vector<uintmax_t> sizes;
    for (const char* quality : {"10", "50", "90"}) {
      std::string path = scratch(std::string("quality") + quality + (name[0] == 'M' ? ".mp4" : ".avi"));
      REQUIRE(write_textured(name, std::string("1/Quality/4/") + quality, path, 10));
      sizes.push_back(size_of(path));
    }
    CHECK(sizes[0] < sizes[1]);
    CHECK(sizes[1] < sizes[2]);
  }

  std::string bitrate = scratch("bitrate.mp4");
  REQUIRE(write_textured("MPEG-4 H.264", "1/Bitrate/16/1000", bitrate, 100));
  std::string rate = run("ffprobe -v error -select_streams v -show_entries stream=bit_rate -of "
                         "default=nw=1:nk=1 '" + bitrate + "'");
  CHECK(std::stod(rate) == Approx(1000000).epsilon(0.15));

  struct {
    const char* options;
    const char* profile;
  } profiles[] = {{"11/Simple", "Constrained Baseline"}, {"11/Base", "Constrained Baseline"},
                  {"11/Main", "Main"}, {"11/High", "High"}, {"", "High"}};
  for (auto& p : profiles) {
    INFO(p.options);
    std::string path = scratch("profile.mp4");
    REQUIRE(write_movie(Movie{"MPEG-4 H.264", p.options, 64, 48, 24.0, 6, true, false}, path));
    CHECK(probe(path).at(0)["profile"] == p.profile);
  }

  struct {
    const char* options;
    const char* rate;
    const char* channels;
  } audio[] = {{"23/44100", "44100", "2"}, {"23/48000", "48000", "2"}, {"20/Mono", "44100", "1"}};
  for (auto& a : audio) {
    INFO(a.options);
    std::string path = scratch("audio.m4a");
    REQUIRE(write_movie(Movie{"mp4_audio", a.options, 0, 0, 24.0, 24, false, true}, path));
    CHECK(probe(path).at(0)["sample_rate"] == a.rate);
    CHECK(probe(path).at(0)["channels"] == a.channels);
  }
}

TEST_CASE("Both readers give every frame of ffmpeg-made clips as ffmpeg decodes it") {
  struct Clip {
    const char* name;
    const char* arguments;
    bool alpha;
  } clips[] = {
      {"h264.mp4", "-c:v libx264 -pix_fmt yuv420p -c:a aac", false},
      {"prores.mov", "-vf format=yuva444p10le -c:v prores_ks -profile:v 4444 -c:a pcm_s16le", true},
      {"mjpeg.avi", "-c:v mjpeg -q:v 3 -c:a pcm_s16le", false},
      {"raw.avi", "-c:v rawvideo -pix_fmt bgra -c:a pcm_s16le", true},
      {"clip.dv", "-s 720x480 -r 30000/1001 -pix_fmt yuv411p -c:v dvvideo -ar 48000 -ac 2 -c:a pcm_s16le", false},
      {"wmv2.wmv", "-c:v wmv2 -b:v 3M -c:a wmav2", false},
  };
  for (const Clip& clip : clips) {
    INFO(clip.name);
    std::string path = scratch(clip.name);
    run("ffmpeg -v error -y -f lavfi -i testsrc2=s=160x120:r=25:d=1.2:alpha=" +
        std::string(clip.alpha ? "150" : "255") +
        " -f lavfi -i sine=f=440:d=1.2:sample_rate=48000 " + clip.arguments + " '" + path + "'");
    REQUIRE(fs::exists(path));
    // ffmpeg's own pictures, every frame, as BGRA top row first.
    std::string raw = path + ".bgra";
    run("ffmpeg -v error -y -i '" + path + "' -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt bgra '" + raw + "'");
    std::ifstream in(raw, std::ios::binary);
    std::vector<uint8_t> oracle((std::istreambuf_iterator<char>(in)), {});
    for (int which : {0, 1}) {
      INFO("plug-in " << which);
      std::unique_ptr<BMediaFile, void (*)(BMediaFile*)> file(
          plugin(which)->OpenFile(path.c_str(), 0, 0, nullptr), release);
      REQUIRE(file);
      file->SelectVideoStream(0);
      const BMediaVideoStreamInfo* info = file->VideoStream(-1)->GetInfo();
      const int w = info->width, h = info->height;
      const size_t frameBytes = size_t(w) * h * 4;
      REQUIRE(frameBytes > 0);
      const int frames = int(oracle.size() / frameBytes);
      CHECK(std::abs(info->frameCount - frames) <= 1);
      CHECK(info->hasAlpha == (which == 1 && clip.alpha ? 1 : 0));
      file->SetVideoFormat(w, h, 32, 257);
      std::vector<int> order;
      for (int n = 0; n < std::min(frames, info->frameCount); ++n)
        order.push_back(n);
      std::shuffle(order.begin(), order.end(), std::mt19937(11));
      for (int n : order) {
        INFO("frame " << n);
        REQUIRE(file->ReadVideoFrame(uint32_t(n)));
        const uint8_t* ours = file->FrameBits();
        const uint8_t* theirs = oracle.data() + size_t(n) * frameBytes;
        double squares = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w * 4; ++x) {
            if (x % 4 == 3 && !info->hasAlpha)
              continue;
            double d = double(ours[size_t(h - 1 - y) * w * 4 + x]) - theirs[size_t(y) * w * 4 + x];
            squares += d * d;
          }
        double mse = squares / (double(w) * h * (info->hasAlpha ? 4 : 3));
        double psnr = mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
        CHECK(psnr >= 40.0);
      }
      REQUIRE(file->CountAudioStreams() == 1);
      file->SelectAudioStream(0);
      const BMediaAudioStreamInfo* audio = file->AudioStream(-1)->GetInfo();
      std::vector<int16_t> samples(size_t(audio->frameCount) * audio->channels);
      CHECK(file->ReadAudio(0, uint32_t(audio->frameCount - 1), samples.data()) > 0);
      CHECK(frequency(samples.data(), audio->frameCount, audio->channels, audio->sampleRate) ==
            Approx(440.0).epsilon(0.02));
      // Playing past the end plays to the end; without a sound device nothing plays. Either
      // way stopping ends it, and stopping again does nothing.
      file->PlayAudio(0, 0xFFFFFFFFu);
      file->StopPlayback();
      file->StopPlayback();
    }
  }
}
