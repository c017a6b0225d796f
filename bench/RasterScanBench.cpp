// Software rasteriser, scanners and 2D context: 100,000 depth-tested Gouraud triangles of 20 to
// 2000 pixels into a 1920 × 1080 32-bit target beside Mesa's llvmpipe (OSMesa, one thread),
// brush strokes of the 2D context beside Cairo's stroke of the same paths, hairlines, and the
// Gouraud fill's growth with triangle size.
#include "engine/raster/2d/CPB_Context2d.h"
#include "engine/raster/2d/CPB_LineScanner.h"
#include "engine/raster/common/CPB_PixelBuffer.h"
#include "engine/raster/scan/CPB_ScannerShaded.h"

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kTriangles = 100000, kStrokes = 10000;

struct Triangles {
  std::vector<float> points;     // x, y, depth per vertex
  std::vector<uint32_t> colours;  // 0x00RRGGBB per vertex
};

// Random triangles rescaled to an area drawn evenly from [minArea, maxArea].
Triangles make_triangles(int count, float minArea, float maxArea, uint32_t seed) {
  Triangles t;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0, 1);
  for (int i = 0; i < count; ++i) {
    float x[3], y[3];
    for (int k = 0; k < 3; ++k) {
      x[k] = unit(rng) - 0.5f;
      y[k] = unit(rng) - 0.5f;
    }
    const float area = std::fabs((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0])) * 0.5f;
    const float wanted = minArea + unit(rng) * (maxArea - minArea);
    const float s = area > 1e-4f ? std::sqrt(wanted / area) : 1.0f;
    const float cx = 60 + unit(rng) * (kWidth - 120), cy = 60 + unit(rng) * (kHeight - 120);
    for (int k = 0; k < 3; ++k) {
      t.points.push_back(std::fmin(std::fmax(cx + x[k] * s, 0.0f), kWidth - 1.0f));
      t.points.push_back(std::fmin(std::fmax(cy + y[k] * s, 0.0f), kHeight - 1.0f));
      t.points.push_back(0.1f + 0.8f * unit(rng));
      t.colours.push_back(rng() & 0x00FFFFFFu);
    }
  }
  return t;
}

const Triangles& bench_triangles() {
  static const Triangles t = make_triangles(kTriangles, 20, 2000, 50);
  return t;
}

struct ScannerTarget {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight);
  std::vector<int32_t> depths = std::vector<int32_t>(kWidth * kHeight);
  CPB_PixelBuffer buffer;
  CPB_ScannerGouraud scanner;
  ScannerTarget() {
    buffer.Init(pixels.data(), kWidth * 4, kWidth, kHeight, 32, 4, true, 0);
    scanner.SetBitmap(&buffer);
    scanner.SetClip(nullptr);
    scanner.depthBuffer = depths.data();
    scanner.renderFlags = 14;
    scanner.SelectSpanRoutine();
  }
  void Draw(const Triangles& t) {
    std::fill(depths.begin(), depths.end(), INT32_MIN);
    const uint32_t count = static_cast<uint32_t>(t.points.size() / 9);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t order[3] = {3 * i, 3 * i + 1, 3 * i + 2};
      scanner.FillTriangleGouraudPacked(t.points.data(), t.colours.data(), order, 3);
    }
  }
};

void BM_GouraudTriangles(benchmark::State& state) {
  ScannerTarget target;
  for (auto _ : state) {
    target.Draw(bench_triangles());
    benchmark::DoNotOptimize(target.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kTriangles);
}

// llvmpipe with one thread, smooth shading, depth test and write, the same triangles.
void BM_GouraudTrianglesLlvmpipe(benchmark::State& state) {
  setenv("LP_NUM_THREADS", "1", 1);
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
  std::vector<uint32_t> pixels(kWidth * kHeight);
  if (context == nullptr ||
      !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
    state.SkipWithError("OSMesa is not available");
    return;
  }
  const Triangles& t = bench_triangles();
  std::vector<uint8_t> rgba;
  for (uint32_t c : t.colours) {
    rgba.push_back(static_cast<uint8_t>(c >> 16));
    rgba.push_back(static_cast<uint8_t>(c >> 8));
    rgba.push_back(static_cast<uint8_t>(c));
    rgba.push_back(255);
  }
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, kHeight, 0, -1, 0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glShadeModel(GL_SMOOTH);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, t.points.data());
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, rgba.data());
  for (auto _ : state) {
    glClear(GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(t.points.size() / 3));
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * kTriangles);
  OSMesaDestroyContext(context);
}

