#include "engine/raster/common/CPB_Colour.h"
#include "engine/raster/common/CPB_Pixel16Layout.h"
#include "engine/raster/common/CPB_Tables.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs a Python program and returns its output split into integers.
std::vector<int> python_numbers(const std::string& program) {
  const std::string command = "/usr/bin/python3 -c '" + program + "'";
  FILE* pipe = popen(command.c_str(), "r");
  REQUIRE(pipe);
  std::vector<int> numbers;
  int n;
  while (std::fscanf(pipe, "%d", &n) == 1)
    numbers.push_back(n);
  pclose(pipe);
  return numbers;
}

constexpr int kStep = 15;  // 18 values per channel

}  // namespace

TEST_CASE("YCbCr agrees with PIL within one step", "[engine][raster][colour]") {
  const std::vector<int> oracle = python_numbers(
      "from PIL import Image\n"
      "v = range(0, 256, 15)\n"
      "px = [(r, g, b) for r in v for g in v for b in v]\n"
      "im = Image.new(\"RGB\", (len(px), 1)); im.putdata(px)\n"
      "print(\" \".join(\"%d %d %d\" % p for p in im.convert(\"YCbCr\").getdata()))\n");
  REQUIRE(oracle.size() == 18 * 18 * 18 * 3);
  size_t i = 0;
  for (int r = 0; r < 256; r += kStep)
    for (int g = 0; g < 256; g += kStep)
      for (int b = 0; b < 256; b += kStep, i += 3) {
        int32_t y, cb, cr;
        CPB_RgbToYCbCr(r, g, b, &y, &cb, &cr);
        INFO(r << " " << g << " " << b);
        CHECK(std::abs(y - oracle[i]) <= 1);
        CHECK(std::abs(cb - oracle[i + 1]) <= 1);
        CHECK(std::abs(cr - oracle[i + 2]) <= 1);
        // Back to RGB within the quantisation of the integer forms.
        const uint32_t back =
            CPB_YCbCrToPixel(CPB_PixelToYCbCr(0xFF000000u | r << 16 | g << 8 | b));
        CHECK(back >> 24 == 0xFF);
        CHECK(std::abs(static_cast<int>((back >> 16) & 0xFF) - r) <= 3);
        CHECK(std::abs(static_cast<int>((back >> 8) & 0xFF) - g) <= 3);
        CHECK(std::abs(static_cast<int>(back & 0xFF) - b) <= 3);
      }
  int32_t y, cb, cr;
  CPB_RgbToYCbCr(255, 255, 255, &y, &cb, &cr);
  CHECK((y == 254 && cb == 128 && cr == 128));
  CPB_RgbToYCbCr(0, 0, 0, &y, &cb, &cr);
  CHECK((y == 0 && cb == 128 && cr == 128));
  CHECK(CPB_LumaGrey(0x80FFFFFFu) == 0x00FEFEFEu);
}

TEST_CASE("HSV agrees with colorsys and round-trips within one step", "[engine][raster][colour]") {
  const std::vector<int> oracle = python_numbers(
      "import colorsys\n"
      "v = range(0, 256, 15)\n"
      "for r in v:\n"
      " for g in v:\n"
      "  for b in v:\n"
      "   h, s, x = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)\n"
      "   print(round(h * 1536) % 1536, round(s * 256), round(x * 255))\n");
  REQUIRE(oracle.size() == 18 * 18 * 18 * 3);
  size_t i = 0;
  for (int r = 0; r < 256; r += kStep)
    for (int g = 0; g < 256; g += kStep)
      for (int b = 0; b < 256; b += kStep, i += 3) {
        int32_t h, s, v;
        CPB_RgbToHsv(r, g, b, &h, &s, &v);
        INFO(r << " " << g << " " << b << " -> " << h << " " << s << " " << v);
        CHECK(v == oracle[i + 2]);
        CHECK(std::abs(s - std::min(oracle[i + 1], 255)) <= 1);
        if (s == 0) {
          CHECK(h == -1);
          continue;
        }
        const int dh = std::abs(h - oracle[i]);
        CHECK(std::min(dh, 1536 - dh) <= 1);
        int32_t r2, g2, b2;
        CPB_HsvToRgb(h, s, v, &r2, &g2, &b2);  // two truncations of 8-bit quantities
        CHECK(std::abs(r2 - r) <= 2);
        CHECK(std::abs(g2 - g) <= 2);
        CHECK(std::abs(b2 - b) <= 2);
      }

  // HSV → RGB → HSV keeps the hue, saturation and value within one step.
  for (int h = 0; h < 1536; h += 37)
    for (int s = 64; s < 256; s += 61)
      for (int v = 128; v < 256; v += 41) {
        int32_t r, g, b, h2, s2, v2;
        CPB_HsvToRgb(h, s, v, &r, &g, &b);
        CPB_RgbToHsv(r, g, b, &h2, &s2, &v2);
        INFO(h << " " << s << " " << v << " -> " << h2 << " " << s2 << " " << v2);
        CHECK(v2 == v);
        CHECK(std::abs(s2 - s) <= 1);
        // One hue step is one RGB unit across the sector: 256 / chroma hue units.
        const int chroma = v - (v - ((s * v) >> 8));
        const int dh = std::abs(h2 - h);
        CHECK(std::min(dh, 1536 - dh) <= 1 + 256 / std::max(chroma, 1));
      }

  int32_t r, g, b;
  CPB_HsvToRgb(-1, 10, 10, &r, &g, &b);
  CHECK((r == 255 && g == 255 && b == 255));
  CPB_HsvToRgb(256, 255, 255, &r, &g, &b);
  CHECK((r == 255 && g == 255 && b == 1));
  CHECK(CPB_HsvToPixel(1536, 255, 255) == CPB_HsvToPixel(0, 255, 255));
}

