#include "graphics/pixels/QK_Composite.h"
#include "graphics/pixels/QK_BlendTables.h"
#include "graphics/pixels/QK_PixelOps.h"

#include "TestImage_p.h"

#include <catch2/catch.hpp>

#include <cstdlib>

using namespace QK_Pixels;

namespace {

TestImage solid(int w, int h, rgb_color c) {
  TestImage img(w, h);
  img.FillAll(c);
  return img;
}

}  // namespace

TEST_CASE("blend modes on opaque pixels agree with Pillow's ImageChops", "[graphics][composite]") {
  const TestImage src = LoadFixture("blend_src.png");
  REQUIRE(src.buf.width == 32);
  // Overlay shifts by 7 where Pillow divides by 127.5, so it may differ by one more level.
  struct Case {
    const char* expected;
    int tolerance;
    void (*op)(const QK_PixelBuffer&, const QK_PixelBuffer&, int32_t, int32_t, bool);
  };
  const Case cases[] = {{"blend_multiply.png", 1, CompositeMultiply},
                        {"blend_screen.png", 1, CompositeScreen},
                        {"blend_overlay.png", 2, CompositeOverlay},
                        {"blend_add.png", 0, CompositeAdd},
                        {"blend_difference.png", 0, CompositeDifference}};
  for (const Case& c : cases) {
    INFO(c.expected);
    TestImage dst = LoadFixture("blend_dst.png");
    const TestImage want = LoadFixture(c.expected);
    c.op(src.buf, dst.buf, 0, 0, true);
    int worst = 0;
    for (int y = 0; y < dst.buf.height; ++y)
      for (int x = 0; x < dst.buf.width; ++x) {
        const rgb_color a = dst.Get(x, y), b = want.Get(x, y);
        worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        REQUIRE(a.a == 255);
      }
    CHECK(worst <= c.tolerance);
  }
}

TEST_CASE("CompositeNormal mixes by source alpha and grows destination alpha", "[graphics][composite]") {
  TestImage src = solid(2, 2, rgb_color{255, 255, 255, 128});
  SECTION("over transparent black") {
    TestImage dst(2, 2);
    CompositeNormal(src.buf, dst.buf, 0, 0, true);
    CHECK(dst.Get(1, 1) == rgb_color{128, 128, 128, 128});
  }
  SECTION("over opaque keeps 255 and without update keeps alpha") {
    TestImage dst = solid(2, 2, rgb_color{0, 0, 0, 255});
    CompositeNormal(src.buf, dst.buf, 0, 0, true);
    CHECK(dst.Get(0, 0).a == 255);
    TestImage clear(2, 2);
    CompositeNormal(src.buf, clear.buf, 0, 0, false);
    CHECK(clear.Get(0, 0).a == 0);
  }
  SECTION("placements that miss change nothing") {
    TestImage dst = solid(3, 3, rgb_color{9, 9, 9, 9});
    const std::vector<uint8_t> before = dst.bytes;
    for (auto [x, y] : {std::pair{3, 0}, {0, 3}, {-2, 0}, {0, -2}})
      CompositeNormal(src.buf, dst.buf, x, y, true);
    CHECK(dst.bytes == before);
    CompositeNormal(src.buf, dst.buf, 2, -1, false);
    CHECK(dst.Get(2, 0).r == QK_MulTable[128][255] + QK_MulTable[127][9]);
    CHECK(dst.Get(1, 0).r == 9);
  }
  SECTION("a bottom-up source lands the right way up") {
    TestImage s(1, 2, 4, true), d(1, 2);
    s.Set(0, 0, rgb_color{1, 0, 0, 255});
    s.Set(0, 1, rgb_color{2, 0, 0, 255});
    CompositeNormal(s.buf, d.buf, 0, 0, true);
    CHECK(d.Get(0, 0).r == 1);
    CHECK(d.Get(0, 1).r == 2);
  }
}

