#include "engine/raster/2d/CPB_FillRaster.h"

#include "RasterFixture.h"

#include <catch2/catch.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <random>

namespace {

Polygon reversed(Polygon p) {
  return Polygon(p.rbegin(), p.rend());
}

Polygon rect(float l, float t, float r, float b) {
  return {{l, t}, {r, t}, {r, b}, {l, b}};
}

// A star-shaped (simple) polygon around a centre: vertices at increasing angles.
Polygon random_simple(std::mt19937* rng, float cx, float cy, float radius, int n) {
  std::uniform_real_distribution<float> r(0.3f * radius, radius);
  Polygon p;
  for (int i = 0; i < n; ++i) {
    const float a =
        6.2831853f * (i + 0.5f * std::uniform_real_distribution<float>(0, 1)(*rng)) / n;
    const float d = r(*rng);
    p.push_back({cx + d * std::cos(a), cy + d * std::sin(a)});
  }
  return p;
}

double area(const Polygon& p) {
  double sum = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Pt& a = p[i];
    const Pt& b = p[(i + 1) % p.size()];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return std::fabs(sum) / 2;
}

// The winding number of the polygons around (px, py), or a large value when the point lies
// within 1e-3 of an edge (either answer is right there).
int winding_at(const std::vector<Polygon>& polygons, double px, double py) {
  int w = 0;
  for (const Polygon& p : polygons)
    for (size_t i = 0; i < p.size(); ++i) {
      const Pt& a = p[i];
      const Pt& b = p[(i + 1) % p.size()];
      if ((a.y <= py) == (b.y <= py))
        continue;
      const double x = a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y);
      if (std::fabs(x - px) < 1e-3)
        return 1000;
      if (x < px)
        w += b.y > a.y ? 1 : -1;
    }
  return w;
}

double perimeter(const Polygon& p) {
  double sum = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Pt& a = p[i];
    const Pt& b = p[(i + 1) % p.size()];
    sum += std::hypot(b.x - a.x, b.y - a.y);
  }
  return sum;
}

std::vector<uint8_t> draw8(const std::vector<Polygon>& polygons, float level, bool nonZero,
                           int32_t size = 24) {
  Target target(size, size, 8);
  CPB_FillRaster raster;
  attach(&raster, target, level);
  raster.nonZero = nonZero;
  fill(&raster, polygons);
  return target.bytes;
}

}  // namespace

TEST_CASE("orientation never changes the pixels; the rules differ on overlaps",
          "[engine][raster][fill]") {
  const Polygon triangle = {{2.3f, 1.7f}, {20.1f, 6.2f}, {7.4f, 21.9f}};
  const Polygon a = rect(2, 2, 14, 14), b = rect(8, 8, 20, 20);
  for (const float level : {1.0f, 2.0f, 4.0f, 8.0f})
    for (const bool nonZero : {true, false}) {
      INFO(level << " " << nonZero);
      CHECK(draw8({triangle}, level, nonZero) == draw8({reversed(triangle)}, level, nonZero));
    }
  const auto nonZero = draw8({a, b}, 1, true), evenOdd = draw8({a, b}, 1, false);
  CHECK(nonZero[10 * 24 + 10] == 255);  // the overlap, filled once
  CHECK(evenOdd[10 * 24 + 10] == 0);
  CHECK((nonZero[4 * 24 + 4] == 255 && evenOdd[4 * 24 + 4] == 255));
  // Opposite orientations cancel under non-zero.
  CHECK(draw8({a, reversed(b)}, 1, true)[10 * 24 + 10] == 0);
}

