#include "image/core/JMImage.h"
#include "image/formats/JMIFreeImage.h"
#include "image/formats/JMImageIO.h"
#include "image/tests/ImageTestFiles.h"

#include <FreeImage.h>
#include <catch2/catch.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A width x height picture of blue, green, red, alpha bytes, top row first.
std::vector<uint8_t> picture(int width, int height) {
  std::vector<uint8_t> px(size_t(width * height * 4));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = px.data() + 4 * (y * width + x);
      p[0] = uint8_t(x * 20);
      p[1] = uint8_t(y * 40);
      p[2] = uint8_t(100 + x);
      p[3] = 255;
    }
  return px;
}

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
      out.append(buf, n);
    pclose(p);
  }
  return out;
}

FIBITMAP* reload(const std::string& path) {
  return FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0);
}

// FreeImage writes opaque 32-bit pictures as 24-bit PNG; compare in 32 bits.
FIBITMAP* reload32(const std::string& path) {
  FIBITMAP* dib = reload(path);
  FIBITMAP* wide = FreeImage_ConvertTo32Bits(dib);
  FreeImage_Unload(dib);
  return wide;
}

}  // namespace

TEST_CASE("every save type writes a file other tools read", "[image][io]") {
  auto px = picture(6, 4);
  struct Case {
    const char* type;
    const char* magick;
  };
  for (Case c : {Case{"png", "PNG"}, {"tif", "TIFF"}, {"bmp", "BMP3"}, {"jpg", "JPEG"},
                 {"tga", "TGA"}, {"hdr", "HDR"}, {"xpm", "XPM"}, {"pbm", "PBM"}, {"pgm", "PGM"},
                 {"psd", "PSD"}}) {
    INFO(c.type);
    std::string path = test_path(std::string("saved.") + c.type);
    REQUIRE(JMISaveImage(path.c_str(), c.type, px.data(), 6, 4, 24, true, false, -1, false, 72,
                         72) == kJMISaveOK);
    std::string info = run("/usr/bin/identify -format '%m %w %h\\n' '" + path + "' 2>/dev/null");
    CHECK(info.substr(0, info.find('\n')) == std::string(c.magick) + " 6 4");
  }
}

TEST_CASE("save types are matched exactly", "[image][io]") {
  auto px = picture(2, 2);
  for (const char* type : {"PNG", "png ", "jpeg", "exr", ""})
    CHECK(JMISaveImage(test_path("x.img").c_str(), type, px.data(), 2, 2, 8, true, false, 0, false,
                       72, 72) == kJMISaveUnknownType);
  CHECK(JMISaveImage(test_path("x.png").c_str(), "png", nullptr, 2, 2, 8, true, false, 0, false,
                     72, 72) == kJMISaveBadPixels);
  CHECK(JMISaveImage("/no/such/folder/x.png", "png", px.data(), 2, 2, 8, true, false, 0, false, 72,
                     72) == kJMISaveWriteFailed);
}

TEST_CASE("pixels keep their orientation, depth and resolution", "[image][io]") {
  auto px = picture(5, 3);
  std::string path = test_path("orient.png");
  REQUIRE(JMISaveImage(path.c_str(), "png", px.data(), 5, 3, 20, true, false, 0, false, 72, 72) == 0);
  FIBITMAP* dib = reload32(path);
  REQUIRE(dib);
  CHECK(FreeImage_GetDotsPerMeterX(dib) == 2835);
  const uint8_t* top = FreeImage_GetScanLine(dib, 2);
  CHECK(std::memcmp(top, px.data(), 20) == 0);
  FreeImage_Unload(dib);

  // Bottom row first in memory.
  REQUIRE(JMISaveImage(path.c_str(), "png", px.data(), 5, 3, 20, false, false, 0, false, 72, 72) == 0);
  dib = reload32(path);
  CHECK(std::memcmp(FreeImage_GetScanLine(dib, 0), px.data(), 20) == 0);
  FreeImage_Unload(dib);

  std::string bmp = test_path("depth.bmp");
  REQUIRE(JMISaveImage(bmp.c_str(), "bmp", px.data(), 5, 3, 20, true, false, 77, false, 72, 72) == 0);
  dib = reload(bmp);
  CHECK(FreeImage_GetBPP(dib) == 24);
  FreeImage_Unload(dib);

  // Opaque JPEG and HDR still convert to depths their formats hold.
  for (const char* type : {"jpg", "hdr"})
    CHECK(JMISaveImage(test_path(std::string("opaque.") + type).c_str(), type, px.data(), 5, 3, 20,
                       true, false, 90, true, 72, 72) == 0);
}

