#include "foundation/QK_Palette.h"

#include "foundation/QK_PixelBuffer.h"

#include <catch2/catch.hpp>

#include <vector>

namespace {

// The nearest entry to a cell centre by a plain search, lowest slot winning ties.
int nearest_slot(const QK_Palette& p, int r5, int g5, int b5) {
  const int r = 8 * r5 + 4, g = 8 * g5 + 4, b = 8 * b5 + 4;
  int best = 0, bestDist = -1;
  for (int s = 0; s < 256; ++s) {
    const uint32_t c = p.fEntries[s];
    const int dr = int((c >> 16) & 0xFF) - r, dg = int((c >> 8) & 0xFF) - g, db = int(c & 0xFF) - b;
    const int d = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = s;
    }
  }
  return best;
}

void check_lookup(const QK_Palette& p) {
  REQUIRE(p.fLookup);
  for (int r5 = 0; r5 < 32; ++r5)
    for (int g5 = 0; g5 < 32; ++g5)
      for (int b5 = 0; b5 < 32; b5 += 3)
        REQUIRE(p.fLookup[r5 * 1024 + g5 * 32 + b5] == nearest_slot(p, r5, g5, b5));
}

// A 4-byte image (blue, green, red, alpha) with rows padded to show row bytes are honoured.
struct Image {
  std::vector<uint8_t> bytes;
  QK_PixelBuffer buffer;
  Image(int w, int h) : bytes(size_t(w * 4 + 8) * h, 0xEE) {
    buffer.data = bytes.data();
    buffer.width = w;
    buffer.height = h;
    buffer.bytesPerPixel = 4;
    buffer.rowBytes = w * 4 + 8;
  }
  void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    uint8_t* p = bytes.data() + y * buffer.rowBytes + 4 * x;
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
  }
  void Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    for (int y = 0; y < buffer.height; ++y)
      for (int x = 0; x < buffer.width; ++x)
        Set(x, y, r, g, b, a);
  }
};

} // namespace

TEST_CASE("the default palette holds the built-in table and its lookup finds the nearest",
          "[foundation]") {
  REQUIRE(QK_ResetDefaultPalette() == 0);
  const QK_Palette& p = *QK_DefaultPalette();
  REQUIRE(p.fCount == 256);
  struct Slot {
    int slot;
    uint32_t colour;
  };
  const Slot slots[] = {{0, 0xFF000000}, {1, 0xFF080808}, {31, 0xFFF8F8F8}, {32, 0xFF0000FF},
                        {41, 0xFF00001E}, {42, 0xFFFF0000}, {44, 0xFFCB0000}, {52, 0xFF00FF00},
                        {61, 0xFF001E00}, {62, 0xFF009833}, {63, 0xFFFFFFFF}, {64, 0xFFCBFFFF},
                        {65, 0xFFCBFFCB}, {69, 0xFFCBFF00}, {152, 0xFFE68600}, {189, 0xFFFFAF13},
                        {229, 0xFFFFE346}, {255, 0xFFFFFFFF}};
  for (const Slot& s : slots) {
    INFO("slot " << s.slot);
    CHECK(p.fEntries[s.slot] == s.colour);
  }
  for (int i = 0; i < 256; ++i)
    REQUIRE((p.fEntries[i] >> 24) == 0xFF);
  CHECK(p.IndexOf(0, 0, 0) == 0);
  CHECK(p.IndexOf(255, 255, 255) == 63); // the first white
  check_lookup(p);
}

TEST_CASE("SetColors fills the unused slots with entry 0 and refuses what does not fit",
          "[foundation]") {
  QK_Palette p;
  const uint8_t three[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128};
  REQUIRE(p.SetColors(3, three) == 0);
  CHECK(p.fCount == 3);
  CHECK(p.fEntries[0] == 0xFFFF0000);
  CHECK(p.fEntries[2] == 0x800000FF);
  for (int i = 3; i < 256; ++i)
    REQUIRE(p.fEntries[i] == p.fEntries[0]);
  for (int i = 0; i < 32768; ++i)
    REQUIRE(p.fLookup[i] < 3);
  check_lookup(p);

  std::vector<uint8_t> many(257 * 4, 7);
  CHECK(p.SetColors(257, many.data()) == QK_PALETTE_FAILED);
  CHECK(p.SetColors(0, three) == QK_PALETTE_FAILED);
  CHECK(p.fCount == 3); // left as it was
  CHECK(p.SetColors(256, many.data()) == 0);
}

TEST_CASE("BuildFromImage reduces an image by median cut", "[foundation]") {
  QK_Palette p;
  SECTION("a single colour moves box to box") {
    Image img(4, 3);
    img.Fill(10, 200, 30);
    REQUIRE(p.BuildFromImage(img.buffer, 5) == 0);
    REQUIRE(p.fCount == 7);
    CHECK(p.fEntries[0] == 0xFF000000);
    CHECK(p.fEntries[1] == 0xFFFFFFFF);
    for (int i = 2; i < 6; ++i)
      CHECK(p.fEntries[i] == 0xFF000000);
    CHECK(p.fEntries[6] == 0xFF0AC81E);
  }
  SECTION("one requested colour gives two") {
    Image img(2, 2);
    img.Fill(1, 2, 3);
    REQUIRE(p.BuildFromImage(img.buffer, 1) == 0);
    CHECK(p.fCount == 4);
  }
  SECTION("two colours split apart and average with halves away from zero") {
    Image img(4, 2);
    img.Fill(250, 0, 0);
    img.Set(0, 1, 0, 0, 200);
    img.Set(1, 1, 0, 0, 201);
    img.Set(2, 1, 0, 0, 201);
    img.Set(3, 1, 0, 0, 201);
    REQUIRE(p.BuildFromImage(img.buffer, 2) == 0);
    REQUIRE(p.fCount == 4);
    // Red is the dominant channel (extent 250); the reds move to the new box.
    CHECK(p.fEntries[2] == 0xFF0000C9); // (200 + 3 * 201) / 4 = 200.75 -> 201
    CHECK(p.fEntries[3] == 0xFFFA0000);
    check_lookup(p);
  }
  SECTION("nearly transparent pixels do not count") {
    Image img(2, 1);
    img.Set(0, 0, 255, 255, 0, 12);
    img.Set(1, 0, 0, 100, 0, 13);
    REQUIRE(p.BuildFromImage(img.buffer, 2) == 0);
    CHECK(p.fEntries[2] == 0xFF000000);
    CHECK(p.fEntries[3] == 0xFF006400);
  }
  SECTION("255 requested colours still fit the table") {
    Image img(16, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        img.Set(x, y, uint8_t(x * 16), uint8_t(y * 16), uint8_t(x * y));
    REQUIRE(p.BuildFromImage(img.buffer, 255) == 0);
    CHECK(p.fCount == 256);
    check_lookup(p);
  }
  SECTION("an empty image gives black, white and blacks; other pixel sizes are refused") {
    QK_PixelBuffer empty;
    empty.bytesPerPixel = 4;
    REQUIRE(p.BuildFromImage(empty, 3) == 0);
    CHECK(p.fCount == 5);
    CHECK(p.fEntries[4] == 0xFF000000);
    Image img(2, 2);
    img.buffer.bytesPerPixel = 3;
    CHECK(p.BuildFromImage(img.buffer, 3) == QK_PALETTE_FAILED);
    CHECK(p.fCount == 5);
  }
}
