#include "engine/geometry/BMatrix4.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <cstring>

#include "engine/geometry/BTriangleIntersect.h"

using Catch::Detail::Approx;

namespace {

// The table sine has 36,864 steps per turn: results may be off by about one step.
constexpr float kTableTolerance = 2e-4f;
constexpr float kRad = 0.017453292f;

// Products and inverses computed by numpy (float64) from the float32 inputs.
struct ProductCase {
  float a[16], b[16], product[16], inverse[16];
};
const ProductCase kProducts[] = {
{{-0.0569558218f, -1.00105655f, 0.881524682f, 0.f, 1.73028696f, -1.84189939f, 1.34036124f, 0.f, -0.24739486f, -0.0616579838f, -1.45996964f, 0.f, 0.942255735f, 0.680747271f, -0.404260963f, 1.f},
 {-0.418272167f, -0.374210984f, -1.12781298f, 0.f, 0.087193355f, 0.496935397f, 0.542463601f, 0.f, -1.47200811f, 0.33546862f, 0.15889886f, 0.f, -0.623809457f, -0.86968416f, 1.11340654f, 1.f},
 {-1.36107392f, -0.180423073f, -0.338727959f, 0.f, -2.85735487f, -1.11314826f, -2.7376216f, 0.f, 2.24718937f, -0.427836161f, 0.0135804108f, 0.f, -0.363496751f, -1.01961606f, 0.355762298f, 1.f},
 {-0.972380279f, 0.531790925f, -0.0988960802f, 0.f, -0.769891221f, -0.105679496f, -0.561879365f, 0.f, 0.197286173f, -0.0856499705f, -0.644458106f, 0.f, 1.52008734f, -0.46376696f, 0.215153988f, 1.f}},
{{-1.49469197f, -0.807256162f, -1.59870541f, 0.180572271f, 1.66838229f, 1.26234019f, -0.140118152f, 1.87395263f, 0.144604772f, -0.576316059f, 0.021944629f, 1.54999638f, -1.09522605f, -0.516694129f, -1.18186641f, 0.918927729f},
 {-1.77725732f, -1.23381734f, -1.72340596f, -1.067801f, -1.25427592f, -1.1358459f, 1.15670085f, 0.42519936f, -0.869755089f, -1.72971058f, -0.14456287f, -1.88030541f, 1.2677536f, 1.86477363f, -0.563985705f, 0.328932166f},
 {5.28837752f, 5.86311954f, 1.77148042f, 4.31823923f, -2.05088887f, 0.244558375f, -2.45177662f, -0.364885817f, 2.4117865f, 3.32862487f, -1.79318618f, 0.0691227213f, 4.78748378f, 5.69607282f, 0.942450457f, 3.47432014f},
 {2.0253746f, 0.516238365f, 0.7917438f, -2.78621775f, -1.69325443f, 0.0725686907f, -1.22975256f, 2.25902043f, -1.75375809f, -0.520853749f, -0.106224161f, 1.58595976f, -0.793707005f, -0.0138052498f, 0.115558316f, 1.07742629f}},
{{-0.870543122f, 1.05443668f, -1.98580158f, 0.f, 0.439565063f, -0.0150548397f, -1.51757777f, 0.f, -1.4566021f, -0.718945265f, -0.455993831f, 0.f, -0.185557559f, 0.791301131f, -0.811733305f, 1.f},
 {-0.532535136f, -1.48871982f, -1.55768013f, 0.f, -1.51948881f, 1.46035087f, -1.93632424f, 0.f, 1.48790443f, 0.0752311051f, -1.760355f, 0.f, -0.336875826f, -0.0356182493f, 1.5551995f, 1.f},
 {-4.09329291f, 2.68644828f, 2.81001214f, 0.f, -2.46921886f, -0.790543622f, 2.01592489f, 0.f, 1.18964584f, 1.08425515f, 4.4637423f, 0.f, -2.6482147f, 1.33513467f, 1.74096205f, 1.f},
 {-0.260802616f, 0.459090566f, -0.392118001f, 0.f, 0.579954389f, -0.600308462f, -0.527769343f, 0.f, -0.0812945743f, -0.520014391f, -0.108340999f, 0.f, -0.573301974f, 0.138099489f, 0.256920022f, 1.f}},
{{-0.826121747f, 0.966118157f, 1.3275528f, 1.94332528f, -1.28079104f, -0.640245497f, -1.06333435f, 1.80173755f, 1.82749534f, 1.25824809f, -0.823760808f, -1.57350397f, 0.907807469f, 0.0622888058f, -0.756422937f, 1.70581198f},
 {1.35384929f, 0.43948853f, 0.000468208338f, 0.814630389f, 1.76529574f, -1.40901363f, -0.928551376f, -1.59005988f, -1.91552234f, -0.8755247f, 1.95847642f, 0.0244133268f, 1.22585893f, 0.753585637f, 0.480767548f, 0.938057899f},
 {0.426325538f, -1.42218793f, 2.63679144f, -0.353807986f, 1.38129605f, 2.62796068f, -0.622397144f, 1.63883198f, 4.3443716f, -1.43427253f, -3.53729811f, -2.00810514f, 4.87902254f, 2.25894756f, -0.71875076f, 2.22216822f},
 {-0.164238523f, -0.489968458f, -0.151186359f, 0.565168447f, 0.474922154f, 0.346904406f, 0.623086029f, -0.332704066f, 0.123022296f, -0.558186532f, -0.383235121f, 0.0959140359f, 0.124616027f, 0.000564932401f, -0.112234535f, 0.340137827f}},
};

// Rotations composed by numpy with exact sines: R(order[0]) . R(order[1]) . R(order[2]).
struct EulerCase {
  int32_t order[3];
  float degrees[3];  // by axis
  float matrix[16];
};
const EulerCase kEuler[] = {
{{0, 1, 2}, {10.0f, 20.0f, 30.0f}, {0.813797681f, 0.46984631f, -0.342020143f, 0.f, -0.440969611f, 0.882564119f, 0.163175911f, 0.f, 0.378522306f, 0.0180283112f, 0.925416578f, 0.f, 0.f, 0.f, 0.f, 1.f}},
{{0, 2, 1}, {61.4f, -36.0f, 50.3f}, {0.51677402f, 0.769399555f, 0.375458303f, 0.f, -0.814030694f, 0.305772953f, 0.493818723f, 0.f, 0.265138911f, -0.560827269f, 0.784330372f, 0.f, 0.f, 0.f, 0.f, 1.f}},
{{1, 0, 2}, {-78.1f, -39.6f, -39.4f}, {0.991298805f, -0.00709493962f, 0.131439495f, 0.f, 0.130884088f, 0.159340897f, -0.978508985f, 0.f, -0.0140012248f, 0.987198126f, 0.158883056f, 0.f, 0.f, 0.f, 0.f, 1.f}},
{{1, 2, 0}, {16.7f, 27.8f, -73.9f}, {0.245307266f, -0.680019742f, -0.690939574f, 0.f, 0.960779154f, 0.265618213f, 0.0796892829f, 0.f, 0.129335849f, -0.6833887f, 0.71850687f, 0.f, 0.f, 0.f, 0.f, 1.f}},
{{2, 0, 1}, {-37.8f, 1.5f, -47.6f}, {0.685919125f, -0.583494189f, 0.434798212f, 0.f, 0.727383758f, 0.532803411f, -0.432473575f, 0.f, 0.0206838469f, 0.612907054f, 0.789884246f, 0.f, 0.f, 0.f, 0.f, 1.f}},
{{2, 1, 0}, {19.9f, 58.2f, -65.3f}, {0.220197476f, -0.73337632f, -0.643173573f, 0.f, 0.478743649f, 0.655734229f, -0.58379546f, 0.f, 0.849892693f, -0.179364977f, 0.495490278f, 0.f, 0.f, 0.f, 0.f, 1.f}},
};

void check_matrix(const float* got, const float* want, float tolerance) {
  for (int i = 0; i < 16; ++i) {
    INFO("element " << i);
    CHECK(got[i] == Approx(want[i]).margin(tolerance));
  }
}

}  // namespace

