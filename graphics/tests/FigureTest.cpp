#include "graphics/QK_Graphics.h"
#include "graphics/raster/QK_Raster.h"

#include "TestImage_p.h"

#include <catch2/catch.hpp>

TEST_CASE("FillRect fills the inclusive rect, directly or as a shape", "[graphics][figures]") {
  for (uint8_t alpha : {uint8_t(255), uint8_t(128)}) {
    TestImage img(16, 16);
    QK_Graphics g(img.buf);
    g.BeginDraw();
    g.SetColorRGBA(255, 0, 0, alpha);
    g.FillRect(QK_Rect(0, 0, 9, 9));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        REQUIRE((img.Get(x, y).a > 0) == (x <= 9 && y <= 9));
  }
  TestImage img(8, 8);
  QK_Graphics g(img.buf);
  g.BeginDraw();
  g.SetColorRGBA(255, 0, 0, 0);
  g.FillRect(QK_Rect(0, 0, 7, 7));
  CHECK(img.Get(3, 3).a == 0);
  // A rotated view fills through the shape path, still about the same area.
  g.SetViewRotation(0.3f);
  g.BeginDraw();
  g.SetColorRGBA(255, 0, 0, 255);
  g.FillRect(QK_Rect(2, 2, 4, 4));
  CHECK_FALSE(g.AxisAligned());
  CHECK(img.Get(1, 4).a == 255);
}

TEST_CASE("dimming, dotted inversion and the selection frame", "[graphics][figures]") {
  TestImage img(8, 8);
  QK_Graphics g(img.buf);
  g.BeginDraw();
  img.Set(2, 2, rgb_color{16, 100, 200, 50});
  g.DimRect(QK_Rect(0, 0, 3, 3));
  CHECK(img.Get(2, 2) == rgb_color{2, 12, 25, 255});
  TestImage h(4, 4, 2);
  QK_Graphics g16(h.buf);
  g16.DimRect(QK_Rect(0, 0, 3, 3));
  CHECK(h.Get16(0, 0) == 0);
  TestImage line(6, 1);
  QK_Graphics gl(line.buf);
  gl.DottedInvertHLine(0, 4, 0);
  CHECK(line.Get(0, 0).r == 255);
  CHECK(line.Get(1, 0).r == 0);
  CHECK(line.Get(4, 0).r == 255);
  const std::vector<uint8_t> before = img.bytes;
  g.SelectionRect(QK_Rect(1, 1, 6, 5), true);
  CHECK(img.bytes != before);
  g.SelectionRect(QK_Rect(1, 1, 6, 5), true);
  CHECK(img.bytes == before);
}

TEST_CASE("circles, ovals and rounded rects", "[graphics][figures]") {
  TestImage a(32, 32), b(32, 32);
  QK_Graphics ga(a.buf), gb(b.buf);
  ga.BeginDraw();
  gb.BeginDraw();
  ga.SetColorRGBA(255, 255, 255, 255);
  gb.SetColorRGBA(255, 255, 255, 255);
  SECTION("a rounded rect of radius 0 is the rect") {
    ga.SetSmoothing(true);
    ga.FillRoundedRect(QK_Rect(3, 4, 20, 25), 0);
    gb.FillRect(QK_Rect(3, 4, 20, 25));
    CHECK(a.bytes == b.bytes);
    CHECK(ga.Smoothing());
  }
  SECTION("a filled circle covers about pi r squared and is symmetric") {
    ga.FillCircle(QK_Vector2(16, 16), 10);
    int n = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        n += a.Get(x, y).a > 0;
    CHECK(std::abs(n - 314) < 30);
    CHECK(a.Get(16, 16).a == 255);
    CHECK(a.Get(2, 2).a == 0);
    gb.FillCirclePixelRadius(QK_Vector2(16, 16), 10);
    CHECK(a.bytes == b.bytes);
  }
  SECTION("a circle frame leaves the centre empty; a centre behind the eye draws nothing") {
    ga.FrameCircle(QK_Vector2(16, 16), 10);
    CHECK(a.Get(16, 16).a == 0);
    CHECK(a.Get(6, 16).a == 255);
    QK_Matrix behind;
    behind.m[15] = -1.0f;
    gb.ApplyMatrix(behind);
    gb.FrameCirclePixelRadius(QK_Vector2(16, 16), 5);
    gb.FillCirclePixelRadius(QK_Vector2(16, 16), 5);
    for (uint8_t v : b.bytes)
      REQUIRE(v == 0);
  }
  SECTION("ovals fit their rect") {
    ga.FillOval(QK_Rect(4, 10, 28, 20));
    CHECK(a.Get(16, 15).a == 255);
    CHECK(a.Get(16, 8).a == 0);
    CHECK(a.Get(2, 15).a == 0);
    ga.FrameRoundedRect(QK_Rect(2, 2, 29, 29), 6);
    CHECK(a.Get(15, 2).a == 255);
    CHECK(a.Get(2, 2).a == 0);
  }
}

TEST_CASE("FillPolygon converts world vertices and hands them to the rasteriser", "[graphics][figures]") {
  TestImage img(20, 10);
  QK_Graphics g(img.buf);
  g.BeginDraw();
  g.SetColorRGBA(0, 0, 255, 255);
  QK_RasterPolygon p;
  p.kind = RASTER_FLAT;
  p.count = 4;
  const float corners[4][2] = {{2, 2}, {12, 2}, {12, 8}, {2, 8}};
  for (int i = 0; i < 4; ++i) {
    p.vertices[i][QK_RasterPolygon::kX] = corners[i][0];
    p.vertices[i][QK_RasterPolygon::kY] = corners[i][1];
  }
  CHECK(g.FillPolygon(&p, false));
  CHECK(img.Get(2, 2) == rgb_color{0, 0, 255, 255});
  CHECK(img.Get(11, 7) == rgb_color{0, 0, 255, 255});
  CHECK(img.Get(12, 7).a == 0);
  CHECK(img.Get(5, 8).a == 0);
  QK_Matrix behind;
  behind.m[3] = -0.1f;  // points with x > 10 lie behind
  g.ApplyMatrix(behind);
  for (int i = 0; i < 4; ++i) {
    p.vertices[i][QK_RasterPolygon::kX] = corners[i][0];
    p.vertices[i][QK_RasterPolygon::kY] = corners[i][1];
  }
  CHECK_FALSE(g.FillPolygon(&p, false));
  CHECK(p.vertices[0][QK_RasterPolygon::kX] != corners[0][0]);  // converted before the stop
  CHECK(p.vertices[1][QK_RasterPolygon::kX] == corners[1][0]);
}
