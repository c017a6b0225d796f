// The drawing object over a software context: fills, lines, ellipses, clips, and the context's
// state put back when it goes.
#include <catch2/catch.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/raster/platform/CPB_Draw.h"

namespace {

// A 32-bit 16 x 16 top-down context; each pixel reads back as '.', 'R', 'G', 'B', 'k' or '?'.
struct Canvas {
  std::vector<uint8_t> bits = std::vector<uint8_t>(16 * 16 * 4, 0x80);
  SoftDC dc;
  Canvas() { dc.pixels.Init(bits.data(), 64, 16, 16, 32, 4, true, 0); }
  char At(int x, int y) const {
    const uint8_t* p = &bits[(y * 16 + x) * 4];
    if (p[0] == 0x80 && p[1] == 0x80 && p[2] == 0x80) return '.';
    if (p[3] != 0) return '?';  // GDI leaves alpha 0
    if (p[2] == 255 && p[1] == 0 && p[0] == 0) return 'R';
    if (p[2] == 0 && p[1] == 255 && p[0] == 0) return 'G';
    if (p[2] == 0 && p[1] == 0 && p[0] == 255) return 'B';
    if (p[2] == 0 && p[1] == 0 && p[0] == 0) return 'k';
    return '?';
  }
  std::string Row(int y, int x0, int x1) const {
    std::string s;
    for (int x = x0; x < x1; ++x) s += At(x, y);
    return s;
  }
  int Count(char c) const {
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) n += At(x, y) == c;
    return n;
  }
};

}  // namespace

TEST_CASE("a drawing object fills, strokes and restores the context", "[raster]") {
  Canvas c;
  SoftGdiObject* const penBefore = CPB_GetStockObject(kCPB_BLACK_PEN);
  {
    CPB_Draw draw(&c.dc);
    REQUIRE(draw.IsValid());
    REQUIRE(draw.SetColor(255, 0, 0));
    const CPB_Rect r{2, 3, 6, 5};
    REQUIRE(draw.FillRect(&r));
    CHECK(c.Row(3, 0, 8) == "..RRRR..");
    CHECK(c.Count('R') == 8);  // right and bottom exclusive

    // Lines leave out their end point; a frame closes on its corners.
    const uint8_t blue[3] = {255, 0, 0};
    REQUIRE(draw.SetColorBGR(blue));
    draw.MoveTo(0, 8);
    draw.LineTo(5, 8);
    CHECK(c.Row(8, 0, 7) == "BBBBB..");
    const CPB_Rect frame{8, 8, 12, 12};
    draw.FrameRect(&frame);
    CHECK(c.Row(8, 8, 13) == "BBBB.");
    CHECK(c.Row(9, 8, 13) == "B..B.");
    CHECK(c.Row(11, 8, 13) == "BBBB.");

    // A wider pen widens the stroke; a dashed one leaves gaps on a long line.
    REQUIRE(draw.SetPenWidth(3));
    draw.MoveTo(1, 13);
    draw.LineTo(4, 13);
    CHECK((c.At(1, 12) == 'B' && c.At(1, 14) == 'B' && c.At(1, 15) == '.'));
    CHECK(c.dc.pen != penBefore);
  }
  // Gone: the stock pen and brush are back.
  CHECK(c.dc.pen == penBefore);
  CHECK(c.dc.brush == CPB_GetStockObject(kCPB_BLACK_BRUSH));
  CHECK_FALSE(CPB_Draw(static_cast<SoftDC*>(nullptr)).FillRect(nullptr));
  int window = 0;
  CPB_Draw onWindow(&window, false);
  CHECK_FALSE(onWindow.IsValid());
  const CPB_Rect r{0, 0, 4, 4};
  CHECK_FALSE(onWindow.FillRect(&r));
}

TEST_CASE("dashes, dots and ellipses", "[raster]") {
  Canvas c;
  CPB_Draw draw(&c.dc);
  draw.SetColor(0, 255, 0);
  REQUIRE(draw.SetPenStyle(2));  // dotted: three on, three off
  const CPB_Point line[] = {{0, 0}, {15, 0}};
  REQUIRE(draw.Polyline(line, 2));
  CHECK(c.Row(0, 0, 12) == "GGG...GGG...");
  CHECK_FALSE(draw.Polyline(nullptr, 2));

  // A filled ellipse: pen outline around a brush interior, symmetric, inside its box.
  draw.SetPenStyle(0);
  draw.SetColor(0, 0, 255);
  const CPB_Rect box{2, 2, 14, 14};
  REQUIRE(draw.FillEllipse(&box));
  CHECK(c.At(8, 8) == 'B');
  CHECK(c.At(2, 2) == '.');
  for (int y = 2; y < 14; ++y) {
    const std::string right = c.Row(y, 8, 14);
    CHECK(c.Row(y, 2, 8) == std::string(right.rbegin(), right.rend()));
  }
  // Framed only: the middle keeps what was there.
  Canvas f;
  CPB_Draw frame(&f.dc);
  frame.SetColor(255, 0, 0);
  REQUIRE(frame.FrameEllipse(&box));
  CHECK(f.At(8, 8) == '.');
  CHECK(f.At(8, 2) == 'R');
  CHECK(f.dc.brush != CPB_GetStockObject(kCPB_NULL_BRUSH));  // the brush is put back
}