TEST_CASE("hue, chroma and sum convert and refuse hues off the circle",
          "[engine][raster][colour]") {
  int32_t r, g, b;
  CPB_HclToRgb(0, 0, 200, &r, &g, &b);
  CHECK((r == 100 && g == 100 && b == 100));
  r = g = b = 7;
  CPB_HclToRgb(1600, 100, 200, &r, &g, &b);
  CHECK((r == 0 && g == 0 && b == 0));
  CHECK(CPB_HclToPixel(-5, 100, 200) == 0xFF000000u);
  // Primaries and secondaries land on their hues, and back.
  const struct {
    int r, g, b, hue;
  } cases[] = {{255, 0, 0, 0},     {255, 255, 0, 255}, {0, 255, 0, 511},
               {0, 255, 255, 767}, {0, 0, 255, 1023},  {255, 0, 255, 1279}};
  for (const auto& c : cases) {
    int32_t h, chroma, sum;
    CPB_RgbToHcl(c.r, c.g, c.b, &h, &chroma, &sum);
    INFO(c.r << " " << c.g << " " << c.b);
    CHECK(std::abs(h - c.hue) <= 1);
    CHECK((chroma == 255 && sum == 255));
    CPB_HclToRgb(h, chroma, sum, &r, &g, &b);
    CHECK(std::abs(r - c.r) <= 1);
    CHECK(std::abs(g - c.g) <= 1);
    CHECK(std::abs(b - c.b) <= 1);
  }
}

TEST_CASE("the 16-bit layout, dithering and tables hold their values",
          "[engine][raster][colour]") {
  CPB_Set16BitLayout(0, 0, 0);
  const CPB_Pixel16Layout& l = CPB_Layout16();
  CHECK((l.redShift == 10 && l.greenShift == 5 && l.blueShift == 0));
  CHECK((l.redMask == 0x7C00 && l.greenMask == 0x03E0 && l.blueMask == 0x001F));
  CHECK((l.redBlueMask == 0x7C1F && l.halfMask == ~0x421u));
  CHECK(CPB_Dither16(0, 0, 255, 255, 255) == 0x7FFF);
  CHECK(CPB_Dither16(3, 2, 0, 0, 0) == 0);
  CHECK(CPB_Dither16(0, 0, 4, 4, 4) == 0);
  CHECK(CPB_Dither16(1, 0, 4, 4, 4) == (1 << 10 | 1 << 5 | 1));
  for (const uint32_t format : {12u, 10u, 11u}) {
    CPB_Set16BitLayoutForFormat(format);
    const CPB_Widen16 w = CPB_Layout16Masks(format);
    CHECK((l.redMask == w.redMask && l.greenMask == w.greenMask && l.blueMask == w.blueMask));
  }
  CPB_Set16BitLayout(5, 6, 5);
  CHECK((l.redShift == 11 && l.greenShift == 6 && l.redBlueMask == 0xF81F));
  CHECK(l.halfMask == ~0x841u);
  CPB_Set16BitLayout(5, 5, 5);

  const uint8_t rows[4][4] = {
      {8, 184, 104, 216}, {152, 40, 240, 82}, {200, 120, 168, 24}, {88, 232, 56, 136}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      CHECK(CPB_DitherAlpha[y][x] == rows[y][x]);

  const int32_t* T = CPB_ReciprocalTable();
  CHECK((T[0] == 0 && T[1] == 1048576 && T[3] == 349525 && T[255] == 4112));
  for (const float x : {0.5f, 0.75f, 1.0f, 1.9f, 2.0f, 3.0f, 100.0f, 1e-4f}) {
    CHECK(CPB_FastRsqrt(x) == Approx(1 / std::sqrt(x)).epsilon(2e-3));
    CHECK(CPB_FastSqrt(x) == Approx(std::sqrt(x)).epsilon(2e-3));
  }

  CHECK(CPB_AlphaToGrey(0x80123456u) == 0x808080u);
  CHECK(CPB_TintFromRed(0xFF00C000u | 0x400000u) == 0x402020u);
  CHECK((CPB_Clamp255(-3) == 0 && CPB_Clamp255(300) == 255 && CPB_MaxPlusMin3(3, 9, 1) == 10));
  CPB_SeedRandom(1);
  const int32_t first = CPB_Random();
  CPB_SeedRandom(1);
  CHECK(CPB_Random() == first);
  CHECK(CPB_RandomUnit() <= 1.0f);
  CHECK(32767 * (1.0f / 32767.0f) == 1.0f);
}