// Growth with the size of the triangles: 2000 triangles of about n pixels each.
void BM_GouraudTriangleArea(benchmark::State& state) {
  const float area = static_cast<float>(state.range(0));
  const Triangles t = make_triangles(2000, area * 0.9f, area * 1.1f, 51);
  ScannerTarget target;
  for (auto _ : state) {
    target.Draw(t);
    benchmark::DoNotOptimize(target.pixels.data());
  }
  state.SetComplexityN(state.range(0));
}

// ---- Brush strokes ---------------------------------------------------------------------------

struct Stroke {
  float x[8], y[8];
};

const std::vector<Stroke>& strokes() {
  static std::vector<Stroke> all;
  if (all.empty()) {
    std::mt19937 rng(52);
    std::uniform_real_distribution<float> x(0, kWidth - 100), y(0, kHeight - 100), d(0, 100);
    for (int i = 0; i < kStrokes; ++i) {
      Stroke s;
      const float ox = x(rng), oy = y(rng);
      for (int k = 0; k < 8; ++k) {
        s.x[k] = ox + d(rng);
        s.y[k] = oy + d(rng);
      }
      all.push_back(s);
    }
  }
  return all;
}

void BM_BrushStrokes(benchmark::State& state) {
  const float halfWidth = static_cast<float>(state.range(0)) / 2.0f;
  std::vector<uint32_t> pixels(kWidth * kHeight);
  CPB_PixelBuffer buffer;
  buffer.Init(pixels.data(), kWidth * 4, kWidth, kHeight, 32, 4, true, 0);
  CPB_Context2d context;
  context.SetBitmap(&buffer);
  context.SetStrokeColorRGB(0x00336699);
  context.SetOpacity(200);
  context.SetPenHalfWidth(halfWidth);
  for (auto _ : state) {
    for (const Stroke& s : strokes()) {
      context.NewPath();
      context.MoveTo(s.x[0], s.y[0]);
      for (int k = 1; k < 8; ++k)
        context.LineTo(s.x[k], s.y[k]);
      context.Stroke2(0, nullptr, nullptr);
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kStrokes);
}

void BM_BrushStrokesCairo(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 200.0 / 256.0);
  cairo_set_line_width(cr, static_cast<double>(state.range(0)));
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (auto _ : state) {
    for (const Stroke& s : strokes()) {
      cairo_move_to(cr, s.x[0], s.y[0]);
      for (int k = 1; k < 8; ++k)
        cairo_line_to(cr, s.x[k], s.y[k]);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
  }
  state.SetItemsProcessed(state.iterations() * kStrokes);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// One-pixel anti-aliased lines of the line scanner beside Cairo's hairline strokes.
void BM_Hairlines(benchmark::State& state) {
  std::vector<uint32_t> pixels(kWidth * kHeight);
  CPB_PixelBuffer buffer;
  buffer.Init(pixels.data(), kWidth * 4, kWidth, kHeight, 32, 4, true, 0);
  CPB_LineScanner lines;
  lines.target = &buffer;
  lines.clipRight = kWidth;
  lines.clipBottom = kHeight;
  lines.SetColorRGB(0x00336699);
  for (auto _ : state) {
    for (const Stroke& s : strokes())
      for (int k = 1; k < 8; ++k)
        lines.DrawLine2d(s.x[k - 1], s.y[k - 1], s.x[k], s.y[k]);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kStrokes * 7);
}

void BM_HairlinesCairo(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
  cairo_set_line_width(cr, 1.0);
  for (auto _ : state) {
    for (const Stroke& s : strokes())
      for (int k = 1; k < 8; ++k) {
        cairo_move_to(cr, s.x[k - 1], s.y[k - 1]);
        cairo_line_to(cr, s.x[k], s.y[k]);
        cairo_stroke(cr);
      }
    cairo_surface_flush(surface);
  }
  state.SetItemsProcessed(state.iterations() * kStrokes * 7);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace

BENCHMARK(BM_GouraudTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GouraudTrianglesLlvmpipe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GouraudTriangleArea)
    ->RangeMultiplier(4)
    ->Range(16, 4096)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrushStrokes)->Arg(2)->Arg(6)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrushStrokesCairo)->Arg(2)->Arg(6)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hairlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HairlinesCairo)->Unit(benchmark::kMillisecond);
