// Pixel effects: operators, blending, scaling, fills, masks, moves, blur and halving.
#include <catch2/catch.hpp>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/raster/bitmap/CPB_PixelFX.h"
#include "engine/raster/tests/BitmapFixture.h"

namespace {

uint32_t ch(uint32_t p, int k) { return (p >> (8 * k)) & 255; }

uint32_t lerp(uint32_t x, uint32_t y, int w) {
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    const int a = static_cast<int>(ch(x, k)), b = static_cast<int>(ch(y, k));
    const int d = (b - a) * w;
    out |= static_cast<uint32_t>(a + (d >= 0 ? d / 256 : -((-d + 255) / 256))) << (8 * k);
  }
  return out;
}

uint32_t pixel(int a, int r, int g, int b) {
  return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

}  // namespace

TEST_CASE("pixel operators and the lerp follow their formulas", "[raster]") {
  struct Op {
    const char* name;
    CPB_PixelOp op;
    int (*colour)(int s, int d);
    bool alphaFromS;
  };
  auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  (void)clamp;
  const Op ops[] = {
      {"add", CPB_OpAdd, [](int s, int d) { return s + d > 255 ? 255 : s + d; }, true},
      {"subtract", CPB_OpSubtract, [](int s, int d) { return s - d < 0 ? 0 : s - d; }, true},
      {"multiply", CPB_OpMultiplyColor, [](int s, int d) { return (s * d) >> 8; }, true},
      {"screen", CPB_OpScreen, [](int s, int d) { return 255 - (((255 - s) * (255 - d)) >> 8); },
       true},
      {"alpha only", CPB_OpAlphaOnly, [](int, int d) { return d; }, true},
      {"colour only", CPB_OpColorOnly, [](int s, int) { return s; }, false},
  };
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 2000; ++i) {
    const uint32_t s = next(), d = next();
    for (const Op& o : ops) {
      INFO(o.name << " " << std::hex << s << " " << d);
      const uint32_t got = o.op(s, d);
      for (int k = 0; k < 3; ++k)
        REQUIRE(ch(got, k) == static_cast<uint32_t>(o.colour(int(ch(s, k)), int(ch(d, k)))));
      REQUIRE(ch(got, 3) == (o.alphaFromS ? ch(s, 3) : ch(d, 3)));
    }
    CHECK(CPB_OpInvert(s, d) == ~s);
    CHECK(CPB_OpInvertAlpha(s, d) == (s ^ 0xFF000000u));
    CHECK(CPB_OpInvertColor(s, d) == (s ^ 0x00FFFFFFu));
    const uint32_t g = ((153 * ch(s, 1)) >> 8) + ((78 * ch(s, 2)) >> 8) + ((25 * ch(s, 0)) >> 8);
    CHECK(CPB_OpGrey(s, d) == ((s & 0xFF000000u) | g * 0x010101u));
    const int w = static_cast<int>(next() % 257);
    REQUIRE(CPB_LerpExact32(s, d, static_cast<uint32_t>(w)) == lerp(s, d, w));
  }
  CHECK(CPB_LerpExact32(0x10203040, 0xFFFFFFFF, 256) == 0xFFFFFFFFu);
  CHECK(CPB_LerpExact32(0x10203040, 0xFFFFFFFF, 0) == 0x10203040u);
}

