#include "engine/raster/2d/CPB_Stroker.h"

#include "engine/raster/2d/CPB_FillRaster.h"

#include "RasterFixture.h"

#include <catch2/catch.hpp>

#include <cmath>

namespace {

using Polyline = std::vector<Pt>;

// Strokes a polyline in the order the outline needs, into an 8-bit target at level 8.
struct Stroke {
  Target target;
  CPB_FillRaster raster;
  CPB_Stroker stroker;
  explicit Stroke(int32_t size = 64) : target(size, size, 8) {
    attach(&raster, target, 8);
    stroker.raster = &raster;
  }
  void Draw(const Polyline& p, float halfWidth, int join, int cap, bool closed = false) {
    stroker.halfWidth = halfWidth;
    stroker.joinStyle = join;
    stroker.capStyle = cap;
    REQUIRE(raster.Begin(16));
    stroker.ResetJoin();
    const size_t n = p.size();
    if (closed) {
      for (size_t i = 0; i < n; ++i) {
        const Pt &a = p[i], &b = p[(i + 1) % n], &c = p[(i + 2) % n];
        stroker.AddSegmentUniform(a.x, a.y, b.x, b.y);
        stroker.AddJoin(a.x, a.y, b.x, b.y, c.x, c.y);
      }
    } else {
      stroker.AddStartCap(p[0].x, p[0].y, p[1].x, p[1].y);
      stroker.AddSegmentUniform(p[0].x, p[0].y, p[1].x, p[1].y);
      for (size_t i = 1; i + 1 < n; ++i) {
        stroker.AddJoin(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
        stroker.AddSegmentUniform(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
      }
      stroker.AddEndCap(p[n - 2].x, p[n - 2].y, p[n - 1].x, p[n - 1].y);
    }
    raster.End();
  }
  std::vector<double> Coverage() const { return coverage_of(target, raster.coverage); }
};

std::vector<double> filled(const Polygon& polygon, int32_t size = 64) {
  Target target(size, size, 8);
  CPB_FillRaster raster;
  attach(&raster, target, 8);
  fill(&raster, {polygon});
  return coverage_of(target, raster.coverage);
}

std::vector<double> stroked(const Polyline& p, float hw, int join, int cap, bool closed = false) {
  Stroke s;
  s.Draw(p, hw, join, cap, closed);
  return s.Coverage();
}

}  // namespace

TEST_CASE("straight strokes are rectangles, extended by square caps", "[engine][raster][stroke]") {
  const Polyline line = {{10.3f, 20.6f}, {50.2f, 20.6f}};
  CHECK(stroked(line, 3, 2, 2) ==
        filled({{10.3f, 17.6f}, {50.2f, 17.6f}, {50.2f, 23.6f}, {10.3f, 23.6f}}));
  CHECK(stroked(line, 3, 2, 1) ==
        filled({{7.3f, 17.6f}, {53.2f, 17.6f}, {53.2f, 23.6f}, {7.3f, 23.6f}}));
  // Three collinear points draw as one long piece.
  CHECK(stroked({{10.3f, 20.6f}, {30.1f, 20.6f}, {50.2f, 20.6f}}, 3, 1, 2) ==
        stroked(line, 3, 1, 2));
  // Per-vertex widths: a tapered piece is the trapezoid of its side points.
  Stroke tapered;
  tapered.stroker.capStyle = 2;
  REQUIRE(tapered.raster.Begin(8));
  tapered.stroker.halfWidth = 2;  // caps take the pen's width at their end
  tapered.stroker.AddStartCap(10, 30, 50, 30);
  tapered.stroker.AddSegment(10, 30, 50, 30, 2, 6);
  tapered.stroker.halfWidth = 6;
  tapered.stroker.AddEndCap(10, 30, 50, 30);
  tapered.raster.End();
  CHECK(tapered.Coverage() == filled({{10, 28}, {50, 24}, {50, 36}, {10, 32}}));
}

TEST_CASE("joins: miters, their bevel fallbacks and discs", "[engine][raster][stroke]") {
  const Polyline corner = {{10, 10}, {40, 10}, {40, 40}};
  const auto miter = stroked(corner, 2, 1, 2), bevel = stroked(corner, 2, 2, 2);
  // The outer corner of the miter lies w·√2 from the vertex, square with the sides.
  CHECK(miter[8 * 64 + 41] == 1.0);
  CHECK(bevel[8 * 64 + 41] < 0.5);
  CHECK(miter[9 * 64 + 38] == bevel[9 * 64 + 38]);  // the inner side gets a single edge
  // A hairpin (cos ≤ −0.3) falls back to the bevel; thin round joins get no disc.
  const Polyline hairpin = {{10, 10}, {50, 20}, {10, 24}};
  CHECK(stroked(hairpin, 3, 1, 2) == stroked(hairpin, 3, 2, 2));
  CHECK(stroked(corner, 0.5f, 0, 2) == stroked(corner, 0.5f, 2, 2));

  struct DiscCase {
    float halfWidth;
    int32_t edges;
  };
  for (const DiscCase c : {DiscCase{8, 16}, DiscCase{100, 64}, DiscCase{1, 4}}) {
    Stroke s(256);
    s.stroker.halfWidth = c.halfWidth;
    REQUIRE(s.raster.Begin(4));
    s.stroker.AddDisc(128.3f, 128.1f);
    CHECK(s.raster.EdgeCount() == c.edges);  // the closing chord covers no row
    s.raster.End();
  }

  float x, y;
  CHECK_FALSE(CPB_Stroker::IntersectLines(0, 0, 1, 1, 0, 1, 1, 2, &x, &y));  // parallel
  CHECK_FALSE(CPB_Stroker::IntersectLines(0, 0, 0, 1, 2, 0, 2, 1, &x, &y));  // both vertical
  REQUIRE(CPB_Stroker::IntersectLines(0, 0, 4, 4, 0, 4, 4, 0, &x, &y));
  CHECK((x == 2 && y == 2));
  REQUIRE(CPB_Stroker::IntersectLines(1, -5, 1, 5, 0, 0, 2, 2, &x, &y));
  CHECK((x == 1 && y == 1));
}

TEST_CASE("strokes agree with Cairo's stroker", "[engine][raster][stroke][cairo]") {
  const Polyline open = {
      {8.2f, 50.3f}, {20.7f, 12.1f}, {44.9f, 30.4f}, {54.3f, 9.8f}, {30.6f, 55.2f}};
  const Polyline closed = {{12.5f, 12.5f}, {50.2f, 14.1f}, {40.3f, 50.6f}, {15.4f, 40.2f}};
  const cairo_line_join_t joins[3] = {CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_MITER,
                                      CAIRO_LINE_JOIN_BEVEL};
  const cairo_line_cap_t caps[3] = {CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE,
                                    CAIRO_LINE_CAP_BUTT};
  for (const bool isClosed : {false, true})
    for (int join = 0; join < 3; ++join)
      for (int cap = 0; cap < 3; ++cap) {
        if (isClosed && cap > 0)
          continue;  // closed outlines have no caps
        const Polyline& p = isClosed ? closed : open;
        const float halfWidth = 8;
        const auto ours = stroked(p, halfWidth, join, cap, isClosed);
        const auto theirs = cairo_coverage(64, 64, [&](cairo_t* cr) {
          cairo_set_line_width(cr, 2 * halfWidth);
          cairo_set_line_join(cr, joins[join]);
          cairo_set_line_cap(cr, caps[cap]);
          cairo_set_miter_limit(cr, 1.69);  // a miter up to a turn of about 107.5°
          cairo_move_to(cr, p[0].x, p[0].y);
          for (size_t i = 1; i < p.size(); ++i)
            cairo_line_to(cr, p[i].x, p[i].y);
          if (isClosed)
            cairo_close_path(cr);
          cairo_stroke(cr);
        });
        INFO((isClosed ? "closed" : "open") << " join " << join << " cap " << cap);
        // Round joins and caps are polygons of 16 sides here: 0.15 px from the circle.
        const Agreement a = compare(ours, theirs, 0.3);
        CHECK(a.interiorMisses == 0);
        CHECK(a.edgeMisses == 0);
        CHECK(a.meanEdgeError < 0.05);
      }
}
