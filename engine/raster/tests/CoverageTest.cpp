#include "engine/raster/2d/CoverageBuffer.h"
#include "engine/raster/2d/CPB_PixelBlend.h"

#include "RasterFixture.h"

#include <catch2/catch.hpp>

#include <vector>

namespace {

std::vector<int> counts_of(const CoverageBuffer& c, int32_t n) {
  std::vector<int> out;
  for (int32_t x = 0; x < n; ++x)
    out.push_back(c.CountAt(x));
  return out;
}

}  // namespace

TEST_CASE("spans add eighth-pixel counts at every level", "[engine][raster][coverage]") {
  const struct {
    int32_t level, x0, x1, rows;
    std::vector<int> counts;
  } cases[] = {
      {8, 0, 8, 1, {8, 0, 0}},
      {8, 3, 13, 1, {5, 5, 0}},
      {8, 3, 45, 1, {5, 8, 8, 8, 8, 5, 0}},  // whole groups in between
      {2, 0, 3, 1, {8, 4, 0}},
      {2, 0, 3, 2, {16, 8, 0}},
      {4, 1, 2, 4, {8, 0}},
      {8, -20, 4, 1, {4, 0}},  // clamped at 0
  };
  for (const auto& c : cases) {
    CoverageBuffer buffer;
    REQUIRE(buffer.Setup(10, c.level));
    for (int32_t r = 0; r < c.rows; ++r)
      buffer.AddSpan(r, c.x0, c.x1);
    INFO(c.level << ": " << c.x0 << ".." << c.x1);
    CHECK(counts_of(buffer, static_cast<int32_t>(c.counts.size())) == c.counts);
  }

  CoverageBuffer buffer;
  REQUIRE(buffer.Setup(5, 8));
  buffer.AddSpan(0, 0, 1000);  // cut at limit − 1: pixel 5 exists and gets 7
  CHECK(counts_of(buffer, 6) == std::vector<int>{8, 8, 8, 8, 8, 7});
  const uint32_t* row = buffer.counts;
  CHECK(buffer.Setup(5, 8));
  CHECK(buffer.counts == row);  // unchanged size: no new row
  for (const int32_t level : {0, 3, 16, -8})
    CHECK_FALSE(buffer.Setup(5, level));
  CHECK_FALSE(buffer.Setup(-1, 8));
}

TEST_CASE("the alpha table shapes coverage by the gamma curve and the opacity",
          "[engine][raster][coverage]") {
  const int golden[65] = {0,   7,   14,  21,  28,  34,  41,  47,  53,  59,  65,  71,  76,
                          82,  87,  92,  97,  102, 107, 112, 117, 121, 126, 130, 134, 139,
                          143, 147, 151, 155, 158, 162, 166, 170, 173, 177, 180, 183, 187,
                          190, 193, 196, 199, 202, 205, 208, 211, 214, 217, 219, 222, 225,
                          227, 230, 232, 235, 237, 240, 242, 244, 247, 249, 251, 253, 255};
  CoverageBuffer buffer;
  REQUIRE(buffer.Setup(4, 8));
  for (int i = 0; i <= 64; ++i)
    CHECK(buffer.alpha[i] == golden[i]);
  buffer.SetOpacity(128);
  CHECK(buffer.alpha[64] == 127);
  buffer.SetOpacity(0);
  for (int i = 0; i <= 64; ++i)
    CHECK(buffer.alpha[i] == 0);
  buffer.SetOpacity(256);
  REQUIRE(buffer.Setup(4, 2));  // the table follows the level
  CHECK((buffer.alpha[8] == golden[32] && buffer.alpha[16] == 255));
}