TEST_CASE("JPEG quality is clamped and progressive", "[image][io]") {
  std::vector<uint8_t> px(64 * 64 * 4);
  for (size_t i = 0; i < px.size(); ++i)
    px[i] = uint8_t((i * 7919) >> 3);
  std::string low = test_path("low.jpg"), high = test_path("high.jpg"), mid = test_path("mid.jpg");
  REQUIRE(JMISaveImage(low.c_str(), "jpg", px.data(), 64, 64, 256, true, false, -1, false, 72, 72) == 0);
  REQUIRE(JMISaveImage(high.c_str(), "jpg", px.data(), 64, 64, 256, true, false, 250, false, 72, 72) == 0);
  REQUIRE(JMISaveImage(mid.c_str(), "jpg", px.data(), 64, 64, 256, true, false, 10, false, 72, 72) == 0);
  CHECK(read_bytes(low) == read_bytes(mid));  // -1 saves with quality 10
  CHECK(read_bytes(high).size() > read_bytes(low).size());
  CHECK(run("/usr/bin/identify -format '%Q %[interlace]' '" + high + "'") == "100 JPEG");
  CHECK(run("/usr/bin/identify -format '%Q' '" + low + "'") == "10");
}

TEST_CASE("PNG saving removes a uniform matte", "[image][io]") {
  // Pixel 0 transparent black; pixel 1 red 64 premultiplied by alpha 128.
  uint8_t px[8] = {0, 0, 0, 0, 0, 0, 64, 128};
  std::string path = test_path("matte.png");
  REQUIRE(JMISaveImage(path.c_str(), "png", px, 2, 1, 8, true, false, 0, false, 72, 72) == 0);
  FIBITMAP* dib = reload(path);
  const uint8_t* row = FreeImage_GetScanLine(dib, 0);
  CHECK(row[6] == 127);  // 64 x 255 / 128
  CHECK(row[7] == 128);
  FreeImage_Unload(dib);

  uint8_t mixed[12] = {0, 0, 0, 0, 9, 9, 9, 0, 0, 0, 64, 128};
  REQUIRE(JMISaveImage(path.c_str(), "png", mixed, 3, 1, 12, true, false, 0, false, 72, 72) == 0);
  dib = reload(path);
  CHECK(FreeImage_GetScanLine(dib, 0)[10] == 64);
  FreeImage_Unload(dib);

  uint8_t inverted[4] = {10, 20, 30, 0};
  REQUIRE(JMISaveImage(path.c_str(), "png", inverted, 1, 1, 4, true, true, 0, false, 72, 72) == 0);
  dib = reload32(path);
  CHECK(FreeImage_GetScanLine(dib, 0)[3] == 255);
  FreeImage_Unload(dib);
}

TEST_CASE("saving to memory gives the file's bytes", "[image][io]") {
  auto px = picture(4, 4);
  uint8_t* block = nullptr;
  uint32_t size = 0;
  REQUIRE(JMISaveImageToMemory(&block, &size, "png", px.data(), 4, 4, 16, true, false, 0, false,
                               72, 72) == kJMISaveOK);
  std::unique_ptr<uint8_t[]> owned(block);
  std::string path = test_path("memory.png");
  REQUIRE(JMISaveImage(path.c_str(), "png", px.data(), 4, 4, 16, true, false, 0, false, 72, 72) == 0);
  CHECK(std::vector<unsigned char>(block, block + size) == read_bytes(path));
  CHECK(JMISaveImageToMemory(nullptr, &size, "png", px.data(), 4, 4, 16, true, false, 0, false, 72,
                             72) == kJMISaveWriteFailed);
  CHECK(JMISaveImageToMemory(&block, &size, "psd", px.data(), 4, 4, 16, true, false, 0, false, 72,
                             72) == kJMISaveUnknownType);
}

