#include "graphics/images/QK_ColorOps.h"
#include "graphics/pixels/QK_BlendTables.h"
#include "graphics/pixels/QK_ColorFilters.h"
#include "graphics/pixels/QK_Dither.h"

#include "foundation/QK_Palette.h"
#include "foundation/QK_Random.h"

#include "TestImage_p.h"

#include <catch2/catch.hpp>

using namespace QK_Pixels;

TEST_CASE("greyscale, thresholds and inversion", "[graphics][tone]") {
  TestImage img(3, 1);
  img.Set(0, 0, rgb_color{255, 0, 0, 77});
  img.Set(1, 0, rgb_color{127, 127, 127, 1});
  img.Set(2, 0, rgb_color{128, 128, 128, 2});
  TestImage inv = img;
  inv.buf.data = inv.bytes.data();
  InvertColors(inv.buf);
  CHECK(inv.Get(0, 0) == rgb_color{0, 255, 255, 77});
  InvertColors(inv.buf);
  CHECK(inv.bytes == img.bytes);
  TestImage t = img;
  t.buf.data = t.bytes.data();
  Threshold(t.buf, 128);
  CHECK(t.Get(1, 0) == rgb_color{0, 0, 0, 1});
  CHECK(t.Get(2, 0) == rgb_color{255, 255, 255, 2});
  Greyscale(img.buf);
  CHECK(img.Get(0, 0) == rgb_color{102, 102, 102, 77});
  TestImage ramp(3, 1);
  ramp.Set(0, 0, rgb_color{119, 119, 119, 119});
  ramp.Set(1, 0, rgb_color{128, 128, 128, 128});
  ramp.Set(2, 0, rgb_color{137, 137, 137, 137});
  ThresholdRamp(ramp.buf, 128);
  CHECK(ramp.Get(0, 0) == rgb_color{0, 0, 0, 0});
  CHECK(ramp.Get(1, 0) == rgb_color{128, 128, 128, 128});
  CHECK(ramp.Get(2, 0) == rgb_color{255, 255, 255, 255});
}

TEST_CASE("tone curves and levels", "[graphics][tone]") {
  TestImage img(256, 1);
  for (int x = 0; x < 256; ++x)
    img.Set(x, 0, rgb_color{uint8_t(x), uint8_t(x), uint8_t(x), 255});
  SECTION("MidtoneCurve(0) blackens the lower half") {
    MidtoneCurve(img.buf, 0.0f);
    CHECK(img.Get(127, 0).r == 0);
    CHECK(img.Get(255, 0).r == 255);
    CHECK(img.Get(128, 0).r == 0);
  }
  SECTION("AdjustShadows darkens shadows more than highlights") {
    AdjustShadows(img.buf, 0.2f);
    CHECK(img.Get(60, 0).r < 30);
    CHECK(img.Get(250, 0).r >= 249);
  }
  SECTION("AutoLevels stretches a narrow range and treats one colour with 255 - low") {
    TestImage narrow(100, 1);
    for (int x = 0; x < 100; ++x)
      narrow.Set(x, 0, rgb_color{uint8_t(100 + x / 2), uint8_t(100 + x / 2), uint8_t(100 + x / 2), 9});
    AutoLevels(narrow.buf);
    // low = 99 (below the 1 % point), high = 148 (below the 99 % point).
    CHECK(narrow.Get(0, 0).r == 5);
    CHECK(narrow.Get(99, 0).r == 255);
    CHECK(narrow.Get(0, 0).a == 9);
    TestImage flat(4, 4);
    flat.FillAll(rgb_color{100, 100, 100, 255});
    AutoLevels(flat.buf);
    CHECK(flat.Get(0, 0).r == 2);  // low = high = 99: range 255 - 99
  }
}

TEST_CASE("value shifts, tinting and noise", "[graphics][tone]") {
  TestImage img(2, 1);
  img.Set(0, 0, rgb_color{200, 100, 50, 255});
  img.Set(1, 0, rgb_color{200, 100, 50, 0});
  DarkenValue(img.buf, 0.2f);
  CHECK(img.Get(0, 0).r == 149);
  CHECK(img.Get(1, 0).r == 200);  // transparent pixels are skipped
  LightenValue(img.buf, 1.0f);
  CHECK(img.Get(0, 0).r == 255);
  MultiplyColor(img.buf, rgb_color{128, 255, 0, 0});
  CHECK(img.Get(1, 0) == rgb_color{100, 100, 0, 0});
  TestImage n(8, 8);
  n.FillAll(rgb_color{9, 9, 9, 9});
  const std::vector<uint8_t> before = n.bytes;
  AddNoise(n.buf, 1, nullptr);
  QK_Random random;
  AddNoise(n.buf, 1, &random);
  CHECK(n.bytes == before);
  AddNoise(n.buf, 9, &random);
  bool changed = false, inRange = true;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const rgb_color c = n.Get(x, y);
      changed = changed || c.r != 9;
      inRange = inRange && c.r >= 5 && c.r <= 13 && c.r == c.g && c.a == 9;
    }
  CHECK(changed);
  CHECK(inRange);
}

