// Offscreen bitmaps: creation forms, DIB loading (with hostile headers), drawing onto a SoftDC.
#include <catch2/catch.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/raster/CPB_Offscreen.h"
#include "engine/raster/2d/CPB_Context2d.h"
#include "engine/raster/platform/CPB_Utilities.h"
#include "engine/raster/platform/CPB_Windows.h"

namespace {

void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// A packed DIB of width x height at depth; pixel (x, y) of the picture (y from the top) has
// bytes b = x + 16 y, g = 100 + y, r = 200 - x (and alpha 7 at 32 bits).
std::vector<uint8_t> packed_dib(int32_t width, int32_t height, int32_t depth, bool topDown) {
  const int32_t row = CPB_DibRowBytes(width, depth);
  const int32_t entries = depth <= 8 ? 1 << depth : 0;
  std::vector<uint8_t> v(40 + 4 * entries + static_cast<size_t>(row) * height);
  put32(v, 0, 40);
  put32(v, 4, static_cast<uint32_t>(width));
  put32(v, 8, static_cast<uint32_t>(topDown ? -height : height));
  put16(v, 12, 1);
  put16(v, 14, static_cast<uint32_t>(depth));
  const size_t rows = 40 + 4 * entries;
  for (int32_t y = 0; y < height; ++y) {
    const int32_t stored = topDown ? y : height - 1 - y;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = &v[rows + static_cast<size_t>(stored) * row + x * (depth / 8)];
      if (depth == 8) {
        p[0] = static_cast<uint8_t>(x + 16 * y);
        continue;
      }
      p[0] = static_cast<uint8_t>(x + 16 * y);
      p[1] = static_cast<uint8_t>(100 + y);
      p[2] = static_cast<uint8_t>(200 - x);
      if (depth == 32) p[3] = 7;
    }
  }
  return v;
}

std::vector<uint8_t> with_file_header(const std::vector<uint8_t>& dib) {
  std::vector<uint8_t> file(14);
  file[0] = 'B';
  file[1] = 'M';
  put32(file, 2, static_cast<uint32_t>(14 + dib.size()));
  file.insert(file.end(), dib.begin(), dib.end());
  return file;
}

}  // namespace

TEST_CASE("offscreens are created at every depth, in both forms and row orders", "[raster]") {
  struct Case {
    int32_t width, depth;
    bool section, topDown;
    int32_t rowBytes, rowPad, palette;
  };
  const Case cases[] = {
      {100, 24, false, true, 300, 0, 0}, {101, 24, true, false, 304, 1, 0},
      {9, 1, true, true, 4, 3, 2},       {10, 8, false, false, 12, 2, 256},
      {3, 16, false, true, 8, 2, 0},     {5, 32, true, false, 20, 0, 0},
  };
  const int32_t live = CPB_Offscreen::LiveCount();
  for (const Case& c : cases) {
    INFO("depth " << c.depth << " width " << c.width);
    CPB_Offscreen o(c.width, 4, c.depth, c.topDown, c.section);
    REQUIRE(o.fValid);
    CHECK(o.GetRowBytes() == c.rowBytes);
    CHECK(o.GetRowPad() == c.rowPad);
    CHECK(o.GetPaletteSize() == c.palette);
    CHECK(o.IsTopDown() == c.topDown);
    CHECK(o.HasSection() == c.section);
    CHECK(o.GetImageSize() == c.rowBytes * 4);
    CHECK(o.fDesc.valid == 1);
    CHECK(o.fDesc.topDown == (c.topDown ? 1u : 0u));
    CHECK(o.fDesc.depth == c.depth);
    CHECK(CPB_Offscreen::LiveCount() == live + 1);
  }
  CHECK(CPB_Offscreen::LiveCount() == live);

  // A zero size is one pixel; depth 0 is the screen's 32 bits, plain layout.
  CPB_Offscreen tiny(0, 0, 0, true, false);
  REQUIRE(tiny.fValid);
  CHECK(tiny.GetWidth() == 1);
  CHECK(tiny.GetHeight() == 1);
  CHECK(tiny.GetDepth() == 32);
  CHECK(tiny.fFormat == 0);
  // The 8-bit palette is a descending grey ramp; a 1-bit section's is black then white.
  CPB_Offscreen grey(2, 2, 8, true, false);
  CHECK(grey.GetPalette()[0] == 0x00FFFFFFu);
  CHECK(grey.GetPalette()[255] == 0u);
  CPB_Offscreen mono(2, 2, 1, true, true);
  CHECK(mono.GetPalette()[0] == 0u);
  CHECK(mono.GetPalette()[1] == 0x00FFFFFFu);
  // Refused sizes and depths leave the offscreen invalid.
  CHECK_FALSE(CPB_Offscreen(70000, 70000, 32, true, false).fValid);
  CHECK_FALSE(CPB_Offscreen(4, 4, 12, true, false).fValid);
  CHECK(CPB_Offscreen::LiveCount() == live + 3);  // tiny, grey, mono; the refused gave theirs back
}

