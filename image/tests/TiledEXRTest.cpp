#include "image/core/JMImage.h"
#include "image/core/JMImageWorld.h"
#include "image/texture/JMITiledEXR.h"
#include "image/tests/ImageTestFiles.h"

#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfRgbaFile.h>
#include <ImfTiledInputFile.h>
#include <catch2/catch.hpp>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Per-pixel test value of picture pixel (x, y) and channel c.
float value(int x, int y, int c) {
  return float(half(float(x + 100 * y) / 8192.0f + float(c) * 0.125f));
}

struct ExtraBuffers {
  std::vector<float> depth, diffuse, motion;
  std::vector<uint32_t> id;
  explicit ExtraBuffers(int tile)
      : depth(size_t(tile * tile)), diffuse(size_t(tile * tile * 3)), motion(size_t(tile * tile * 2)),
        id(size_t(tile * tile)) {}
};

// Writes a 100 x 70 picture in 32 x 32 tiles with four kinds of extra passes.
std::string write_render(const char* name, bool allExtras) {
  std::string path = test_path(name);
  std::vector<JMIExtraChannel> extras = {{"depth", 0}, {"diffuse", 1}, {"id", 2}, {"motion", 3},
                                         {"ignored", 5}};
  std::unique_ptr<JMITiledWriter> writer(
      JMICreateTiledWriter("exr", path.c_str(), 100, 70, 32, 32, true, 2.2f, &extras));
  REQUIRE(writer);
  auto* exr = dynamic_cast<JMITiledEXRWriter*>(writer.get());
  REQUIRE(exr->HasFile());
  CHECK(exr->TileColumns() == 4);
  CHECK(exr->TileRows() == 3);
  std::unique_ptr<JMIMemoryBitmap128> tile(JMINewMemoryBitmap128(32, 32));
  ExtraBuffers buffers(32);
  for (int ty = 0; ty < 3; ++ty)
    for (int tx = 0; tx < 4; ++tx) {
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          const int px = tx * 32 + x, py = ty * 32 + y;
          float* p = reinterpret_cast<float*>(tile->GetRow(uint32_t(y))) + 4 * x;
          for (int c = 0; c < 4; ++c)
            p[c] = value(px, py, c);  // R, G, B, A in memory order
          const size_t i = size_t(y * 32 + x);
          buffers.depth[i] = float(px);
          buffers.diffuse[3 * i] = 1.0f;  // blue first
          buffers.diffuse[3 * i + 1] = 2.0f;
          buffers.diffuse[3 * i + 2] = 3.0f;
          buffers.id[i] = uint32_t(py);
          buffers.motion[2 * i] = 0.5f;
          buffers.motion[2 * i + 1] = -0.5f;
        }
      std::vector<void*> list = {buffers.depth.data(), buffers.diffuse.data(), buffers.id.data(),
                                 buffers.motion.data(), nullptr};
      if (!allExtras && tx == 0 && ty == 0)
        list.resize(3);
      writer->WriteTile(tx, ty, tile.get(), &list);
    }
  return path;
}

}  // namespace

TEST_CASE("tiled writers exist for the type exr only", "[image][tiled]") {
  for (const char* type : {"tif", "EXR", "exr2", ""})
    CHECK(JMICreateTiledWriter(type, test_path("no.exr").c_str(), 8, 8, 4, 4, false, 1, nullptr) ==
          nullptr);
  std::unique_ptr<JMITiledWriter> bad(
      JMICreateTiledWriter("exr", "/no/such/folder/x.exr", 8, 8, 4, 4, false, 1, nullptr));
  REQUIRE(bad);
  CHECK_FALSE(dynamic_cast<JMITiledEXRWriter*>(bad.get())->HasFile());
  std::unique_ptr<JMIMemoryBitmap32> tile(JMINewMemoryBitmap32(4, 4));
  bad->WriteTile(0, 0, tile.get(), nullptr);  // nothing happens
}

