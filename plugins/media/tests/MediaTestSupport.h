// Shared by the plug-in tests: the plug-ins loaded through the real host, generated frames and
// sound, and the ffmpeg tools as oracles.
#pragma once

#include "image/media/BMediaHost.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace media_test {

namespace fs = std::filesystem;

// Loads both modules once for the process; the plug-in of each module.
inline BMediaPlugin* plugin(int which) {
  static bool loaded = [] {
    BLoadMediaPlugins(nullptr, KIVO_MEDIA_PLUGIN_DIR, 0, BMediaPluginLabel);
    delete BGetMediaPresets();
    return true;
  }();
  (void)loaded;
  // The modules go when the test process ends, so nothing of them counts as leaked.
  static struct Unload {
    ~Unload() { BResetMediaHostForTesting(); }
  } unload;
  const auto& modules = BGetMediaModules();
  if (which >= modules.GetCount())
    return nullptr;
  return BAsMediaPlugin(modules[which]->GetPlugin(0));
}

inline BMediaPreset* preset(const std::string& name) {
  plugin(0);
  BArray<BMediaPreset*>* all = BGetMediaPresets();
  BMediaPreset* found = nullptr;
  for (int64_t i = 0; i < all->GetCount() && !found; ++i)
    if (name == (*all)[i]->GetName())
      found = (*all)[i];
  delete all;
  return found;
}

inline std::string scratch(const std::string& name) {
  return (fs::path(KIVO_TEST_BINARY_DIR) / name).string();
}

inline std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The streams ffprobe sees, each as key=value pairs.
inline std::vector<std::map<std::string, std::string>> probe(const std::string& path) {
  std::string text = run("ffprobe -v error -count_frames -show_entries "
                         "stream=codec_type,codec_name,profile,pix_fmt,width,height,r_frame_rate,"
                         "nb_read_frames,sample_rate,channels -of compact=p=0 '" +
                         path + "' 2>&1");
  std::vector<std::map<std::string, std::string>> streams;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(at, end - at);
    std::map<std::string, std::string> fields;
    size_t p = 0;
    while (p < line.size()) {
      size_t bar = line.find('|', p);
      if (bar == std::string::npos)
        bar = line.size();
      std::string pair = line.substr(p, bar - p);
      size_t eq = pair.find('=');
      if (eq != std::string::npos)
        fields[pair.substr(0, eq)] = pair.substr(eq + 1);
      p = bar + 1;
    }
    if (!fields.empty())
      streams.push_back(fields);
    at = end + 1;
  }
  return streams;
}

// The colour of generated frame n (blue, green, red), far from its neighbours'.
inline void frame_colour(int n, uint8_t bgr[3]) {
  bgr[0] = uint8_t(30 + (n * 53) % 190);
  bgr[1] = uint8_t(30 + (n * 97) % 190);
  bgr[2] = uint8_t(220 - (n * 71) % 190);
}

// A BGRA frame of one colour, rows last row first (the host's layout).
inline std::vector<uint8_t> make_frame(int n, int width, int height) {
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
  uint8_t bgr[3];
  frame_colour(n, bgr);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = bgr[0];
    pixels[i + 1] = bgr[1];
    pixels[i + 2] = bgr[2];
    pixels[i + 3] = 255;
  }
  return pixels;
}

// The generated frame whose colour is nearest to the middle of a BGRA frame, and how far off.
inline int nearest_frame(const uint8_t* pixels, int width, int height, int frames, int* error) {
  const uint8_t* p = pixels + (size_t(height / 2) * size_t(width) + size_t(width / 2)) * 4;
  int best = -1, bestError = 1 << 30;
  for (int n = 0; n < frames; ++n) {
    uint8_t bgr[3];
    frame_colour(n, bgr);
    int e = std::max({std::abs(p[0] - bgr[0]), std::abs(p[1] - bgr[1]), std::abs(p[2] - bgr[2])});
    if (e < bestError) {
      bestError = e;
      best = n;
    }
  }
  *error = bestError;
  return best;
}

// Interleaved 16-bit stereo sine samples at a frequency.
inline std::vector<int16_t> sine(int rate, int frames, double frequency) {
  std::vector<int16_t> samples(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    auto v = int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * frequency * i / rate)));
    samples[size_t(i) * 2] = v;
    samples[size_t(i) * 2 + 1] = v;
  }
  return samples;
}

// The frequency of the first channel of interleaved samples, from its rising zero crossings.
inline double frequency(const int16_t* samples, int64_t frames, int channels, int rate) {
  int64_t crossings = 0, first = -1, last = -1;
  for (int64_t i = 1; i < frames; ++i)
    if (samples[(i - 1) * channels] < 0 && samples[i * channels] >= 0) {
      if (first < 0)
        first = i;
      last = i;
      ++crossings;
    }
  return crossings > 1 ? double(crossings - 1) * rate / double(last - first) : 0.0;
}

inline void release(BMediaFile* file) {
  if (file)
    file->Release();
}

}  // namespace media_test