TEST_CASE("offscreen pixels, locks, draw modes and copies", "[raster]") {
  CPB_Offscreen o(4, 3, 24, false, true);
  REQUIRE(o.fValid);
  const uint8_t px[4] = {1, 2, 3, 4};
  o.SetPixel(0, 2, px);
  uint8_t out[4];
  o.GetPixel(-5, 3 + 3, out);  // clamped to (0, 2)
  CHECK(out[0] == 1);
  CHECK(out[2] == 3);
  CHECK(out[3] == 255);  // 24 bits read alpha 255
  // Bottom-up: the picture's last row is the first stored row.
  CHECK(o.GetBits()[0] == 1);

  SoftDC* dc = o.LockDC();
  REQUIRE(dc);
  CHECK(o.LockDC() == dc);
  CHECK(o.UnlockDC());
  CHECK(o.DCLocks() == 1);
  CHECK(o.UnlockDC());
  CHECK_FALSE(o.UnlockDC());

  CHECK_FALSE(o.SetDrawMode(1));
  CHECK(o.DrawMode() == 0);

  CPB_Offscreen copy(o);
  REQUIRE(copy.fValid);
  CHECK(std::memcmp(copy.GetBits(), o.GetBits(), static_cast<size_t>(o.GetImageSize())) == 0);
  CPB_Offscreen block(4, 3, 24, false, false);
  CPB_Offscreen failed(block);  // a one-block offscreen has no context to draw into
  CHECK_FALSE(failed.fValid);

  // No screen or window can be captured.
  const CPB_Rect r{0, 0, 2, 2};
  CPB_Offscreen captured;
  CHECK(captured.CreateFromDC(dc, &r, 32, true, true));
  CHECK_FALSE(captured.fValid);
  CHECK_FALSE(captured.CreateFromWindow(nullptr, &r, 32, true, true, false));
  CHECK_FALSE(captured.CreateFromDC(dc, nullptr, 32, true, true));
}

TEST_CASE("drawing offscreens onto a context", "[raster]") {
  // A bottom-up one-block bitmap whose rows are numbered: drawing (0, 0, w, 2) shows the top.
  CPB_Offscreen bits(3, 6, 32, false, false);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      const uint8_t v[4] = {static_cast<uint8_t>(y), static_cast<uint8_t>(x), 0, 255};
      bits.SetPixelUnchecked(x, y, v);
    }
  CPB_Offscreen target(6, 4, 32, true, true);
  const CPB_Rect source{0, 0, 3, 2};
  const CPB_Rect destination{0, 0, 6, 4};  // doubled both ways
  REQUIRE(bits.CopyRectTo(&target, &destination, &source));
  uint8_t out[4];
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      target.GetPixel(x, y, out);
      CHECK(out[0] == y / 2);
      CHECK(out[1] == x / 2);
    }
  // Empty rectangles draw nothing and succeed; a missing context fails.
  const CPB_Rect empty{2, 2, 2, 5};
  CHECK(bits.CopyRectTo(&target, &empty, nullptr));
  CHECK_FALSE(bits.Draw(nullptr, nullptr, nullptr));
  CHECK_FALSE(bits.CopyTo(&bits));  // a one-block target gives no context
  CPB_Offscreen small(2, 2, 32, true, false);
  const uint8_t white[4] = {255, 255, 255, 255};
  for (int i = 0; i < 4; ++i) small.SetPixel(i & 1, i >> 1, white);
  const CPB_Point at{3, 2};
  REQUIRE(small.CopyAnchored(&target, &at, 8));  // bottom-right corner at the point
  target.GetPixel(1, 0, out);
  CHECK(out[2] == 255);
  target.GetPixel(2, 1, out);
  CHECK(out[2] == 255);
  target.GetPixel(3, 2, out);
  CHECK(out[2] == 0);
  target.GetPixel(0, 1, out);
  CHECK(out[2] == 0);
  // 24-bit into 32-bit converts.
  CPB_Offscreen rgb(1, 1, 24, true, false);
  const uint8_t c[4] = {10, 20, 30, 0};
  rgb.SetPixel(0, 0, c);
  const CPB_Rect one{5, 3, 6, 4};
  REQUIRE(rgb.CopyToRect(&target, &one));
  target.GetPixel(5, 3, out);
  CHECK((out[0] == 10 && out[1] == 20 && out[2] == 30 && out[3] == 255));
}

