// Bitmap utilities: fitting with halving, padding, tiling, 16/32-bit conversion, levels.
#include <catch2/catch.hpp>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/raster/CPB_Offscreen.h"
#include "engine/raster/bitmap/CPB_BitmapUtil.h"
#include "engine/raster/common/CPB_Pixel16Layout.h"

namespace {

CPB_Offscreen* gradient(int32_t w, int32_t h) {
  auto* o = new CPB_Offscreen(w, h, 32, true, false);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t px[4] = {static_cast<uint8_t>(x * 255 / w), static_cast<uint8_t>(y * 255 / h),
                             static_cast<uint8_t>((x ^ y) & 255), 255};
      o->SetPixelUnchecked(x, y, px);
    }
  return o;
}

uint32_t px32(const CPB_PixelBuffer& b, int32_t x, int32_t y) {
  uint32_t v;
  std::memcpy(&v, b.PixelAt(x, y), 4);
  return v;
}

}  // namespace

TEST_CASE("fitting a large bitmap halves it first, then scales bilinearly", "[raster]") {
  CPB_Offscreen* big = gradient(1000, 1000);
  CPB_Offscreen small(100, 100, 32, true, false);
  REQUIRE(CPB_ResampleInto(&small.fDesc, &big->fDesc, true, true));
  // The same chain by hand: 500, 250, 125, then 125 → 100.
  CPB_Offscreen work(1000, 1000, 32, true, false);
  CPB_PixelFX fx;
  REQUIRE(fx.Blend(&work.fDesc, nullptr, &big->fDesc, nullptr, false, false));
  for (const int32_t side : {500, 250, 125}) {
    const CPB_Rect from{0, 0, side * 2, side * 2}, to{0, 0, side, side};
    REQUIRE(fx.ScaleBilinear(&work.fDesc, &to, &work.fDesc, &from));
  }
  CPB_Offscreen expect(100, 100, 32, true, false);
  const CPB_Rect from{0, 0, 125, 125}, to{0, 0, 100, 100};
  REQUIRE(fx.ScaleBilinear(&expect.fDesc, &to, &work.fDesc, &from));
  CHECK(std::memcmp(small.GetBits(), expect.GetBits(), 100 * 100 * 4) == 0);
  CHECK(CPB_ResampleInto(&big->fDesc, &big->fDesc, true, true));
  // Into 8 bits through grey.
  CPB_Offscreen grey(50, 50, 8, true, false);
  CHECK(CPB_ResampleInto(&grey.fDesc, &big->fDesc, true, true));
  delete big;
}

TEST_CASE("padding to powers of two and tiling", "[raster]") {
  CPB_Offscreen* o = gradient(100, 64);
  const uint32_t corner = px32(o->fDesc, 99, 63);
  REQUIRE(CPB_PadToPowerOfTwo(&o, false));
  CHECK(o->fWidth == 128);
  CHECK(o->fHeight == 64);
  CHECK(px32(o->fDesc, 99, 63) == corner);
  CPB_Offscreen* before = o;
  REQUIRE(CPB_PadToPowerOfTwo(&o, true));
  CHECK(o == before);
  delete o;

  // A 10-wide tile with offset −3 starts each row 7 pixels left of the rectangle.
  CPB_Offscreen tile(10, 2, 32, true, false);
  for (int32_t x = 0; x < 10; ++x) {
    const uint8_t px[4] = {static_cast<uint8_t>(x), 0, 0, 255};
    tile.SetPixel(x, 0, px);
    tile.SetPixel(x, 1, px);
  }
  CPB_Offscreen canvas(40, 6, 32, true, false);
  CPB_PixelFX fx;
  const CPB_Rect rect{5, 1, 35, 5};
  CPB_TileRect(&canvas.fDesc, &tile.fDesc, &rect, 0, -3, &fx);
  CHECK(px32(canvas.fDesc, 5, 1) == 0xFF000007u);
  CHECK(px32(canvas.fDesc, 8, 4) == 0xFF000000u);
  CHECK(px32(canvas.fDesc, 4, 1) == 0u);   // outside the rectangle
  CHECK(px32(canvas.fDesc, 35, 1) == 0u);
  CHECK(px32(canvas.fDesc, 10, 0) == 0u);
  CPB_Rect clip;
  fx.GetClip(&clip);
  CHECK(clip.left == -32768);  // restored
  CPB_Offscreen whole(25, 3, 32, true, false);
  REQUIRE(CPB_TileWhole(&whole.fDesc, &tile.fDesc, false));
  CHECK(px32(whole.fDesc, 24, 2) == 0xFF000004u);
}