TEST_CASE("render output round-trips through the tiled reader", "[image][tiled]") {
  std::string path = write_render("render.exr", true);
  {
    Imf::InputFile file(path.c_str());
    std::vector<std::string> names;
    for (auto it = file.header().channels().begin(); it != file.header().channels().end(); ++it)
      names.push_back(it.name());
    CHECK(names == std::vector<std::string>{"A", "B", "G", "R", "depth", "diffuse.B", "diffuse.G",
                                            "diffuse.R", "id", "motion.X", "motion.Y"});
    CHECK(file.header().channels().findChannel("id")->type == Imf::UINT);
    CHECK(file.header().lineOrder() == Imf::RANDOM_Y);
    CHECK(file.isComplete());
  }
  std::unique_ptr<JMITiledEXRReader> reader(JMIOpenTiledEXRReader(path.c_str()));
  REQUIRE(reader);
  CHECK(reader->GetTilesAcross() == 4);
  CHECK(reader->GetTilesDown() == 3);
  CHECK(reader->GetWidth() == 100);
  CHECK(reader->GetGamma() == 2.2f);
  CHECK(std::string(reader->GetFileName()) == path);

  std::unique_ptr<JMIMemoryBitmap128> tile(JMINewMemoryBitmap128(32, 32));
  std::vector<JMIExtraChannel> channels = {{"depth", 0}, {"diffuse", 1}, {"id", 2}, {"motion", 3},
                                           {"none", 7}};
  ExtraBuffers in(32);
  std::vector<void*> buffers = {in.depth.data(), in.diffuse.data(), in.id.data(), in.motion.data()};
  REQUIRE(reader->ReadTile(3, 2, tile.get(), &channels, &buffers) == kJMIReadOK);
  // Only the top-left 4 x 6 pixels of the last tile lie inside the picture.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) {
      const float* p = reinterpret_cast<float*>(tile->GetRow(uint32_t(y))) + 4 * x;
      for (int c = 0; c < 4; ++c)
        CHECK(p[c] == value(96 + x, 64 + y, c));
      const size_t i = size_t(y * 32 + x);
      CHECK(in.depth[i] == float(96 + x));
      CHECK((in.diffuse[3 * i] == 1.0f && in.diffuse[3 * i + 2] == 3.0f));
      CHECK(in.id[i] == uint32_t(64 + y));
      CHECK(in.motion[2 * i + 1] == -0.5f);
    }

  // 8-bit images get gamma-encoded bytes: 0.5 becomes 186 with gamma 2.2.
  std::unique_ptr<JMIMemoryBitmap32> bytes(JMINewMemoryBitmap32(32, 32));
  REQUIRE(reader->ReadTile(0, 0, bytes.get(), nullptr, nullptr) == kJMIReadOK);
  const uint8_t* row = bytes->GetRow(0);
  const float a = value(0, 0, 3);
  CHECK(row[3] == uint8_t(std::floor(a * 255.0f + 0.5f)));  // alpha without gamma
  const float r = value(0, 0, 0);
  CHECK(row[2] == uint8_t(std::floor(std::pow(r, 1 / 2.2f) * 255.0f + 0.5f)));

  std::unique_ptr<JMIMemoryBitmap128> wrong(JMINewMemoryBitmap128(64, 64));
  CHECK(reader->ReadTile(0, 0, wrong.get(), nullptr, nullptr) == kJMIReadWrongSize);
  CHECK(reader->ReadTile(9, 9, tile.get(), nullptr, nullptr) == kJMIReadFailed);
  CHECK(reader->ReadTile(1, 1, tile.get(), nullptr, nullptr) == kJMIReadOK);
}

TEST_CASE("extra buffers are used only when they match the records", "[image][tiled]") {
  std::string path = write_render("render-partial.exr", false);
  std::unique_ptr<JMITiledEXRReader> reader(JMIOpenTiledEXRReader(path.c_str()));
  REQUIRE(reader);
  std::unique_ptr<JMIMemoryBitmap128> tile(JMINewMemoryBitmap128(32, 32));
  std::vector<JMIExtraChannel> channels = {{"depth", 0}, {"diffuse", 1}, {"id", 2}};
  ExtraBuffers in(32);
  in.depth[5] = 77.0f;
  in.id[5] = 99;
  // Two buffers for three records: the third record is not used.
  std::vector<void*> buffers = {in.depth.data(), in.diffuse.data()};
  CHECK(reader->ReadTile(0, 0, tile.get(), &channels, &buffers) == kJMIReadOK);
  CHECK(in.depth[5] == 0.0f);  // tile (0, 0) was written without its passes
  CHECK(in.id[5] == 99);
  CHECK(reinterpret_cast<float*>(tile->GetRow(0))[4 * 5] == value(5, 0, 0));
  // More buffers than records: only the records that exist are used.
  std::vector<void*> many = {in.depth.data(), in.diffuse.data(), in.id.data(), in.motion.data()};
  std::vector<JMIExtraChannel> one = {{"depth", 0}};
  CHECK(reader->ReadTile(1, 0, tile.get(), &one, &many) == kJMIReadOK);
  CHECK(in.depth[5] == float(32 + 5));
}