TEST_CASE("DIBs load with depth conversion and row order", "[raster]") {
  for (const bool topDown : {false, true}) {
    const std::vector<uint8_t> dib = packed_dib(5, 3, 24, topDown);
    CPB_Offscreen o;
    REQUIRE(o.CreateFromPackedDib(dib.data(), dib.size(), 32, 1, false));
    CHECK(o.IsTopDown());
    uint8_t out[4];
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x) {
        o.GetPixel(x, y, out);
        CHECK(out[0] == x + 16 * y);
        CHECK(out[1] == 100 + y);
        CHECK(out[2] == 200 - x);
        CHECK(out[3] == 255);
      }
    // 32 to 24 keeps the three colour bytes; -1 keeps the DIB's depth and order.
    const std::vector<uint8_t> dib32 = packed_dib(5, 3, 32, topDown);
    REQUIRE(o.CreateFromPackedDib(dib32.data(), dib32.size(), 24, -1, true));
    CHECK(o.IsTopDown() == topDown);
    o.GetPixel(4, 2, out);
    CHECK((out[0] == 4 + 32 && out[1] == 102 && out[2] == 196));
    REQUIRE(o.CreateFromPackedDib(dib32.data(), dib32.size(), -1, -1, false));
    o.GetPixel(1, 1, out);
    CHECK(out[3] == 7);
  }
  // 8 bits into 32 is not a conversion this loader makes.
  const std::vector<uint8_t> grey = packed_dib(4, 2, 8, false);
  CPB_Offscreen o;
  CHECK_FALSE(o.CreateFromPackedDib(grey.data(), grey.size(), 32, -1, false));
  REQUIRE(o.CreateFromPackedDib(grey.data(), grey.size(), -1, 1, false));
  CHECK(o.GetBits()[1] == 1);
  CHECK(o.GetBits()[o.GetRowBytes()] == 16);
  CHECK(o.GetPalette()[0] == 0x00FFFFFFu);  // the grey ramp stays
}

TEST_CASE("DIB resources and the loader callback", "[raster]") {
  static const std::vector<uint8_t> dib = packed_dib(3, 2, 24, false);
  static int releases = 0;
  releases = 0;
  const CPB_DibLoader loader = [](int32_t id, const CPB_BitmapInfoHeader** header,
                                  const void** bits, size_t* bytes) -> int32_t {
    if (id != 7) return 1;
    *header = reinterpret_cast<const CPB_BitmapInfoHeader*>(dib.data());
    *bits = nullptr;
    *bytes = dib.size();
    return 0;
  };
  const CPB_DibRelease release = [] { ++releases; };
  CPB_Offscreen o;
  CHECK(o.CreateFromResource(nullptr, 7, -1, -1, false, false, loader, release));
  CHECK(o.GetWidth() == 3);
  CHECK_FALSE(o.CreateFromResource(nullptr, 8, -1, -1, false, false, loader, release));
  CHECK_FALSE(o.fValid);
  CHECK(releases == 2);

  // Rows handed out apart from the header are read only as far as the bytes given.
  const CPB_DibLoader apart = [](int32_t id, const CPB_BitmapInfoHeader** header,
                                 const void** bits, size_t* bytes) -> int32_t {
    *header = reinterpret_cast<const CPB_BitmapInfoHeader*>(dib.data());
    *bits = dib.data() + 40;
    *bytes = static_cast<size_t>(id);
    return 0;
  };
  CHECK(o.CreateFromResource(nullptr, 2 * 12, -1, -1, false, false, apart, release));  // 2 rows
  CHECK_FALSE(o.CreateFromResource(nullptr, 2 * 12 - 1, -1, -1, false, false, apart, release));

  const std::vector<uint8_t> file = with_file_header(dib);
  std::vector<uint8_t> notBmp = file;
  notBmp[0] = 'X';
  static int module;
  CPB_ClearDibResources();
  CPB_AddDibResource(&module, 3, file.data(), file.size());
  CPB_AddDibResource(&module, 4, notBmp.data(), notBmp.size());
  CHECK(o.CreateFromResource(&module, 3, 32, 1, true, true, nullptr, nullptr));
  CHECK(o.GetDepth() == 32);
  CHECK_FALSE(o.CreateFromResource(&module, 4, 32, 1, true, true, nullptr, nullptr));
  CHECK_FALSE(o.CreateFromResource(&module, 5, 32, 1, true, true, nullptr, nullptr));
  CPB_ClearDibResources();
}