TEST_CASE("Blend copies, weighs and clips 32-bit pixels", "[raster]") {
  Buf src(6, 4, 32), dst(6, 4, 32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) src.set(x, y, pixel(x * 40, y * 50, 7, x + y));
  CPB_PixelFX fx;
  REQUIRE(fx.Blend(&dst.b, nullptr, &src.b, nullptr, false, false));
  CHECK(dst.bytes == src.bytes);

  // Transparency 1 draws nothing; 0.5 takes black halfway to white, floored, alpha included.
  Buf black(3, 3, 32, true, 0), white(3, 3, 32, true, 0xFFFFFFFF);
  fx.transparency = 1;
  CHECK(fx.Blend(&black.b, nullptr, &white.b, nullptr, false, false));
  CHECK(black.at(1, 1) == 0u);
  fx.transparency = 0.5f;
  CHECK(fx.Blend(&black.b, nullptr, &white.b, nullptr, false, false));
  CHECK(black.at(2, 2) == 0x7F7F7F7Fu);
  fx.transparency = 0;

  // Source alpha: 0 leaves the target, 255 takes d + ⌊(s − d) × 255 / 256⌋.
  Buf over(2, 1, 32, true, 0x00000000);
  Buf s2(2, 1, 32);
  s2.set(0, 0, pixel(0, 255, 255, 255));
  s2.set(1, 0, pixel(255, 255, 255, 255));
  REQUIRE(fx.Blend(&over.b, nullptr, &s2.b, nullptr, false, true));
  CHECK(over.at(0, 0) == 0u);
  CHECK(over.at(1, 0) == 0xFEFEFEFEu);

  // With an operator and transparency: lerp(d, op(s, d), α).
  Buf d3(1, 1, 32, true, pixel(10, 100, 50, 200)), s3(1, 1, 32, true, pixel(90, 200, 30, 40));
  fx.SetPixelOp(CPB_OpMultiplyColor);
  fx.transparency = 0.25f;
  REQUIRE(fx.Blend(&d3.b, nullptr, &s3.b, nullptr, false, false));
  CHECK(d3.at(0, 0) == lerp(pixel(10, 100, 50, 200),
                            CPB_OpMultiplyColor(pixel(90, 200, 30, 40), pixel(10, 100, 50, 200)),
                            192));
  fx.SetPixelOp(nullptr);
  fx.transparency = 0;

  // The clip limits a whole copy; an oversized source rectangle is clipped first and the
  // target rectangle shrinks with it.
  Buf clipped(6, 4, 32, true, 0);
  const CPB_Rect square{1, 1, 3, 3};
  fx.SetClip(&square);
  REQUIRE(fx.Blend(&clipped.b, nullptr, &src.b, nullptr, false, false));
  CHECK(clipped.at(0, 0) == 0u);
  CHECK(clipped.at(1, 1) == src.at(1, 1));
  CHECK(clipped.at(3, 3) == 0u);
  fx.SetClip(nullptr);
  Buf shifted(6, 4, 32, true, 0);
  const CPB_Rect big{4, 2, 8, 6}, at{0, 0, 4, 4};
  REQUIRE(fx.Blend(&shifted.b, &at, &src.b, &big, false, false));
  CHECK(shifted.at(0, 0) == src.at(4, 2));
  CHECK(shifted.at(1, 1) == src.at(5, 3));
  CHECK(shifted.at(2, 0) == 0u);
  CHECK(fx.sourceRect.right == 8);  // as passed in

  // Failures: a missing or invalid buffer; an enlarged 8-bit copy.
  CHECK_FALSE(fx.Blend(nullptr, nullptr, &src.b, nullptr, false, false));
  CPB_PixelBuffer none{};
  CHECK_FALSE(fx.Blend(&dst.b, nullptr, &none, nullptr, false, false));
  Buf g1(2, 2, 8), g2(4, 4, 8);
  CHECK_FALSE(fx.Blend(&g2.b, nullptr, &g1.b, nullptr, false, false));
}

