// Damaged, cut and oversized picture files: each is refused with a failure, never a hang, a huge
// allocation or a picture with made-up pixels.
#include "image/core/JMImage.h"
#include "image/core/JMImageWorld.h"
#include "image/formats/JMIFreeImage.h"
#include "image/formats/JMImageIO.h"
#include "image/tests/ImageTestFiles.h"
#include "image/texture/JMIMipMap.h"

#include <FreeImage.h>
#include <ImfHeader.h>
#include <ImfRgbaFile.h>
#include <catch2/catch.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// True when the registry hands out image 0 of the file.
bool registry_reads(const std::string& path) {
  std::unique_ptr<JMImageSource> source(GetImageWorld()->OpenSourceUTF8(path.c_str()));
  if (!source)
    return false;
  std::unique_ptr<JMImage> image(source->CreateImage(0));
  return image != nullptr;
}

void put_le16(std::vector<unsigned char>& b, unsigned v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

void put_be(std::vector<unsigned char>& b, uint32_t v, int bytes) {
  for (int k = bytes - 1; k >= 0; --k)
    b.push_back(uint8_t(v >> (8 * k)));
}

// The length of an OpenEXR file's header: magic and version, then attributes up to a lone zero.
size_t exr_header_length(const std::vector<unsigned char>& f) {
  size_t at = 8;
  while (at < f.size() && f[at] != 0) {
    for (int text = 0; text < 2; ++text)  // name, type
      while (f[at++] != 0) {
      }
    const uint32_t size = uint32_t(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | f[at + 3] << 24);
    at += 4 + size;
  }
  return at + 1;
}

}  // namespace

TEST_CASE("OpenEXR files cut anywhere in the header are refused without hanging", "[image][damaged]") {
  std::vector<Imf::Rgba> px(8 * 4, Imf::Rgba(0.5f, 0.25f, 1.0f, 1.0f));
  const std::string whole = test_path("cut-source.exr");
  {
    Imf::RgbaOutputFile out(whole.c_str(), 8, 4, Imf::WRITE_RGBA);
    out.setFrameBuffer(px.data(), 1, 8);
    out.writePixels(4);
  }
  const std::vector<unsigned char> bytes = read_bytes(whole);
  REQUIRE(registry_reads(whole));
  const size_t header = exr_header_length(bytes);
  REQUIRE(header < bytes.size());
  const std::string cut = test_path("cut.exr");
  const std::string texture = test_path("cut-texture.exr");
  JMImageLoader loader;
  for (size_t n = 4; n < header; ++n) {
    INFO("cut at " << n << " of a " << header << "-byte header");
    write_bytes(cut, std::vector<unsigned char>(bytes.begin(), bytes.begin() + long(n)));
    CHECK_FALSE(registry_reads(cut));
    CHECK(loader.Load(cut.c_str()) == 1);
    std::unique_ptr<JMIMipMap> map(JMICreateMipMap(cut.c_str(), texture.c_str(), false, 1.0f));
    CHECK(map == nullptr);
  }
}

TEST_CASE("pictures their files cannot hold are refused before allocating", "[image][damaged]") {
  // A 29-byte GIF and a 140-byte PSD declaring sizes of gigabytes.
  std::vector<unsigned char> gif = {'G', 'I', 'F', '8', '9', 'a'};
  put_le16(gif, 65535);
  put_le16(gif, 65535);
  gif.insert(gif.end(), {0, 0, 0, 0x2C, 0, 0, 0, 0});
  put_le16(gif, 65535);
  put_le16(gif, 65535);
  gif.insert(gif.end(), {0, 2, 2, 0x44, 1, 0, 0x3B});
  REQUIRE(gif.size() == 29);
  std::vector<unsigned char> psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3};
  put_be(psd, 30000, 4);
  put_be(psd, 30000, 4);
  psd.insert(psd.end(), {0, 8, 0, 3});
  psd.resize(140, 0);

  // Stored pictures cut in half.
  std::vector<uint8_t> picture(64 * 48 * 4, 0x80);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  // A 47-byte PICT whose frame (no 512-byte header) spans 15,418 by 18,747 pixels.
  std::vector<unsigned char> pict = {0, 0};
  for (int v : {1, 2, 0x493C, 0x3C3C}) put_be(pict, uint32_t(v), 2);
  pict.resize(47, 0x3C);
  std::vector<Case> cases = {{"huge.gif", gif}, {"huge.psd", psd}, {"huge.pct", pict}};
  for (const char* type : {"bmp", "tga", "ppm"}) {
    const std::string whole = test_path(std::string("whole.") + type);
    FIBITMAP* dib = FreeImage_ConvertFromRawBits(picture.data(), 64, 48, 256, 32, 0xFF0000,
                                                 0xFF00, 0xFF, TRUE);
    FIBITMAP* rgb = FreeImage_ConvertTo24Bits(dib);
    const FREE_IMAGE_FORMAT fif = type[0] == 'b' ? FIF_BMP : type[0] == 't' ? FIF_TARGA : FIF_PPMRAW;
    REQUIRE(FreeImage_Save(fif, rgb, whole.c_str(), 0));
    FreeImage_Unload(rgb);
    FreeImage_Unload(dib);
    REQUIRE(registry_reads(whole));
    std::vector<unsigned char> bytes = read_bytes(whole);
    bytes.resize(bytes.size() / 2);
    cases.push_back({type, bytes});
  }

  JMImageLoader loader;
  for (const Case& c : cases) {
    INFO(c.name);
    const std::string path = test_path(std::string("damaged-") + c.name);
    write_bytes(path, c.bytes);
    CHECK_FALSE(registry_reads(path));
    CHECK(loader.Load(path.c_str()) == 1);
    CHECK_FALSE(JMIFreeImageLastMessage().empty());
  }
  // The registry names PICT by content alone: the FreeImage source is asked for it directly.
  const std::string pictPath = test_path("damaged-huge.pct");
  CHECK(JMIFreeImageLoad(FIF_PICT, pictPath.c_str(), 0) == nullptr);
  CHECK(JMIFreeImageLastMessage() == "the picture is too large");
}

TEST_CASE("memory images whose row bytes overflow are not made", "[image][damaged]") {
  CHECK(JMINewMemoryBitmap128(150000000, 2) == nullptr);
  CHECK(JMINewMemoryBitmap96(200000000, 1) == nullptr);
  CHECK(JMINewMemoryBitmap32(600000000, 1) == nullptr);
  std::unique_ptr<JMIMemoryBitmap128> fits(JMINewMemoryBitmap128(1000, 2));
  REQUIRE(fits);
  CHECK(fits->GetRowBytes() == 16000);
}

namespace {
// A picture whose row 1 cannot be had.
class HoleyBitmap : public JMIMemoryBitmap32 {
public:
  HoleyBitmap(uint8_t* pixels) : JMIMemoryBitmap32(4, 3, pixels, 16, false, kJMIOrderBGRA) {}
  uint8_t* GetRow32(uint32_t y) override { return y == 1 ? nullptr : JMIMemoryBitmap32::GetRow32(y); }
};
}  // namespace

TEST_CASE("a mip-map is not built from a picture with rows that cannot be read", "[image][damaged]") {
  std::vector<uint8_t> pixels(4 * 3 * 4, 200);
  HoleyBitmap image(pixels.data());
  const std::string dest = test_path("holey-texture.exr");
  std::remove(dest.c_str());
  CHECK_THROWS(JMIBuildMipMap("holey", &image, dest.c_str(), false, 1.0f));
  CHECK(read_bytes(dest).empty());
}
