// Media plug-ins: 1080p frame decoding through the plug-ins beside libavcodec decoding (and
// converting to BGRA) in a plain loop, a random frame read as a ratio to a sequential one, and
// 240 raw 1080p frames encoded through the H.264 and Motion JPEG presets beside the ffmpeg
// command line encoding the same frames with the same settings.
#include "image/media/BMediaHost.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kReadFrames = 120, kEncodeFrames = 240;

const std::string& folder() {
  static std::string path = [] {
    char pattern[] = "/tmp/kivo_media_bench_XXXXXX";
    return std::string(mkdtemp(pattern) ? pattern : "/tmp");
  }();
  return path;
}

// A 1080p H.264 movie made once by the ffmpeg tool.
const std::string& movie() {
  static std::string path = [] {
    std::string out = folder() + "/read.mp4";
    std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=s=1920x1080:r=24:d=" +
                          std::to_string(kReadFrames / 24.0) +
                          " -c:v libx264 -pix_fmt yuv420p '" + out + "'";
    if (std::system(command.c_str()) != 0)
      std::fprintf(stderr, "could not make %s\n", out.c_str());
    return out;
  }();
  return path;
}

BMediaPlugin* plugin(int which) {
  static bool loaded = [] {
    BLoadMediaPlugins(nullptr, KIVO_MEDIA_PLUGIN_DIR, 0, BMediaPluginLabel);
    return true;
  }();
  (void)loaded;
  const auto& modules = BGetMediaModules();
  return which < modules.GetCount() ? BAsMediaPlugin(modules[which]->GetPlugin(0)) : nullptr;
}

BMediaPreset* preset(const char* name) {
  plugin(0);
  std::unique_ptr<BArray<BMediaPreset*>> all(BGetMediaPresets());
  for (int64_t i = 0; i < all->GetCount(); ++i)
    if (std::string((*all)[i]->GetName()) == name)
      return (*all)[i];
  return nullptr;
}

struct Reader {
  explicit Reader(int which) : file(plugin(which)->OpenFile(movie().c_str(), 0, 0, nullptr)) {
    if (file) {
      file->SelectVideoStream(0);
      file->SetVideoFormat(kWidth, kHeight, 32, 257);
    }
  }
  ~Reader() {
    if (file)
      file->Release();
  }
  BMediaFile* file;
};

// Seconds per frame of one sequential pass through the plug-in.
double sequential_frame_seconds() {
  static double seconds = [] {
    Reader reader(0);
    auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < kReadFrames; ++n)
      reader.file->ReadVideoFrame(uint32_t(n));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
           kReadFrames;
  }();
  return seconds;
}

void BM_PluginReadSequential(benchmark::State& state) {
  Reader reader(int(state.range(0)));
  if (!reader.file) {
    state.SkipWithError("the movie did not open");
    return;
  }
  for (auto _ : state)
    for (int n = 0; n < kReadFrames; ++n)
      benchmark::DoNotOptimize(reader.file->ReadVideoFrame(uint32_t(n)));
  state.SetItemsProcessed(state.iterations() * kReadFrames);
}
BENCHMARK(BM_PluginReadSequential)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LibavcodecReadSequential(benchmark::State& state) {
  std::vector<uint8_t> bgra(size_t(kWidth) * kHeight * 4);
  for (auto _ : state) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, movie().c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
      state.SkipWithError("the movie did not open");
      return;
    }
    int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[index]->codecpar);
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    auto drain = [&]() {
      while (avcodec_receive_frame(context, frame) == 0) {
        scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                      AVPixelFormat(frame->format), kWidth, kHeight,
                                      AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
        uint8_t* rows[4] = {bgra.data(), nullptr, nullptr, nullptr};
        int strides[4] = {kWidth * 4, 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, rows, strides);
      }
    };
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0)
        drain();
      av_packet_unref(packet);
    }
    avcodec_send_packet(context, nullptr);
    drain();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
  }
  state.SetItemsProcessed(state.iterations() * kReadFrames);
}
BENCHMARK(BM_LibavcodecReadSequential)->Unit(benchmark::kMillisecond);

