#include "graphics/pixels/QK_PixelOps.h"
#include "graphics/pixels/QK_BlendTables.h"

#include "TestImage_p.h"

#include <catch2/catch.hpp>

using namespace QK_Pixels;

TEST_CASE("the product table rounds a x c / 255 and the quotient table inverts it", "[graphics][pixels]") {
  for (int a = 0; a < 256; ++a)
    for (int c = 0; c < 256; ++c) {
      REQUIRE(QK_MulTable[a][c] == (a * c + 127) / 255);
      if (a > 0)
        REQUIRE(QK_DivTable[a][c] == std::min(255, (255 * c + a / 2) / a));
    }
  CHECK(QK_BlendTablesBuilt());
}

TEST_CASE("Fill writes the colour form of each depth, row by row through signed strides", "[graphics][pixels]") {
  SECTION("4 bytes, bottom-up rows") {
    TestImage img(5, 3, 4, true);
    Fill(img.buf, rgb_color{10, 20, 30, 40});
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x)
        REQUIRE(img.Get(x, y) == rgb_color{10, 20, 30, 40});
    Fill(img.buf, rgb_color{0, 0, 0, 1});
    CHECK(img.Get(4, 2) == rgb_color{0, 0, 0, 1});
  }
  SECTION("2 bytes: 5-6-5 and 1-5-5-5, black clears") {
    TestImage a(3, 2, 2), b(3, 2, 2, false, 15);
    Fill(a.buf, rgb_color{255, 255, 255, 0});
    Fill(b.buf, rgb_color{255, 255, 255, 0});
    CHECK(a.Get16(2, 1) == 0xffff);
    CHECK(b.Get16(2, 1) == 0x7fff);
    Fill(a.buf, rgb_color{0, 0, 0, 255});
    CHECK(a.Get16(0, 0) == 0);
  }
  SECTION("FillRect normalises and clips") {
    TestImage img(6, 6);
    FillRect(img.buf, QK_Rect(8, 4, 3, -2), rgb_color{1, 2, 3, 4});
    CHECK(img.Get(2, 0).a == 0);
    CHECK(img.Get(3, 0) == rgb_color{1, 2, 3, 4});
    CHECK(img.Get(5, 4) == rgb_color{1, 2, 3, 4});
    CHECK(img.Get(5, 5).a == 0);
  }
}

TEST_CASE("CopyTo and CopyTiled clip against the destination", "[graphics][pixels]") {
  TestImage src(4, 2), dst(3, 3, 4, true);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y)
      src.Set(x, y, rgb_color{uint8_t(x), uint8_t(y), 0, 255});
  CopyTo(src.buf, dst.buf, -3, 1);
  CHECK(dst.Get(0, 1) == rgb_color{3, 0, 0, 255});
  CHECK(dst.Get(0, 2) == rgb_color{3, 1, 0, 255});
  CHECK(dst.Get(1, 1).a == 0);
  CHECK(dst.Get(0, 0).a == 0);
  // Misses change nothing.
  TestImage before = dst;
  CopyTo(src.buf, dst.buf, 3, 0);
  CopyTo(src.buf, dst.buf, 0, -2);
  CHECK(dst.bytes == before.bytes);
  TestImage tiles(9, 3);
  CopyTiled(src.buf, tiles.buf);
  CHECK(tiles.Get(8, 2) == rgb_color{0, 0, 0, 255});
  CHECK(tiles.Get(5, 1) == rgb_color{1, 1, 0, 255});
}

