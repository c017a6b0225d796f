#include "engine/geometry/BQuat.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/geometry/BColorText.h"
#include "engine/geometry/BMatrix4.h"

using Catch::Detail::Approx;

namespace {

void check_quat(const BQuat& got, const BQuat& want, float margin = 1e-5f) {
  CHECK(got.w == Approx(want.w).margin(margin));
  CHECK(got.x == Approx(want.x).margin(margin));
  CHECK(got.y == Approx(want.y).margin(margin));
  CHECK(got.z == Approx(want.z).margin(margin));
}

}  // namespace

TEST_CASE("quaternions turn into matrices and back", "[engine]") {
  float m[16], identity[16];
  BMatrix4Identity(identity);
  BQuatToMatrix(BQuatIdentity(), m);
  CHECK(std::memcmp(m, identity, sizeof m) == 0);
  const float h = std::sqrt(0.5f);
  const BQuat quarter = BQuatSet(h, 0, 0, h);
  for (const BQuat& q : {quarter, 2.0f * quarter}) {
    BQuatToMatrix(q, m);
    CHECK(m[1] == Approx(1));
    CHECK(m[4] == Approx(-1));
  }
  // A quarter turn about z in the row-vector convention, as the matrix functions make it.
  float rz[16];
  BMatrix4RotateAxis('z', 3.1415927f / 2, rz);
  for (int i = 0; i < 16; ++i)
    CHECK(m[i] == Approx(rz[i]).margin(2e-4));
  check_quat(BQuatFromMatrix(m), quarter);
  float halfTurnX[16];
  BMatrix4RotateAxis('x', 3.1415927f, halfTurnX);
  const BQuat x = BQuatFromMatrix(halfTurnX);
  CHECK(std::fabs(x.x) == Approx(1).margin(1e-3));
  CHECK(x.w == Approx(0).margin(1e-3));

  const BQuat product = BQuatMultiply(quarter, quarter);
  check_quat(product, BQuatSquare(quarter));
  check_quat(product, BQuatSet(0, 0, 0, 1));
  check_quat(BQuatFromAxisAngle(VERTEX(0, 0, 1), 3.1415927f / 2), quarter);
  check_quat(BQuatMultiply(quarter, BQuatConjugate(quarter)), BQuatIdentity());
  BQuat zero = BQuatSet(0, 0, 0, 0);
  BQuatNormalize(&zero);
  check_quat(zero, BQuatIdentity(), 0);
  CHECK(BQuatNearlyEqual(quarter, BQuatSet(h + 1e-6f, 0, 0, h)));
  CHECK_FALSE(BQuatNearlyEqual(quarter, BQuatSet(h + 1e-5f, 0, 0, h)));
}

TEST_CASE("slerp and the quaternion spline hit their ends", "[engine]") {
  const BQuat a = BQuatIdentity();
  const BQuat b = BQuatFromAxisAngle(VERTEX(0, 1, 0), 1.0f);
  check_quat(BQuatSlerp(a, b, 0, 0), a);
  check_quat(BQuatSlerp(a, b, 1, 0), b);
  check_quat(BQuatSlerp(a, b, 0.5f, 0), BQuatFromAxisAngle(VERTEX(0, 1, 0), 0.5f));
  check_quat(BQuatSlerp(a, -1.0f * b, 1, 0), -1.0f * -1.0f * b);  // shorter arc: -(-b)
  check_quat(BQuatSlerp(a, a, 0.3f, 0), a);                    // linear branch
  const BQuat c = BQuatFromAxisAngle(VERTEX(0, 1, 0), 2.0f);
  const BQuat d = BQuatFromAxisAngle(VERTEX(0, 1, 0), 3.0f);
  check_quat(BQuatSpline(a, b, c, d, 0, 0), b, 1e-4f);
  check_quat(BQuatSpline(a, b, c, d, 1, 0), c, 1e-4f);
}

TEST_CASE("vectors of two, three and four components", "[engine]") {
  CHECK(Cross(BVec2(1, 0), BVec2(0, 1)) == VERTEX(0, 0, 1));
  const VERTEX n = -VERTEX(0, 1, -2);
  CHECK(std::signbit(n.x));
  CHECK(n == VERTEX(0, -1, 2));
  CHECK(BVec2(VERTEX(4, 6, 2)) == BVec2(2, 3));
  CHECK(BVec2(VERTEX(1, 2, 3), 1) == BVec2(1, 3));
  CHECK(VERTEX(BVec4(1, 2, 3, 4), 2) == VERTEX(1, 2, 4));
  CHECK(VERTEX(BVec4(2, 4, 6, 2)) == VERTEX(1, 2, 3));
  VERTEX v(3, 0, 4);
  CHECK(v.Length() == 5);
  v.Normalize();
  CHECK(v == VERTEX(0.6f, 0, 0.8f));
  BVec4 w(1, 2, 3, 4);
  BVec4 u(0);
  Swap(w, u);
  CHECK(Dot(u, BVec4(1)) == 10);
  CHECK(ComponentProduct(VERTEX(1, 2, 3), VERTEX(2, 2, 2)) == VERTEX(2, 4, 6));
  VERTEX f(-1, 4, -9);
  f.Apply([](float c) { return std::fabs(c); });
  CHECK(f == VERTEX(1, 4, 9));
}

TEST_CASE("colours between RGB, HSV and packed integers", "[engine]") {
  struct Case {
    float r, g, b, h, s, v;
  };
  for (const Case& c : {Case{1, 0, 0, 0, 1, 1}, Case{1, 0, 0.5f, 330, 1, 1},
                        Case{0.2f, 0.2f, 0.2f, -1, 0, 0.2f}, Case{0, 0, 0, -1, 0, 0}}) {
    float h, s, v;
    BRGBToHSV(c.r, c.g, c.b, &h, &s, &v);
    CHECK(h == Approx(c.h));
    CHECK(s == Approx(c.s));
    CHECK(v == Approx(c.v));
  }
  float r = 9, g = 9, b = 9;
  CHECK(BHSVToRGB(120, 1, 1, &r, &g, &b) == 0);
  CHECK((r == 0 && g == 1 && b == 0));
  BHSVToRGB(360, 1, 1, &r, &g, &b);
  CHECK((r == 1 && g == 0 && b == 0));
  CHECK(BHSVToRGB(-1, 0, 0.5f, &r, &g, &b) == 0);
  CHECK((r == 0.5f && g == 0.5f && b == 0.5f));
  CHECK(BHSVToRGB(90, 0, 0.5f, &r, &g, &b) == -1);
  int32_t packed = 0;
  BPackRGB(1, 0.5f, 0, &packed);
  CHECK(packed == 0xFF7F00);
  BPackRGB(1.2f, -0.5f, 0, &packed);  // clamped: no spill into green
  CHECK(packed == 0xFF0000);
  BUnpackRGB(0x00FF00, &r, &g, &b);
  CHECK((r == 0 && g == 1 && b == 0));
}

TEST_CASE("Mac OS Roman and Windows-1252 texts convert both ways", "[engine]") {
  const char mac[] = "\x80\xDB" "a";
  char windows[4] = {0, 0, 0, 0};
  CHECK(BMacRomanToWindows(mac, windows, 8) == 3);
  CHECK(std::string(windows, 3) == "\xC4\xA4" "a");
  char back[4] = {0, 0, 0, 0};
  CHECK(BWindowsToMacRoman(windows, back, 2) == 2);  // stops at the maximum
  CHECK(std::string(back, 2) == "\x80\xDB");
  CHECK(BMacRomanToWindows(mac, windows, 0) == 0);
  CHECK(BCurrentTime() > 1700000000);
}
