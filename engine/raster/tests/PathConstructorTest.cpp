#include "engine/raster/2d/CPB_PathConstructor.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <limits>

namespace {
using Path = CPB_RefObj<CPB_PathConstructor, 0>;
}

TEST_CASE("paths store points with their kinds and merge moves", "[engine][raster][path]") {
  Path* path = new Path;
  REQUIRE(path);
  CHECK(path->RefCount() == 1);

  REQUIRE(path->MoveTo(0, 0));  // an empty path stores even the current point
  CHECK(path->PointCount() == 1);
  REQUIRE(path->MoveTo(3, 4));  // a move after a move replaces it
  CHECK(path->PointCount() == 1);
  CHECK((path->KindAt(0) == 0x21 && path->PointAt(0).x == 3 && path->PointAt(0).z == 1));
  REQUIRE(path->MoveTo(3, 4));  // the current point: nothing
  CHECK(path->PointCount() == 1);
  REQUIRE(path->AddPointMerged(CPB_PathPoint{5, 6, 1}, kCPB_PathLine));  // never merged
  REQUIRE(path->QuadTo(7, 8, 9, 10));
  const float c1[2] = {1, 2}, c2[2] = {3, 4}, end[2] = {5, 6};
  REQUIRE(path->CubicTo(c1, c2, end));
  CHECK(path->PointCount() == 7);
  const uint8_t kinds[7] = {0x21, 0x02, 0x04, 0x04, 0x08, 0x08, 0x08};
  for (int i = 0; i < 7; ++i)
    CHECK(path->KindAt(i) == kinds[i]);
  CHECK((path->current.x == 5 && path->current.y == 6));
  CHECK((path->subPathStart.x == 3 && path->subPathStart.y == 4));

  path->ComputeBounds();
  CHECK((path->boundsMin.x == 1 && path->boundsMin.y == 2 && path->boundsMax.x == 9 &&
         path->boundsMax.y == 10));
  // A NaN component never enters the box.
  REQUIRE(path->AddPoint(CPB_PathPoint{std::numeric_limits<float>::quiet_NaN(), 100, 1}, 2));
  path->ComputeBounds();
  CHECK((path->boundsMin.x == 1 && path->boundsMax.y == 100));

  const int32_t capacity = path->points.Capacity();
  CHECK(path->Reset());
  CHECK((path->PointCount() == 0 && path->kinds.Count() == 0));
  CHECK(path->points.Capacity() == capacity);  // refilling allocates nothing
  path->ComputeBounds();
  CHECK((path->boundsMin.x == 10 && path->boundsMax.z == -10));

  REQUIRE(path->SetPointCount(3));
  CHECK((path->PointAt(2).x == 0 && path->KindAt(2) == 0));
  CHECK_FALSE(path->SetPointCount(-1));
  CHECK(path->PointCount() == 3);
  REQUIRE(path->Compact());
  CHECK(path->points.Capacity() == 3);
  REQUIRE(path->AddWidth(0.5f));
  CHECK(path->widths.Count() == 1);

  CHECK(path->AddRef() == 2);
  CHECK(path->Release() == 1);
  CHECK(path->Release() == 0);  // deleted through the counted memory
}
