// Software rasteriser, bitmaps: a 1920 × 1080 32-bit image rotated by 17° with bilinear
// sampling into a target of the same size, beside Cairo (pixman) doing the same; the blit's
// growth with the image side; the blur's growth with its radius and with the image size.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <cstdint>
#include <vector>

#include "engine/raster/bitmap/CPB_AffineBlit.h"
#include "engine/raster/bitmap/CPB_PixelFX.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct Image {
  std::vector<uint32_t> pixels;
  CPB_PixelBuffer b{};
  Image(int w, int h) : pixels(static_cast<size_t>(w) * h) {
    b.Init(pixels.data(), w * 4, w, h, 32, 4, true, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        pixels[static_cast<size_t>(y) * w + x] =
            0xFF000000u | (static_cast<uint32_t>(x * 255 / w) << 16) |
            (static_cast<uint32_t>(y * 255 / h) << 8) | (((x / 8 + y / 8) & 1) ? 220u : 30u);
  }
};

CPB_Matrix rotated(int w, int h) {
  const float a = 17.0f * 3.14159265f / 180.0f;
  CPB_Matrix m;
  m.SetIdentity();
  m.Translate(-w / 2.0f, -h / 2.0f, 0);
  CPB_Matrix r;
  r.SetIdentity();
  r.m[0] = std::cos(a);
  r.m[1] = std::sin(a);
  r.m[3] = -std::sin(a);
  r.m[4] = std::cos(a);
  r.m[9] = w / 2.0f;
  r.m[10] = h / 2.0f;
  CPB_Matrix out;
  CPB_MatrixMultiply(&out, m, r);
  return out;
}

void BM_RotateBilinear_Kivo(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = w * kHeight / kWidth;
  Image src(w, h), dst(w, h);
  const CPB_Matrix m = rotated(w, h);
  CPB_AffineBlit blit;
  blit.SetSampling(1);
  for (auto _ : state) {
    blit.Blit(&dst.b, &src.b, m);
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(static_cast<int64_t>(w) * h);
}
BENCHMARK(BM_RotateBilinear_Kivo)->Arg(kWidth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateBilinear_Kivo)
    ->RangeMultiplier(2)
    ->Range(240, kWidth)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_RotateBilinear_Cairo(benchmark::State& state) {
  Image src(kWidth, kHeight), dst(kWidth, kHeight);
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(src.pixels.data()), CAIRO_FORMAT_ARGB32, kWidth, kHeight,
      kWidth * 4);
  cairo_surface_t* d = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(dst.pixels.data()), CAIRO_FORMAT_ARGB32, kWidth, kHeight,
      kWidth * 4);
  const CPB_Matrix m = rotated(kWidth, kHeight);
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, m.m[0], m.m[1], m.m[3], m.m[4], m.m[9], m.m[10]);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(d);
    cairo_transform(cr, &cm);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(d);
  }
  cairo_surface_destroy(s);
  cairo_surface_destroy(d);
}
BENCHMARK(BM_RotateBilinear_Cairo)->Unit(benchmark::kMillisecond);

void BM_Blur32(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  Image img(kWidth, kHeight);
  CPB_PixelFX fx;
  for (auto _ : state) {
    fx.Blur32(&img.b, nullptr, radius, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(state.range(0));
}
// The passes halve the stride: the cost grows with log2 of the radius.
BENCHMARK(BM_Blur32)
    ->RangeMultiplier(2)
    ->Range(1, 64)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oLogN);

void BM_Blur32_Size(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = w * kHeight / kWidth;
  Image img(w, h);
  CPB_PixelFX fx;
  for (auto _ : state) {
    fx.Blur32(&img.b, nullptr, 8, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(static_cast<int64_t>(w) * h);
}
BENCHMARK(BM_Blur32_Size)
    ->RangeMultiplier(2)
    ->Range(240, kWidth)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// ImageMagick's -blur 0x8 on the same image, as a program: the run without the blur is timed
// beside it, so that the difference is the blur's own time.
void magick(benchmark::State& state, const char* operation) {
  const std::string in = "/tmp/kivo_bitmap_bench.ppm", out = "/tmp/kivo_bitmap_bench_out.ppm";
  {
    Image img(kWidth, kHeight);
    std::ofstream f(in, std::ios::binary);
    f << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    for (const uint32_t p : img.pixels) f << char(p >> 16) << char(p >> 8) << char(p);
  }
  const std::string command = "convert " + in + " " + operation + " " + out + " 2>/dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ImageMagick's convert did not run");
      break;
    }
  std::remove(in.c_str());
  std::remove(out.c_str());
}
void BM_Blur_ImageMagick(benchmark::State& state) { magick(state, "-blur 0x8"); }
void BM_Copy_ImageMagick(benchmark::State& state) { magick(state, ""); }
BENCHMARK(BM_Blur_ImageMagick)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Copy_ImageMagick)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