TEST_CASE("Blend converts between depths", "[raster]") {
  CPB_PixelFX fx;
  // 8 into 32 keeps the target's alpha.
  Buf grey(2, 1, 8), wide(2, 1, 32, true, 0xAB000000);
  grey.set(0, 0, 9);
  grey.set(1, 0, 200);
  REQUIRE(fx.Blend(&wide.b, nullptr, &grey.b, nullptr, false, false));
  CHECK(wide.at(0, 0) == 0xAB090909u);
  CHECK(wide.at(1, 0) == 0xABC8C8C8u);
  // 24 to 32 reads the bytes as red, green, blue; 32 to 24 back.
  Buf rgb(1, 1, 24), argb(1, 1, 32);
  rgb.b.pixels[0] = 10;
  rgb.b.pixels[1] = 20;
  rgb.b.pixels[2] = 30;
  REQUIRE(fx.Blend(&argb.b, nullptr, &rgb.b, nullptr, false, false));
  CHECK(argb.at(0, 0) == 0x000A141Eu);
  argb.set(0, 0, 0x00102030);
  REQUIRE(fx.Blend(&rgb.b, nullptr, &argb.b, nullptr, false, false));
  CHECK((rgb.b.pixels[0] == 0x10 && rgb.b.pixels[1] == 0x20 && rgb.b.pixels[2] == 0x30));
  // 32 to 8 is grey.
  Buf colour(1, 1, 32, true, pixel(0, 200, 100, 50)), eight(1, 1, 8);
  REQUIRE(fx.Blend(&eight.b, nullptr, &colour.b, nullptr, false, false));
  CHECK(eight.at(0, 0) == 137u);
  // Bottom-up buffers address the same picture rows.
  Buf up(2, 2, 32, false), down(2, 2, 32, true);
  up.set(0, 0, 1);
  up.set(1, 1, 2);
  REQUIRE(fx.Blend(&down.b, nullptr, &up.b, nullptr, false, false));
  CHECK((down.at(0, 0) == 1u && down.at(1, 1) == 2u));
}

TEST_CASE("scaled blends: nearest, smooth and bilinear", "[raster]") {
  CPB_PixelFX fx;
  Buf src(4, 2, 32);
  for (int x = 0; x < 4; ++x) {
    src.set(x, 0, pixel(255, x * 60, 0, 0));
    src.set(x, 1, pixel(255, 0, x * 60, 0));
  }
  // Halving with the smooth rule averages pairs of a row and takes every second row.
  Buf half(2, 1, 32);
  REQUIRE(fx.Blend(&half.b, nullptr, &src.b, nullptr, true, false));
  CHECK(half.at(0, 0) == pixel(255, 30, 0, 0));
  CHECK(half.at(1, 0) == pixel(255, 150, 0, 0));
  // Equal widths, more rows: each target pixel from row r unfiltered.
  Buf tall(4, 4, 32);
  REQUIRE(fx.Blend(&tall.b, nullptr, &src.b, nullptr, true, false));
  CHECK(tall.at(2, 1) == src.at(2, 0));
  CHECK(tall.at(2, 3) == src.at(2, 1));
  // Nearest doubling.
  Buf twice(8, 4, 32);
  REQUIRE(fx.Blend(&twice.b, nullptr, &src.b, nullptr, false, false));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) CHECK(twice.at(x, y) == src.at(x / 2, y / 2));

  // ScaleBilinear: 2 x 2 fails; 3 x 3 to 5 x 5 keeps the first pixel and ends at fx 255.
  Buf s3(3, 3, 32), t5(5, 5, 32), s2(2, 2, 32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) s3.set(x, y, pixel(255, x * 100, y * 100, 0));
  const CPB_Rect r3{0, 0, 3, 3}, r5{0, 0, 5, 5}, r2{0, 0, 2, 2};
  CHECK_FALSE(fx.ScaleBilinear(&t5.b, &r5, &s2.b, &r2));
  REQUIRE(fx.ScaleBilinear(&t5.b, &r5, &s3.b, &r3));
  CHECK(t5.at(0, 0) == s3.at(0, 0));
  CHECK(t5.at(4, 0) == lerp(s3.at(1, 0), s3.at(2, 0), 255));
  CHECK(t5.at(2, 2) == CPB_LerpBilinear32(s3.at(0, 0), s3.at(1, 0), s3.at(0, 1), s3.at(1, 1),
                                          255, 255));
  // A one-pixel-wide target samples the first column; rectangles outside are refused.
  Buf column(1, 5, 32);
  const CPB_Rect c5{0, 0, 1, 5}, outside{0, 0, 4, 3};
  REQUIRE(fx.ScaleBilinear(&column.b, &c5, &s3.b, &r3));
  CHECK(column.at(0, 0) == s3.at(0, 0));
  CHECK(ch(column.at(0, 4), 2) == 0u);
  CHECK_FALSE(fx.ScaleBilinear(&t5.b, &r5, &s3.b, &outside));
}

