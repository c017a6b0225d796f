// Image library: decoding through the registry beside FreeImage called directly, mip-map
// building on one core and on all cores, and texture-cache sampling per filter.
#include "image/core/JMImage.h"
#include "image/core/JMImageWorld.h"
#include "image/formats/JMIFreeImage.h"
#include "image/formats/JMImageIO.h"
#include "image/texture/JMIMipMap.h"
#include "image/texture/JMITextureCache.h"

#include <FreeImage.h>
#include <ImfRgbaFile.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 3840, kHeight = 2160;

std::string bench_path(const char* name) {
  return std::string("/tmp/kivo-image-bench-") + name;
}

// A 4K picture with smooth gradients and some texture, saved once per type.
const std::string& picture(const char* type) {
  static std::string png, jpg;
  std::string& path = std::string(type) == "png" ? png : jpg;
  if (path.empty()) {
    std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* p = &px[(size_t(y) * kWidth + size_t(x)) * 4];
        p[0] = uint8_t(x / 16);
        p[1] = uint8_t(y / 9);
        p[2] = uint8_t((x * y) >> 12);
        p[3] = 255;
      }
    path = bench_path((std::string("4k.") + type).c_str());
    JMISaveImage(path.c_str(), type, px.data(), kWidth, kHeight, kWidth * 4, true, false, 90,
                 true, 72, 72);
  }
  return path;
}

void BM_DecodeRegistry(benchmark::State& state, const char* type) {
  const std::string& path = picture(type);
  std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
  for (auto _ : state) {
    std::unique_ptr<JMImageSource> source(GetImageWorld()->OpenSource(path.c_str()));
    std::unique_ptr<JMImage> image(source->CreateImage(0));
    JMIMemoryBitmap32 target(kWidth, kHeight, out.data(), kWidth * 4, true);
    image->CopyTo(&target);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_DecodeFreeImage(benchmark::State& state, const char* type) {
  const std::string& path = picture(type);
  std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
  JMIFreeImageInitOnce();
  for (auto _ : state) {
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path.c_str(), 0);
    FIBITMAP* dib = FreeImage_Load(fif, path.c_str(), fif == FIF_JPEG ? JPEG_ACCURATE : 0);
    FIBITMAP* wide = FreeImage_ConvertTo32Bits(dib);
    FreeImage_ConvertToRawBits(out.data(), wide, kWidth * 4, 32, FI_RGBA_RED_MASK,
                               FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
    FreeImage_Unload(wide);
    FreeImage_Unload(dib);
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK_CAPTURE(BM_DecodeRegistry, png, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeFreeImage, png, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeRegistry, jpg, "jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeFreeImage, jpg, "jpg")->Unit(benchmark::kMillisecond);

// The mip-map builder on a 4K float picture; the argument is the processor count handed to
// OpenEXR (0: all cores, as the image world reports them).
void BM_MipMapBuild(benchmark::State& state) {
  static std::unique_ptr<JMIMemoryBitmap128> image;
  if (!image) {
    image.reset(JMINewMemoryBitmap128(kWidth, kHeight));
    for (int y = 0; y < kHeight; ++y) {
      float* row = reinterpret_cast<float*>(image->GetRow(uint32_t(y)));
      for (int x = 0; x < kWidth; ++x) {
        row[4 * x] = std::sin(x * 0.01f) * 0.5f + 0.5f;
        row[4 * x + 1] = float(y) / kHeight;
        row[4 * x + 2] = 0.25f;
        row[4 * x + 3] = 1.0f;
      }
    }
  }
  const std::string dest = bench_path("mip.exr");
  JMImageWorld* world = GetImageWorld();
  const int32_t all = world->GetProcessorCount();
  world->SetProcessorCount(state.range(0) == 0 ? all : int32_t(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<JMIMipMap> map(
        JMIBuildMipMap("bench", image.get(), dest.c_str(), false, 1.0f));
    benchmark::DoNotOptimize(map.get());
  }
  state.counters["processors"] = world->GetProcessorCount();
  world->SetProcessorCount(all);
}
BENCHMARK(BM_MipMapBuild)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_TextureSample(benchmark::State& state) {
  static std::string texture;
  if (texture.empty()) {
    texture = bench_path("tex.exr");
    std::unique_ptr<JMIMipMap> map(JMICreateMipMap(picture("png").c_str(), texture.c_str(),
                                                   false, 2.2f));
  }
  JMITextureCache cache(0);
  const int32_t filter = int32_t(state.range(0));
  float r, g, b, u = 0, v = 0, du = 0.002f, dv = 0.001f;
  uint32_t seed = 1;
  for (auto _ : state) {
    seed = seed * 1664525u + 1013904223u;
    u = float(seed >> 8) / 16777216.0f;
    v = float((seed * 7u) >> 8) / 16777216.0f;
    cache.Lookup(texture.c_str(), &r, &g, &b, filter, &u, &v, &du, &dv);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextureSample)->DenseRange(0, 4);

}  // namespace
