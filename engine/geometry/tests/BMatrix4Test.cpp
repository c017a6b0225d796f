#include "engine/geometry/BMatrix4.h"

#include <catch2/catch.hpp>

#include <cmath>

using Catch::Detail::Approx;

TEST_CASE("matrix products, inverses and point transforms", "[engine]") {
  float a[16], inv[16], product[16];
  const int32_t order[3] = {0, 1, 2};
  const float angles[3] = {30, -45, 60};
  BMatrix4FromEulerAngles(angles, order, a);
  a[12] = 1;
  a[13] = 2;
  a[14] = 3;
  std::copy(a, a + 16, inv);
  REQUIRE(BMatrixInvert(inv, 4));
  BMatrix4Multiply(a, inv, product);
  for (int i = 0; i < 16; ++i)
    CHECK(product[i] == Approx(i % 5 == 0 ? 1 : 0).margin(1e-5));
  float singular[16] = {0};
  CHECK_FALSE(BMatrixInvert(singular, 4));

  float pts[6] = {0, 0, 0, 1, 0, 0};
  float translate[16];
  BMatrix4Identity(translate);
  translate[12] = 5;
  BMatrix4TransformPoints(pts, pts, 2, translate);
  CHECK(pts[0] == 5);
  CHECK(pts[3] == 6);
}

TEST_CASE("rotating one direction onto another", "[engine]") {
  struct Case {
    float from[3];
    float to[3];
  };
  for (Case c : {Case{{1, 0, 0}, {0, 1, 0}}, Case{{0, 0, 2}, {1, 1, 0}}, Case{{1, 2, 3}, {1, 2, 3}},
                 Case{{1, 0, 0}, {-3, 0, 0}}, Case{{0.3f, -1, 0.2f}, {-2, 0.5f, 1}}}) {
    float m[16];
    BMatrix4RotateVectorToVector(c.from, c.to, m);
    float p[3] = {c.from[0], c.from[1], c.from[2]};
    BMatrix4TransformPoints(p, p, 1, m);
    for (int i = 0; i < 3; ++i)
      CHECK(p[i] == Approx(c.to[i]).margin(1e-5));
  }
}

TEST_CASE("Euler angles come back, nearest to the previous ones", "[engine]") {
  for (const int32_t* order : {(const int32_t[]){0, 1, 2}, (const int32_t[]){2, 0, 1},
                               (const int32_t[]){1, 0, 2}, (const int32_t[]){0, 2, 1}}) {
    const float angles[3] = {20, 35, -70};
    float m[16], back[3];
    BMatrix4FromEulerAngles(angles, order, m);
    const float previous[3] = {0, 0, 0};
    BMatrix4ToEulerAngles(m, back, order, previous);
    float again[16];
    BMatrix4FromEulerAngles(back, order, again);
    for (int i = 0; i < 16; ++i)
      CHECK(again[i] == Approx(m[i]).margin(1e-4));
    CHECK(back[0] == Approx(20).margin(0.5));
  }
  // Near 360 the answer follows the previous angle instead of jumping back to 0.
  const int32_t xyz[3] = {0, 1, 2};
  const float turned[3] = {10, 0, 0};
  float m[16], back[3];
  BMatrix4FromEulerAngles(turned, xyz, m);
  const float previous[3] = {365, 0, 0};
  BMatrix4ToEulerAngles(m, back, xyz, previous);
  CHECK(back[0] == Approx(370).margin(0.5));
}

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