TEST_CASE("fills, inversion, masks, alpha extraction and moves", "[raster]") {
  CPB_PixelFX fx;
  struct Fill {
    bool colour, alpha;
    float t;
    uint32_t expect;
  };
  const uint32_t d = pixel(100, 100, 100, 100), c = pixel(200, 0, 50, 250);
  const Fill fills[] = {
      {true, true, 0, c},
      {true, false, 0, pixel(100, 0, 50, 250)},
      {false, true, 0, pixel(200, 100, 100, 100)},
      {true, true, 0.5f, lerp(d, c, 128)},
      {true, false, 0.5f, (lerp(d, c, 128) & 0x00FFFFFF) | 0x64000000},
      {false, true, 0.5f, (lerp(d, c, 128) & 0xFF000000) | 0x00646464},
  };
  for (const Fill& f : fills) {
    Buf b(3, 2, 32, true, d);
    const CPB_Rect r{1, 0, 9, 1};
    REQUIRE(fx.FillRect(&b.b, &r, c, f.colour, f.alpha, f.t, nullptr));
    CHECK(b.at(0, 0) == d);
    CHECK(b.at(2, 0) == f.expect);
    CHECK(b.at(1, 1) == d);
  }
  Buf b8(4, 2, 8, true, 3);
  CHECK(fx.FillAll(&b8.b, nullptr, 0x1234));
  CHECK(b8.at(3, 1) == 0x34u);
  CHECK_FALSE(fx.FillRect(&b8.b, nullptr, 1, true, true, 1.0f, nullptr));
  CHECK_FALSE(fx.FillRect(&b8.b, nullptr, 1, true, false, 0, nullptr));  // needs 32 bits

  // Inversion: 8 bits whatever the flags, 32 bits by flags, other depths refused.
  CHECK(fx.Invert(&b8.b, nullptr, false, false));
  CHECK(b8.at(0, 0) == 0xCBu);
  Buf inv(1, 1, 32, true, 0x11223344);
  CHECK(fx.Invert(&inv.b, nullptr, true, false));
  CHECK(inv.at(0, 0) == 0x11DDCCBBu);
  CHECK_FALSE(fx.Invert(&inv.b, nullptr, false, false));
  Buf b16(2, 2, 16, true, 0x1234), b24(2, 2, 24, true, 0x123456);
  CHECK_FALSE(fx.Invert(&b16.b, nullptr, true, true));
  CHECK_FALSE(fx.Invert(&b24.b, nullptr, true, true));
  CHECK(b24.at(1, 1) == 0x123456u);

  // A mask stretched onto the target: coverage 0 keeps, 255 nearly the colour.
  Buf mask(2, 1, 8), paint(4, 1, 32, true, 0);
  mask.set(0, 0, 0);
  mask.set(1, 0, 255);
  REQUIRE(fx.FillThroughMask(&paint.b, nullptr, &mask.b, nullptr, 0xFFFFFFFF));
  CHECK(paint.at(1, 0) == 0u);
  CHECK(paint.at(2, 0) == 0xFEFEFEFEu);
  const CPB_Point corner{3, 0};
  Buf paint2(4, 1, 32, true, 0);
  REQUIRE(fx.FillThroughMaskAt(&paint2.b, &corner, &mask.b, nullptr, 0xFFFFFFFF));
  CHECK(paint2.at(3, 0) == 0u);  // mask (0) lands on x 3, its second pixel falls outside
  CHECK_FALSE(fx.FillThroughMaskAt(&paint2.b, &corner, &paint.b, nullptr, 0xFFFFFFFF));
  Buf grey(2, 1, 8, true, 0);
  REQUIRE(fx.BlendThroughMask8(&grey.b, nullptr, &mask.b, nullptr, 200));
  CHECK(grey.at(1, 0) == 199u);

  // Alpha extraction, unscaled and scaled; a rectangle past the source is clipped.
  Buf argb(4, 2, 32);
  for (int x = 0; x < 4; ++x) argb.set(x, 1, pixel(x * 50, 1, 2, 3));
  Buf alpha(2, 1, 8);
  const CPB_Rect lower{0, 1, 4, 2};
  REQUIRE(fx.ExtractAlpha(&alpha.b, nullptr, &argb.b, &lower));
  CHECK((alpha.at(0, 0) == 0u && alpha.at(1, 0) == 100u));
  const CPB_Rect past{2, 1, 1000, 2000};
  Buf wide(4, 4, 8, true, 9);
  REQUIRE(fx.ExtractAlpha(&wide.b, nullptr, &argb.b, &past));

  // Moves inside one buffer, overlapping either way.
  Buf m(4, 4, 8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) m.set(x, y, static_cast<uint32_t>(10 * y + x));
  REQUIRE(CPB_PixelFX::MoveRect(&m.b, nullptr, 1, 1));
  CHECK(m.at(1, 1) == 0u);
  CHECK(m.at(3, 3) == 22u);
  REQUIRE(CPB_PixelFX::MoveRect(&m.b, nullptr, -1, -1));
  CHECK(m.at(0, 0) == 0u);
  CHECK(m.at(2, 2) == 22u);
  CHECK_FALSE(CPB_PixelFX::MoveRect(&m.b, nullptr, 9, 0));
}