TEST_CASE("rows resolve by depth, blend and clip, and clear behind them",
          "[engine][raster][coverage]") {
  const uint32_t colour = 0x00C08040u, background = 0xFF102030u;
  SECTION("32-bit: full groups store, partial pixels blend, right clips") {
    Target target(16, 1, 32);
    target.Fill32(background);
    CoverageBuffer buffer;
    REQUIRE(buffer.Setup(16, 8));
    for (int r = 0; r < 8; ++r) {
      buffer.AddSpan(r, 0, 32);     // pixels 0-3 full
      buffer.AddSpan(r, 36, 48);    // pixel 4 partial (4 per row), pixel 5 full
      buffer.AddSpan(r, 100, 127);  // pixels 12-15, beyond right
    }
    buffer.ResolveRow(target.buffer, 0, 12, colour);
    for (int x = 0; x < 4; ++x)
      CHECK(target.At32(x, 0) == colour);
    CHECK(target.At32(4, 0) == CPB_Lerp32(background, colour, buffer.alpha[32]));
    CHECK(target.At32(5, 0) == CPB_Lerp32(background, colour, 255));  // full, in a partial group
    CHECK(target.At32(6, 0) == background);
    CHECK(target.At32(12, 0) == background);
    CHECK((buffer.firstGroup == 16 && buffer.lastGroup == 0));
    for (int x = 0; x < 17; ++x)
      CHECK(buffer.CountAt(x) == 0);
  }
  SECTION("8-bit receives the coverage alpha; opacity scales full groups too") {
    Target target(8, 1, 8);
    target.bytes[7] = 99;
    CoverageBuffer buffer;
    REQUIRE(buffer.Setup(8, 8));
    buffer.SetOpacity(128);
    for (int r = 0; r < 8; ++r)
      buffer.AddSpan(r, 0, 36);
    buffer.ResolveRow(target.buffer, 0, 8, 0);
    CHECK(target.At8(0, 0) == 127);
    CHECK(target.At8(4, 0) == buffer.alpha[32]);
    CHECK(target.At8(7, 0) == 99);  // no coverage: untouched
  }
  SECTION("16-bit dithers by the first dirty group's column and blends") {
    CPB_Set16BitLayout(5, 5, 5);
    Target target(32, 4, 16);
    CoverageBuffer buffer;
    REQUIRE(buffer.Setup(32, 8));
    int calls = 0;
    static int* gCalls;
    gCalls = &calls;
    buffer.blend = [](uint32_t s, uint32_t, int32_t, CPB_BlendRecord*) -> uint32_t {
      ++*gCalls;
      return s;
    };
    for (int r = 0; r < 8; ++r)
      buffer.AddSpan(r, 160, 224);  // pixels 20-27, first group 5
    buffer.ResolveRow(target.buffer, 1, 32, 0x00808080u);
    for (int x = 20; x < 28; ++x)
      CHECK(target.At16(x, 1) == CPB_Dither16(5 + (x & 3), 1, 0x80, 0x80, 0x80));
    CHECK(calls == 8);
  }
  SECTION("a depth of 24 draws nothing and the next row starts empty") {
    Target target(8, 1, 24);
    CoverageBuffer buffer;
    REQUIRE(buffer.Setup(8, 8));
    buffer.AddSpan(0, 0, 64);
    buffer.ResolveRow(target.buffer, 0, 8, 0xFFFFFF);
    for (uint8_t b : target.bytes)
      CHECK(b == 0);
    CHECK(buffer.CountAt(3) == 0);
  }
}

TEST_CASE("pixel blends and samplers", "[engine][raster][coverage]") {
  CHECK(CPB_BlendPixel32(0xFFFFFFFF, 0x11223344, 0) == 0x11223344);
  CHECK(CPB_BlendPixel32(0xAABBCCDD, 0x11223344, 255) == 0xAABBCCDD);
  CHECK(CPB_BlendPixel32(0xAABBCCDD, 0x11223344, 300) == 0xAABBCCDD);
  CHECK(CPB_Lerp32(0x00000000, 0xFFFFFFFF, 128) == 0x7F7F7F7F);
  CPB_Set16BitLayout(5, 6, 5);
  CHECK(CPB_Lerp16(0x0000, 0xFFFF, 32) == 0xFFFF);
  CHECK(CPB_Lerp16(0xFFFF, 0x0000, 0) == 0xFFFF);
  CHECK(CPB_Lerp16(0x0000, 0xF800, 16) == 0x7800);
  CPB_Set16BitLayout(5, 5, 5);
  CHECK(CPB_DitherPixel16(2, 3, 255, 255, 255) == 0x7FFF);

  // A 2 × 2 texture: left of it the 32-bit sampler repeats column 0 (clamped).
  const uint32_t texels[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu};
  CHECK(CPB_SampleSmooth32(texels, 2, -(5 << 23), 0, 1, 1) == 0xFC000000u);
  // Half way between the columns: the channels meet in the middle.
  CHECK(CPB_SampleSmooth32(texels, 2, 1 << 22, 0, 1, 1) == 0xFC7C7C7Cu);
}

TEST_CASE("textures map onto fills", "[engine][raster][coverage]") {
  Target texture(4, 4, 32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint32_t v = 0xFF000000u | static_cast<uint32_t>(x * 60) << 16 | y * 60;
      std::memcpy(texture.buffer.PixelAt(x, y), &v, 4);
    }
  CoverageBuffer buffer;
  REQUIRE(buffer.Setup(8, 8));
  buffer.SetTexture(&texture.buffer);
  const float p0[2] = {0, 0}, p1[2] = {4, 0}, p2[2] = {0, 4};
  const float t0[2] = {0, 0}, t1[2] = {1, 0}, t2[2] = {0, 1};
  buffer.SetTextureMapping(p0, p1, p2, t0, t1, t2);
  CHECK_FALSE(buffer.transformed);  // pixel centres on texel centres
  const float q0[2] = {1, 0}, m1[2] = {0, 0}, m2[2] = {1, 1};
  buffer.SetTextureMapping(p0, p1, p2, q0, m1, m2);  // mirrored in u
  CHECK(buffer.mapping.dudx == -0x800000);
  CHECK_FALSE(buffer.transformed);
  const float s1[2] = {8, 0}, s2[2] = {0, 8};
  buffer.SetTextureMapping(p0, s1, s2, t0, t1, t2);  // half a texel per pixel
  CHECK(buffer.transformed);

  // A unit mapping copies the texels.
  buffer.SetTextureMapping(p0, p1, p2, t0, t1, t2);
  Target target(8, 4, 32);
  for (int y = 0; y < 4; ++y) {
    for (int r = 0; r < 8; ++r)
      buffer.AddSpan(r, 0, 32);
    buffer.ResolveRow(target.buffer, y, 8, 0);
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      CHECK(target.At32(x, y) == texture.At32(x, y));
}