TEST_CASE("damaged DIB headers are refused without reading past the data", "[raster]") {
  const std::vector<uint8_t> good = packed_dib(4, 4, 24, false);
  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
    int bytes;
  };
  const Damage damages[] = {
      {"huge width", 4, 0x7FFFFFFF, 4},   {"huge height", 8, 0x7FFFFFFF, 4},
      {"lowest height", 8, 0x80000000u, 4}, {"zero width", 4, 0, 4},
      {"zero height", 8, 0, 4},             {"zero planes", 12, 0, 2},
      {"run-length compression", 16, 1, 4}, {"bit fields", 16, 3, 4},
      {"odd depth", 14, 12, 2},             {"header size past the data", 0, 100000, 4},
      {"too many colours", 32, 300, 4},
  };
  for (const Damage& d : damages) {
    INFO(d.what);
    std::vector<uint8_t> bad = good;
    if (d.bytes == 2)
      put16(bad, d.at, d.value);
    else
      put32(bad, d.at, d.value);
    if (std::string(d.what) == "too many colours") put16(bad, 14, 8);
    CPB_Offscreen o;
    CHECK_FALSE(o.CreateFromPackedDib(bad.data(), bad.size(), -1, -1, false));
    CHECK_FALSE(o.fValid);
  }
  // Rows cut short, at every length.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    CPB_Offscreen o;
    CHECK_FALSE(o.CreateFromPackedDib(good.data(), cut, -1, -1, false));
  }
}

TEST_CASE("BMP files written by ImageMagick load with their pixels", "[raster]") {
  if (std::system("convert -version > /dev/null 2>&1") != 0) {
    WARN("ImageMagick is not installed: skipped");
    return;
  }
  // A 5 x 3 PPM of known colours, turned into 24-bit bottom-up BMP by ImageMagick.
  const std::string ppm = "raster_offscreen_test.ppm", bmp = "raster_offscreen_test.bmp";
  {
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n5 3\n255\n";
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) out << char(40 * x) << char(60 * y) << char(x * y * 10);
  }
  REQUIRE(std::system(("convert " + ppm + " -type TrueColor BMP3:" + bmp).c_str()) == 0);
  std::ifstream in(bmp, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  std::remove(ppm.c_str());
  std::remove(bmp.c_str());
  static int module;
  CPB_ClearDibResources();
  REQUIRE(CPB_AddDibResource(&module, 1, file.data(), file.size()));
  CPB_Offscreen o;
  REQUIRE(o.CreateFromResource(&module, 1, 32, 1, false, true, nullptr, nullptr));
  uint8_t px[4];
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      o.GetPixel(x, y, px);
      CHECK((px[2] == 40 * x && px[1] == 60 * y && px[0] == x * y * 10 && px[3] == 255));
    }
  CPB_ClearDibResources();
}