TEST_CASE("the loader copies pictures into 32-bit buffers", "[image][io]") {
  auto px = picture(3, 2);
  std::string path = test_path("load.tga");
  REQUIRE(JMISaveImage(path.c_str(), "tga", px.data(), 3, 2, 12, true, false, 0, false, 72, 72) == 0);
  JMImageLoader loader;
  REQUIRE(loader.Load(path.c_str()) == 0);
  CHECK((loader.Width() == 3 && loader.Height() == 2));
  std::vector<uint8_t> out(24);
  loader.CopyRows(out.data(), 12, false);
  CHECK(out == px);
  loader.CopyRows(out.data(), 12, true);  // top picture row lands last
  CHECK(std::memcmp(out.data() + 12, px.data(), 12) == 0);

  std::string junk = test_path("junk.png");
  write_bytes(junk, {'n', 'o', 'p', 'e'});
  CHECK(loader.Load(junk.c_str()) == 1);
  CHECK(loader.Image() == nullptr);
  CHECK(loader.Width() == 0);
  CHECK(JMImageLoader::IsNotImageFile(junk.c_str()));
  CHECK_FALSE(JMImageLoader::IsNotImageFile(path.c_str()));

  CHECK(loader.Allocate(2, 2, 12) == 1);
  REQUIRE(loader.Allocate(2, 1, 32) == 0);
  const uint8_t map[4] = {2, 1, 0, 3};
  uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  loader.SetPixels(src, 8, map);
  CHECK(std::memcmp(loader.Buffer(), "\x03\x02\x01\x04\x07\x06\x05\x08", 8) == 0);
  std::vector<uint8_t> copy(8);
  loader.CopyRows(copy.data(), 8, false);
  CHECK(std::memcmp(copy.data(), "\x03\x02\x01\x04\x07\x06\x05\x08", 8) == 0);
}

TEST_CASE("every save type reads back pixel by pixel in ImageMagick", "[image][io]") {
  // Colours across the range; grey levels on both sides of the PBM threshold.
  const int w = 6, h = 4;
  std::vector<uint8_t> px(size_t(w * h * 4));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = px.data() + 4 * (y * w + x);
      p[0] = uint8_t(x * 50);
      p[1] = uint8_t(y * 80);
      p[2] = uint8_t(250 - x * 30);
      p[3] = 255;
    }
  struct Case {
    const char* type;
    int tolerance;  // per channel
    int flags;
  };
  for (Case c : {Case{"png", 0, 0}, {"tif", 0, 0}, {"bmp", 0, 0}, {"jpg", 64, 100}, {"tga", 0, 0},
                 {"hdr", 1, 0}, {"xpm", 0, 0}, {"pbm", 0, 0}, {"pgm", 1, 0}, {"psd", 0, 0}}) {
    INFO(c.type);
    const std::string path = test_path(std::string("readback.") + c.type);
    REQUIRE(JMISaveImage(path.c_str(), c.type, px.data(), w, h, w * 4, true, false, c.flags, false,
                         72, 72) == kJMISaveOK);
    // ImageMagick leaves TGA rows as stored until told to orient them, and takes HDR values as
    // linear light; these files hold the bytes as given.
    const std::string rgb = run("/usr/bin/convert '" + path +
                                "' -auto-orient -set colorspace sRGB -depth 8 rgb:- 2>/dev/null");
    REQUIRE(rgb.size() == size_t(w * h * 3));
    int worst = 0;
    for (int i = 0; i < w * h; ++i) {
      const uint8_t* p = px.data() + 4 * i;
      int want[3] = {p[2], p[1], p[0]};
      const std::string type = c.type;
      if (type == "pgm" || type == "pbm") {
        const double grey = 0.2126 * p[2] + 0.7152 * p[1] + 0.0722 * p[0];
        if (type == "pbm" && std::abs(grey - 128) < 3)
          continue;  // too near the threshold to tell
        const int g = type == "pbm" ? (grey >= 128 ? 255 : 0) : int(grey + 0.5);
        want[0] = want[1] = want[2] = g;
      }
      for (int k = 0; k < 3; ++k)
        worst = std::max(worst, std::abs(int(uint8_t(rgb[size_t(3 * i + k)])) - want[k]));
    }
    CHECK(worst <= c.tolerance);
  }
}
