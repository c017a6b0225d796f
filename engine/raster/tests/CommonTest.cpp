#include "engine/raster/common/CPB_FixedPoint.h"
#include "engine/raster/common/CPB_Matrix.h"
#include "engine/raster/common/CPB_PixelBuffer.h"
#include "engine/raster/common/CPB_TriangleGradients.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <cstdint>

TEST_CASE("pixel buffers address rows top-down whatever the storage order",
          "[engine][raster][CPB_PixelBuffer]") {
  uint8_t block[48] = {};
  CPB_PixelBuffer bottomUp;
  bottomUp.Init(block, 16, 4, -3, 32, 4, false, 0);
  CHECK(bottomUp.height == 3);
  CHECK(bottomUp.topRow == block + 32);
  CHECK(bottomUp.rowStep == -16);
  CHECK(bottomUp.rowSkip == -32);
  CHECK(bottomUp.PixelAt(1, 2) == block + 4);
  CHECK(bottomUp.valid == 1);

  CPB_PixelBuffer topDown;
  topDown.Init(block, 12, 5, 4, 16, 2, true, 12);
  CHECK((topDown.topRow == block && topDown.rowStep == 12 && topDown.rowPad == 2));
  CHECK(topDown.pixelBits == 16);
  topDown.Clear();
  CHECK((topDown.pixels == nullptr && topDown.width == 0 && topDown.valid == 0));
}

TEST_CASE("rectangles intersect and centre", "[engine][raster][CPB_Rect]") {
  CPB_Rect out;
  CHECK(CPB_Rect{-5, -5, 3, 3}.Intersect(CPB_Rect{0, 0, 100, 100}, &out));
  CHECK((out.left == 0 && out.top == 0 && out.right == 3 && out.bottom == 3));
  CHECK_FALSE(CPB_Rect{0, 0, 2, 2}.Intersect(CPB_Rect{2, 0, 4, 2}, &out));
  CPB_Rect r{0, 0, 3, 3};
  r.CentreOn(CPB_Rect{0, 0, 10, 10});
  CHECK((r.left == 3 && r.top == 3 && r.right == 6 && r.bottom == 6));
}

TEST_CASE("floats become fixed point rounding to even", "[engine][raster][fixed]") {
  const struct {
    double v;
    int bits;
    int32_t expected;
  } cases[] = {{0.5, 0, 0},   {1.5, 0, 2},        {2.5, 0, 2},        {-0.5, 0, 0},
               {-1.5, 0, -2}, {0.5, 25, 1 << 24}, {-1.0, 16, -65536}, {1.0 / 3.0, 16, 21845}};
  for (const auto& c : cases)
    CHECK(CPB_ToFixed(c.v, c.bits) == c.expected);
}

TEST_CASE("triangle gradients give values at pixel centres", "[engine][raster][gradients]") {
  const float P[3] = {0.5f, 0.5f, 1.0f}, Q[3] = {10.5f, 0.5f, 1.0f}, R[3] = {0.5f, 10.5f, 0.0f};
  // Attribute 1 is x, attribute 2 is y, attribute 3 is x + 2y.
  const float aP[3] = {0.5f, 0.5f, 1.5f}, aQ[3] = {10.5f, 0.5f, 11.5f},
              aR[3] = {0.5f, 10.5f, 21.5f};
  CPB_TriangleGradients g;
  g.Init();
  g.Setup(P, Q, R, aP, aQ, aR);
  CHECK((g.slopeX[1] == 1.0f && g.slopeY[1] == 0.0f));
  CHECK((g.refX == 0 && g.refY == 0));
  CHECK(g.startValues[1] == CPB_ToFixed(0.5, 25));
  CHECK(g.slopeY[0] == Approx(-0.1f));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      g.SetPosition(x, y);
      CHECK(g.U() == CPB_ToFixed(x + 0.5, 25));
      CHECK(g.V() == CPB_ToFixed(y + 0.5, 25));
      CHECK(g.ValueAt(3) == CPB_ToFixed(x + 0.5 + 2 * (y + 0.5), 25));
    }

  const float C[3] = {5.5f, 5.5f, 1.0f};  // collinear with P and a point on the diagonal
  const float D[3] = {9.5f, 9.5f, 0.0f};
  g.Setup(P, C, D, aP, aQ, aR);
  for (int k = 0; k < 4; ++k)
    CHECK((g.stepX[k] == 0 && g.stepY[k] == 0));
  g.SetPosition(7, 3);
  CHECK(g.U() == CPB_ToFixed(0.5, 25));
}

TEST_CASE("affine matrices compose as row-vector transforms", "[engine][raster][CPB_Matrix]") {
  CPB_Matrix m;
  m.SetIdentity();
  m.Translate(3, 4, 0);
  m.Scale(2, 2, 1);
  float p[3] = {1, 1, 0};
  m.TransformPoint(p, true);
  CHECK((p[0] == 8 && p[1] == 10 && p[2] == 0));

  CPB_Matrix r;
  r.SetIdentity();
  r.RotateZ(static_cast<float>(M_PI / 2));
  float q[3] = {1, 0, 0};
  r.TransformPoint(q, true);
  CHECK(q[0] == Approx(0).margin(1e-6));
  CHECK(q[1] == Approx(-1));

  // Concatenation equals transforming by A, then by B.
  CPB_Matrix a, b, ab, ba;
  a.SetIdentity();
  a.RotateX(0.3f);
  a.Translate(1, -2, 3);
  b.SetIdentity();
  b.RotateY(-0.7f);
  b.Scale(2, 3, 0.5f);
  CPB_MatrixConcat(a, &ab, b);
  CPB_MatrixPreConcat(b, &ba, a);
  float s[3] = {0.5f, -1.5f, 2}, t[3] = {0.5f, -1.5f, 2}, u[3] = {0.5f, -1.5f, 2};
  a.TransformPoint(s, true);
  b.TransformPoint(s, true);
  ab.TransformPoint(t, true);
  ba.TransformPoint(u, true);
  for (int i = 0; i < 3; ++i) {
    CHECK(t[i] == Approx(s[i]).margin(1e-5));
    CHECK(u[i] == Approx(s[i]).margin(1e-5));
  }

  // Packed 2D points take z = 1: the third row acts as a further translation.
  CPB_Matrix z;
  z.SetIdentity();
  z.m[6] = 5;
  const float in[4] = {1, 2, 3, 4};
  float out[6];
  z.TransformPoints(out, 3, in, 2, 2, true);
  CHECK((out[0] == 6 && out[1] == 2 && out[2] == 1 && out[3] == 8 && out[4] == 4));
  z.TransformPoint(p, false);  // without translation row
  CHECK(p[0] == 8);
}