TEST_CASE("blur keeps constants, is symmetric and checks its work record", "[raster]") {
  CPB_PixelFX fx;
  Buf flat(20, 9, 32, true, pixel(200, 10, 128, 255));
  REQUIRE(fx.Blur32(&flat.b, nullptr, 5.5f, nullptr));
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 20; ++x) REQUIRE(flat.at(x, y) == pixel(200, 10, 128, 255));

  for (const float radius : {1.0f, 3.0f, 8.0f, 14.0f}) {
    INFO("radius " << radius);
    Buf dot(41, 41, 32, true, 0);
    dot.set(20, 20, 0xFFFFFFFF);
    Buf dot8(41, 41, 8, true, 0);
    dot8.set(20, 20, 255);
    REQUIRE(fx.Blur32(&dot.b, nullptr, radius, nullptr));
    REQUIRE(fx.Blur8(&dot8.b, nullptr, radius, nullptr));
    CHECK(ch(dot.at(20, 20), 2) < 255u);
    for (int y = 0; y < 41; ++y)
      for (int x = 0; x < 41; ++x) {
        const uint32_t v = dot.at(x, y);
        REQUIRE(v == dot.at(40 - x, y));
        REQUIRE(v == dot.at(x, 40 - y));
        REQUIRE(v == dot.at(y, x));
        REQUIRE(ch(v, 0) == ch(v, 2));
        REQUIRE(dot8.at(x, y) == ch(v, 1));
      }
  }

  // Wrapping edges (the last pixel is the period's repeat of the first): a dot next to the left
  // edge reaches the right edge; without wrapping it does not.
  Buf edge(16, 1, 32, true, 0), edge2(16, 1, 32, true, 0);
  edge.set(1, 0, 0xFFFFFFFF);
  edge2.set(1, 0, 0xFFFFFFFF);
  CPB_BlurWork rows{};
  REQUIRE(CPB_PixelFX::AllocBlurWork(&rows, 3, 16, 1));
  CPB_PixelFX::SetBlurPasses(&rows, 3, true, false);
  REQUIRE(fx.Blur32(&edge2.b, nullptr, 3, &rows));
  fx.SetWrapEdges(true);
  REQUIRE(fx.Blur32(&edge.b, nullptr, 3, &rows));
  CHECK(edge.at(15, 0) != 0u);
  CHECK(edge2.at(15, 0) == 0u);
  CPB_PixelFX::FreeBlurWork(&rows);

  // A work record too small for the buffer or the radius is refused, not overrun.
  CPB_BlurWork small{};
  REQUIRE(CPB_PixelFX::AllocBlurWork(&small, 2, 4, 4));
  CPB_PixelFX::SetBlurPasses(&small, 2, true, true);
  Buf big(64, 64, 32, true, 7);
  CHECK_FALSE(fx.Blur32(&big.b, nullptr, 2, &small));
  CPB_PixelFX::FreeBlurWork(&small);
  CHECK_FALSE(fx.Blur32(&big.b, nullptr, 1e9f, nullptr));
  Buf b16(2, 2, 16);
  CHECK_FALSE(fx.Blur32(&b16.b, nullptr, 2, nullptr));
}

