#include "engine/geometry/BTransform.h"

#include <catch2/catch.hpp>

#include "engine/geometry/BMatrix4.h"

using Catch::Detail::Approx;


constexpr float kRadians = 0.017453292f;
namespace {
struct Parts {
  float s[3], r[3], t[3];
};
Parts decompose_signed(const float m[16]) {
  Parts p{};
  BMatrix4DecomposeSigned(m, &p.s[0], &p.s[1], &p.s[2], &p.r[0], &p.r[1], &p.r[2], &p.t[0],
                          &p.t[1], &p.t[2]);
  return p;
}
}  // namespace

TEST_CASE("matrices decompose into scale, angles and translation", "[base]") {
  float identity[16];
  BMatrix4Identity(identity);
  Parts p = decompose_signed(identity);
  for (int i = 0; i < 3; ++i) {
    CHECK(p.s[i] == Approx(1));
    CHECK(p.r[i] == Approx(0).margin(0.02));
    CHECK(p.t[i] == Approx(0));
  }

  // A rotation of 90 degrees about y.
  const int32_t xyz[3] = {0, 1, 2};
  const float rotY[3] = {0, 90, 0};
  float m[16];
  BMatrix4FromEulerAngles(rotY[0] * kRadians, rotY[1] * kRadians, rotY[2] * kRadians, xyz, m);
  p = decompose_signed(m);
  CHECK(p.r[0] == Approx(0).margin(0.02));
  CHECK(p.r[1] == Approx(90).margin(0.02));
  CHECK(p.r[2] == Approx(0).margin(0.02));

  // Scale, rotation and translation together come back.
  const float angles[3] = {25, -40, 70};
  BMatrix4FromEulerAngles(angles[0] * kRadians, angles[1] * kRadians, angles[2] * kRadians, xyz, m);
  float scale[16];
  BMatrix4Identity(scale);
  scale[0] = 2;
  scale[5] = 3;
  scale[10] = 0.5f;
  BMatrix4Multiply(scale, m, m);
  m[12] = 4;
  m[13] = -5;
  m[14] = 6;
  p = decompose_signed(m);
  CHECK(p.s[0] == Approx(2));
  CHECK(p.s[1] == Approx(3));
  CHECK(p.s[2] == Approx(0.5));
  for (int i = 0; i < 3; ++i) CHECK(p.r[i] == Approx(angles[i]).margin(0.05));
  CHECK(p.t[1] == Approx(-5));
}

TEST_CASE("mirrors and zero scales", "[base]") {
  float mirror[16];
  BMatrix4Identity(mirror);
  mirror[10] = -1;
  Parts p = decompose_signed(mirror);
  CHECK(p.s[2] == Approx(-1));
  float sx, sy, sz, r[3], t[3];
  BMatrix4Decompose(mirror, &sx, &sy, &sz, &r[0], &r[1], &r[2], &t[0], &t[1], &t[2]);
  CHECK(sz == Approx(1));

  float flat[16];
  BMatrix4Identity(flat);
  flat[5] = 0;  // y scaled away
  p = decompose_signed(flat);
  CHECK(p.s[1] == 0);
  CHECK(std::isfinite(p.r[0]));
  CHECK(std::isfinite(p.r[1]));

  // An unknown axis in the order leaves its output alone; nearest follows the previous angles.
  const int32_t order[3] = {0, 1, 7};
  float rx = 11, ry = 12, rz = 13;
  BMatrix4DecomposeOrder(order, mirror, &sx, &sy, &sz, &rx, &ry, &rz, &t[0], &t[1], &t[2]);
  CHECK(rz == 13);
  const int32_t xyz[3] = {0, 1, 2};
  const float turned[3] = {10, 0, 0};
  float m[16];
  BMatrix4FromEulerAngles(turned[0] * kRadians, turned[1] * kRadians, turned[2] * kRadians, xyz, m);
  rx = 365;
  ry = rz = 0;
  BMatrix4DecomposeNearest(xyz, m, &sx, &sy, &sz, &rx, &ry, &rz, &t[0], &t[1], &t[2]);
  CHECK(rx == Approx(370).margin(0.1));
}

TEST_CASE("points above a triangle in space project inside it", "[base]") {
  const float tri[9] = {0, 0, 0, 2, 0, 1, 0, 2, 1};
  // Off the plane along its normal (-1, -1, 2) from the inside point (0.5, 0.5, 0.5).
  const float above[3] = {0, 0, 1.5f};
  float w[3];
  CHECK(BPointInTriangle3D(tri, above, w) == 1);
  CHECK(w[0] == Approx(0.5).margin(1e-3));
  CHECK(w[1] == Approx(0.25).margin(1e-3));
  CHECK(w[2] == Approx(0.25).margin(1e-3));
  const float outside[3] = {3, 3, 0};
  CHECK(BPointInTriangle3D(tri, outside, w) == 0);
  const float degenerate[9] = {1, 1, 1, 1, 1, 1, 0, 2, 1};
  CHECK(BPointInTriangle3D(degenerate, above, w) == 0);
  CHECK(BPointInTriangle3D(nullptr, above, w) == 0);
}