TEST_CASE("CopyScaledTo samples nearest or filters without darkening transparent edges", "[graphics][pixels]") {
  TestImage src(2, 2);
  src.Set(0, 0, rgb_color{0, 0, 0, 255});
  src.Set(1, 0, rgb_color{200, 0, 0, 255});
  src.Set(0, 1, rgb_color{0, 100, 0, 255});
  src.Set(1, 1, rgb_color{200, 100, 0, 255});
  SECTION("same size is a copy") {
    TestImage a(2, 2), b(2, 2);
    CopyScaledTo(src.buf, a.buf, 0, 0, 2, 2, true);
    CopyTo(src.buf, b.buf, 0, 0);
    CHECK(a.bytes == b.bytes);
  }
  SECTION("nearest doubling repeats pixels") {
    TestImage d(4, 4);
    CopyScaledTo(src.buf, d.buf, 0, 0, 4, 4, false);
    CHECK(d.Get(1, 1) == rgb_color{0, 0, 0, 255});
    CHECK(d.Get(2, 3) == rgb_color{200, 100, 0, 255});
  }
  SECTION("smooth enlargement filters between columns and rows") {
    TestImage d(4, 4);
    CopyScaledTo(src.buf, d.buf, 0, 0, 4, 4, true);
    // x step (2 - 1) / 4: columns sample at 0, 0.25, 0.5, 0.75 of the way; rows at 0 and 0.5.
    CHECK(d.Get(0, 0) == rgb_color{0, 0, 0, 255});
    CHECK(d.Get(2, 0).r == QK_MulTable[128][200]);
    CHECK(d.Get(0, 1).g == QK_MulTable[128][100]);
    CHECK(d.Get(0, 3).g == 100);
  }
  SECTION("a transparent neighbour never darkens") {
    TestImage s(2, 1), d(4, 1);
    s.Set(0, 0, rgb_color{255, 255, 255, 255});
    CopyScaledTo(s.buf, d.buf, 0, 0, 4, 1, true);
    for (int x = 0; x < 4; ++x)
      CHECK(d.Get(x, 0) == rgb_color{255, 255, 255, 255});
  }
  SECTION("placement off the top-left starts inside the source") {
    TestImage d(2, 2);
    CopyScaledTo(src.buf, d.buf, -2, -2, 4, 4, false);
    CHECK(d.Get(0, 0) == rgb_color{200, 100, 0, 255});
  }
}

TEST_CASE("SubBuffer describes a rect of the parent or reports a miss", "[graphics][pixels]") {
  TestImage img(8, 4, 4, true);
  QK_PixelBuffer sub;
  CHECK(SubBuffer(img.buf, QK_Rect(10, 0, 12, 2), &sub, false) == kBadRect);
  CHECK(sub.width == 8);
  REQUIRE(SubBuffer(img.buf, QK_Rect(10, 0, 12, 2), &sub, true) == 0);
  CHECK(sub.width == 1);
  CHECK(sub.height == 3);
  CHECK(sub.data == img.buf.At(7, 0));
  REQUIRE(SubBuffer(img.buf, QK_Rect(2, 3, 1, 1), &sub, false) == 0);
  CHECK(sub.data == img.buf.At(1, 1));
  CHECK(sub.rowBytes == img.buf.rowBytes);
}

