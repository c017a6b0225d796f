#include "graphics/QK_Graphics.h"
#include "graphics/pixels/QK_Coverage.h"
#include "graphics/raster/QK_Raster.h"

#include "TestImage_p.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <set>

namespace {

// A context drawing into its own w x h buffer in the pixel view, drawing pass begun.
struct Canvas {
  TestImage img;
  QK_Graphics g;
  explicit Canvas(int w = 32, int h = 32, int bpp = 4, int bits = 0) : img(w, h, bpp, false, bits) {
    REQUIRE(g.SetPixelBuffer(&img.buf) == 0);
    g.BeginDraw();
  }
  rgb_color At(int x, int y) const { return img.Get(x, y); }
  // The set of pixels with alpha above 0, as (x, y) pairs.
  std::set<std::pair<int, int>> Covered() const {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < img.buf.height; ++y)
      for (int x = 0; x < img.buf.width; ++x)
        if (img.Get(x, y).a > 0)
          out.insert({x, y});
    return out;
  }
};

[[maybe_unused]] std::set<std::pair<int, int>> box(int x0, int y0, int x1, int y1) {
  std::set<std::pair<int, int>> out;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      out.insert({x, y});
  return out;
}

}  // namespace

// =================================================================================================
// State
// =================================================================================================

TEST_CASE("colour forms, masking mode rules and reset", "[graphics][context]") {
  Canvas c;
  c.g.SetColorRGBA(255, 255, 255, 255);
  CHECK(c.g.ColorForm() == 0xffffffffu);
  c.g.SetColorRGBA(8, 4, 8, 0);
  CHECK(c.g.ColorForm() == 0x00080408u);
  Canvas c15(4, 4, 2, 15), c16(4, 4, 2, 16);
  c15.g.SetColorRGBA(8, 4, 8, 0);
  c16.g.SetColorRGBA(8, 4, 8, 0);
  CHECK(c15.g.ColorForm() == 0x0401);
  CHECK(c16.g.ColorForm() == 0x0821);
  for (auto [mode, kept] : {std::pair{12, 1}, {0, 1}, {6, 2}, {3, 3}}) {
    c.g.SetMaskingMode(mode);
    CHECK(c.g.MaskingMode() == kept);
  }
  c.g.SetViewZoom(3.0f);
  c.g.SetBezierTolerance(0.5f);
  c.g.fJitter = true;
  c.g.SetClipRect(QK_Rect(2, 2, 5, 5));
  c.g.ResetState();
  CHECK(c.g.ClipRect() == QK_Rect(0, 0, 31, 31));
  CHECK(c.g.fCurveTolerance == 5.0f);
  CHECK_FALSE(c.g.fJitter);
  CHECK(c.g.ViewZoom() == 3.0f);
}

TEST_CASE("attaching pixels, clearing and reading back", "[graphics][context]") {
  Canvas c(8, 6);
  QK_PixelBuffer none;
  CHECK(c.g.SetPixelBuffer(&none) == -3);
  CHECK(c.g.Width() == 8);
  CHECK(c.g.ClipRect() == QK_Rect(0, 0, 7, 5));
  // Without pixels, drawing does nothing and does not crash.
  c.g.Clear(1, 2, 3, 4);
  c.g.FillRect(QK_Rect(0, 0, 5, 5));
  c.g.DrawLine(0, 0, 5, 5);
  CHECK(c.Covered().empty());
  REQUIRE(c.g.SetPixelBuffer(&c.img.buf) == 0);
  c.g.SetClipRect(QK_Rect(1, 1, 2, 2));
  c.g.Clear(1, 2, 3, 4);
  CHECK(c.Covered().size() == 48);  // the clip rect does not limit clearing
  c.img.Set(0, 0, rgb_color{9, 8, 7, 6});
  CHECK(c.g.GetPixel(-1, 0, true) == rgb_color{9, 8, 7, 6});
  Canvas rgb(2, 2, 3);
  CHECK(rgb.g.GetPixel(0, 0, true) == rgb_color{0, 0, 0, 0});
  Canvas c16(2, 2, 2, 16);
  c16.g.Clear(255, 255, 255, 255);
  CHECK(c16.g.GetPixel(1, 1, true) == rgb_color{248, 252, 248, 255});
}

TEST_CASE("GetPixelBuffer scales view rects and reports misses", "[graphics][context]") {
  Canvas c(8, 8);
  c.g.SetViewPixelScaling(2);
  QK_PixelBuffer out;
  REQUIRE(c.g.GetPixelBuffer(&out, QK_Rect(1, 1, 1, 1)) == 0);
  CHECK(out.width == 2);
  CHECK(out.height == 2);
  CHECK(out.data == c.img.buf.At(2, 2));
  CHECK(c.g.GetPixelBuffer(&out, QK_Rect(9, 9, 12, 12)) == -3);
}