TEST_CASE("aliased rows are those whose centres an edge crosses", "[engine][raster][fill]") {
  const struct {
    float top, bottom;
    int first, last;
  } cases[] = {{1.5f, 3.5f, 2, 3}, {1.4f, 3.6f, 1, 3}, {0.0f, 0.5f, 0, 0}, {2.6f, 3.4f, 9, 8}};
  for (const auto& c : cases) {
    const auto pixels = draw8({rect(0, c.top, 4, c.bottom)}, 1, true, 8);
    for (int y = 0; y < 8; ++y) {
      INFO(c.top << ".." << c.bottom << " row " << y);
      CHECK(pixels[y * 8 + 1] == (y >= c.first && y <= c.last ? 255 : 0));
    }
  }
  // Columns likewise: [0.4, 2.6) covers the centres of pixels 0, 1 and 2.
  const auto pixels = draw8({rect(0.4f, 0, 2.6f, 2)}, 1, true, 8);
  CHECK((pixels[0] == 255 && pixels[2] == 255 && pixels[3] == 0));
}

TEST_CASE("anti-aliased coverage sums to the area", "[engine][raster][fill]") {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 40; ++trial) {
    const Polygon p = random_simple(&rng, 32, 32, 28, 3 + trial % 9);
    Target target(64, 64, 8);
    CPB_FillRaster raster;
    attach(&raster, target, 8);
    REQUIRE(fill(&raster, {p}));
    double sum = 0;
    for (double c : coverage_of(target, raster.coverage))
      sum += c;
    INFO("trial " << trial);
    // Span ends fall on eighths of a pixel in each of eight sub-rows.
    CHECK(std::fabs(sum - area(p)) <= perimeter(p) / 16 + 1);
  }

  // A unit square half a pixel off gives two half-covered pixels: alpha 166 at level 8.
  const auto half = draw8({rect(0.5f, 0, 1.5f, 1)}, 8, true, 4);
  CHECK((half[0] == 166 && half[1] == 166 && half[2] == 0));
  CHECK(draw8({rect(0, 0, 1, 1)}, 8, true, 4)[0] == 255);
}