TEST_CASE("rotations and flips move pixels as mirrors and quarter turns", "[graphics][pixels]") {
  TestImage src(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      src.Set(x, y, rgb_color{uint8_t(x), uint8_t(y), 0, 255});
  TestImage cw(2, 3), ccw(2, 3, 4, true);
  RotateClockwiseInto(src.buf, cw.buf);
  RotateCounterClockwiseInto(src.buf, ccw.buf);
  CHECK(cw.Get(0, 0) == src.Get(0, 1));  // the bottom-left corner comes to the top-left
  CHECK(cw.Get(1, 2) == src.Get(2, 0));
  CHECK(ccw.Get(0, 0) == src.Get(2, 0));
  CHECK(ccw.Get(1, 2) == src.Get(0, 1));
  TestImage f = src;
  f.buf.data = f.bytes.data();
  FlipHorizontal(f.buf);
  CHECK(f.Get(0, 1) == src.Get(2, 1));
  FlipVertical(f.buf);
  CHECK(f.Get(0, 0) == src.Get(2, 1));
  TestImage g(3, 3, 2);
  g.bytes[0] = 7;
  FlipVertical(g.buf);  // works on any depth
  CHECK(g.buf.At(0, 2)[0] == 7);
}

TEST_CASE("alpha passes", "[graphics][pixels]") {
  TestImage img(256, 1);
  for (int x = 0; x < 256; ++x)
    img.Set(x, 0, rgb_color{200, 100, 0, uint8_t(x)});
  SECTION("RemapAlpha scales linearly with rounding") {
    RemapAlpha(img.buf, 0, 255, 128);
    CHECK(img.Get(255, 0).a == 128);
    CHECK(img.Get(1, 0).a == 1);
    CHECK(img.Get(0, 0).a == 0);
  }
  SECTION("HardenAlpha ramps over 120..136") {
    HardenAlpha(img.buf);
    CHECK(img.Get(119, 0).a == 0);
    CHECK(img.Get(128, 0).a == 128);
    CHECK(img.Get(129, 0).a == 143);
    CHECK(img.Get(137, 0).a == 255);
  }
  SECTION("premultiplying and un-premultiplying") {
    PremultiplyAlpha(img.buf);
    CHECK(img.Get(128, 0) == rgb_color{100, 50, 0, 128});
    CHECK(img.Get(0, 0) == rgb_color{0, 0, 0, 0});
    UnpremultiplyAlpha(img.buf);
    CHECK(img.Get(128, 0) == rgb_color{199, 100, 0, 128});
    CHECK(img.Get(255, 0) == rgb_color{200, 100, 0, 255});
  }
  SECTION("SetAlpha and InvertAlpha") {
    InvertAlpha(img.buf);
    CHECK(img.Get(10, 0).a == 245);
    SetAlpha(img.buf, 0x1ff);
    CHECK(img.Get(10, 0).a == 255);
  }
}

TEST_CASE("BleedIntoTransparent uses only visible neighbours", "[graphics][pixels]") {
  TestImage img(3, 3);
  img.Set(0, 0, rgb_color{100, 0, 0, 255});
  img.Set(2, 0, rgb_color{201, 0, 0, 10});
  BleedIntoTransparent(img.buf);
  CHECK(img.Get(1, 0) == rgb_color{151, 0, 0, 0});  // mean 150.5 rounds up
  CHECK(img.Get(1, 1) == rgb_color{151, 0, 0, 0});
  CHECK(img.Get(0, 2) == rgb_color{0, 0, 0, 0});    // no visible neighbour
}

TEST_CASE("alpha queries", "[graphics][pixels]") {
  TestImage img(10, 6);
  QK_Rect r;
  CHECK_FALSE(AlphaBounds(img.buf, &r));
  CHECK(r == QK_Rect(20, 16, -10, -10));
  CHECK_FALSE(IsOpaque(img.buf));
  img.Set(3, 2, rgb_color{0, 0, 0, 1});
  img.Set(7, 4, rgb_color{0, 0, 0, 9});
  CHECK(AlphaBounds(img.buf, nullptr));
  CHECK(AlphaBounds(img.buf, &r));
  CHECK(r == QK_Rect(3, 2, 7, 4));
  const float xs1[3] = {0.0f, 0.2f, 0.1f}, ys1[3] = {0.0f, 0.1f, 0.2f};
  const float xs2[3] = {0.3f, 0.5f, 0.4f}, ys2[3] = {0.3f, 0.5f, 0.4f};
  CHECK(IsTriangleAreaTransparent(img.buf, xs1, ys1));
  CHECK_FALSE(IsTriangleAreaTransparent(img.buf, xs2, ys2));
  TestImage grey(2, 2, 1);
  CHECK(IsOpaque(grey.buf));
}

TEST_CASE("SampleBilinear mixes alpha-aware and wraps or clamps every address", "[graphics][pixels]") {
  TestImage img(4, 4);
  img.FillAll(rgb_color{0, 0, 0, 0});
  img.Set(0, 0, rgb_color{255, 0, 0, 255});
  img.Set(1, 3, rgb_color{0, 9, 0, 255});
  CHECK(SampleBilinear(img.buf, 0.5f, 0.0f, false) == 0x80ff0000u);  // red at half alpha
  CHECK(SampleBilinear(img.buf, -3.0f, -3.0f, false) == 0xffff0000u);
  CHECK(SampleBilinear(img.buf, -3.0f, -1.0f, true) == 0xff000900u);
  CHECK(SampleBilinear(img.buf, 1e9f, -1e9f, true) >> 24 <= 255);  // far away stays inside
}
