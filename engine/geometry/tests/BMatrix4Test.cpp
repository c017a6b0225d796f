#include "engine/geometry/BMatrix4.h"

#include <catch2/catch.hpp>

#include <cmath>

#include "engine/geometry/BTriangleIntersect.h"

TEST_CASE("triangle intersection by separating axes", "[engine]") {
  const float base[9] = {0, 0, 0, 2, 0, 0, 0, 2, 0};
  struct Case {
    float other[9];
    int hit;
  };
  for (const Case& c : {
           Case{{0.5f, 0.5f, -1, 0.5f, 0.5f, 1, 1.5f, 1.5f, 1}, 1},   // pierces
           Case{{0.5f, 0.5f, 1, 1, 0.5f, 1, 0.5f, 1, 1}, 0},          // above
           Case{{0.5f, 0.5f, 0, 3, 0.5f, 0, 0.5f, 3, 0}, 1},          // same plane, overlapping
           Case{{3, 3, 0, 4, 3, 0, 3, 4, 0}, 0},                      // same plane, apart
           Case{{2, 0, 0, 3, 0, 0, 2, 1, 0}, 1},                      // sharing a corner
           Case{{1.2f, 1.2f, -1, 1.2f, 1.2f, 1, 3, 3, 0}, 0},         // beyond the long edge
       }) {
    CHECK(BTrianglesIntersect(base, c.other) == c.hit);
    CHECK(BTrianglesIntersect(c.other, base) == c.hit);
  }
}
