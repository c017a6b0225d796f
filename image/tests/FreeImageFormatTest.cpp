#include "image/core/JMImage.h"
#include "image/core/JMImageWorld.h"
#include "image/formats/JMIFreeImage.h"
#include "image/tests/ImageTestFiles.h"

#include <FreeImage.h>
#include <catch2/catch.hpp>

#include <cstring>
#include <memory>

namespace {

// A 3 x 2 24-bit picture, top row red, green, blue; bottom row white, black, grey. Saved by
// FreeImage itself, whose rows run bottom-up.
std::string make_rgb24(const char* name, FREE_IMAGE_FORMAT fif) {
  JMIFreeImageInitOnce();
  FIBITMAP* dib = FreeImage_Allocate(3, 2, 24);
  const uint8_t top[9] = {0, 0, 255, 0, 255, 0, 255, 0, 0};  // B G R
  const uint8_t bottom[9] = {255, 255, 255, 0, 0, 0, 128, 128, 128};
  memcpy(FreeImage_GetScanLine(dib, 1), top, 9);
  memcpy(FreeImage_GetScanLine(dib, 0), bottom, 9);
  std::string path = test_path(name);
  REQUIRE(FreeImage_Save(fif, dib, path.c_str(), 0));
  FreeImage_Unload(dib);
  return path;
}

std::unique_ptr<JMImage> open_image(const std::string& path) {
  std::unique_ptr<JMImageSource> source(GetImageWorld()->OpenSourceUTF8(path.c_str()));
  REQUIRE(source);
  std::unique_ptr<JMImage> image(source->CreateImage(0));
  REQUIRE(image);
  return image;
}

}  // namespace

TEST_CASE("24-bit files give top-down 32-bit rows in blue, green, red, alpha", "[image][freeimage]") {
  for (auto [name, fif] : {std::pair{"rgb24.png", FIF_PNG}, {"rgb24.bmp", FIF_BMP},
                           {"rgb24.tga", FIF_TARGA}, {"rgb24.tif", FIF_TIFF}}) {
    INFO(name);
    std::string path = make_rgb24(name, fif);
    std::unique_ptr<JMImage> image = open_image(path);
    CHECK(image->GetWidth() == 3);
    CHECK(image->GetHeight() == 2);
    CHECK(image->GetResolutionX() == 72);
    CHECK(image->GetChannelOrder() == kJMIOrderBGRA);
    CHECK(image->GetSampleKind() == kJMISample8);
    const uint8_t* row = image->GetRow32(0);
    REQUIRE(row);
    const uint8_t expectTop[12] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255};
    CHECK(std::memcmp(row, expectTop, 12) == 0);
    auto* fi = dynamic_cast<JMIFreeImage*>(image.get());
    REQUIRE(fi);
    if (fi->GetBitsPerPixel() == 24)
      CHECK(image->GetRow(0) == FreeImage_GetScanLine(fi->Bitmap(), 1));
    CHECK(image->GetRow32(2) == nullptr);

    // Copy into a bottom-up 32-bit memory image, as the callers do.
    uint8_t mem[24] = {};
    JMIMemoryBitmap32 target(3, 2, mem, 12, true);
    image->CopyTo(&target);
    CHECK(std::memcmp(mem + 12, expectTop, 12) == 0);
  }
}

TEST_CASE("16-bit and float pictures convert rows as the texture code expects", "[image][freeimage]") {
  JMIFreeImageInitOnce();
  SECTION("16-bit RGB divides by 65525 and copies bottom row first into 96-bit memory") {
    FIBITMAP* dib = FreeImage_AllocateT(FIT_RGB16, 2, 2);
    FIRGB16* top = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(dib, 1));
    FIRGB16* bottom = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(dib, 0));
    top[0] = {65535, 32768, 0};
    top[1] = {1000, 2000, 3000};
    bottom[0] = {0, 0, 65535};
    bottom[1] = {7, 8, 9};
    std::string path = test_path("rgb16.png");
    REQUIRE(FreeImage_Save(FIF_PNG, dib, path.c_str(), 0));
    FreeImage_Unload(dib);

    std::unique_ptr<JMImage> image = open_image(path);
    CHECK(image->GetSampleKind() == kJMISampleWide);
    const float* row = image->GetRowFloat(0);
    REQUIRE(row);
    CHECK(row[0] == 1.0f);
    CHECK(row[1] == float(65535 / 65525.0));
    CHECK(row[1] > 1.0f);
    CHECK(row[2] == float(32768 / 65525.0));
    CHECK(row[3] == 0.0f);
    const uint8_t* row32 = image->GetRow32(0);
    CHECK(row32[0] == 0);
    CHECK(row32[1] == 128);
    CHECK(row32[2] == 255);
    CHECK(row32[3] == 255);

    float mem[12] = {};
    JMIMemoryBitmap96 target(2, 2, mem, 24, false, kJMIOrderBGRA);
    image->CopyTo(&target);
    CHECK(mem[2] == float(65535 / 65525.0));  // bottom picture row in memory row 0: blue
    CHECK(mem[0] == 0.0f);
    CHECK(mem[6] == float(65535 / 65525.0));  // memory row 1 holds the top row: red
  }
  SECTION("float RGBA clamps 32-bit rows and keeps float rows") {
    FIBITMAP* dib = FreeImage_AllocateT(FIT_RGBAF, 1, 1);
    FIRGBAF* p = reinterpret_cast<FIRGBAF*>(FreeImage_GetScanLine(dib, 0));
    *p = {1.5f, -0.2f, 0.5f, 1.0f};
    std::string path = test_path("rgbaf.tif");
    REQUIRE(FreeImage_Save(FIF_TIFF, dib, path.c_str(), 0));
    FreeImage_Unload(dib);

    std::unique_ptr<JMImage> image = open_image(path);
    CHECK(image->GetSampleKind() == kJMISampleFloat);
    const uint8_t* row32 = image->GetRow32(0);
    REQUIRE(row32);
    CHECK(row32[0] == 127);
    CHECK(row32[1] == 0);
    CHECK(row32[2] == 255);
    CHECK(row32[3] == 255);
    const float* row = image->GetRowFloat(0);
    CHECK(row[0] == 1.0f);
    CHECK(row[1] == 1.5f);
    CHECK(row[2] == -0.2f);
  }
}