TEST_CASE("the blend pipeline's special cases", "[graphics][composite]") {
  SECTION("over a transparent destination every mode is plain alpha-over") {
    for (int mode = BM_NORMAL; mode <= BM_LUMINOSITY; ++mode) {
      TestImage s = solid(1, 1, rgb_color{200, 50, 10, 255}), d(1, 1);
      CompositeBlendMode(mode, s.buf, d.buf, 0, 0, true);
      CHECK(d.Get(0, 0) == rgb_color{200, 50, 10, 255});
    }
  }
  SECTION("overlay switches branch at 128") {
    TestImage s = solid(3, 1, rgb_color{100, 255, 0, 255}), d(3, 1);
    d.Set(0, 0, rgb_color{127, 255, 0, 255});
    d.Set(1, 0, rgb_color{128, 255, 0, 255});
    CompositeOverlay(s.buf, d.buf, 0, 0, false);
    CHECK(d.Get(0, 0).r == (100 * 127) >> 7);
    CHECK(d.Get(1, 0).r == 255 - ((155 * 127) >> 7));
    CHECK(d.Get(0, 0).g == 255);
  }
  SECTION("add saturates; saturation leaves grey alone; hue of grey is grey") {
    TestImage s = solid(1, 1, rgb_color{200, 10, 100, 255});
    TestImage a = solid(1, 1, rgb_color{100, 10, 200, 255});
    CompositeAdd(s.buf, a.buf, 0, 0, false);
    CHECK(a.Get(0, 0) == rgb_color{255, 20, 255, 255});
    TestImage g = solid(1, 1, rgb_color{90, 90, 90, 255});
    CompositeSaturation(s.buf, g.buf, 0, 0, false);
    CHECK(g.Get(0, 0) == rgb_color{90, 90, 90, 255});
    CompositeHue(s.buf, g.buf, 0, 0, false);
    CHECK(g.Get(0, 0) == rgb_color{90, 90, 90, 255});
  }
  SECTION("colour keeps the destination's luma") {
    TestImage s = solid(1, 1, rgb_color{200, 100, 100, 255});
    TestImage d = solid(1, 1, rgb_color{50, 150, 150, 255});
    CompositeColor(s.buf, d.buf, 0, 0, false);
    const rgb_color c = d.Get(0, 0);
    CHECK(c.r > c.g);
    CHECK(c.g == c.b);
    CHECK(std::abs(int(0.3 * c.r + 0.59 * c.g + 0.11 * c.b + 0.5) - 120) <= 1);
  }
  SECTION("a half-covered destination fades the blend towards the source") {
    TestImage s = solid(1, 1, rgb_color{200, 200, 200, 255});
    TestImage d = solid(1, 1, rgb_color{100, 100, 100, 128});
    CompositeMultiply(s.buf, d.buf, 0, 0, true);
    const int blended = QK_MulTable[200][100];
    CHECK(d.Get(0, 0).r == QK_MulTable[128][blended] + QK_MulTable[127][200]);
    CHECK(d.Get(0, 0).a == 255);
  }
}

TEST_CASE("alpha variants", "[graphics][composite]") {
  TestImage src(3, 1);
  src.Set(0, 0, rgb_color{255, 0, 0, 100});
  src.Set(1, 0, rgb_color{255, 0, 0, 200});
  src.Set(2, 0, rgb_color{255, 0, 0, 255});
  TestImage base(3, 1);
  base.Set(0, 0, rgb_color{0, 0, 255, 0});
  base.Set(1, 0, rgb_color{0, 0, 255, 150});
  base.Set(2, 0, rgb_color{0, 0, 255, 255});
  SECTION("alpha offset") {
    TestImage d = base;
    d.buf.data = d.bytes.data();
    CompositeAlphaOffset(src.buf, d.buf, 0, 0, -128);
    CHECK(d.Get(0, 0) == base.Get(0, 0));
    CHECK(d.Get(2, 0).r == QK_MulTable[127][255]);
    CHECK(d.Get(2, 0).a == 255);
  }
  SECTION("atop, behind, erase, multiply, min") {
    TestImage a = base, b = base, e = base, m = base, n = base;
    for (TestImage* t : {&a, &b, &e, &m, &n})
      t->buf.data = t->bytes.data();
    CompositeAtop(src.buf, a.buf, 0, 0);
    CHECK(a.Get(0, 0) == base.Get(0, 0));
    CHECK(a.Get(2, 0) == rgb_color{255, 0, 0, 255});
    CompositeBehind(src.buf, b.buf, 0, 0);
    CHECK(b.Get(0, 0) == src.Get(0, 0));
    CHECK(b.Get(2, 0) == base.Get(2, 0));
    CHECK(b.Get(1, 0).a == 150 + QK_MulTable[105][200]);
    EraseAlpha(src.buf, e.buf, 0, 0);
    CHECK(e.Get(1, 0).a == 0);
    CHECK(e.Get(2, 0).a == 0);
    MultiplyAlpha(src.buf, m.buf, 0, 0);
    CHECK(m.Get(1, 0).a == QK_MulTable[200][150]);
    CopyWithMinAlpha(src.buf, n.buf, 0, 0);
    CHECK(n.Get(1, 0) == rgb_color{255, 0, 0, 150});
  }
  SECTION("tiled mask with offsets") {
    TestImage mask(2, 1, 1);
    mask.bytes[0] = 255;
    mask.bytes[1] = 0;
    TestImage d = solid(4, 2, rgb_color{1, 1, 1, 200});
    ApplyMaskTiled(mask.buf, d.buf, 1, 0);
    CHECK(d.Get(0, 0).a == 0);
    CHECK(d.Get(1, 0).a == 200);
    CHECK(d.Get(3, 1).a == 200);
  }
}