TEST_CASE("fills agree with Cairo's rasteriser and with exact sampling",
          "[engine][raster][fill][cairo]") {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> coord(-10, 110);
  for (int trial = 0; trial < 24; ++trial) {
    const bool nonZero = trial % 2 == 0;
    std::vector<Polygon> polygons;
    Polygon star;  // self-intersecting, with vertices off the target
    for (int i = 0; i < 5 + trial % 7; ++i)
      star.push_back({coord(rng), coord(rng)});
    polygons.push_back(star);
    polygons.push_back(random_simple(&rng, 50, 50, 30, 6));

    for (const bool aliased : {false, true}) {
      Target target(100, 100, 8);
      CPB_FillRaster raster;
      attach(&raster, target, aliased ? 1 : 8);
      raster.nonZero = nonZero;
      fill(&raster, polygons);
      const auto theirs =
          aliased ? std::vector<double>() : cairo_coverage(100, 100, [&](cairo_t* cr) {
            cairo_set_fill_rule(cr, nonZero ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
            cairo_polygons(cr, polygons);
            cairo_fill(cr);
          });
      INFO("trial " << trial << (aliased ? " aliased" : " anti-aliased"));
      if (aliased) {
        // Aliased fills take the pixels whose centres lie inside by the rule.
        int differ = 0;
        for (int y = 0; y < 100; ++y)
          for (int x = 0; x < 100; ++x) {
            const int w = winding_at(polygons, x + 0.5, y + 0.5);
            if (w != 1000)
              differ += (target.bytes[y * 100 + x] == 255) != (nonZero ? w != 0 : (w & 1) != 0);
          }
        CHECK(differ == 0);
      } else {
        const Agreement a = compare(coverage_of(target, raster.coverage), theirs, 0.2);
        CHECK(a.interiorMisses == 0);
        CHECK(a.edgeMisses == 0);
        CHECK(a.meanEdgeError < 0.04);
      }
    }
  }
}

TEST_CASE("clipping, opacity, skipped polygons and growth", "[engine][raster][fill]") {
  Target target(16, 16, 8);
  CPB_FillRaster raster;
  attach(&raster, target, 1);

  // Every vertex left of the clip: skipped, even though an edge crosses the clip's rows.
  raster.clipLeft = 4;
  CHECK_FALSE(fill(&raster, {{{0, 0}, {3, 0}, {3, 16}}}));
  raster.clipLeft = 0;
  raster.clipRight = 8;
  raster.clipBottom = 8;
  REQUIRE(fill(&raster, {rect(-5, -5, 30, 30)}));
  CHECK((target.At8(7, 7) == 255 && target.At8(8, 7) == 0 && target.At8(7, 8) == 0));
  attach(&raster, target, 1);

  raster.SetOpacity(0);
  CHECK_FALSE(fill(&raster, {rect(0, 0, 16, 16)}));
  CHECK(target.At8(12, 12) == 0);
  raster.SetOpacity(128);
  REQUIRE(fill(&raster, {rect(10, 10, 12, 12)}));
  CHECK(target.At8(10, 10) == 127);
  raster.SetOpacity(-1);  // counts as opaque
  CHECK(raster.Opacity() == 256);

  // More edges than the hint: the arrays double and all of it is drawn.
  Polygon many;
  for (int i = 0; i < 300; ++i) {
    const float a = 6.2831853f * i / 300;
    many.push_back({8 + 7 * std::cos(a), 8 + 7 * std::sin(a)});
  }
  Target small(16, 16, 8), large(16, 16, 8);
  CPB_FillRaster a, b;
  attach(&a, small, 8);
  attach(&b, large, 8);
  REQUIRE(fill(&a, {many}, 3));
  REQUIRE(fill(&b, {many}, 400));
  CHECK(small.bytes == large.bytes);

  // A level that is no power of two turns anti-aliasing off until the level is set again.
  CPB_FillRaster odd;
  attach(&odd, target, 3);
  REQUIRE(odd.Begin(4));
  CHECK(odd.level == 1.0f);
}

TEST_CASE("hostile coordinates and sizes draw nothing", "[engine][raster][fill]") {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const float bad : {inf, -inf, nan, 3e9f, -1e30f}) {
    Target target(16, 16, 32);
    CPB_FillRaster raster;
    attach(&raster, target, 8);
    INFO(bad);
    CHECK_FALSE(fill(&raster, {{{1, 1}, {12, 2}, {bad, 9}, {3, 14}}}));
    CHECK_FALSE(fill(&raster, {{{1, 1}, {12, 2}, {9, bad}, {3, 14}}}));
    for (uint8_t v : target.bytes)
      CHECK(v == 0);
  }
  // Far but finite coordinates clamp and still draw what lies inside.
  Target target(16, 16, 8);
  CPB_FillRaster raster;
  attach(&raster, target, 8);
  REQUIRE(fill(&raster, {{{-5e8f, -4}, {5e8f, -4}, {5e8f, 5e8f}}}));
  CHECK(target.At8(15, 15) > 0);
  // Steep, nearly horizontal and tiny edges.
  REQUIRE(fill(&raster, {{{0, 2.4999f}, {16, 2.5001f}, {16, 9}, {0, 9}}}));
  raster.target = nullptr;
  CHECK_FALSE(raster.Begin(4));
  CHECK_FALSE(raster.AddEdge(0, 0, 1, 1));
}

