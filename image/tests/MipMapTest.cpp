#include "image/texture/ChannelImage.h"
#include "image/texture/JMIMipMap.h"
#include "image/tests/TextureTestFiles.h"

#include <ImfHeader.h>
#include <ImfRgbaFile.h>
#include <ImfStandardAttributes.h>
#include <ImfTiledInputFile.h>
#include <Iex.h>
#include <catch2/catch.hpp>

#include <cmath>
#include <memory>
#include <vector>

TEST_CASE("channel images resize channels and place slices by the data window", "[image][mipmap]") {
  ChannelImage image;
  image.AddChannel("R", Imf::HALF);
  image.AddChannel("G", Imf::HALF);
  auto* r = image.TypedChannel<half>("R");
  REQUIRE(r);
  CHECK(r->Rows() * r->Columns() == 1);
  image.Resize(Imath::Box2i({0, 0}, {99, 49}));
  CHECK(r->Rows() * r->Columns() == 5000);
  Imf::Slice slice = image.Channel("G")->MakeSlice();
  CHECK(slice.xStride == 2);
  CHECK(slice.yStride == 200);
  CHECK(slice.type == Imf::HALF);

  ChannelImage offset(Imath::Box2i({10, 20}, {19, 29}));
  offset.AddChannel("Z", Imf::FLOAT);
  auto* z = offset.TypedChannel<float>("Z");
  Imf::Slice s = z->MakeSlice();
  CHECK(s.base + 10 * s.xStride + 20 * s.yStride == reinterpret_cast<char*>(z->Samples()));

  CHECK_THROWS_WITH(image.AddChannel("X", Imf::PixelType(3)), "Unknown channel type.");
  CHECK(image.Channel("X") == nullptr);
}

TEST_CASE("halving filters take the documented taps", "[image][mipmap]") {
  struct Case {
    std::vector<float> in;
    std::vector<float> out;
  };
  const Case cases[] = {{{0, 2, 4, 6, 8}, {1, 3, 5}},  // width 5 to 3: column 4 is not used
                        {{2, 4, 100}, {3, 3}},         // 3 to 2: step 0
                        {{2, 6}, {4}},                 // 2 to 1
                        {{7}, {7}}};                   // 1 to 1
  for (const Case& c : cases) {
    ChannelImage src(Imath::Box2i({0, 0}, {int(c.in.size()) - 1, 0}));
    ChannelImage dst(Imath::Box2i({0, 0}, {int(c.out.size()) - 1, 0}));
    src.AddChannel("R", Imf::HALF);
    dst.AddChannel("R", Imf::HALF);
    for (size_t i = 0; i < c.in.size(); ++i)
      src.TypedChannel<half>("R")->At(int(i), 0) = half(c.in[i]);
    JMIShrinkChannelX(*src.Channel("R"), *dst.Channel("R"));
    for (size_t i = 0; i < c.out.size(); ++i)
      CHECK(float(dst.TypedChannel<half>("R")->At(int(i), 0)) == c.out[i]);

    // The same along y.
    ChannelImage srcY(Imath::Box2i({0, 0}, {0, int(c.in.size()) - 1}));
    ChannelImage dstY(Imath::Box2i({0, 0}, {0, int(c.out.size()) - 1}));
    srcY.AddChannel("R", Imf::HALF);
    dstY.AddChannel("R", Imf::HALF);
    for (size_t i = 0; i < c.in.size(); ++i)
      srcY.TypedChannel<half>("R")->At(0, int(i)) = half(c.in[i]);
    JMIShrinkChannelY(*srcY.Channel("R"), *dstY.Channel("R"));
    for (size_t i = 0; i < c.out.size(); ++i)
      CHECK(float(dstY.TypedChannel<half>("R")->At(0, int(i))) == c.out[i]);
  }
}

