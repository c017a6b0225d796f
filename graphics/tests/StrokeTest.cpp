#include "graphics/QK_Graphics.h"
#include "graphics/pixels/QK_BlendTables.h"
#include "graphics/pixels/QK_Coverage.h"

#include "TestImage_p.h"

#include <catch2/catch.hpp>

#include <set>

namespace {

using Pixels = std::set<std::pair<int, int>>;

struct Canvas {
  TestImage img;
  QK_Graphics g;
  explicit Canvas(int w = 32, int h = 32) : img(w, h) {
    REQUIRE(g.SetPixelBuffer(&img.buf) == 0);
    g.BeginDraw();
    g.SetColorRGBA(255, 255, 255, 255);
  }
  Pixels Covered() const {
    Pixels out;
    for (int y = 0; y < img.buf.height; ++y)
      for (int x = 0; x < img.buf.width; ++x)
        if (img.Get(x, y).a > 0)
          out.insert({x, y});
    return out;
  }
};

Pixels box(int x0, int y0, int x1, int y1) {
  Pixels out;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      out.insert({x, y});
  return out;
}

}  // namespace

TEST_CASE("aliased lines walk Bresenham's pixels", "[graphics][lines]") {
  Canvas c;
  c.g.DrawLine(0, 0, 3, 1);
  CHECK(c.Covered() == Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}});
  Canvas d;
  d.g.MoveTo(5, 5);
  d.g.LineTo(5, 9);
  d.g.LineTo(2, 9);
  CHECK(d.Covered() == Pixels{{5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}, {4, 9}, {3, 9}, {2, 9}});
}

TEST_CASE("pixel pen lines: single points, fat squares and clipping", "[graphics][lines]") {
  SECTION("a line to the pen position sets one pixel, thin or fat") {
    for (int width : {1, 3}) {
      Canvas c;
      c.g.SetPenWidth(width);
      c.g.DrawScreenLine(7, 7, 7, 7, -1, -1);
      CHECK(c.Covered() == Pixels{{7, 7}});
    }
  }
  SECTION("a fat horizontal line stamps pen squares") {
    Canvas c;
    c.g.SetPenWidth(3);
    c.g.DrawScreenLine(10, 10, 20, 10, -1, -1);
    CHECK(c.Covered() == box(9, 9, 21, 11));
  }
  SECTION("lines outside the clip rect draw nothing") {
    Canvas c;
    c.g.SetClipRect(QK_Rect(20, 0, 31, 31));
    c.g.DrawScreenLine(3, 0, 3, 30, -1, -1);   // 17 left of the clip rect
    c.g.DrawScreenLine(4, 0, 4, 30, -1, -1);   // 16 left: clipped, nothing inside
    c.g.HorizontalLine(0, 10, 5);
    CHECK(c.Covered().empty());
    c.g.HorizontalLine(0, 40, 5);
    CHECK(c.Covered() == box(20, 5, 31, 5));
  }
  SECTION("3-byte buffers stay unchanged") {
    TestImage img(8, 8, 3);
    QK_Graphics g(img.buf);
    g.BeginDraw();
    g.SetColorRGBA(255, 255, 255, 255);
    g.DrawLine(0, 0, 7, 7);
    g.FillRect(QK_Rect(0, 0, 7, 7));
    for (uint8_t b : img.bytes)
      REQUIRE(b == 0);
  }
}

TEST_CASE("the anti-aliased line weighs three rows by the Gaussian profile", "[graphics][lines]") {
  const int32_t* S = QK_LineSlopeTable();
  const int32_t* P = QK_LineProfileTable();
  CHECK(P[0] == 255);
  CHECK(P[31] == 45);
  CHECK(P[32] == 40);
  CHECK(S[0] == 181);
  CHECK(S[31] == 254);
  Canvas c;
  c.g.SetSmoothing(true);
  c.g.PixelLine(4.0f, 10.0f, 24.0f, 10.0f);
  // Inside the line the weight is 256 x 181: coverages 180, 28 (above) and 31 (below).
  CHECK(c.img.Get(14, 10).a == 180);
  CHECK(c.img.Get(14, 9).a == 28);
  CHECK(c.img.Get(14, 11).a == 31);
  CHECK(c.img.Get(14, 12).a == 0);
  Canvas z;
  z.g.SetSmoothing(true);
  z.g.PixelLine(5.0f, 5.0f, 5.0f, 5.0f);
  for (const auto& [x, y] : z.Covered())
    CHECK(z.img.Get(x, y).a <= 1);
}