TEST_CASE("16- and 32-bit conversions, masks, 24-bit copies and levels", "[raster]") {
  CPB_Offscreen wide(4, 4, 32, true, false), back(4, 4, 32, true, false);
  for (int32_t i = 0; i < 16; ++i) {
    const uint8_t px[4] = {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 16),
                           static_cast<uint8_t>(i * 8), 255};
    wide.SetPixel(i % 4, i / 4, px);
  }
  std::vector<uint16_t> bits(16);
  CPB_PixelBuffer b16;
  b16.Init(bits.data(), 8, 4, 4, 16, 2, true, 12);
  REQUIRE(CPB_Convert32To16(&b16, &wide.fDesc, 1.0f));
  CHECK(CPB_Layout16().greenMask == 0x07E0u);  // the target's 5-6-5 layout stays
  REQUIRE(CPB_Convert16To32(&back.fDesc, &b16, 1.0f));
  for (int32_t i = 0; i < 16; ++i) {
    const uint32_t a = px32(wide.fDesc, i % 4, i / 4), b = px32(back.fDesc, i % 4, i / 4);
    CHECK(std::abs(int((a >> 16) & 255) - int((b >> 16) & 255)) <= 8);
    CHECK(std::abs(int((a >> 8) & 255) - int((b >> 8) & 255)) <= 8);  // the dither keeps five bits of every channel
    CHECK((b >> 24) == 0u);
  }
  CPB_Set16BitLayoutForFormat(9);
  CPB_Offscreen mismatch(3, 4, 32, true, false);
  CHECK_FALSE(CPB_Convert16To32(&mismatch.fDesc, &b16, 1.0f));

  CPB_Offscreen mask(4, 4, 8, true, false);
  mask.fDesc.PixelAt(2, 1)[0] = 77;
  REQUIRE(CPB_CopyMaskToAlpha(&wide.fDesc, &mask.fDesc));
  CHECK((px32(wide.fDesc, 2, 1) >> 24) == 77u);
  CPB_Offscreen* rgb = CPB_ConvertTo24(&wide.fDesc);
  REQUIRE(rgb);
  const uint32_t p = px32(wide.fDesc, 3, 3);
  CHECK(rgb->fDesc.PixelAt(3, 3)[0] == ((p >> 16) & 255));
  CHECK(rgb->fDesc.PixelAt(3, 3)[2] == (p & 255));
  delete rgb;

  struct Levels {
    uint8_t lo, hi, loOut, hiOut;
  };
  for (const Levels& l : {Levels{40, 200, 0, 255}, Levels{0, 254, 0, 254}}) {
    CPB_Offscreen src(2, 1, 8, true, false), dst(2, 1, 8, true, false);
    src.fDesc.PixelAt(0, 0)[0] = l.lo;
    src.fDesc.PixelAt(1, 0)[0] = l.hi;
    float scale = 0, offset = 0;
    REQUIRE(CPB_StretchLevels8(&dst.fDesc, &src.fDesc, &scale, &offset));
    CHECK(dst.fDesc.PixelAt(0, 0)[0] == l.loOut);
    CHECK(dst.fDesc.PixelAt(1, 0)[0] == l.hiOut);
    CHECK(offset == l.lo);
    CHECK(scale == Approx((l.hi - l.lo) / 255.0f));
  }
  CPB_Offscreen flat(2, 2, 8, true, false), tiny(1, 1, 8, true, false), big(2, 2, 8, true, false);
  big.fDesc.PixelAt(1, 1)[0] = 9;
  CHECK_FALSE(CPB_StretchLevels8(&tiny.fDesc, &flat.fDesc, nullptr, nullptr));
  CHECK_FALSE(CPB_StretchLevels8(&tiny.fDesc, &big.fDesc, nullptr, nullptr));  // smaller target
}