// =================================================================================================
// Transforms and picking
// =================================================================================================

TEST_CASE("the matrix stack holds 32 levels", "[graphics][view]") {
  Canvas c;
  for (int i = 0; i < 31; ++i)
    c.g.Push();
  CHECK(c.g.MatrixDepth() == 31);
  c.g.Push();
  CHECK(c.g.MatrixDepth() == 31);
  c.g.Pop();
  CHECK(c.g.MatrixDepth() == 30);
  c.g.EndDraw();
  CHECK(c.g.MatrixDepth() == 0);
  for (int i = 0; i < 3; ++i)
    c.g.Pop();
  CHECK(c.g.MatrixDepth() == 0);
}

TEST_CASE("view mapping between world, view and buffer pixels", "[graphics][view]") {
  TestImage img(200, 100);
  QK_Graphics g(img.buf);
  g.SetViewMode(VIEW_MODE_VECTOR);
  g.BeginDraw();
  QK_Point p;
  QK_Vector2 n;
  REQUIRE(g.WorldToScreen(QK_Vector2(0, 0), &p));
  CHECK(p == QK_Point(100, 50));
  REQUIRE(g.WorldToScreen(QK_Vector2(1, 1), &p));
  CHECK(p == QK_Point(150, 0));
  REQUIRE(g.WorldToScreen(QK_Vector2(0, 0), &n));
  CHECK(n == QK_Vector2(0, 0));
  QK_Vector2 w;
  g.ScreenToWorld(QK_Point(150, 0), &w);
  CHECK(w.x == Approx(1.0f));
  CHECK(w.y == Approx(1.0f));
  CHECK(g.CurrentScale(false) == Approx(1.0f));
  g.SetViewZoom(2.0f);
  g.BeginDraw();
  CHECK(g.CurrentScale(false) == Approx(2.0f));
  CHECK(g.CurrentScale(true) == Approx(1.0f));
  CHECK(g.AxisAligned());
  g.SetViewRotation(0.5f);
  g.BeginDraw();
  CHECK_FALSE(g.AxisAligned());

  g.SetViewMode(VIEW_MODE_PIXEL);
  g.SetViewRotation(0.0f);
  g.SetViewZoom(1.0f);
  g.SetViewPixelScaling(2);
  g.BeginDraw();
  REQUIRE(g.WorldToScreen(QK_Vector2(10, 10), &p));
  CHECK(p == QK_Point(10, 10));
  g.Translate(5, 0);
  REQUIRE(g.WorldToScreen(QK_Vector2(0, 0), &n));
  CHECK(n.x == Approx((10.0f - 100.0f) / 50.0f));
  QK_Matrix behind;
  behind.m[15] = -1.0f;
  g.ApplyMatrix(behind);
  CHECK_FALSE(g.WorldToScreen(QK_Vector2(0, 0), &p));
  CHECK(p == QK_Point(-10, -10));
}

TEST_CASE("SetClipRect maps, clamps and normalises a world rect", "[graphics][view]") {
  Canvas c(20, 10);
  c.g.SetClipRect(QK_Rect(15, -5, 40, 30));
  CHECK(c.g.ClipRect() == QK_Rect(15, 0, 19, 9));
  c.g.SetClipRect(QK_Rect(8, 6, 3, 2));
  CHECK(c.g.ClipRect() == QK_Rect(3, 2, 8, 6));
  CHECK(c.g.ClipBuffer().data == c.img.buf.At(3, 2));
  CHECK(c.g.ClipBuffer().width == 6);
}

TEST_CASE("picking finds drawing under the cursor and restores the square", "[graphics][view]") {
  Canvas c(20, 20);
  c.g.BeginPicking(QK_Point(10, 10), 2);
  c.g.SetColorRGBA(255, 0, 0, 255);
  c.g.DrawLine(0, 0, 19, 19);
  CHECK(c.g.Pick());
  CHECK(c.At(10, 10).a == 0);  // restored
  CHECK(c.At(0, 0).a == 255);  // outside the square stays drawn
  c.g.DrawLine(0, 19, 3, 19);
  CHECK_FALSE(c.g.Pick());
  c.g.BeginPicking(QK_Point(25, 5), 2);
  c.g.DrawLine(0, 0, 19, 19);
  CHECK_FALSE(c.g.Pick());
  Canvas c16(4, 4, 2, 16);
  c16.g.Clear(255, 255, 255, 255);
  CHECK(c16.g.IsFullWhite(QK_Point(1, 1)));
  CHECK_FALSE(c16.g.IsFullWhite(QK_Point(9, 1)));
}