TEST_CASE("icon recolouring and the shadow frame", "[graphics][tone]") {
  TestImage icon(3, 1), big(6, 2);
  icon.Set(0, 0, rgb_color{50, 50, 50, 255});
  icon.Set(1, 0, rgb_color{50, 60, 50, 255});
  icon.Set(2, 0, rgb_color{50, 50, 50, 0});
  big.Set(5, 1, rgb_color{0, 0, 0, 255});
  icon.buf.hiRes = &big.buf;
  QK_ColorizeIcons = false;
  QK_RecolorIcon(&icon.buf);
  const rgb_color text = QK_Theme().Text;
  CHECK(icon.Get(0, 0) == rgb_color{text.r, text.g, text.b, 255});
  CHECK(icon.Get(1, 0) == rgb_color{50, 60, 50, 255});
  CHECK(icon.Get(2, 0) == rgb_color{50, 50, 50, 0});
  CHECK(big.Get(5, 1) == rgb_color{text.r, text.g, text.b, 255});
  QK_ColorizeIcons = true;
  big.Set(0, 0, rgb_color{0, 0, 0, 255});
  QK_RecolorIcon(&big.buf);
  const rgb_color hl = QK_Theme().HighlightColor;
  CHECK(big.Get(0, 0) == rgb_color{hl.r, hl.g, hl.b, 255});
  QK_ColorizeIcons = false;

  TestImage frame(8, 20);
  frame.FillAll(rgb_color{200, 200, 200, 255});
  DrawShadowFrame(frame.buf, QK_Rect(0, 0, 7, 19));
  const int once = QK_MulTable[191][200];
  CHECK(frame.Get(3, 3).r == QK_MulTable[191][once]);  // both corner tiles cover it
  TestImage wide(40, 20);
  wide.FillAll(rgb_color{200, 200, 200, 255});
  DrawShadowFrame(wide.buf, QK_Rect(0, 0, 39, 19));
  CHECK(wide.Get(20, 3).r == once);
  CHECK(wide.Get(20, 10).r == 200);
  CHECK(wide.Get(3, 10).r == once);
}

TEST_CASE("NoiseDistort moves pixels within the buffer", "[graphics][tone]") {
  TestImage img(16, 16);
  img.FillAll(rgb_color{10, 20, 30, 255});
  NoiseDistort(img.buf, 4.0f, 0.1f, 0.0f, 1.0f, 0.0f, 1.0f);
  CHECK(img.Get(8, 8) == rgb_color{10, 20, 30, 255});
  NoiseDistort(img.buf, 0.0f, 1.0f, 30.0f, 0.2f, 0.0f, 1.0f);
  CHECK(img.Get(8, 8).a == 255);
}

TEST_CASE("indexed conversion with Floyd-Steinberg and the transparent slot", "[graphics][dither]") {
  QK_Palette pal;
  const uint8_t colours[] = {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255};
  REQUIRE(pal.SetColors(4, colours) == 0);
  TestImage src(6, 4), dst(6, 4, 1);
  src.FillAll(rgb_color{128, 128, 128, 255});
  src.Set(2, 1, rgb_color{255, 0, 0, 255});  // exactly a palette colour, inside the image
  src.Set(3, 2, rgb_color{255, 255, 255, 100});
  SECTION("exact palette colours stay undithered; grey spreads into black and white") {
    DitherToIndexed(src.buf, dst.buf, true, &pal, -1);
    CHECK(*dst.buf.At(2, 1) == 2);
    int white = 0, black = 0;
    for (int x = 1; x < 5; ++x) {
      white += *dst.buf.At(x, 2) == 1;
      black += *dst.buf.At(x, 2) == 0;
    }
    CHECK(white + black >= 3);
  }
  SECTION("the transparent slot") {
    DitherToIndexed(src.buf, dst.buf, false, &pal, 1);
    CHECK(*dst.buf.At(3, 2) == 1);  // alpha < 128
    TestImage white(1, 1), black(1, 1), out(1, 1, 1);
    white.Set(0, 0, rgb_color{255, 255, 255, 255});
    black.Set(0, 0, rgb_color{0, 0, 0, 255});
    DitherToIndexed(white.buf, out.buf, false, &pal, 1);
    CHECK(out.bytes[0] == 0);  // an opaque pixel never takes the transparent slot
    DitherToIndexed(black.buf, out.buf, true, &pal, 0);
    CHECK(out.bytes[0] == 0);
  }
  SECTION("expanding indices gives the palette words, alpha included") {
    const uint8_t translucent[] = {100, 100, 100, 128};
    QK_Palette one;
    REQUIRE(one.SetColors(1, translucent) == 0);
    TestImage idx(1, 1, 1), wide(1, 1);
    ExpandIndexedTo(idx.buf, wide.buf, &one);
    CHECK(wide.Get(0, 0) == rgb_color{100, 100, 100, 128});
  }
}

TEST_CASE("16-bit dithers add small offsets and pack alpha in 1-5-5-5", "[graphics][dither]") {
  const int32_t* noise = QK_DitherNoise();
  for (int i = 0; i < 370; ++i)
    REQUIRE((noise[i] >= 0 && noise[i] <= 8));
  TestImage src(2, 1), d15(2, 1, 2), d16(2, 1, 2);
  src.Set(0, 0, rgb_color{255, 255, 255, 255});
  src.Set(1, 0, rgb_color{255, 255, 255, 127});
  DitherTo1555(src.buf, d15.buf);
  CHECK(d15.Get16(0, 0) == 0xffff);
  CHECK(d15.Get16(1, 0) == 0x7fff);
  DitherTo565(src.buf, d16.buf);
  CHECK(d16.Get16(0, 0) == 0xffff);
}