TEST_CASE("the 2D context's own offscreen: sizes, locks and presenting", "[raster]") {
  CPB_Context2d context;
  REQUIRE(context.SetSize(1, 0, 16));  // at least 2 x 2, drawn at the screen's 32 bits
  CHECK(context.GetWidth() == 2);
  CHECK(context.GetDepth() == 32);
  REQUIRE(context.SetSize(8, 6, 0));
  CPB_Offscreen* first = context.GetOffscreen();
  REQUIRE(context.SetSize(8, 6, 32));
  CHECK(context.GetOffscreen() == first);  // same size and depth: kept

  SoftDC* dc = context.GetDC();
  REQUIRE(dc);
  CHECK(context.GetDC() == dc);
  CHECK(first->DCLocks() == 1);
  context.ReleaseDC();
  context.ReleaseDC();
  CHECK(first->DCLocks() == 0);

  CHECK(context.SetDrawDibMode(true));  // asked, but DrawDib does not exist here
  CHECK_FALSE(context.IsDrawDibMode());

  const float red[3] = {1, 0, 0};
  context.SetColor(red);
  context.FillRect(nullptr);
  CPB_Offscreen screen(12, 10, 32, true, true);
  context.SetOrigin(3, 2);
  REQUIRE(context.Present(screen.LockDC()));
  screen.UnlockDC();
  uint8_t px[4];
  screen.GetPixel(3, 2, px);
  CHECK(px[2] == 255);
  screen.GetPixel(10, 7, px);
  CHECK(px[2] == 255);
  screen.GetPixel(11, 8, px);
  CHECK(px[2] == 0);
  screen.GetPixel(2, 2, px);
  CHECK(px[2] == 0);
  CHECK_FALSE(context.PresentToWindow(nullptr, true));

  // Freeing the offscreen forgets its pixels, so drawing cannot reach freed memory.
  context.FreeOffscreen();
  CHECK(context.GetBitmap()->pixels == nullptr);
  context.FillRect(nullptr);
  CHECK_FALSE(context.Present(&*screen.LockDC()));
  screen.UnlockDC();
}

TEST_CASE("the screen layer answers as one screen without windows", "[raster]") {
  int32_t r = 0, g = 0, b = 0;
  CHECK(CPB_GetScreenChannelBits(&r, &g, &b) == 32);
  CHECK((r == 8 && g == 8 && b == 8));
  CPB_Rect screen;
  REQUIRE(CPB_GetWindowBounds(nullptr, false, &screen));
  CHECK((screen.right == kCPB_ScreenWidth && screen.bottom == kCPB_ScreenHeight));
  int window;
  CPB_Rect bounds{1, 2, 3, 4};
  CHECK_FALSE(CPB_GetWindowBounds(&window, true, &bounds));
  CHECK(bounds.IsEmpty());
  CHECK_FALSE(CPB_CenterWindow(&window, nullptr));
  struct Fit {
    CPB_Rect in;
    uint32_t flags;
    CPB_Rect out;
  };
  const Fit fits[] = {
      {{-50, 10, 50, 110}, 2, {0, 10, 100, 110}},
      {{1900, 1070, 2000, 1170}, 2, {1820, 980, 1920, 1080}},
      {{0, 0, 100, 60}, 1, {910, 510, 1010, 570}},
      {{-10, -10, 3000, 2000}, 2, {0, 0, 3010, 2010}},  // larger: aligned top-left
  };
  for (const Fit& f : fits) {
    CPB_Rect rect = f.in;
    CPB_FitRectToNearestMonitor(&rect, f.flags);
    CHECK(CPB_RectEqual(&rect, &f.out));
  }
  CPB_Rect kept{0, 0, 10, 10};
  CPB_FitRectToMonitor(nullptr, &kept, 1);  // no such monitor: unchanged
  CHECK(kept.left == 0);

  // Pixel buffers blit onto a context in either row order; a target past the buffer shrinks.
  for (const bool topDown : {true, false}) {
    CPB_Offscreen picture(4, 4, 32, topDown, false);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x) {
        const uint8_t px[4] = {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0, 255};
        picture.SetPixel(x, y, px);
      }
    CPB_Offscreen screenBits(8, 8, 32, true, true);
    const CPB_Rect from{1, 2, 3, 4}, to{0, 0, 2, 2};
    REQUIRE(CPB_BlitPixelBuffer(screenBits.LockDC(), &picture.fDesc, &to, &from));
    screenBits.UnlockDC();
    uint8_t out[4];
    screenBits.GetPixel(0, 0, out);
    CHECK((out[0] == 1 && out[1] == 2));
    screenBits.GetPixel(1, 1, out);
    CHECK((out[0] == 2 && out[1] == 3));
  }
  CHECK_FALSE(CPB_BlitPixelBuffer(nullptr, nullptr, nullptr, nullptr));
}
