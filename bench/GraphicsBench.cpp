// 2D graphics: filling and outlining 1,000 random closed Bezier shapes into a 1920 x 1080 frame,
// aliased, smoothed and precisely smoothed, beside Cairo filling the same paths; alpha-over
// compositing beside pixman; and complexity runs of the filters whose cost grows with their input.
#include "graphics/QK_Graphics.h"
#include "graphics/pixels/QK_Composite.h"
#include "graphics/pixels/QK_Filters.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kShapes = 1000;

struct Shape {
  std::vector<QK_Vector2> points;  // closed chain of cubic segments: 3 points per segment
  rgb_color colour;
  bool outlined;
};

// The same shapes in every run: 4 to 8 vertices around a centre, joined by curves.
const std::vector<Shape>& scene() {
  static const std::vector<Shape> shapes = [] {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Shape> out(kShapes);
    for (Shape& s : out) {
      const float cx = unit(rng) * kWidth, cy = unit(rng) * kHeight, r = 20.0f + unit(rng) * 120.0f;
      const int n = 4 + static_cast<int>(unit(rng) * 5.0f);
      std::vector<QK_Vector2> v(n);
      for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * (i + unit(rng) * 0.5f) / n, d = r * (0.5f + unit(rng) * 0.5f);
        v[i].Set(cx + std::cos(a) * d, cy + std::sin(a) * d);
      }
      for (int i = 0; i < n; ++i) {
        const QK_Vector2 p = v[i], q = v[(i + 1) % n];
        s.points.push_back(p);
        s.points.push_back(p + (q - p) * 0.33f + QK_Vector2(unit(rng) - 0.5f, unit(rng) - 0.5f) * r * 0.6f);
        s.points.push_back(p + (q - p) * 0.66f + QK_Vector2(unit(rng) - 0.5f, unit(rng) - 0.5f) * r * 0.6f);
      }
      s.colour = rgb_color{uint8_t(unit(rng) * 255), uint8_t(unit(rng) * 255), uint8_t(unit(rng) * 255),
                           uint8_t(unit(rng) < 0.3f ? 128 : 255)};
      s.outlined = unit(rng) < 0.5f;
    }
    return out;
  }();
  return shapes;
}

struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4);
  QK_PixelBuffer buf;
  Frame() {
    buf.data = pixels.data();
    buf.width = kWidth;
    buf.height = kHeight;
    buf.rowBytes = kWidth * 4;
  }
};

enum Mode { kAliased, kSmoothed, kPrecise };

void fill_shape(QK_Graphics& g, const Shape& s) {
  const size_t n = s.points.size();
  g.SetColor(s.colour);
  g.BeginShape();
  for (size_t i = 0; i < n; i += 3) {
    const QK_Vector2 c[4] = {s.points[i], s.points[i + 1], s.points[i + 2], s.points[(i + 3) % n]};
    g.AddBezier(c);
  }
  (void)g.EndShape();
}

void draw_kivo(QK_Graphics& g, Mode mode) {
  g.Clear(255, 255, 255, 255);
  g.SetSmoothing(mode != kAliased);
  g.SetPreciseSmoothing(mode == kPrecise);
  for (const Shape& s : scene()) {
    fill_shape(g, s);
    if (s.outlined) {
      const size_t n = s.points.size();
      g.SetColorRGBA(0, 0, 0, 255);
      for (size_t i = 0; i < n; i += 3) {
        const QK_Vector2 c[4] = {s.points[i], s.points[i + 1], s.points[i + 2], s.points[(i + 3) % n]};
        g.DrawFatBezier(c, 2.0f, 2.0f, -1.0f, 2.0f);
      }
    }
  }
}

void draw_cairo(cairo_t* cr) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_line_width(cr, 2.0);
  for (const Shape& s : scene()) {
    const size_t n = s.points.size();
    cairo_move_to(cr, s.points[0].x, s.points[0].y);
    for (size_t i = 0; i < n; i += 3) {
      const QK_Vector2& a = s.points[i + 1];
      const QK_Vector2& b = s.points[i + 2];
      const QK_Vector2& c = s.points[(i + 3) % n];
      cairo_curve_to(cr, a.x, a.y, b.x, b.y, c.x, c.y);
    }
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, s.colour.r / 255.0, s.colour.g / 255.0, s.colour.b / 255.0, s.colour.a / 255.0);
    if (s.outlined) {
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_stroke(cr);
    } else {
      cairo_fill(cr);
    }
  }
}

// Milliseconds per Cairo frame, measured once per process.
double cairo_ms() {
  static const double ms = [] {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    draw_cairo(cr);
    const auto start = std::chrono::steady_clock::now();
    constexpr int kFrames = 5;
    for (int i = 0; i < kFrames; ++i)
      draw_cairo(cr);
    cairo_surface_flush(surface);
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return elapsed / kFrames;
  }();
  return ms;
}