TEST_CASE("products and inverses agree with numpy, in place too", "[engine]") {
  for (const ProductCase& c : kProducts) {
    float out[16], inPlace[16];
    BMatrix4Multiply(c.a, c.b, out);
    check_matrix(out, c.product, 1e-5f);
    std::memcpy(inPlace, c.a, sizeof inPlace);
    BMatrix4Multiply(inPlace, c.b, inPlace);
    check_matrix(inPlace, out, 0);
    REQUIRE(BMatrixInvert(4, c.a, out) == 0);
    check_matrix(out, c.inverse, 1e-4f);
    if (c.a[3] == 0 && c.a[7] == 0 && c.a[11] == 0) {
      BMatrix4MultiplyAffine(c.a, c.b, out);
      check_matrix(out, c.product, 1e-5f);
    }
  }
  float identity[16], out[16];
  CHECK(BMatrix4Identity(identity) == 0);
  CHECK(BMatrixInvert(4, identity, out) == 0);
  check_matrix(out, identity, 0);
  float zeroRow[16];
  std::memcpy(zeroRow, kProducts[0].a, sizeof zeroRow);
  zeroRow[4] = zeroRow[5] = zeroRow[6] = zeroRow[7] = 0;
  CHECK(BMatrixInvert(4, zeroRow, out) == -1);
}