// Random frames; the counter gives the time of one as a multiple of a sequential one.
void BM_PluginReadRandom(benchmark::State& state) {
  Reader reader(0);
  std::vector<uint32_t> order(kReadFrames);
  for (int n = 0; n < kReadFrames; ++n)
    order[size_t(n)] = uint32_t(n);
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  const int count = 24;
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
      benchmark::DoNotOptimize(reader.file->ReadVideoFrame(order[size_t(i)]));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["random_to_sequential"] =
      total / double(state.iterations() * count) / sequential_frame_seconds();
}
BENCHMARK(BM_PluginReadRandom)->Unit(benchmark::kMillisecond);

// A moving gradient, rows last row first.
void make_frame(int n, std::vector<uint8_t>& pixels) {
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = pixels.data() + size_t(kHeight - 1 - y) * kWidth * 4;
    for (int x = 0; x < kWidth; ++x) {
      row[x * 4] = uint8_t(x + n * 4);
      row[x * 4 + 1] = uint8_t(y + n * 2);
      row[x * 4 + 2] = uint8_t((x ^ y) + n);
      row[x * 4 + 3] = 255;
    }
  }
}

const std::vector<std::vector<uint8_t>>& frames() {
  // Eight distinct frames cycled, so making them costs nothing inside the timings.
  static std::vector<std::vector<uint8_t>> all = [] {
    std::vector<std::vector<uint8_t>> made(8, std::vector<uint8_t>(size_t(kWidth) * kHeight * 4));
    for (int n = 0; n < 8; ++n)
      make_frame(n * 5, made[size_t(n)]);
    return made;
  }();
  return all;
}

void encode_plugin(benchmark::State& state, const char* presetName, const char* options,
                   const char* extension) {
  BMediaPreset* p = preset(presetName);
  if (!p) {
    state.SkipWithError("no preset");
    return;
  }
  const auto& pixels = frames();
  std::string path = folder() + "/encode." + extension;
  for (auto _ : state) {
    BMediaFile* file = p->OpenFile(path.c_str(), 1, 0, options);
    file->SetFrameRate(24.0);
    BMediaBitmapHeader header{40, kWidth, kHeight, 1, 32, 0, uint32_t(kWidth * kHeight * 4),
                              10000, 10000, 0, 0};
    file->AddStream(1, &header, 0);
    file->SetVideoFormat(kWidth, kHeight, 32, 257);
    file->BeginWriting();
    for (int n = 0; n < kEncodeFrames; ++n)
      file->WriteVideoFrame(n / 24.0, (n + 1) / 24.0, pixels[size_t(n) % 8].data());
    if (!file->FinishWriting())
      state.SkipWithError("writing failed");
    file->Release();
  }
  state.SetItemsProcessed(state.iterations() * kEncodeFrames);
}

void encode_ffmpeg(benchmark::State& state, const std::string& codecArguments,
                   const char* extension) {
  const auto& pixels = frames();
  std::string path = folder() + "/ffmpeg." + extension;
  std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s 1920x1080 -r 24 -i - "
                        "-vf vflip " + codecArguments + " '" + path + "'";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "w");
    for (int n = 0; n < kEncodeFrames; ++n)
      fwrite(pixels[size_t(n) % 8].data(), 1, pixels[0].size(), pipe);
    if (pclose(pipe) != 0)
      state.SkipWithError("ffmpeg failed");
  }
  state.SetItemsProcessed(state.iterations() * kEncodeFrames);
}

// The plug-in's defaults: High profile, the encoder's own quality, BT.709 tags.
void BM_PluginEncodeH264(benchmark::State& state) {
  encode_plugin(state, "MPEG-4 H.264", nullptr, "mp4");
}
BENCHMARK(BM_PluginEncodeH264)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FfmpegEncodeH264(benchmark::State& state) {
  encode_ffmpeg(state,
                "-c:v libx264 -profile:v high -pix_fmt yuv420p -colorspace bt709 "
                "-color_primaries bt709 -color_trc bt709 -color_range tv",
                "mp4");
}
BENCHMARK(BM_FfmpegEncodeH264)->Unit(benchmark::kMillisecond)->Iterations(1);

// Quality 70 is quantiser 11.
void BM_PluginEncodeMjpeg(benchmark::State& state) {
  encode_plugin(state, "AVI Motion JPEG", "4/70", "avi");
}
BENCHMARK(BM_PluginEncodeMjpeg)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FfmpegEncodeMjpeg(benchmark::State& state) {
  encode_ffmpeg(state, "-c:v mjpeg -q:v 11 -pix_fmt yuvj420p", "avi");
}
BENCHMARK(BM_FfmpegEncodeMjpeg)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