TEST_CASE("half-size reduction averages 2 x 2 blocks at 8, 16 and 32 bits", "[raster]") {
  Buf s32(5, 4, 32), t32(2, 2, 32);
  Buf s8(5, 4, 8), t8(2, 2, 8);
  Buf s16(4, 2, 16), t16(2, 1, 16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      s32.set(x, y, pixel(x * 60, y * 80, x * y * 20, 255));
      s8.set(x, y, static_cast<uint32_t>(x * 50 + y));
    }
  s16.set(0, 0, 0x7FFF);
  s16.set(1, 0, 0x0000);
  s16.set(0, 1, 0x8000 | (31 << 10));
  s16.set(1, 1, 0x8000 | 31);
  REQUIRE(CPB_HalveInto(s32.b, t32.b));
  REQUIRE(CPB_HalveInto(s8.b, t8.b));
  REQUIRE(CPB_HalveInto(s16.b, t16.b));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      for (int k = 0; k < 4; ++k) {
        const uint32_t sum = ch(s32.at(2 * x, 2 * y), k) + ch(s32.at(2 * x + 1, 2 * y), k) +
                             ch(s32.at(2 * x, 2 * y + 1), k) + ch(s32.at(2 * x + 1, 2 * y + 1), k);
        CHECK(ch(t32.at(x, y), k) == sum >> 2);
      }
      CHECK(t8.at(x, y) == (s8.at(2 * x, 2 * y) + s8.at(2 * x + 1, 2 * y) +
                            s8.at(2 * x, 2 * y + 1) + s8.at(2 * x + 1, 2 * y + 1)) >> 2);
    }
  // Fields: red (31+0+31+0)/4 = 15, green 31/4 = 7, blue (31+31)/4 = 15, bit 15 (0+0+1+1)/4 = 0.
  CHECK(t16.at(0, 0) == ((15u << 10) | (7u << 5) | 15u));
  Buf one(1, 4, 32);
  CHECK_FALSE(CPB_HalveInto(one.b, t32.b));
  CHECK_FALSE(CPB_HalveInto(s8.b, t32.b));
}

TEST_CASE("half-size reduction matches ImageMagick's box filter", "[raster]") {
  if (std::system("convert -version > /dev/null 2>&1") != 0) {
    WARN("ImageMagick is not installed: skipped");
    return;
  }
  const int32_t w = 24, h = 14;
  Buf src(w, h, 32), half(w / 2, h / 2, 32);
  const std::string in = "raster_halve_test.ppm", out = "raster_halve_test_out.ppm";
  {
    std::ofstream f(in, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t r = (x * 37 + y * 11) & 255, g = (x * y * 3) & 255, b = (255 - x * 9) & 255;
        src.set(x, y, 0xFF000000u | (r << 16) | (g << 8) | b);
        f << char(r) << char(g) << char(b);
      }
  }
  REQUIRE(std::system(("convert " + in + " -filter box -resize 50% " + out).c_str()) == 0);
  std::ifstream f(out, std::ios::binary);
  std::string magic;
  int32_t ow = 0, oh = 0, maxValue = 0;
  f >> magic >> ow >> oh >> maxValue;
  f.get();
  std::vector<uint8_t> theirs(static_cast<size_t>(ow) * oh * 3);
  f.read(reinterpret_cast<char*>(theirs.data()), static_cast<std::streamsize>(theirs.size()));
  std::remove(in.c_str());
  std::remove(out.c_str());
  REQUIRE((magic == "P6" && ow == w / 2 && oh == h / 2 && maxValue == 255));
  REQUIRE(CPB_HalveInto(src.b, half.b));
  for (int32_t y = 0; y < oh; ++y)
    for (int32_t x = 0; x < ow; ++x)
      for (int k = 0; k < 3; ++k) {
        const int32_t ours = static_cast<int32_t>(ch(half.at(x, y), 2 - k));
        const int32_t other = theirs[(static_cast<size_t>(y) * ow + x) * 3 + k];
        REQUIRE(std::abs(ours - other) <= 1);
      }
}