TEST_CASE("pixel blenders mix by coverage in every depth", "[graphics][lines]") {
  uint8_t p32[4] = {10, 20, 30, 40};
  QK_BlendPixel32(p32, 0x00ffffffu);
  CHECK((p32[0] == 10 && p32[3] == 40));
  QK_BlendPixel32(p32, 0xff0000ffu);  // red, full coverage
  CHECK((p32[0] == 0 && p32[1] == 0 && p32[2] == 255 && p32[3] == 255));
  uint8_t p16[2] = {0, 0};
  QK_BlendPixel16(p16, 0xffffffffu);
  CHECK((p16[0] == 0xff && p16[1] == 0xff));
  uint8_t p15[2] = {0, 0};
  QK_BlendPixel15(p15, 0xffffffffu);
  CHECK((p15[0] == 0xff && p15[1] == 0x7f));
  uint8_t span[8] = {0, 0, 0, 0, 100, 100, 100, 100};
  const uint8_t cover[2] = {255, 128};
  QK_BlendSolidSpan(span, 0, 2, 255, 255, 255, 255, cover);
  CHECK((span[0] == 255 && span[3] == 255));
  CHECK(span[4] == ((100 << 16) + 255 * 128 * 155) >> 16);
}

TEST_CASE("bands along curves", "[graphics][lines]") {
  const QK_Vector2 line[4] = {{4, 16}, {12, 16}, {20, 16}, {28, 16}};
  SECTION("a width-2 segment is a band of widths 2 and 2") {
    Canvas a, b;
    a.g.SetPenWidth(2);
    a.g.DrawSegment(line);
    b.g.DrawFatSegment(line, 2, 2, -1, 2);
    CHECK(a.img.bytes == b.img.bytes);
    CHECK_FALSE(a.Covered().empty());
  }
  SECTION("a part of the curve has square ends inside the whole") {
    Canvas whole, middle;
    whole.g.DrawFatSegment(line, 7, 7, -1, 2);
    middle.g.DrawFatSegment(line, 7, 7, 0.25f, 0.75f);
    const Pixels w = whole.Covered(), m = middle.Covered();
    CHECK_FALSE(m.empty());
    for (const auto& p : m)
      CHECK(w.count(p) == 1);
    int minX = 99, maxX = -1;
    for (const auto& p : m) {
      minX = std::min(minX, p.first);
      maxX = std::max(maxX, p.first);
    }
    CHECK(std::abs(minX - 10) <= 1);
    CHECK(std::abs(maxX - 22) <= 1);
  }
  SECTION("round caps extend a band and are filled shapes of their own") {
    Canvas plain, capped;
    plain.g.DrawFatSegment(line, 9, 9, -1, 2);
    capped.g.fRoundStartCap = capped.g.fRoundEndCap = true;
    capped.g.DrawFatSegment(line, 9, 9, -1, 2);
    CHECK(capped.Covered().size() > plain.Covered().size());
    CHECK(capped.img.Get(1, 16).a == 255);
    CHECK(plain.img.Get(1, 16).a == 0);
  }
  SECTION("fat lines with widths thinner than 1.5 become 1.5") {
    Canvas a, b;
    a.g.DrawFatLine(1.0f, 3, 3, 25, 20);
    b.g.DrawFatLine(1.5f, 3, 3, 25, 20);
    CHECK(a.img.bytes == b.img.bytes);
  }
  SECTION("jitter of amplitude 0 changes nothing") {
    Canvas a, b;
    b.g.fJitter = true;
    b.g.fJitterAmplitude = 0.0f;
    a.g.DrawLine(1, 2, 30, 17);
    b.g.DrawLine(1, 2, 30, 17);
    CHECK(a.img.bytes == b.img.bytes);
  }
  SECTION("tracked bounds grow by what is drawn") {
    Canvas c;
    c.g.fTrackBounds = true;
    c.g.fBounds[0] = c.g.fBounds[1] = 1e6f;
    c.g.fBounds[2] = c.g.fBounds[3] = -1e6f;
    c.g.SetPenWidth(3);
    const QK_Vector2 curve[4] = {{5, 5}, {10, 5}, {15, 5}, {20, 5}};
    c.g.DrawBezier(curve);
    CHECK(c.g.fBounds[0] == Approx(3.5f));
    CHECK(c.g.fBounds[2] == Approx(21.5f));
  }
}