TEST_CASE("four-lane and one-at-a-time byte conversions agree", "[image][tiled]") {
  // Values around every rounding edge, out of range, infinite and not a number.
  const float specials[] = {0.0f, 1.0f, -0.25f, 2.0f, 0.5f, 0.5f / 255.0f, 1.5f / 255.0f,
                            254.5f / 255.0f, 65504.0f, -65504.0f, INFINITY, -INFINITY, NAN};
  std::vector<float> values(specials, specials + 13);
  for (int i = 0; i <= 1020; ++i)
    values.push_back(float(i) / 1020.0f);
  const int w = 8, h = int((values.size() + 4 * w - 1) / (4 * w));
  std::string path = test_path("lanes.exr");
  {
    std::unique_ptr<JMITiledWriter> writer(
        JMICreateTiledWriter("exr", path.c_str(), w, h, w, h, false, 2.2f, nullptr));
    std::unique_ptr<JMIMemoryBitmap128> tile(JMINewMemoryBitmap128(w, h));
    for (int i = 0; i < w * h * 4; ++i)
      reinterpret_cast<float*>(tile->GetRow(uint32_t(i / (4 * w))))[i % (4 * w)] =
          size_t(i) < values.size() ? values[size_t(i)] : 0.0f;
    writer->WriteTile(0, 0, tile.get(), nullptr);
  }
  std::unique_ptr<JMITiledEXRReader> reader(JMIOpenTiledEXRReader(path.c_str()));
  std::unique_ptr<JMIMemoryBitmap32> lanes(JMINewMemoryBitmap32(w, h)), single(JMINewMemoryBitmap32(w, h));
  GetImageWorld();  // building the registry switches the four-lane path on
  REQUIRE(gJMIFourLaneConversion);
  REQUIRE(reader->ReadTile(0, 0, lanes.get(), nullptr, nullptr) == kJMIReadOK);
  gJMIFourLaneConversion = false;
  REQUIRE(reader->ReadTile(0, 0, single.get(), nullptr, nullptr) == kJMIReadOK);
  gJMIFourLaneConversion = true;
  for (int y = 0; y < h; ++y)
    CHECK(std::memcmp(lanes->GetRow(uint32_t(y)), single->GetRow(uint32_t(y)), size_t(w) * 4) == 0);
}

TEST_CASE("8-bit tiles are stored by their channel order", "[image][tiled]") {
  std::string path = test_path("bytes.exr");
  {
    std::unique_ptr<JMITiledWriter> writer(
        JMICreateTiledWriter("exr", path.c_str(), 2, 1, 2, 1, false, 1.0f, nullptr));
    uint8_t px[8] = {10, 20, 30, 255, 0, 0, 0, 0};
    JMIMemoryBitmap32 tile(2, 1, px, 8, false, kJMIOrderBGRA);
    writer->WriteTile(0, 0, &tile, nullptr);
  }
  Imf::RgbaInputFile file(path.c_str());
  Imf::Rgba out[2];
  file.setFrameBuffer(out, 1, 2);
  file.readPixels(0);
  CHECK(float(out[0].r) == float(half(30 / 255.0f)));
  CHECK(float(out[0].g) == float(half(20 / 255.0f)));
  CHECK(float(out[0].b) == float(half(10 / 255.0f)));
  CHECK(float(out[0].a) == 1.0f);
}

TEST_CASE("readers of files that are not tiled", "[image][tiled]") {
  std::string scan = test_path("scan.exr");
  {
    Imf::Rgba px(1, 1, 1, 1);
    Imf::RgbaOutputFile out(scan.c_str(), 1, 1, Imf::WRITE_RGBA);
    out.setFrameBuffer(&px, 1, 1);
    out.writePixels(1);
  }
  std::unique_ptr<JMITiledEXRReader> reader(JMIOpenTiledEXRReader(scan.c_str()));
  REQUIRE(reader);
  CHECK(reader->GetTileWidth() == 32);
  CHECK(reader->GetWidth() == 0);
  CHECK(reader->GetTilesAcross() == 0);
  std::unique_ptr<JMIMemoryBitmap32> tile(JMINewMemoryBitmap32(32, 32));
  CHECK(reader->ReadTile(0, 0, tile.get(), nullptr, nullptr) == kJMIReadNoBuffer);
  CHECK(reader->GetFileName() == nullptr);

  std::string text = test_path("text.exr");
  write_bytes(text, {'a', 'b', 'c', 'd', 'e'});
  CHECK(JMIOpenTiledEXRReader(text.c_str()) == nullptr);
  write_bytes(text, {0x76, 0x2F, 0x31});
  CHECK_FALSE(JMIIsEXRFile(text.c_str()));
  CHECK(JMIOpenTiledEXRReader(u"missing.exr") == nullptr);
  CHECK(JMIIsEXRFile(scan.c_str()));
}

