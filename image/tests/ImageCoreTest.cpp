#include "image/core/JMIText_p.h"
#include "image/core/JMImage.h"
#include "image/core/JMImageWorld.h"
#include "image/formats/JMIFreeImage.h"
#include "image/formats/JMIOpenEXR.h"

#include <catch2/catch.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

TEST_CASE("registry lists FreeImage first and OpenEXR second", "[image][core]") {
  JMImageWorld* world = GetImageWorld();
  REQUIRE(world->ReadableFormats().size() == 2);
  REQUIRE(world->WritableFormats().size() == 2);
  CHECK(dynamic_cast<JMIFreeImageFormat*>(world->ReadableFormats()[0]));
  CHECK(dynamic_cast<JMIOpenEXRFormat*>(world->ReadableFormats()[1]));
  CHECK(world->GetProcessorCount() >= 1);
  CHECK(gJMIFourLaneConversion);

  std::unique_ptr<JMImageDestination> dest(world->CreateDestination("anything.xyz"));
  REQUIRE(dest);
  CHECK(dynamic_cast<JMIFreeImageDestination*>(dest.get()));
  CHECK(dest->WriteImage(nullptr) == -1);
}

TEST_CASE("OpenSourceUTF8 refuses null, malformed and over-long paths", "[image][core]") {
  JMImageWorld* world = GetImageWorld();
  CHECK(world->OpenSourceUTF8(nullptr) == nullptr);
  CHECK(world->OpenSourceUTF8("\xC3(") == nullptr);
  // Overlong forms: NUL, '/' and a two-byte letter spelt longer than they need.
  for (const char* overlong : {"a\xC0\x80.png", "\xC1\xBF", "\xE0\x80\xAF", "\xF0\x80\x81\x81"}) {
    char16_t wide[8];
    CHECK_FALSE(JMIUtf8ToUtf16(overlong, wide, 8));
  }
  char16_t wide[8];
  CHECK(JMIUtf8ToUtf16("\xC2\x80\xE0\xA0\x80", wide, 8));
  std::string longPath(1024, 'a');
  CHECK(world->OpenSourceUTF8(longPath.c_str()) == nullptr);
  CHECK(world->OpenSourceUTF8("no-such-file.png") == nullptr);
}

TEST_CASE("memory images address rows and report their layout", "[image][core]") {
  std::unique_ptr<JMIMemoryBitmap96> m96(JMINewMemoryBitmap96(4, 2));
  REQUIRE(m96);
  CHECK(m96->GetRowBytes() == 48);
  CHECK(m96->GetChannelOrder() == kJMIOrderBGR);
  CHECK(m96->GetSampleKind() == kJMISampleFloat);
  std::unique_ptr<JMIMemoryBitmap128> m128(JMINewMemoryBitmap128(3, 3));
  CHECK(m128->GetRowBytes() == 48);
  CHECK(m128->GetChannelOrder() == kJMIOrderRGBA);

  uint32_t pixels[6] = {};
  JMIMemoryBitmap32 up(2, 3, pixels, 8, true);
  CHECK(up.GetRow(0) == reinterpret_cast<uint8_t*>(pixels + 4));
  CHECK(up.GetRow(2) == reinterpret_cast<uint8_t*>(pixels));
  CHECK(up.GetRow(3) == nullptr);
  JMIMemoryBitmap32 down(2, 3, pixels, 8, false);
  CHECK(down.GetRow(0) == reinterpret_cast<uint8_t*>(pixels));
}

TEST_CASE("rectangle copies reorder channels and respect their preconditions", "[image][core]") {
  uint8_t src[8] = {10, 20, 30, 40, 50, 60, 70, 80};  // B G R A per pixel
  uint8_t dst[8] = {};
  JMIMemoryBitmap32 a(2, 1, src, 8, false, kJMIOrderBGRA);
  JMIMemoryBitmap32 b(2, 1, dst, 8, false, kJMIOrderRGBA);
  a.CopyTo(&b);
  const uint8_t swapped[8] = {30, 20, 10, 40, 70, 60, 50, 80};
  CHECK(std::memcmp(dst, swapped, 8) == 0);

  uint8_t untouched[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  JMIMemoryBitmap32 c(2, 1, untouched, 8, false);
  a.CopyRectTo(&c, JMIRect{0, 1, 1, 1});  // left == right
  float floats[8] = {};
  JMIMemoryBitmap128 f(2, 1, floats, 32, false);
  a.CopyTo(&f);  // different depth
  a.CopyRectTo(&c, JMIRect{0, 0, 2, 2});  // below the bottom
  for (uint8_t v : untouched)
    CHECK(v == 1);
  for (float v : floats)
    CHECK(v == 0.0f);
}

TEST_CASE("float rows of 8-bit images give alpha, red, green, blue", "[image][core]") {
  uint8_t px[4] = {51, 102, 255, 0};  // B G R A
  JMIMemoryBitmap32 image(1, 1, px, 4, false);
  float* row = image.GetRowFloat(0);
  REQUIRE(row);
  CHECK(row[0] == 0.0f);
  CHECK(row[1] == 1.0f);
  CHECK(row[2] == Approx(0.4));
  CHECK(row[3] == Approx(0.2));
  CHECK(image.GetRowFloat(1) == nullptr);
}
