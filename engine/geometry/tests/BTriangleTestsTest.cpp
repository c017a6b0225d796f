#include <catch2/catch.hpp>

#include "engine/geometry/BTriangleIntersect.h"

namespace {
struct Tri {
  VERTEX a, b, c;
};
int overlap(const Tri& p, const Tri& q) {
  return BTriTriOverlap(&p.a, &p.b, &p.c, &q.a, &q.b, &q.c);
}
}  // namespace

TEST_CASE("triangle overlap has no tolerance and zero axes never separate", "[geometry]") {
  const Tri base{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  struct Case {
    const char* what;
    Tri other;
    int expected;
  };
  const Case cases[] = {
      {"identical", base, 1},
      {"one shared vertex", {{2, 0, 0}, {3, 0, 0}, {3, 1, 1}}, 1},
      {"coplanar, sharing an edge", {{2, 0, 0}, {0, 2, 0}, {2, 2, 0}}, 1},
      {"parallel one unit apart", {{0, 0, 1}, {2, 0, 1}, {0, 2, 1}}, 0},
      {"piercing", {{0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {1.5f, 1.5f, 1}}, 1},
      // boxes overlap, only an edge-edge or in-plane axis separates
      {"beyond the long edge", {{1.2f, 1.2f, -1}, {1.2f, 1.2f, 1}, {3, 3, 0}}, 0},
      {"coplanar apart", {{3, 3, 0}, {4, 3, 0}, {3, 4, 0}}, 0},
      {"degenerate, touching", {{1, 0, 0}, {1, 0, 0}, {1, 0, 1}}, 1},
      {"degenerate, apart", {{3, 0, 0}, {3, 0, 0}, {3, 0, 1}}, 0},
  };
  for (const Case& c : cases) {
    INFO(c.what);
    CHECK(overlap(base, c.other) == c.expected);
    CHECK(overlap(c.other, base) == c.expected);
  }
  const float a[9] = {0, 0, 0, 2, 0, 0, 0, 2, 0}, b[9] = {0, 0, 1, 2, 0, 1, 0, 2, 1};
  CHECK(BTrianglesIntersect(a, a) == 1);
  CHECK(BTrianglesIntersect(a, b) == 0);
}

TEST_CASE("ray against triangle: parameter, bounds and the usable distance", "[geometry]") {
  const VERTEX k{0, 0, 0}, l{1, 0, 0}, m{0, 1, 0};
  struct Case {
    const char* what;
    VERTEX o, d;
    float t;  // -1: miss
    bool hit;
  };
  const Case cases[] = {
      {"straight down", {0.25f, 0.25f, 1}, {0, 0, -1}, 1, true},
      {"direction of length 2", {0.25f, 0.25f, 1}, {0, 0, -2}, 0.5f, true},
      {"through a vertex", {1, 0, 1}, {0, 0, -1}, 1, true},
      {"on u + v = 1", {0.5f, 0.5f, 1}, {0, 0, -1}, 1, true},
      {"just outside", {0.6f, 0.6f, 1}, {0, 0, -1}, -1, false},
      {"behind the origin", {0.25f, 0.25f, -2}, {0, 0, -1}, -2, false},
      {"in the plane", {-1, 0.25f, 0}, {1, 0, 0}, -1, false},
      {"too close", {0.25f, 0.25f, 0.005f}, {0, 0, -1}, 0.005f, false},
  };
  for (const Case& c : cases) {
    INFO(c.what);
    const float t = BRayTriangleParam(&c.o, &c.d, &k, &l, &m);
    CHECK(t == Approx(c.t));
    CHECK(BRayTriangleHit(&c.o, &c.d, &k, &l, &m) == c.hit);
  }
}

TEST_CASE("facing follows the winding normal unnormalised", "[geometry]") {
  const VERTEX k{0, 0, 0}, l{1, 0, 0}, m{0, 1, 0};
  const VERTEX up{0, 0, 1}, down{0, 0, -1}, side{1, 0, 0}, tiny{0, 0, -1e-8f};
  CHECK(BTriangleFacesDirection(&k, &l, &m, &up));
  CHECK_FALSE(BTriangleFacesDirection(&k, &l, &m, &down));
  CHECK(BTriangleFacesDirection(&k, &l, &m, &side));
  CHECK(BTriangleFacesDirection(&k, &l, &m, &tiny));
}
