// The layered Photoshop writer, read back by our reader and by ImageMagick.
#include "graphics/images/QK_BaseImage.h"
#include "graphics/images/QK_PsdReader.h"
#include "graphics/images/QK_PsdWriter.h"

#include "TestFiles_p.h"

#include <catch2/catch.hpp>

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> packed(const std::vector<uint8_t>& row) {
  std::vector<uint8_t> out;
  QK_PsdWriter::PackBits(row.data(), int32_t(row.size()), &out);
  return out;
}

}  // namespace

TEST_CASE("PackBits runs and literals", "[graphics][psd]") {
  using V = std::vector<uint8_t>;
  CHECK(packed(V(200, 7)) == (V{0x81, 7, 0xB9, 7}));
  CHECK(packed(V(3, 7)) == (V{2, 7, 7, 7}));
  CHECK(packed(V{1, 2}) == (V{1, 1, 2}));
  CHECK(packed(V{1, 2, 3, 4, 4, 4, 4, 5}) == (V{2, 1, 2, 3, 0xFD, 4, 0, 5}));
  V mixed(300);
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = uint8_t(i * 7 % 251);
  const V p = packed(mixed);
  V back;  // unpack with the format's rule
  for (size_t i = 0; i < p.size();) {
    const int8_t h = int8_t(p[i++]);
    if (h >= 0) { back.insert(back.end(), p.begin() + long(i), p.begin() + long(i) + h + 1); i += size_t(h) + 1; }
    else if (h != -128) { back.insert(back.end(), size_t(1 - h), p[i++]); }
  }
  CHECK(back == mixed);
}

TEST_CASE("layered documents read back exactly", "[graphics][psd][magick]") {
  TempDir dir;
  const int W = 7, H = 5, kLayers = 300;  // more layers than the old fixed tables held
  std::vector<QK_BaseImage> layers(3);
  for (int l = 0; l < 3; ++l) {
    REQUIRE(layers[size_t(l)].Allocate(W, H, 32) == 0);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        uint8_t* p = layers[size_t(l)].PixelBuffer().At(x, y);
        p[0] = uint8_t(x * 30 + l);
        p[1] = uint8_t(y * 40);
        p[2] = uint8_t(l * 80);
        p[3] = uint8_t(x < 3 ? 255 : 60 * l);
      }
  }
  const std::string path = dir / "out.psd";
  QK_PsdWriter writer;
  REQUIRE(writer.Open(path.c_str()) == 0);
  writer.WriteHeader(W, H);
  const std::string longName(300, 'n');
  for (int l = 0; l < kLayers; ++l)
    writer.AddLayer(l == 1 ? longName.c_str() : ("layer " + std::to_string(l)).c_str(), "norm",
                    255, l == 2 ? 42 : -2);
  for (int l = 0; l < kLayers; ++l) writer.WriteLayerPixels(layers[size_t(l % 3)].PixelBuffer());
  REQUIRE(writer.Finish() == 0);

  QK_PsdReader* reader = nullptr;
  QK_NewPsdReader(&reader);
  REQUIRE(QK_OpenPsdFile(&reader, path.c_str()) == 0);
  REQUIRE(reader->fLayerCount == kLayers);
  CHECK(reader->fLayers[1].name == std::string(255, 'n'));
  CHECK(QK_PsdLayerId(&reader, 2) == 42);
  CHECK(QK_PsdLayerId(&reader, 0) == -2);
  for (int l : {0, 1, 2, kLayers - 1}) {
    QK_BaseImage image;
    REQUIRE(QK_LoadPsdLayer(&reader, l, &image, -2) == 0);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        REQUIRE(std::memcmp(image.PixelBuffer().At(x, y), layers[size_t(l % 3)].PixelBuffer().At(x, y), 4) == 0);
  }
  QK_DeletePsdReader(&reader);

  // ImageMagick: layer 2 (x.psd[3]) pixels and a white composite.
  const std::vector<uint8_t> layer = run_bytes("/usr/bin/convert '" + path + "[3]' -depth 8 rgba:-");
  REQUIRE(layer.size() == size_t(W * H * 4));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint8_t* p = layers[2].PixelBuffer().At(x, y);
      const uint8_t* e = &layer[size_t((y * W + x) * 4)];
      CHECK(int(e[0]) == p[2]);
      CHECK(int(e[1]) == p[1]);
      CHECK(int(e[2]) == p[0]);
      CHECK(int(e[3]) == p[3]);
    }
  const std::vector<uint8_t> composite = run_bytes("/usr/bin/convert '" + path + "[0]' -depth 8 rgb:-");
  REQUIRE(composite.size() == size_t(W * H * 3));
  CHECK(std::all_of(composite.begin(), composite.end(), [](uint8_t v) { return v == 255; }));
}

TEST_CASE("an empty document, a 2 x 1 channel and failed files", "[graphics][psd]") {
  TempDir dir;
  {
    QK_PsdWriter writer;
    REQUIRE(writer.Open((dir / "empty.psd").c_str()) == 0);
    writer.WriteHeader(4, 3);
    REQUIRE(writer.Finish() == 0);
    QK_PsdReader reader;
    REQUIRE(reader.Open((dir / "empty.psd").c_str()) == QK_PsdReader::kOK);
    REQUIRE(reader.fLayerCount == 1);
    CHECK(reader.fLayers[0].name == "Empty Layer");
    CHECK(reader.fLayers[0].layerId == -1);
  }
  {
    QK_BaseImage pixel;
    REQUIRE(pixel.Allocate(2, 1, 32) == 0);
    QK_PsdWriter writer;
    REQUIRE(writer.Open((dir / "small.psd").c_str()) == 0);
    writer.WriteHeader(2, 1);
    writer.AddLayer("", "norm", 255, -2);
    writer.WriteLayerPixels(pixel.PixelBuffer());
    REQUIRE(writer.Finish() == 0);
    QK_PsdReader reader;
    REQUIRE(reader.Open((dir / "small.psd").c_str()) == QK_PsdReader::kOK);
    for (int32_t length : reader.fLayers[0].channelLengths) CHECK(length == 7);
  }
  QK_PsdWriter writer;
  CHECK(writer.Open((dir / "no/such/folder.psd").c_str()) == -5);
  CHECK(writer.Finish() == -5);
  // A file that cannot be written completely is left as it was.
  if (access("/dev/full", W_OK) == 0) {
    REQUIRE(writer.Open("/dev/full") == 0);
    writer.WriteHeader(64, 64);
    writer.AddLayer("a", "norm", 255, -2);
    QK_BaseImage big;
    REQUIRE(big.Allocate(64, 64, 32) == 0);
    writer.WriteLayerPixels(big.PixelBuffer());
    CHECK(writer.Finish() == -7);
  }
}