TEST_CASE("clips combine with the context's clip and are put back", "[raster]") {
  Canvas c;
  const CPB_Rect all{0, 0, 16, 16};
  {
    CPB_Draw outer(&c.dc);
    const CPB_Rect left{0, 0, 8, 16};
    REQUIRE(outer.SetClip(&left, 0));
    {
      CPB_Draw inner(&c.dc);
      inner.SetColor(255, 0, 0);
      const CPB_Rect top{0, 0, 16, 8};
      REQUIRE(inner.SetClip(&top, 2));  // the old clip less the rectangle: bottom-left
      inner.FillRect(&all);
      CHECK(c.Count('R') == 64);
      CHECK((c.At(0, 8) == 'R' && c.At(0, 7) == '.' && c.At(8, 8) == '.'));
      REQUIRE(inner.SetClip(&top, 1));  // the rectangle less the old clip: top-right
      inner.SetColor(0, 255, 0);
      inner.FillRect(&all);
      CHECK((c.At(8, 0) == 'G' && c.Count('G') == 64));
      REQUIRE(inner.SetClip(&top, 3));  // none
      CHECK_FALSE(c.dc.clipped);
      CHECK_FALSE(inner.SetClip(nullptr, 0));
    }
    // The inner object's clip is gone; the outer one's is back.
    REQUIRE(c.dc.clipped);
    REQUIRE(c.dc.clip.size() == 1);
    CHECK(c.dc.clip[0].right == 8);
  }
  CHECK_FALSE(c.dc.clipped);
}

namespace {

// Columns holding any pixel other than the background, over the whole canvas.
std::vector<bool> inked_columns(const Canvas& c) {
  std::vector<bool> cols(16, false);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) cols[x] = cols[x] || c.At(x, y) != '.';
  return cols;
}

}  // namespace

TEST_CASE("text is measured and drawn in the colour, aligned and fitted", "[raster]") {
  Canvas c;
  {
    CPB_Draw draw(&c.dc);
    REQUIRE(draw.SetStandardFont(0, 9, 0.0f, 0, 0, false, false, false));
    CHECK(c.dc.font != nullptr);
    CHECK(draw.TextHeight("Hg") > 8);
    CHECK(draw.TextWidth("WWWW") > draw.TextWidth("ii"));
    CHECK(draw.TextWidth(nullptr) == 0);
    draw.SetColor(255, 0, 0);
    const CPB_Rect box{0, 0, 16, 16};
    CHECK_FALSE(draw.DrawTextInRect(&box, nullptr));
    CHECK(draw.DrawTextInRect(&box, ""));
    CHECK(c.Count('.') == 256);
    const CPB_Rect none{4, 0, 4, 16};
    CHECK_FALSE(draw.DrawTextInRect(&none, "W"));  // no character fits
    REQUIRE(draw.SetStandardFont(0, 20, 0.0f, 0, 0, false, false, false));
    REQUIRE(draw.DrawTextInRect(&box, "I"));
    CHECK(c.Count('R') > 0);  // solid stem pixels in the text colour
  }
  CHECK(c.dc.font == nullptr);  // the system font is back

  // Right-aligned text is clipped to its rectangle, unless the font is italic: then the slant
  // may overhang the right edge.
  for (const bool italic : {false, true}) {
    Canvas t;
    CPB_Draw draw(&t.dc);
    REQUIRE(draw.SetFont("DejaVu Sans", 14, 0.0f, 0, 0, italic, false, false, 0));
    draw.SetTextAlign(2);
    const CPB_Rect left{0, 0, 10, 16};
    REQUIRE(draw.DrawTextInRect(&left, "f"));
    const std::vector<bool> cols = inked_columns(t);
    CHECK((std::count(cols.begin() + 10, cols.end(), true) > 0) == italic);
  }

  // Centred at a point: ink on both sides of it; empty text draws nothing.
  Canvas a;
  CPB_Draw at(&a.dc);
  at.SetTextAlign(1);
  const CPB_Rect clipBox{8, 0, 16, 16};
  const CPB_Rect wide{8, 0, 16, 16};
  CHECK(at.DrawTextAt(&clipBox, u"") == 0);
  CHECK(at.DrawTextAt(&wide, u"WW") == 1);
  const std::vector<bool> cols = inked_columns(a);
  CHECK(std::count(cols.begin(), cols.begin() + 8, true) == 0);  // clipped to the rectangle
  CHECK(std::count(cols.begin() + 8, cols.end(), true) > 0);

  char16_t* w = CPB_Utf8ToWide("h\xC3\xA9");
  REQUIRE(w != nullptr);
  CHECK((w[0] == u'h' && w[1] == 0xE9 && w[2] == 0));
  delete[] w;
  CHECK(CPB_Utf8ToWide(nullptr) == nullptr);
}

TEST_CASE("lines far outside the context and huge pens stay cheap and clipped", "[raster]") {
  Canvas c;
  CPB_Draw draw(&c.dc);
  draw.SetColor(255, 0, 0);
  draw.MoveTo(-2000000000, 4);
  REQUIRE(draw.LineTo(2000000000, 4));  // across: one row, walked only where it shows
  CHECK(c.Row(4, 0, 16) == std::string(16, 'R'));
  CHECK(c.Count('R') == 16);
  REQUIRE(draw.SetPenWidth(1000000000));
  draw.MoveTo(8, 8);
  REQUIRE(draw.LineTo(9, 8));
  CHECK(c.Count('R') == 256);
}