void BM_FillShapes(benchmark::State& state, Mode mode) {
  Frame frame;
  QK_Graphics g(frame.buf);
  g.BeginDraw();
  for (auto _ : state) {
    draw_kivo(g, mode);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  // The time column is the time per frame.
  state.counters["cairo_ms"] = cairo_ms();
}

void BM_FillShapesCairo(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    draw_cairo(cr);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// The precise fill's time over Cairo's, per frame (target: 1 or less).
void BM_FillShapesPreciseRatio(benchmark::State& state) {
  Frame frame;
  QK_Graphics g(frame.buf);
  g.BeginDraw();
  const auto start = std::chrono::steady_clock::now();
  int64_t frames = 0;
  for (auto _ : state) {
    draw_kivo(g, kPrecise);
    ++frames;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                    static_cast<double>(std::max<int64_t>(1, frames));
  state.counters["kivo_ms"] = ms;
  state.counters["cairo_ms"] = cairo_ms();
  state.counters["ratio"] = ms / cairo_ms();
}

// ---- compositing ---------------------------------------------------------------------------------

void fill_pattern(Frame& f, uint8_t alphaBase) {
  for (size_t i = 0; i < f.pixels.size(); i += 4) {
    f.pixels[i] = uint8_t(i * 7);
    f.pixels[i + 1] = uint8_t(i * 13);
    f.pixels[i + 2] = uint8_t(i * 3);
    f.pixels[i + 3] = uint8_t(alphaBase + (i >> 2) % 64);
  }
}

void BM_CompositeNormal(benchmark::State& state) {
  Frame src, dst;
  fill_pattern(src, 100);
  fill_pattern(dst, 191);
  for (auto _ : state) {
    QK_Pixels::CompositeNormal(src.buf, dst.buf, 0, 0, true);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight * 4);
}

void BM_CompositeBlendMode(benchmark::State& state) {
  Frame src, dst;
  fill_pattern(src, 100);
  fill_pattern(dst, 191);
  const int32_t mode = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    QK_Pixels::CompositeBlendMode(mode, src.buf, dst.buf, 0, 0, true);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight * 4);
}

// pixman's OVER of premultiplied pixels: the peer of the plain alpha-over composite.
void BM_PixmanOver(benchmark::State& state) {
  Frame src, dst;
  fill_pattern(src, 100);
  fill_pattern(dst, 191);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                               reinterpret_cast<uint32_t*>(src.pixels.data()), kWidth * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                               reinterpret_cast<uint32_t*>(dst.pixels.data()), kWidth * 4);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight * 4);
}

// ---- complexity runs -----------------------------------------------------------------------------

// A square buffer of grey pixels over `pixels`.
QK_PixelBuffer square(int side, std::vector<uint8_t>* pixels) {
  pixels->assign(size_t(side) * side * 4, 90);
  QK_PixelBuffer b;
  b.data = pixels->data();
  b.width = b.height = side;
  b.rowBytes = side * 4;
  return b;
}

// Gaussian blur over square images of growing side: linear in the pixel count.
void BM_GaussianBlurSize(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  std::vector<uint8_t> px;
  const QK_PixelBuffer b = square(side, &px);
  for (auto _ : state)
    QK_Pixels::GaussianBlur(b, 3.0f);
  state.SetComplexityN(int64_t(side) * side);
}

// Gaussian blur of one image with growing sigma: linear in the kernel radius.
void BM_GaussianBlurSigma(benchmark::State& state) {
  std::vector<uint8_t> px;
  const QK_PixelBuffer b = square(256, &px);
  for (auto _ : state)
    QK_Pixels::GaussianBlur(b, static_cast<float>(state.range(0)));
  state.SetComplexityN(state.range(0));
}

// Box blur with a growing window: running sums keep it flat.
void BM_BoxBlurWindow(benchmark::State& state) {
  std::vector<uint8_t> px;
  const QK_PixelBuffer b = square(256, &px);
  for (auto _ : state)
    QK_Pixels::BoxBlur(b, static_cast<int32_t>(state.range(0)));
  state.SetComplexityN(state.range(0));
}

// Median with a growing radius: sliding histograms make it linear in the radius.
void BM_MedianRadius(benchmark::State& state) {
  std::vector<uint8_t> px, out;
  const QK_PixelBuffer b = square(128, &px), d = square(128, &out);
  for (auto _ : state)
    QK_Pixels::MedianFilter(b, d, static_cast<int32_t>(state.range(0)));
  state.SetComplexityN(state.range(0));
}

// Filling a growing number of shapes: linear in the shape count.
void BM_FillShapeCount(benchmark::State& state) {
  Frame frame;
  QK_Graphics g(frame.buf);
  g.BeginDraw();
  g.SetSmoothing(true);
  g.SetPreciseSmoothing(true);
  const auto& shapes = scene();
  const int64_t count = state.range(0);
  for (auto _ : state) {
    for (int64_t k = 0; k < count; ++k)
      fill_shape(g, shapes[static_cast<size_t>(k)]);
  }
  state.SetComplexityN(count);
}

}  // namespace

BENCHMARK_CAPTURE(BM_FillShapes, aliased, kAliased)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FillShapes, smoothed, kSmoothed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FillShapes, precise, kPrecise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillShapesCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillShapesPreciseRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeNormal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeBlendMode)->DenseRange(BM_MULTIPLY, BM_LUMINOSITY)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanOver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussianBlurSize)->RangeMultiplier(2)->Range(64, 1024)->Complexity(benchmark::oN);
BENCHMARK(BM_GaussianBlurSigma)->RangeMultiplier(2)->Range(1, 32)->Complexity(benchmark::oN);
BENCHMARK(BM_BoxBlurWindow)->RangeMultiplier(4)->Range(4, 256)->Complexity(benchmark::o1);
BENCHMARK(BM_MedianRadius)->RangeMultiplier(2)->Range(1, 32)->Complexity(benchmark::oN);
BENCHMARK(BM_FillShapeCount)->RangeMultiplier(4)->Range(16, 1000)->Complexity(benchmark::oN);