TEST_CASE("previews are embedded in a copy of the file", "[image][tiled]") {
  std::string src = test_path("preview-src.exr");
  {
    std::unique_ptr<JMITiledWriter> writer(
        JMICreateTiledWriter("exr", src.c_str(), 200, 100, 100, 100, false, 1.0f, nullptr));
    std::unique_ptr<JMIMemoryBitmap128> tile(JMINewMemoryBitmap128(100, 100));
    for (int tx = 0; tx < 2; ++tx) {
      for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
          float* p = reinterpret_cast<float*>(tile->GetRow(uint32_t(y))) + 4 * x;
          p[0] = tx == 0 && x == 0 && y == 0 ? 1.0f : 0.25f;
          p[1] = p[2] = 0;
          p[3] = 0.5f;
        }
      writer->WriteTile(tx, 0, tile.get(), nullptr);
    }
  }
  std::string dst = test_path("preview-dst.exr");
  REQUIRE(JMIAddEXRPreview(src.c_str(), dst.c_str(), 100.0f));
  std::unique_ptr<JMITiledEXRReader> reader(JMIOpenTiledEXRReader(dst.c_str()));
  int32_t w = 0, h = 0;
  REQUIRE(reader->GetPreviewSize(&w, &h));
  CHECK((w == 100 && h == 50));
  std::vector<uint8_t> pixels(size_t(w * h * 4));
  CHECK_FALSE(reader->GetPreview(pixels.data(), 99, 50));
  CHECK_FALSE(reader->GetPreview(pixels.data(), 100, 49));
  REQUIRE(reader->GetPreview(pixels.data(), 100, 50));
  CHECK(pixels[0] == 255);
  CHECK(pixels[3] == 128);
  CHECK(pixels[4] == 64);  // 0.25 x 255 + 0.5
  std::unique_ptr<JMIMemoryBitmap128> tile(JMINewMemoryBitmap128(100, 100));
  CHECK(reader->ReadTile(1, 0, tile.get(), nullptr, nullptr) == kJMIReadOK);

  REQUIRE(JMIAddEXRPreview(src.c_str(), dst.c_str(), 1.0f));
  std::unique_ptr<JMITiledEXRReader> one(JMIOpenTiledEXRReader(dst.c_str()));
  REQUIRE(one->GetPreviewSize(&w, &h));
  CHECK((w == 1 && h == 1));
  uint8_t px[4];
  REQUIRE(one->GetPreview(px, 1, 1));
  CHECK(px[0] == 255);

  CHECK_FALSE(JMIAddEXRPreview(src.c_str(), dst.c_str(), 0.5f));
  CHECK_FALSE(JMIAddEXRPreview(test_path("none.exr").c_str(), dst.c_str(), 10.0f));
  CHECK(read_bytes(dst + ".part").empty());
}

TEST_CASE("96-bit tiles are written and read three floats per pixel", "[image][tiled]") {
  // Exactly-sized rows: reading or writing four floats per pixel would run past them.
  std::string path = test_path("floats96.exr");
  std::vector<float> in = {0.25f, 0.5f, 0.75f, 1.0f, 0.125f, 0.0f};  // blue, green, red x 2
  {
    std::unique_ptr<JMITiledWriter> writer(
        JMICreateTiledWriter("exr", path.c_str(), 2, 1, 2, 1, false, 1.0f, nullptr));
    JMIMemoryBitmap96 tile(2, 1, in.data(), 24, false, kJMIOrderBGR);
    writer->WriteTile(0, 0, &tile, nullptr);
  }
  std::unique_ptr<JMITiledEXRReader> reader(JMIOpenTiledEXRReader(path.c_str()));
  REQUIRE(reader);
  std::vector<float> out(6, -1.0f);
  JMIMemoryBitmap96 back(2, 1, out.data(), 24, false, kJMIOrderBGR);
  REQUIRE(reader->ReadTile(0, 0, &back, nullptr, nullptr) == kJMIReadOK);
  CHECK(out == in);
}
