// Flood fills, discs, markers and the gradient rect of the drawing context.
#include "graphics/QK_Graphics.h"
#include "graphics/images/QK_BaseImage.h"

#include "TestImage_p.h"

#include <catch2/catch.hpp>

namespace {

const rgb_color kWhite{255, 255, 255, 255}, kBlue{0, 0, 255, 255}, kRed{255, 0, 0, 255};

int count(const TestImage& img, rgb_color c) {
  int n = 0;
  for (int y = 0; y < img.buf.height; ++y)
    for (int x = 0; x < img.buf.width; ++x) n += img.Get(x, y) == c;
  return n;
}

}  // namespace

TEST_CASE("flood fill recolours one region and reports the side borders", "[graphics][fill]") {
  struct Case {
    const char* what;
    int left, top, right, bottom;  // the blue region
    int result;
  };
  const Case cases[] = {{"inside", 3, 3, 5, 5, 1}, {"left border", 0, 3, 5, 5, 0},
                        {"right border", 3, 3, 9, 5, 0}, {"top border only", 3, 0, 5, 5, 1}};
  for (const Case& c : cases) {
    INFO(c.what);
    TestImage img(10, 10);
    img.FillAll(kWhite);
    for (int y = c.top; y <= c.bottom; ++y)
      for (int x = c.left; x <= c.right; ++x) img.Set(x, y, kBlue);
    QK_Graphics g(img.buf);
    g.BeginDraw();
    g.SetColor(kRed);
    CHECK(g.FloodFill(4, 4) == c.result);
    CHECK(count(img, kRed) == (c.right - c.left + 1) * (c.bottom - c.top + 1));
    CHECK(count(img, kBlue) == 0);
  }
  // A fill colour equal to the target ends at once and changes nothing.
  TestImage img(6, 6);
  img.FillAll(kBlue);
  QK_Graphics g(img.buf);
  g.SetColor(kBlue);
  CHECK(g.FloodFill(2, 2) == 0);
  CHECK(count(img, kBlue) == 36);
  CHECK(g.FloodFill(-1, 2) == 0);
  CHECK(g.FloodFill(2, 6) == 0);
}

TEST_CASE("flood fill depth is bounded and works in 2-byte buffers", "[graphics][fill]") {
  TestImage line(3, 1100);
  line.FillAll(kWhite);
  for (int y = 0; y < 1100; ++y) line.Set(1, y, kBlue);
  QK_Graphics g(line.buf);
  g.SetColor(kRed);
  CHECK(g.FloodFill(1, 0) == 0);
  CHECK(count(line, kRed) == 1023);
  CHECK(line.Get(1, 1022) == kRed);
  CHECK(line.Get(1, 1023) == kBlue);

  TestImage img(8, 8, 2, false, 16);
  QK_Graphics g16(img.buf);
  g16.SetColor(kWhite);
  g16.FillRect(QK_Rect(0, 0, 7, 7));
  g16.SetColor(kBlue);
  g16.FillRect(QK_Rect(2, 2, 4, 4));
  g16.SetColor(kRed);
  CHECK(g16.FloodFill(3, 3) == 1);
  CHECK(img.Get16(2, 2) == 0xF800);
  CHECK(img.Get16(5, 5) == 0xFFFF);
}

TEST_CASE("tolerance fill marks alpha and records the boundary", "[graphics][fill]") {
  TestImage img(9, 3);
  img.FillAll(rgb_color{100, 100, 100, 128});
  img.Set(6, 1, rgb_color{115, 100, 100, 128});  // within twice the tolerance: recorded
  img.Set(2, 1, rgb_color{125, 100, 100, 128});  // beyond it: not recorded
  for (int x = 0; x < 9; ++x) {
    img.Set(x, 0, rgb_color{0, 0, 0, 128});
    img.Set(x, 2, rgb_color{0, 0, 0, 128});
  }
  QK_Graphics g(img.buf);
  g.fRecordBoundary = true;
  g.fBoundary = std::make_unique<QK_BaseImage>();
  REQUIRE(g.fBoundary->Allocate(9, 3, 8) == 0);
  CHECK(g.ToleranceFillRun(4, 1, 10, rgb_color{100, 100, 100, 255}, true));
  for (int x = 0; x < 9; ++x) CHECK((img.Get(x, 1).a == 255) == (x >= 3 && x <= 5));
  CHECK(g.fBoundary->PixelBuffer().At(6, 1)[0] == 255);
  CHECK(g.fBoundary->PixelBuffer().At(2, 1)[0] == 0);
  CHECK(g.fBoundary->PixelBuffer().At(4, 0)[0] == 0);
  // Marked pixels are opaque and never match again.
  CHECK_FALSE(g.ToleranceFillRun(4, 1, 10, rgb_color{100, 100, 100, 255}, true));

  TestImage sel(5, 5);
  sel.FillAll(rgb_color{50, 50, 50, 255});
  QK_Graphics gs(sel.buf);
  CHECK_FALSE(gs.FloodFillSelection(2, 2, 0, false));  // the region meets the borders
  CHECK(count(sel, rgb_color{50, 50, 50, 0}) == 25);
  CHECK_FALSE(gs.FloodFillSelection(9, 9, 0, false));
}

TEST_CASE("markers, discs and gradient rects", "[graphics][fill]") {
  {
    TestImage img(20, 20);
    QK_Graphics g(img.buf);
    g.BeginDraw();
    g.SetColor(kRed);
    g.DrawFatMarker(10, 10, 2.5f);
    CHECK(count(img, kRed) == 36);
    CHECK(img.Get(7, 7) == kRed);
    CHECK(img.Get(12, 12) == kRed);
    CHECK(img.Get(13, 13).a == 0);
  }
  {
    TestImage img(40, 40);
    QK_Graphics g(img.buf);
    g.SetViewPixelScaling(2);
    g.BeginDraw();
    g.SetColor(kRed);
    g.DrawMarker(10, 10);  // in buffer pixels after the view mapping
    int minX = 99, maxX = -1;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (img.Get(x, y) == kRed) {
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
        }
    CHECK(maxX - minX + 1 == 9);
    CHECK(count(img, kRed) == 32);  // the outline of a 9 x 9 square
  }
  {
    TestImage img(30, 30);
    QK_Graphics g(img.buf);
    g.BeginDraw();
    g.SetColor(kRed);
    g.FillDisc(QK_Vector2(15, 15), 10);
    const int n = count(img, kRed);
    CHECK(n > 70);
    CHECK(n < 95);  // about pi x 25
    CHECK(img.Get(15, 15) == kRed);
    CHECK(img.Get(15, 21).a == 0);
  }
  {
    TestImage img(6, 6);
    img.Set(3, 1, kWhite);
    QK_Graphics g(img.buf);
    g.BeginDraw();
    g.SetColor(kBlue);
    g.FillGradientRect(QK_Rect(1, 0, 4, 2), 0, true, kRed, kBlue);
    CHECK(img.Get(1, 0) == kRed);
    CHECK(img.Get(1, 1) == (rgb_color{128, 0, 128, 255}));
    CHECK(img.Get(1, 2) == kBlue);
    CHECK(img.Get(3, 1) == (rgb_color{128, 0, 128, 255}));  // the stencil fill covered it
    CHECK(img.Get(5, 1).a == 0);
    CHECK(g.Color() == kBlue);
  }
}
