#include <catch2/catch.hpp>
#include <initializer_list>

#include "base/BMath.h"
#include "engine/geometry/BSampledCurve.h"

namespace {
BArray<Point3Struct> points(std::initializer_list<Point3Struct> list) {
  BArray<Point3Struct> out;
  for (const Point3Struct& p : list) out.Append(p);
  return out;
}
bool near(const Point3Struct& a, const Point3Struct& b, double e = 1e-9) {
  return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e && std::fabs(a.z - b.z) < e;
}
}  // namespace

TEST_CASE("sampled curves through control points", "[geometry]") {
  SECTION("open straight curve: uniform samples, look-ups by distance and fraction") {
    BSampledCurve c(points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), 0);
    CHECK(c.GetCount() == 5);
    c.SampleUniform(3);
    REQUIRE(c.samples.GetCount() == 3);
    CHECK(near({c.samples[1].x, c.samples[1].y, c.samples[1].z}, {1, 0, 0}));
    CHECK(near({c.samples[2].x, c.samples[2].y, c.samples[2].z}, {2, 0, 0}));
    c.SampleUniform(300);
    c.ComputeLengths();
    CHECK(c.length == Approx(2));
    Point3Struct p, t;
    CHECK(c.LookupAtDistance(c.length / 2, &p, &t) == Approx(0).margin(1e-9));
    CHECK(near(p, {1, 0, 0}, 1e-6));
    CHECK(near(t, {1, 0, 0}, 1e-6));
    Point3Struct q;
    c.PointAtFraction(0.5, &q);
    CHECK(near(p, q, 1e-6));
    c.PointAtFraction(1.5, &q);
    CHECK(near(q, {2, 0, 0}));
    c.LookupAtDistance(10, &p, &t);  // beyond the length: stays on the samples
    CHECK(near(p, {2, 0, 0}));
    CHECK(c.NearestSegment(1, 0.1f, 0, 0) == -1);
    CHECK(c.NearestSegment(1.9f, 0.1f, 0, 0.5f) == 1);
  }
  SECTION("end modes") {
    BSampledCurve two(points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), 2);
    two.SampleUniform(10);
    for (int64_t i = 0; i < two.segments.GetCount(); ++i) CHECK(two.segments[i] == 0);
    CHECK(near({two.samples[0].x, two.samples[0].y, two.samples[0].z}, {1, 0, 0}));
    CHECK(near({two.samples[9].x, two.samples[9].y, two.samples[9].z}, {1, 1, 0}));

    BSampledCurve loop(points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), 1);
    CHECK(loop.GetCount() == 7);
    const Point4Struct start = loop.PositionOnSegment(0, 0), end = loop.PositionOnSegment(3, 1);
    CHECK(near({start.x, start.y, start.z}, {0, 0, 0}));
    CHECK(near({end.x, end.y, end.z}, {0, 0, 0}));
    const Point4Struct corner = loop.PositionOnSegment(2, 0);
    CHECK(near({corner.x, corner.y, corner.z}, {1, 1, 0}));

    loop.SetControlPoints(points({{5, 5, 5}}), 0);  // too few: unchanged
    CHECK(loop.GetCount() == 7);
    BSampledCurve tiny(points({{0, 0, 0}, {1, 0, 0}}), 2);
    tiny.SampleAdaptive(1e-4);
    CHECK(tiny.samples.GetCount() == 0);
  }
  SECTION("adaptive sampling stays within the tolerance and ends on coinciding points") {
    BRandomSeed(1);
    BSampledCurve c(points({{0, 0, 0}, {1, 2, 0}, {3, -1, 1}, {4, 0, 0}}), 0);
    c.SampleAdaptive(1e-4);
    const int64_t n = c.samples.GetCount();
    REQUIRE(n > 10);
    for (int64_t i = 0; i + 1 < n; ++i) {
      if (c.segments[i] != c.segments[i + 1]) continue;
      const Point4Struct mid =
          c.PositionOnSegment(c.segments[i], (c.samples[i].w + c.samples[i + 1].w) / 2);
      CHECK(PointLineDistanceSquared(
                {mid.x, mid.y, mid.z}, {c.samples[i].x, c.samples[i].y, c.samples[i].z},
                {c.samples[i + 1].x, c.samples[i + 1].y, c.samples[i + 1].z}) < 1e-3);
    }
    BSampledCurve same(points({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}), 0);
    same.SampleAdaptive(1e-4);
    CHECK(same.samples.GetCount() == 4);  // two per segment, no endless subdivision
    same.SavePoints();
    same.InsertControlPoint(0, 9, 9, 9);
    CHECK(same.GetCount() == 6);
    same.RestoreSavedPoints();
    CHECK(same.GetCount() == 5);
    same.RestoreSwappedPoints();
    CHECK(same.GetCount() == 6);
    CHECK(same.InsertControlPoint(10, 0, 0, 0) == 0);
  }
}
