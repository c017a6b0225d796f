#include "foundation/QK_Color.h"
#include "foundation/QK_Matrix.h"
#include "foundation/QK_Rect.h"
#include "foundation/QK_Vector.h"
#include "foundation/QK_PixelBuffer.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <cstring>
#include <vector>

static const float kPi = 3.14159265358979f;

TEST_CASE("rectangles: inclusive edges, intersection and clipping", "[foundation][values]") {
  CHECK(QK_Rect().Size() == QK_Point(1, 1));
  CHECK(QK_Rect(10, 20, 19, 29).Size() == QK_Point(10, 10));
  const QK_Rect r(0, 0, 9, 9);
  for (const QK_Point& p : {QK_Point(0, 0), QK_Point(9, 9), QK_Point(0, 9), QK_Point(5, 0)})
    CHECK(r.Contains(p));
  for (const QK_Point& p : {QK_Point(-1, 0), QK_Point(10, 9), QK_Point(5, 10)}) CHECK_FALSE(r.Contains(p));

  QK_Rect reversed(15, 15, 5, 5);
  CHECK(r.Intersect(reversed));
  CHECK(reversed == QK_Rect(5, 5, 9, 9));
  QK_Rect beside(10, 0, 20, 9);
  CHECK_FALSE(r.Intersect(beside));
  CHECK(beside == QK_Rect(10, 0, 20, 9));
  QK_Rect corner(9, 9, 20, 20);
  CHECK(r.Intersect(corner));
  CHECK(corner == QK_Rect(9, 9, 9, 9));

  QK_Point a(-10, 5), b(10, 5);
  CHECK(r.ClipLine(a, b));
  CHECK(a == QK_Point(0, 5));
  CHECK(b == QK_Point(9, 5));
  QK_Point c(-10, 20), d(-1, 30);
  CHECK_FALSE(r.ClipLine(c, d));
  QK_Point e(-5, -5), f(14, 14);  // diagonal through both corners
  CHECK(r.ClipLine(e, f));
  CHECK(e == QK_Point(0, 0));
  CHECK(f == QK_Point(9, 9));
  float x1 = -10, y1 = 0, x2 = 10, y2 = 4;
  CHECK(r.ClipLineF(x1, y1, x2, y2));
  CHECK(x1 == 0.0f);
  CHECK(y1 == Approx(2.0f));
  CHECK(x2 == 9.0f);
  CHECK(y2 == Approx(3.8f));
}

TEST_CASE("difference bounds of two pixel buffers", "[foundation][values]") {
  for (const int32_t depth : {4, 1, 3}) {
    std::vector<uint8_t> pa(64 * 32 * static_cast<size_t>(depth), 7), pb(pa);
    const QK_PixelBuffer a{pa.data(), 64, 32, depth, 64 * depth, nullptr};
    const QK_PixelBuffer b{pb.data(), 64, 32, depth, 64 * depth, nullptr};
    INFO(depth);
    CHECK(QK_Rect::DifferenceBounds(a, b) == QK_Rect(64, 32, -1, -1));
    pb[static_cast<size_t>((7 * 64 + 3) * depth)] = 1;
    pb[static_cast<size_t>((9 * 64 + 5) * depth)] = 1;
    const QK_Rect expected = depth == 3 ? QK_Rect(64, 32, -1, -1) : QK_Rect(3, 7, 5, 9);
    CHECK(QK_Rect::DifferenceBounds(a, b) == expected);
  }
}

TEST_CASE("vectors", "[foundation][values]") {
  CHECK(QK_Vector2(0, 0).Norm() == QK_Vector2(0, 1));
  CHECK(QK_Vector2(5e-7f, 0).Norm() == QK_Vector2(0, 1));
  const QK_Vector2 n = QK_Vector2(3, 4).Norm();
  CHECK(n.x == Approx(0.6f));
  CHECK(n.y == Approx(0.8f));
  CHECK(QK_Vector3(0, 0, 0).Norm() == QK_Vector3(0, 0, 1));

  QK_Vector3 v(1, 0, 0);
  v.Rotate(Z_AXIS, kPi / 2);
  CHECK(v.x == Approx(0).margin(1e-6));
  CHECK(v.y == Approx(1));
  QK_Vector3 u(1, 2, 3);
  u.Rotate(NEGY_AXIS, 1.0f);
  CHECK(u == QK_Vector3(1, 2, 3));

  for (const QK_Vector3& in : {QK_Vector3(0, 0, 0), QK_Vector3(0, 0, 2), QK_Vector3(1, 2, 3),
                               QK_Vector3(-4, 0.5f, 1), QK_Vector3(0, -7, 0)}) {
    QK_Vector3 a, b;
    in.GetOrthogonals(a, b);
    CHECK(a.Mag() == Approx(1));
    CHECK(b.Mag() == Approx(1));
    CHECK(a.Dot(b) == Approx(0).margin(1e-5));
    CHECK(a.Dot(in) == Approx(0).margin(1e-5));
    CHECK(b.Dot(in) == Approx(0).margin(1e-5));
  }
}