TEST_CASE("a FreeImage source decodes once between size query and image", "[image][freeimage]") {
  std::string path = make_rgb24("held.png", FIF_PNG);
  JMIFreeImageSource source(path.c_str(), FIF_PNG);
  int32_t w = 0, h = 0, bpp = 0;
  REQUIRE(source.GetImageInfo(0, &w, &h, &bpp) == 0);
  CHECK((w == 3 && h == 2 && bpp == 24));
  REQUIRE(source.GetImageInfo(0, &w, &h, &bpp) == 0);
  CHECK((w == 3 && h == 2));
  std::unique_ptr<JMImage> first(source.CreateImage(0));
  std::unique_ptr<JMImage> second(source.CreateImage(0));
  REQUIRE(first);
  REQUIRE(second);
  CHECK(second->GetWidth() == 3);

  JMIFreeImageSource missing(test_path("gone.png").c_str(), FIF_PNG);
  CHECK(missing.GetImageInfo(0, &w, &h, &bpp) == 1);
  CHECK(missing.CreateImage(0) == nullptr);
  CHECK(GetImageWorld()->OpenSource(u"no such file.png") == nullptr);
}

TEST_CASE("FreeImage images rescale, rotate and paste", "[image][freeimage]") {
  std::unique_ptr<JMImage> base = open_image(make_rgb24("base.bmp", FIF_BMP));
  auto* image = dynamic_cast<JMIFreeImage*>(base.get());
  REQUIRE(image);
  uint32_t w = 40, h = 30;
  image->Rescale(w, h, FILTER_BOX);
  CHECK(image->GetWidth() == 40);
  CHECK(image->GetHeight() == 30);
  CHECK(image->GetRowBytes() == int32_t(FreeImage_GetPitch(image->Bitmap())));
  uint32_t degrees = 90;
  image->Rotate(degrees);
  CHECK(image->GetWidth() == 30);
  CHECK(image->GetHeight() == 40);

  // Paste a 2 x 2 white picture at (10, 20): those pixels become white, no blending.
  FIBITMAP* white = FreeImage_Allocate(2, 2, 24);
  memset(FreeImage_GetBits(white), 255, FreeImage_GetPitch(white) * 2);
  JMIFreeImage small(white);
  CHECK(image->Paste(&small, 10, 20));
  const uint8_t* row = image->GetRow32(20);
  CHECK((row[40] == 255 && row[41] == 255 && row[42] == 255));
  JMIFreeImage clone(image);
  CHECK(clone.GetWidth() == 30);
  uint32_t cw = 15, ch = 20;
  JMIFreeImage half(image, cw, ch);
  CHECK(half.GetWidth() == 15);
}

TEST_CASE("files open by UTF-8 and UTF-16 paths with non-ASCII names", "[image][freeimage]") {
  std::string path = make_rgb24("bild-\xC3\xA4\xE2\x82\xAC.png", FIF_PNG);
  std::unique_ptr<JMImageSource> narrow(GetImageWorld()->OpenSourceUTF8(path.c_str()));
  CHECK(narrow);
  std::u16string wide;
  for (char c : std::string(KIVO_TEST_BINARY_DIR) + "/bild-")
    wide.push_back(char16_t(static_cast<unsigned char>(c)));
  wide += u"\u00E4\u20AC.png";
  std::unique_ptr<JMImageSource> source(GetImageWorld()->OpenSource(wide.c_str()));
  REQUIRE(source);
  CHECK(dynamic_cast<JMIFreeImageSourceU*>(source.get()));
  int32_t w = 0, h = 0, bpp = 0;
  CHECK(source->GetImageInfo(0, &w, &h, &bpp) == 0);
  CHECK(w == 3);
  std::unique_ptr<JMImage> image(source->CreateImage(0));
  CHECK(image);
}
