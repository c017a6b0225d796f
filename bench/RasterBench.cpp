// Software rasteriser: anti-aliased star polygons and 3-pixel strokes into a 1920 × 1080 32-bit
// buffer, beside Cairo's image surface doing the same, and the fill's growth with the number of
// edges of one polygon.
#include "engine/raster/2d/CPB_FillRaster.h"
#include "engine/raster/2d/CPB_Stroker.h"
#include "engine/raster/common/CPB_PixelBuffer.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kShapes = 10000;

struct Pt {
  float x, y;
};

// Five-pointed stars (ten vertices) of random size and place.
const std::vector<std::vector<Pt>>& stars() {
  static std::vector<std::vector<Pt>> shapes;
  if (shapes.empty()) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> x(0, kWidth), y(0, kHeight), r(10, 60), a(0, 6.28f);
    for (int i = 0; i < kShapes; ++i) {
      const float cx = x(rng), cy = y(rng), outer = r(rng), turn = a(rng);
      std::vector<Pt> star;
      for (int k = 0; k < 10; ++k) {
        const float radius = k % 2 ? outer * 0.4f : outer;
        const float angle = turn + k * 0.6283185f;
        star.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
      }
      shapes.push_back(star);
    }
  }
  return shapes;
}

// Eight-point polylines wandering within 100 pixels.
const std::vector<std::vector<Pt>>& polylines() {
  static std::vector<std::vector<Pt>> lines;
  if (lines.empty()) {
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> x(0, kWidth - 100), y(0, kHeight - 100), d(0, 100);
    for (int i = 0; i < kShapes; ++i) {
      const float ox = x(rng), oy = y(rng);
      std::vector<Pt> line;
      for (int k = 0; k < 8; ++k)
        line.push_back({ox + d(rng), oy + d(rng)});
      lines.push_back(line);
    }
  }
  return lines;
}

struct Canvas {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kWidth) * kHeight);
  CPB_PixelBuffer buffer;
  CPB_FillRaster raster;
  CPB_Stroker stroker;
  Canvas() {
    buffer.Init(pixels.data(), kWidth * 4, kWidth, kHeight, 32, 4, true, 0);
    raster.target = &buffer;
    raster.level = 8;
    raster.clipRight = kWidth;
    raster.clipBottom = kHeight;
    raster.colour = 0x00336699;
    stroker.raster = &raster;
    stroker.halfWidth = 1.5f;
    stroker.joinStyle = 1;
    stroker.capStyle = 2;
  }
  void Fill(const std::vector<Pt>& p) {
    if (!raster.Begin(static_cast<int32_t>(p.size())))
      return;
    for (size_t i = 0; i < p.size(); ++i) {
      const Pt& a = p[i];
      const Pt& b = p[(i + 1) % p.size()];
      raster.AddEdge(a.x, a.y, b.x, b.y);
    }
    raster.End();
  }
  void Stroke(const std::vector<Pt>& p) {
    if (!raster.Begin(64))
      return;
    stroker.ResetJoin();
    stroker.AddStartCap(p[0].x, p[0].y, p[1].x, p[1].y);
    stroker.AddSegmentUniform(p[0].x, p[0].y, p[1].x, p[1].y);
    for (size_t i = 1; i + 1 < p.size(); ++i) {
      stroker.AddJoin(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
      stroker.AddSegmentUniform(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
    }
    stroker.AddEndCap(p[p.size() - 2].x, p[p.size() - 2].y, p.back().x, p.back().y);
    raster.End();
  }
};

struct CairoCanvas {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  CairoCanvas() {
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
    cairo_set_line_width(cr, 3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 1.69);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  }
  ~CairoCanvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void Path(const std::vector<Pt>& p) {
    cairo_move_to(cr, p[0].x, p[0].y);
    for (size_t i = 1; i < p.size(); ++i)
      cairo_line_to(cr, p[i].x, p[i].y);
  }
};

void BM_FillStars(benchmark::State& state) {
  Canvas canvas;
  for (auto _ : state) {
    for (const auto& star : stars())
      canvas.Fill(star);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}

void BM_FillStarsCairo(benchmark::State& state) {
  CairoCanvas canvas;
  for (auto _ : state) {
    for (const auto& star : stars()) {
      canvas.Path(star);
      cairo_close_path(canvas.cr);
      cairo_fill(canvas.cr);
    }
    cairo_surface_flush(canvas.surface);
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}

void BM_StrokePolylines(benchmark::State& state) {
  Canvas canvas;
  for (auto _ : state) {
    for (const auto& line : polylines())
      canvas.Stroke(line);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}

void BM_StrokePolylinesCairo(benchmark::State& state) {
  CairoCanvas canvas;
  for (auto _ : state) {
    for (const auto& line : polylines()) {
      canvas.Path(line);
      cairo_stroke(canvas.cr);
    }
    cairo_surface_flush(canvas.surface);
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}

// One regular polygon of n edges, 1000 pixels across: each row meets two edges whatever n is, so
// the work beyond the rows' should grow with n, not with n².
void BM_FillEdges(benchmark::State& state) {
  Canvas canvas;
  const int n = static_cast<int>(state.range(0));
  std::vector<Pt> polygon;
  for (int i = 0; i < n; ++i) {
    const float angle = 6.2831853f * i / n;
    polygon.push_back({960 + 500 * std::cos(angle), 540 + 500 * std::sin(angle)});
  }
  for (auto _ : state) {
    canvas.Fill(polygon);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(BM_FillStars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillStarsCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokePolylines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokePolylinesCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillEdges)
    ->RangeMultiplier(4)
    ->Range(16, 65536)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);