TEST_CASE("axis rotations, transforms and projections", "[engine]") {
  float m[16];
  BMatrix4RotateAxis('z', 3.1415927f / 2, m);
  float p[3] = {1, 0, 0};
  BMatrix4TransformPoints(p, p, 1, m);
  CHECK(p[0] == Approx(0).margin(kTableTolerance));
  CHECK(p[1] == Approx(1).margin(kTableTolerance));
  float unchanged[16];
  std::memcpy(unchanged, m, sizeof m);
  BMatrix4RotateAxis('w', 1, m);
  check_matrix(m, unchanged, 0);

  float t[16], pts[6] = {1, 2, 3, 0, 0, 0}, w[2];
  BMatrix4Translate(5, 6, 7, t);
  BMatrix4CopyAndTranslate(t, 1, 0, 0, t);
  BMatrix4TransformPointsW(pts, pts, w, 2, t);
  CHECK(pts[0] == 7);
  CHECK(pts[5] == 7);
  CHECK(w[0] == 1);
  float tt[16];
  BMatrix4Transpose(t, tt);
  CHECK(tt[3] == 6);

  CHECK(BMatrix4Projection(0, 1, 1, m) == 0);
  check_matrix(m, unchanged, 0);  // untouched
  REQUIRE(BMatrix4Projection(2, 1, 4, m) == 1);
  float q[6] = {1, 1, 8, 1, 1, 0};
  BMatrix4TransformPoints(q, q, 2, m);
  CHECK(q[0] == Approx(-0.5f));  // x * -2/s / (z / d)
  CHECK(q[2] == Approx(3.5f));     // (z - 1) / (z / d)
  CHECK(std::isinf(q[3]));  // w = 0: infinite, the others carry on
  BMatrix4Viewport(0, 1, 0, 1, 1, m);
  float corner[3] = {-1, 1, 0};
  BMatrix4TransformPoints(corner, corner, 1, m);
  CHECK(corner[0] == Approx(0).margin(1e-6));
  CHECK(corner[1] == Approx(0).margin(1e-6));
}

