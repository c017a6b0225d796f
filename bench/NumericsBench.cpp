// Noise and palette work that runs per pixel or per frame: lattice and fractal noise (noisy
// channels, wiggles, texture effects) and building a palette's nearest-colour lookup.

#include "foundation/QK_Math.h"
#include "foundation/QK_Palette.h"

#include <benchmark/benchmark.h>

static void BM_Noise3(benchmark::State& state) {
  float x = 0.0f;
  for (auto _ : state) {
    QK_Vector3 p(x, x * 0.7f, 3.1f);
    benchmark::DoNotOptimize(QK_Noise3(p, 1.0f, 0.37f));
    x += 0.013f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Noise3);

static void BM_FractalNoise(benchmark::State& state) {
  float x = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(QK_FractalNoise(QK_Vector3(x, 1.5f, 0.25f), 2.0f, 0.5f));
    x += 0.013f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FractalNoise);

static void BM_PaletteRealize(benchmark::State& state) {
  QK_Palette palette;
  palette.SetDefault();
  for (auto _ : state) {
    palette.Realize();
    benchmark::DoNotOptimize(palette.fLookup[12345]);
  }
}
BENCHMARK(BM_PaletteRealize)->Unit(benchmark::kMillisecond);