TEST_CASE("luma key, tiling, scaling and solid colour", "[graphics][composite]") {
  SECTION("LumaKeyCopy replaces strictly inside the band") {
    TestImage s = solid(3, 1, rgb_color{1, 2, 3, 4}), d(3, 1);
    d.Set(0, 0, rgb_color{128, 128, 128, 255});
    d.Set(1, 0, rgb_color{64, 64, 64, 255});
    d.Set(2, 0, rgb_color{192, 192, 192, 255});
    TestImage zero = d;
    zero.buf.data = zero.bytes.data();
    LumaKeyCopy(s.buf, zero.buf, 0.0f);
    CHECK(zero.bytes == d.bytes);
    LumaKeyCopy(s.buf, d.buf, 0.5f);  // band 64 < b < 192
    CHECK(d.Get(0, 0) == rgb_color{1, 2, 3, 4});
    CHECK(d.Get(1, 0).r == 64);
    CHECK(d.Get(2, 0).r == 192);
  }
  SECTION("CompositeTiled reduces the offset into one tile") {
    TestImage s(2, 1);
    s.Set(0, 0, rgb_color{10, 0, 0, 255});
    s.Set(1, 0, rgb_color{20, 0, 0, 255});
    TestImage d(5, 2);
    CompositeTiled(s.buf, d.buf, 3);
    CHECK(d.Get(0, 0).r == 20);
    CHECK(d.Get(1, 1).r == 10);
    CHECK(d.Get(0, 0).a == 0);  // no alpha update
  }
  SECTION("CompositeScaled goes through a scaled copy") {
    TestImage s = solid(1, 1, rgb_color{50, 60, 70, 255}), d(4, 4);
    CompositeScaled(s.buf, d.buf, 1, 1, 2, 2, false, true);
    CHECK(d.Get(2, 2) == rgb_color{50, 60, 70, 255});
    CHECK(d.Get(3, 3).a == 0);
  }
  SECTION("CompositeSolidColor on 32, 16 and 24 bits") {
    TestImage d = solid(1, 1, rgb_color{0, 0, 0, 77});
    CompositeSolidColor(d.buf, rgb_color{255, 255, 255, 128});
    CHECK(d.Get(0, 0) == rgb_color{128, 128, 128, 77});
    TestImage h(1, 1, 2);
    CompositeSolidColor(h.buf, rgb_color{255, 255, 255, 255});
    CHECK(h.Get16(0, 0) == 0xffff);
    TestImage t(2, 1, 3);
    CompositeSolidColor(t.buf, rgb_color{255, 255, 255, 255});
    CHECK(t.bytes[0] == 0);
  }
  SECTION("same-depth buffers other than 4 bytes are copied") {
    TestImage s(2, 1, 2), d(2, 1, 2);
    s.bytes[0] = 0x34;
    CompositeNormal(s.buf, d.buf, 0, 0, true);
    CHECK(d.bytes[0] == 0x34);
    TestImage s3(1, 1, 3), d3(1, 1, 3);
    s3.bytes[0] = 9;
    CompositeNormal(s3.buf, d3.buf, 0, 0, true);
    CHECK(d3.bytes[0] == 0);
  }
}