TEST_CASE("depths, blends and clip masks", "[engine][raster][fill]") {
  const uint32_t colour = 0x00E0A060u;
  for (const float level : {1.0f, 8.0f}) {
    INFO("level " << level);
    Target plain(12, 12, 32), masked(12, 12, 32), hidden(12, 12, 32), half(12, 12, 32);
    Target mask(12, 12, 8), none(12, 12, 8), ramp(12, 12, 8);
    std::fill(mask.bytes.begin(), mask.bytes.end(), 255);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x)
        ramp.buffer.PixelAt(x, y)[0] = static_cast<uint8_t>(x < 6 ? 0 : 255);
    const Polygon shape = {{1.3f, 1.1f}, {10.8f, 2.2f}, {6.1f, 10.7f}};
    auto draw = [&](Target* t, const Target* m) {
      t->Fill32(0xFF000000u);
      CPB_FillRaster raster;
      attach(&raster, *t, level);
      raster.colour = colour;
      if (m)
        REQUIRE(raster.SetMask(&m->buffer));
      REQUIRE(fill(&raster, {shape}));
    };
    draw(&plain, nullptr);
    draw(&masked, &mask);
    draw(&hidden, &none);
    draw(&half, &ramp);
    CHECK(masked.bytes == plain.bytes);  // all 255: as without a mask
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        CHECK(hidden.At32(x, y) == 0xFF000000u);  // all 0: nothing visible
        CHECK(half.At32(x, y) == (x < 6 ? 0xFF000000u : plain.At32(x, y)));
      }
    CHECK(plain.At32(6, 5) == colour);

    CPB_FillRaster raster;
    Target target(12, 12, 32);
    attach(&raster, target, level);
    Target wrong(11, 12, 8);
    CHECK_FALSE(raster.SetMask(&wrong.buffer));
    CHECK_FALSE(raster.SetMask(&plain.buffer));  // not 8 bits deep
    raster.colour = colour;
    raster.SetBlend([](uint32_t s, uint32_t, int32_t, CPB_BlendRecord*) -> uint32_t { return s ^ 0x00FFFFFFu; });
    REQUIRE(fill(&raster, {shape}));
    CHECK(target.At32(6, 5) == (colour ^ 0x00FFFFFFu));
  }

  // 16-bit targets take the dithered colour; bottom-up storage changes nothing visible.
  CPB_Set16BitLayout(5, 6, 5);
  Target top(8, 8, 16, true), bottom(8, 8, 16, false);
  for (Target* t : {&top, &bottom}) {
    CPB_FillRaster raster;
    attach(&raster, *t, 1);
    raster.colour = 0x00FFFFFFu;
    REQUIRE(fill(&raster, {rect(0, 0, 8, 3)}));
  }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      CHECK(top.At16(x, y) == bottom.At16(x, y));
      CHECK(top.At16(x, y) == (y < 3 ? 0xFFDF : 0));  // green keeps five bits
    }
  CPB_Set16BitLayout(5, 5, 5);
}

TEST_CASE("textured polygons take their texels through the mapping", "[engine][raster][fill]") {
  Target texture(8, 8, 32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint32_t v = 0xFF000000u | static_cast<uint32_t>(x * 30) << 16 | y * 30;
      std::memcpy(texture.buffer.PixelAt(x, y), &v, 4);
    }
  for (const bool bottomUp : {false, true}) {
    Target target(16, 16, 32, !bottomUp);
    CPB_FillRaster raster;
    attach(&raster, target, 8);
    REQUIRE(raster.Begin(4));
    // Whole groups of four pixels take the texel itself (partial groups blend by alpha 255).
    for (const auto& e :
         {std::array<float, 4>{4, 3, 12, 3}, {12, 3, 12, 11}, {12, 11, 4, 11}, {4, 11, 4, 3}})
      raster.AddEdge(e[0], e[1], e[2], e[3]);
    raster.SetTexture(&texture.buffer);
    const float p0[2] = {4, 3}, p1[2] = {12, 3}, p2[2] = {4, 11};
    const float t0[2] = {0, 0}, t1[2] = {1, 0}, t2[2] = {0, 1};
    raster.SetTextureMapping(p0, p1, p2, t0, t1, t2);
    REQUIRE(raster.End());
    raster.SetTexture(nullptr);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        CHECK(target.At32(x + 4, y + 3) == texture.At32(x, y));
    CHECK(target.At32(3, 3) == 0);
    CHECK(target.At32(12, 11) == 0);
  }
}