TEST_CASE("boxes: the empty box is special", "[foundation][values]") {
  QK_BBox box;
  CHECK(box.IsEmpty());
  box.AccumulatePoint(QK_Vector3(2000000, 3, 4));  // beyond the empty box's sentinels
  CHECK(box.fMin == QK_Vector3(2000000, 3, 4));
  CHECK(box.fMax == QK_Vector3(2000000, 3, 4));
  CHECK_FALSE(box.IsEmpty());

  QK_BBox target;
  target.AccumulatePoint(QK_Vector3(0, 0, 0));
  target.AccumulateBBox(QK_BBox());  // an empty box adds nothing
  CHECK(target.fMax == QK_Vector3(0, 0, 0));
  QK_BBox empty;
  empty.Normalize();
  CHECK(empty.IsEmpty());

  QK_BBox b;
  b.AccumulatePoint(QK_Vector3(0, 0, 0));
  b.AccumulatePoint(QK_Vector3(5, 5, 1));
  CHECK(b.MaxDimension() == 5);
  CHECK(b.MinDimension() == 1);
  CHECK(b.Contains(QK_Vector3(5, 5, 1)));
  CHECK_FALSE(b.Contains(QK_Vector3(5, 5, 1.01f)));
  CHECK(b.Center() == QK_Vector3(2.5f, 2.5f, 0.5f));

  QK_Matrix m;
  m.Rotate(Z_AXIS, kPi / 2);
  m.Transform(b);
  CHECK(b.fMin.x == Approx(-5));
  CHECK(b.fMax.y == Approx(5));
  QK_BBox stillEmpty;
  m.Transform(stillEmpty);
  CHECK(stillEmpty.IsEmpty());
}

TEST_CASE("matrices post-multiply and invert", "[foundation][values]") {
  QK_Matrix t;
  t.Translate(1, 2, 3);
  QK_Vector2 p(0, 0);
  t.Transform(p);
  CHECK(p == QK_Vector2(1, 2));

  QK_Matrix rt;
  rt.Rotate(Z_AXIS, kPi / 2);
  rt.Translate(1, 0, 0);  // acts first
  QK_Vector3 o(0, 0, 0);
  rt.Transform(o);
  CHECK(o.x == Approx(0).margin(1e-6));
  CHECK(o.y == Approx(1));

  QK_Matrix d;
  d.Scale(2, 4, 8);
  REQUIRE(d.Invert());
  CHECK(d.m[0] == 0.5f);
  CHECK(d.m[5] == 0.25f);
  CHECK(d.m[10] == 0.125f);
  CHECK(d.m[15] == 1.0f);

  QK_Matrix zero;
  std::memset(zero.m, 0, sizeof zero.m);
  CHECK_FALSE(zero.Invert());
  for (float v : zero.m) CHECK(v == 0.0f);

  // A general matrix times its inverse is the identity; its determinant is known.
  QK_Matrix g;
  const float values[16] = {2, 1, 0, 0, 1, 3, 1, 0, 0, 1, 4, 1, 5, -2, 1, 1};
  std::memcpy(g.m, values, sizeof values);
  CHECK(g.Determinant() == Approx(4));  // by Laplace expansion, computed apart
  QK_Matrix inv = g;
  REQUIRE(inv.Invert());
  g.Multiply(inv);
  for (int i = 0; i < 16; ++i) CHECK(g.m[i] == Approx(i % 5 == 0 ? 1.0f : 0.0f).margin(1e-5));

  QK_Matrix w;
  w.m[15] = 0;  // w row yields 0
  QK_Vector2 far(1e30f, 2);
  w.Transform(far);
  CHECK(far.x == 1e30f);
  CHECK(far.y == 2e6f);

  QK_Matrix look;
  look.LookAt(QK_Vector3(0, 0, 10), QK_Vector3(0, 0, 0));
  QK_Vector3 origin(0, 0, 0);
  look.Transform(origin);
  CHECK(origin.z == Approx(-10));
}

TEST_CASE("colours", "[foundation][values]") {
  QK_ColorVector c(0.5f, 1.2f, -0.1f, 1);
  CHECK(c.AsColorStruct() == rgb_color{128, 255, 0, 255});
  c.Normalize();
  CHECK(c.g == 1.0f);
  CHECK(c.b == 0.0f);
  const QK_ColorVector sum = QK_ColorVector(0.2f, 0.2f, 0.2f, 0.5f) + QK_ColorVector(0.1f, 0.1f, 0.1f, 1);
  CHECK(sum.a == 0.5f);
  CHECK(sum.r == Approx(0.3f));
  QK_ColorVector bytes;
  bytes.Set(rgb_color{255, 0, 51, 255});
  CHECK(bytes.b == Approx(0.2f));
  CHECK(bytes.IsOpaque());
  CHECK(QK_ColorVector(0, 0, 0, 0).IsBlack());
  CHECK(QK_ColorVector(0, 0, 0, 0).IsTransparent());
}