TEST_CASE("a built texture file holds every level with its attributes", "[image][mipmap]") {
  std::string source = make_png("mip-src.png", 1000, 600, [](int x, int y, uint8_t* p) {
    p[0] = uint8_t(x);
    p[1] = uint8_t(y);
    p[2] = uint8_t(x + y);
  });
  std::string dest = test_path("mip-1000x600.exr");
  std::unique_ptr<JMIMipMap> map(JMICreateMipMap(source.c_str(), dest.c_str(), false, 2.2f));
  REQUIRE(map);
  REQUIRE(map->LevelCount() == 11);
  const JMIMipLevel expect[6] = {{0, 1000, 600, 32}, {608, 500, 300, 16}, {768, 250, 150, 8},
                                 {808, 125, 75, 4},  {820, 63, 38, 2},    {824, 32, 19, 1}};
  for (int l = 0; l < 6; ++l) {
    INFO("level " << l);
    CHECK(map->Level(uint32_t(l)).firstTile == expect[l].firstTile);
    CHECK(map->Level(uint32_t(l)).width == expect[l].width);
    CHECK(map->Level(uint32_t(l)).height == expect[l].height);
    CHECK(map->Level(uint32_t(l)).tileColumns == expect[l].tileColumns);
  }
  CHECK(map->Level(10).width == 1);
  CHECK(map->TileCount() == 830);
  CHECK(map->Gamma() == 2.2f);
  CHECK(map->SourcePath() == source);
  CHECK(map->TileWidth() == 32);

  Imf::TiledInputFile file(dest.c_str());
  const Imf::Header& h = file.header();
  CHECK(h.compression() == Imf::RLE_COMPRESSION);
  CHECK(Imf::hasWrapmodes(h));
  CHECK(Imf::wrapmodes(h) == "clamp,clamp");
  CHECK(h.tileDescription().roundingMode == Imf::ROUND_UP);
  CHECK(h.channels().findChannel("A") == nullptr);
  // Level 0 pixel (300, 100): bytes B 44, G 100, R 144 stored as (i / 255)^(1 / 2.2).
  std::vector<half> r(32 * 32), g(32 * 32);
  Imf::FrameBuffer fb;
  fb.insert("R", Imf::Slice(Imf::HALF, reinterpret_cast<char*>(r.data()), 2, 64, 1, 1, 0, true, true));
  fb.insert("G", Imf::Slice(Imf::HALF, reinterpret_cast<char*>(g.data()), 2, 64, 1, 1, 0, true, true));
  file.setFrameBuffer(fb);
  file.readTile(300 / 32, 100 / 32, 0, 0);
  const int at = (100 % 32) * 32 + 300 % 32;
  CHECK(float(r[size_t(at)]) == float(half(float(std::pow(144 / 255.0, 1 / 2.2f)))));
  CHECK(float(g[size_t(at)]) == float(half(float(std::pow(100 / 255.0, 1 / 2.2f)))));
}

TEST_CASE("small, float and compressed builds", "[image][mipmap]") {
  std::string one = make_png("mip-1x1.png", 1, 1, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = 51; });
  std::string dest = test_path("mip-1x1.exr");
  std::unique_ptr<JMIMipMap> map(JMICreateMipMap(one.c_str(), dest.c_str(), true, 1.0f));
  REQUIRE(map);
  CHECK(map->LevelCount() == 1);
  CHECK(map->TileCount() == 1);
  CHECK((map->Level(0).width == 1 && map->Level(0).height == 1 && map->Level(0).tileColumns == 1));
  {
    Imf::TiledInputFile file(dest.c_str());
    CHECK(file.header().compression() == Imf::ZIP_COMPRESSION);
    half r;
    Imf::FrameBuffer fb;
    fb.insert("R", Imf::Slice(Imf::HALF, reinterpret_cast<char*>(&r), 2, 2));
    file.setFrameBuffer(fb);
    file.readTile(0, 0, 0, 0);
    CHECK(float(r) == float(half(0.2f)));
  }

  // A float source with gamma 1 is stored unchanged but for the rounding to half.
  std::string exr = test_path("mip-float-src.exr");
  {
    Imf::Rgba px[2] = {Imf::Rgba(3.5f, 0.25f, 0.1f, 1.0f), Imf::Rgba(0, 0, 0, 1)};
    Imf::RgbaOutputFile out(exr.c_str(), 2, 1, Imf::WRITE_RGBA);
    out.setFrameBuffer(px, 1, 2);
    out.writePixels(1);
  }
  std::string fdest = test_path("mip-float.exr");
  std::unique_ptr<JMIMipMap> fmap(JMICreateMipMap(exr.c_str(), fdest.c_str(), false, 1.0f));
  REQUIRE(fmap);
  CHECK(fmap->LevelCount() == 2);
  Imf::TiledInputFile file(fdest.c_str());
  half r[2];
  Imf::FrameBuffer fb;
  fb.insert("R", Imf::Slice(Imf::HALF, reinterpret_cast<char*>(r), 2, 4));
  file.setFrameBuffer(fb);
  file.readTile(0, 0, 0, 0);
  CHECK(float(r[0]) == 3.5f);
}

TEST_CASE("files that are no texture open as maps without levels", "[image][mipmap]") {
  std::string scan = test_path("scanline.exr");
  {
    Imf::Rgba px(1, 1, 1, 1);
    Imf::RgbaOutputFile out(scan.c_str(), 1, 1, Imf::WRITE_RGBA);
    out.setFrameBuffer(&px, 1, 1);
    out.writePixels(1);
  }
  for (const std::string& path : {scan, test_path("missing.exr")}) {
    JMIMipMap map(path.c_str());
    CHECK_FALSE(map.HasLevels());
    CHECK(map.LevelCount() == 0);
    CHECK(map.Gamma() == 1.0f);
    CHECK(map.SourcePath().empty());
  }
  CHECK(JMICreateMipMap(test_path("missing.png").c_str(), test_path("never.exr").c_str(), false,
                        1.0f) == nullptr);
  CHECK(JMIPathHash("") == (14695981039346656037ull ^ (14695981039346656037ull >> 32)));
  const float* table = JMIGaussianTable();
  CHECK(table[0] == 1.0f);
  CHECK(table[127] == Approx(std::exp(-2.0)));
}
