#include "image/core/JMImage.h"
#include "image/core/JMImageWorld.h"
#include "image/formats/JMIFreeImage.h"
#include "image/formats/JMImageIO.h"
#include "image/tests/ImageTestFiles.h"

#include <FreeImage.h>
#include <catch2/catch.hpp>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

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

TEST_CASE("palette transparency of GIF and PNG files gives alpha", "[image][freeimage]") {
  // Two palette pixels: index 0 transparent red, index 1 opaque blue.
  for (auto [name, fif] : {std::pair{"keyed.gif", FIF_GIF}, {"keyed.png", FIF_PNG}}) {
    INFO(name);
    FIBITMAP* dib = FreeImage_Allocate(2, 1, 8);
    RGBQUAD* palette = FreeImage_GetPalette(dib);
    palette[0] = {0, 0, 255, 0};
    palette[1] = {255, 0, 0, 0};
    FreeImage_GetScanLine(dib, 0)[0] = 0;
    FreeImage_GetScanLine(dib, 0)[1] = 1;
    FreeImage_SetTransparentIndex(dib, 0);
    const std::string path = test_path(name);
    REQUIRE(FreeImage_Save(fif, dib, path.c_str(), 0));
    FreeImage_Unload(dib);
    auto image = open_image(path);
    const uint8_t* row = image->GetRow32(0);
    REQUIRE(row);
    CHECK(row[3] == 0);
    CHECK((row[4] == 255 && row[5] == 0 && row[6] == 0 && row[7] == 255));
  }
}

TEST_CASE("grey pictures of every integer and float type convert", "[image][freeimage]") {
  // Two pixels each: the type's full value and half of it (a quarter for the floats' second).
  struct Case {
    FREE_IMAGE_TYPE type;
    double full, part;
    uint8_t partByte;
  };
  const Case cases[] = {{FIT_INT16, 32767, 16384, 127},
                        {FIT_UINT32, 4294967295.0, 2147483648.0, 127},
                        {FIT_INT32, 2147483647, 1073741824, 127},
                        {FIT_FLOAT, 1.0, 0.25, 63},
                        {FIT_DOUBLE, 1.0, 0.25, 63}};
  for (const Case& c : cases) {
    INFO("type " << c.type);
    FIBITMAP* dib = FreeImage_AllocateT(c.type, 2, 1);
    BYTE* line = FreeImage_GetScanLine(dib, 0);
    for (int x = 0; x < 2; ++x) {
      const double v = x == 0 ? c.full : c.part;
      switch (c.type) {
      case FIT_INT16: reinterpret_cast<int16_t*>(line)[x] = int16_t(v); break;
      case FIT_UINT32: reinterpret_cast<uint32_t*>(line)[x] = uint32_t(v); break;
      case FIT_INT32: reinterpret_cast<int32_t*>(line)[x] = int32_t(v); break;
      case FIT_FLOAT: reinterpret_cast<float*>(line)[x] = float(v); break;
      default: reinterpret_cast<double*>(line)[x] = v; break;
      }
    }
    JMIFreeImage image(dib);
    const uint8_t* row = image.GetRow32(0);
    REQUIRE(row);
    CHECK(std::vector<uint8_t>(row, row + 8) ==
          std::vector<uint8_t>{255, 255, 255, 255, c.partByte, c.partByte, c.partByte, 255});
    const float* f = image.GetRowFloat(0);
    REQUIRE(f);
    CHECK(f[0] == 1.0f);
    CHECK(f[1] == Approx(1.0));
    CHECK(f[5] == Approx(c.part / c.full).epsilon(1e-4));
    // A 32-bit target gets the converted pixels, not the raw samples of the 32-bit types.
    uint8_t target[8] = {};
    JMIMemoryBitmap32 memory(2, 1, target, 8, false, kJMIOrderBGRA);
    image.CopyTo(&memory);
    CHECK(std::vector<uint8_t>(target, target + 8) == std::vector<uint8_t>(row, row + 8));
  }

  // Complex numbers have no picture form: nothing is copied.
  JMIFreeImage complex(FreeImage_AllocateT(FIT_COMPLEX, 2, 1));
  CHECK(complex.GetRow32(0) == nullptr);
  CHECK(complex.GetRowFloat(0) == nullptr);
  float target[8] = {7, 7, 7, 7, 7, 7, 7, 7};
  JMIMemoryBitmap128 memory(2, 1, target, 32, false, kJMIOrderBGRA);
  complex.CopyTo(&memory);
  CHECK(target[0] == 7.0f);
}

TEST_CASE("a float grey TIFF loads as its grey levels", "[image][freeimage]") {
  FIBITMAP* dib = FreeImage_AllocateT(FIT_FLOAT, 2, 1);
  reinterpret_cast<float*>(FreeImage_GetScanLine(dib, 0))[0] = 1.0f;
  reinterpret_cast<float*>(FreeImage_GetScanLine(dib, 0))[1] = 0.5f;
  const std::string path = test_path("grey-float.tif");
  REQUIRE(FreeImage_Save(FIF_TIFF, dib, path.c_str(), 0));
  FreeImage_Unload(dib);
  JMImageLoader loader;
  REQUIRE(loader.Load(path.c_str()) == 0);
  uint8_t out[8] = {};
  loader.CopyRows(out, 8, false);
  CHECK(std::vector<uint8_t>(out, out + 8) == std::vector<uint8_t>{255, 255, 255, 255, 127, 127, 127, 255});
}

TEST_CASE("PFM pictures come top row first", "[image][freeimage]") {
  // 1 x 2 pixels stored bottom row first: bottom blue, top red.
  std::string text = "PF\n1 2\n-1.0\n";
  const float stored[6] = {0, 0, 1, 1, 0, 0};
  std::vector<unsigned char> bytes(text.begin(), text.end());
  bytes.insert(bytes.end(), reinterpret_cast<const unsigned char*>(stored),
               reinterpret_cast<const unsigned char*>(stored + 6));
  const std::string path = test_path("two.pfm");
  write_bytes(path, bytes);
  auto image = open_image(path);
  const float* top = image->GetRowFloat(0);
  REQUIRE(top);
  CHECK((top[1] == 1.0f && top[3] == 0.0f));
  const float* bottom = image->GetRowFloat(1);
  CHECK((bottom[1] == 0.0f && bottom[3] == 1.0f));
}

TEST_CASE("FreeImage keeps its and libtiff's messages off the error output", "[image][freeimage]") {
  const std::string tiff = make_rgb24("quiet.tif", FIF_TIFF);
  const std::string log = test_path("stderr.txt");
  fflush(stderr);
  const int saved = dup(2);
  FILE* sink = fopen(log.c_str(), "wb");
  REQUIRE(sink);
  dup2(fileno(sink), 2);
  open_image(tiff);
  const std::string junk = test_path("junk.tif");
  write_bytes(junk, {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0});
  std::unique_ptr<JMImageSource> source(GetImageWorld()->OpenSourceUTF8(junk.c_str()));
  const bool refused = !source || !std::unique_ptr<JMImage>(source->CreateImage(0));
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  fclose(sink);
  CHECK(refused);
  CHECK_FALSE(JMIFreeImageLastMessage().empty());
  CHECK(read_bytes(log).empty());
}