TEST_CASE("rotating one direction onto another", "[engine]") {
  struct Case {
    float from[3];
    float to[3];
  };
  for (Case c : {Case{{2, 0, 0}, {0, 3, 0}}, Case{{0, 0, 2}, {1, 1, 0}}, Case{{1, 2, 3}, {1, 2, 3}},
                 Case{{1, 0, 0}, {-1, 0, 0}}, Case{{1, 1, 1}, {-1, -1, -1}},
                 Case{{0.3f, -1, 0.2f}, {-2, 0.5f, 1}}}) {
    float m[16];
    BMatrix4RotateVectorToVector(c.from, c.to, m);
    for (const float* v : {c.from, c.to})
      CHECK(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) == Approx(1));
    float p[3] = {c.from[0], c.from[1], c.from[2]};
    BMatrix4TransformPoints(p, p, 1, m);
    for (int i = 0; i < 3; ++i)
      CHECK(p[i] == Approx(c.to[i]).margin(1e-3));
  }
  // The half turn of an axis vector is about the rotated components' direction.
  float from[3] = {1, 0, 0}, to[3] = {-1, 0, 0}, m[16];
  BMatrix4RotateVectorToVector(from, to, m);
  float y[3] = {0, 1, 0};
  BMatrix4TransformPoints(y, y, 1, m);
  CHECK(y[1] == Approx(-1).margin(kTableTolerance));

  float a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
  BMatrix4RotateVectorToVectorPart(a, b, m, 0.5f);
  float half[3] = {1, 0, 0};
  BMatrix4TransformPoints(half, half, 1, m);
  CHECK(half[0] == Approx(0.7071f).margin(1e-3));
  CHECK(half[1] == Approx(0.7071f).margin(1e-3));

  // Aligning two frames: x onto y, then the xy plane's y onto -x.
  const float o[3] = {0, 0, 0}, px[3] = {1, 0, 0}, py[3] = {0, 1, 0}, qx[3] = {0, 1, 0},
              qy[3] = {-1, 0, 0};
  BMatrix4AlignAxes(o, px, py, o, qx, qy, m);
  float z[3] = {0, 0, 1};
  BMatrix4TransformPoints(z, z, 1, m);
  CHECK(z[2] == Approx(1).margin(1e-3));
}

TEST_CASE("Euler angles compose like numpy and come back in all six orders", "[engine]") {
  for (const EulerCase& c : kEuler) {
    INFO("order " << c.order[0] << c.order[1] << c.order[2]);
    float m[16];
    BMatrix4FromEulerAngles(c.degrees[0] * kRad, c.degrees[1] * kRad, c.degrees[2] * kRad,
                            c.order, m);
    check_matrix(m, c.matrix, 3 * kTableTolerance);
    float angles[3];
    REQUIRE(BMatrix4ToEulerAngles(c.matrix, angles, c.order, 0, 0, 0) == 0);
    for (int i = 0; i < 3; ++i)  // in the order's sequence
      CHECK(angles[i] == Approx(c.degrees[c.order[i]]).margin(0.05));
  }
}

TEST_CASE("Euler decomposition stays near the previous angles", "[engine]") {
  CHECK(BNearestAngle(0.1f, 6.2f, 6.2831855f) == Approx(6.383f).margin(1e-3));
  CHECK(BNearestAngle(3.0f, -3.0f, 6.2831855f) == Approx(-3.283f).margin(1e-3));
  const int32_t xyz[3] = {0, 1, 2};
  float m[16], angles[3];
  BMatrix4RotateAxis('z', 190 * kRad, m);
  BMatrix4ToEulerAngles(m, angles, xyz, 0, 0, 180);
  CHECK(angles[2] == Approx(190).margin(0.05));
  BMatrix4Identity(m);
  BMatrix4ToEulerAngles(m, angles, xyz, 0, 0, 360);
  CHECK(angles[0] == 0);
  CHECK(angles[2] == Approx(360).margin(1e-3));
  // Translation plays no part; a bad order writes nothing.
  m[12] = 5;
  const int32_t bad[3] = {0, 0, 1};
  angles[0] = 77;
  BMatrix4ToEulerAngles(m, angles, bad, 0, 0, 0);
  CHECK(angles[0] == 77);
  // Continuing from 365 degrees about x.
  BMatrix4RotateAxis('x', 10 * kRad, m);
  BMatrix4ToEulerAngles(m, angles, xyz, 365, 0, 0);
  CHECK(angles[0] == Approx(370).margin(0.05));
  CHECK(angles[1] == Approx(0).margin(0.05));
}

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
