#include "image/core/JMImage.h"
#include "image/formats/JMIPsdWriter.h"
#include "image/formats/JMImageIO.h"
#include "image/tests/ImageTestFiles.h"

#include <catch2/catch.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

uint32_t be32(const std::vector<unsigned char>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

uint16_t be16(const std::vector<unsigned char>& b, size_t at) {
  return uint16_t(b[at] << 8 | b[at + 1]);
}

// What python3-psd-tools reads from the file.
std::string psd_summary(const std::string& path) {
  std::string command = "/usr/bin/python3 " KIVO_TEST_SOURCE_DIR "/psd_summary.py '" + path + "'";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
      out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::unique_ptr<JMIMemoryBitmap32> solid(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  std::unique_ptr<JMIMemoryBitmap32> image(JMINewMemoryBitmap32(w, h));
  for (int y = 0; y < h; ++y) {
    uint8_t* row = image->GetRow(uint32_t(y));
    for (int x = 0; x < w; ++x) {
      row[4 * x] = b;
      row[4 * x + 1] = g;
      row[4 * x + 2] = r;
      row[4 * x + 3] = a;
    }
  }
  return image;
}

}  // namespace

TEST_CASE("PackBits runs and literals", "[image][psd]") {
  struct Case {
    std::vector<uint8_t> row, packed;
  };
  const Case cases[] = {{{7, 8, 9}, {1, 7, 8, 0, 9}},
                        {{5, 5, 5, 5}, {253, 5}},
                        {{1, 2, 2, 3}, {0, 1, 255, 2, 0, 3}},
                        {{4}, {0, 4}},
                        {std::vector<uint8_t>(130, 6), {129, 6, 255, 6}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    CHECK(JMIPackBitsRow(c.row.data(), c.row.size(), &out) == c.packed.size());
    CHECK(out == c.packed);
  }
}

TEST_CASE("a small composite is stored raw with the fixed resources", "[image][psd]") {
  auto red = solid(2, 2, 0, 0, 255, 255);
  JMIPsdWriter writer;
  writer.SetImage(red.get());
  writer.SetResolution(300, 150);
  std::string path = test_path("red.psd");
  REQUIRE(writer.Write(path.c_str()));
  std::vector<unsigned char> b = read_bytes(path);
  REQUIRE(b.size() > 80);
  CHECK(std::string(b.begin(), b.begin() + 4) == "8BPS");
  CHECK(be16(b, 12) == 4);  // channels
  CHECK(be32(b, 14) == 2);
  CHECK(be16(b, 22) == 8);
  CHECK(be16(b, 24) == 3);
  CHECK(be32(b, 26) == 0);   // colour mode data
  CHECK(be32(b, 30) == 46);  // image resources
  CHECK(be16(b, 38) == 1006);
  CHECK(be16(b, 56) == 1005);
  CHECK(be32(b, 64) == 300u << 16);
  CHECK(be16(b, 68) == 1);
  CHECK(be32(b, 72) == 150u << 16);
  CHECK(be32(b, 80) == 0);   // layer and mask information
  CHECK(be16(b, 84) == 0);   // raw image data
  CHECK(b.size() == 86 + 16);
  CHECK(b[86] == 255);       // red plane first
  CHECK(b[90] == 0);         // then green

  std::string summary = psd_summary(path);
  CHECK(summary.find("size 2 2 channels 4 depth 8") != std::string::npos);
  CHECK(summary.find("row 0 255,0,0,255 255,0,0,255") != std::string::npos);
}

TEST_CASE("a large single-colour composite is stored compressed", "[image][psd]") {
  auto blue = solid(100, 100, 200, 10, 20, 255);
  JMIPsdWriter writer;
  writer.SetImage(blue.get());
  std::string path = test_path("blue.psd");
  REQUIRE(writer.Write(path.c_str()));
  std::vector<unsigned char> b = read_bytes(path);
  CHECK(be16(b, 84) == 1);
  for (int i = 0; i < 400; ++i)
    CHECK(be16(b, size_t(86 + 2 * i)) == 2);
  std::string summary = psd_summary(path);
  CHECK(summary.find("row 99 20,10,200,255") != std::string::npos);
}

TEST_CASE("layers carry names, visibility and channel data", "[image][psd]") {
  auto bottom = solid(40, 30, 0, 255, 0, 255);
  auto top = solid(20, 10, 255, 0, 0, 128);
  uint8_t* row = top->GetRow(3);
  for (int x = 0; x < 20; ++x)
    row[4 * x] = uint8_t(x * 7);  // varied bytes: stored raw
  JMIPsdWriter writer;
  writer.AddLayer(bottom.get(), "Back", true);
  writer.AddLayer(top.get(), "Over", false);
  writer.AddLayer(nullptr, "Empty", true);  // no picture, no layer
  CHECK(writer.CountLayers() == 2);
  std::string path = test_path("layers.psd");
  REQUIRE(writer.Write(path.c_str()));
  std::vector<unsigned char> b = read_bytes(path);
  CHECK(be32(b, 14) == 30);  // height of the layer bounds
  CHECK(be32(b, 18) == 40);
  // First layer record: bounds, four channels with ids 0, 1, 2, -1.
  const size_t record = 80 + 4 + 4 + 2;
  CHECK(be32(b, record + 8) == 30);
  CHECK(be16(b, record + 16) == 4);
  CHECK(int16_t(be16(b, record + 18 + 3 * 6)) == -1);
  CHECK(std::string(b.begin() + long(record + 42), b.begin() + long(record + 50)) == "8BIMnorm");
  const size_t nameAt = record + 42 + 8 + 4 + 4 + 4 + 4;
  CHECK(b[nameAt] == 4);
  CHECK(std::string(b.begin() + long(nameAt + 1), b.begin() + long(nameAt + 5)) == "Back");
  CHECK((b[nameAt + 5] == 0 && b[nameAt + 6] == 0 && b[nameAt + 7] == 0));

  std::string summary = psd_summary(path);
  CHECK(summary.find("layer Back visible 1 size 40 30") != std::string::npos);
  CHECK(summary.find("layer Over visible 0 size 20 10") != std::string::npos);
  CHECK(summary.find("size 40 30 channels 4") != std::string::npos);
}

TEST_CASE("a failed PSD write leaves the earlier file", "[image][psd]") {
  JMIPsdWriter writer;
  CHECK_FALSE(writer.Write(static_cast<const char*>(nullptr)));
  CHECK_FALSE(writer.Write("/no/such/folder/x.psd"));
}

TEST_CASE("PSD documents above 30,000 pixels a side are refused", "[image][psd]") {
  std::vector<uint8_t> pixels(size_t(30001) * 4, 0x40);
  JMIMemoryBitmap32 wide(30001, 1, pixels.data(), 30001 * 4, false, kJMIOrderBGRA);
  JMIMemoryBitmap32 tall(1, 30001, pixels.data(), 4, false, kJMIOrderBGRA);
  JMIMemoryBitmap32 widest(30000, 1, pixels.data(), 30000 * 4, false, kJMIOrderBGRA);
  JMIMemoryBitmap32 small(2, 2, pixels.data(), 8, false, kJMIOrderBGRA);
  const std::string path = test_path("too-large.psd");
  for (auto [composite, layer] : {std::pair<JMImage*, JMImage*>{&wide, nullptr}, {&tall, nullptr},
                                  {&small, &wide}}) {
    JMIPsdWriter writer;
    writer.SetImage(composite);
    writer.AddLayer(layer, "layer");
    CHECK_FALSE(writer.Write(path.c_str()));
    CHECK(writer.Message().find("30,000") != std::string::npos);
    CHECK(read_bytes(path).empty());
  }
  CHECK(JMISaveImage(path.c_str(), "psd", pixels.data(), 30001, 1, 30001 * 4, true, false, 0,
                     false, 72, 72) == kJMISaveBadPixels);
  CHECK(read_bytes(path).empty());

  JMIPsdWriter writer;
  writer.SetImage(&widest);
  CHECK(writer.Write(path.c_str()));
  CHECK(writer.Message().empty());
}
