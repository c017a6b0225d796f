#include "image/texture/JMIMipMap.h"
#include "image/texture/JMITextureCache.h"
#include "image/tests/TextureTestFiles.h"

#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfTiledOutputFile.h>
#include <catch2/catch.hpp>
#include <half.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// A 100 x 50 texture whose red is the column and green the row (bytes), gamma 1, built once.
const std::string& ramp_texture() {
  static std::string path = [] {
    // Named per process: test cases run as parallel processes in one folder.
    const std::string tag = std::to_string(getpid());
    std::string src = make_png(("ramp-" + tag + ".png").c_str(), 100, 50, [](int x, int y, uint8_t* p) {
      p[0] = 0;
      p[1] = uint8_t(y);
      p[2] = uint8_t(x);
    });
    std::string dest = test_path("ramp-" + tag + ".exr");
    delete JMICreateMipMap(src.c_str(), dest.c_str(), false, 1.0f);
    return dest;
  }();
  return path;
}

float byte(int v) {
  return float(half(float(v / 255.0)));
}

struct Sample {
  float r = -1, g = -1, b = -1;
};

Sample lookup(JMITextureCache& cache, const char* path, int filter, float u, float v,
              float du = 0.001f, float dv = 0.001f) {
  Sample s;
  cache.Lookup(path, &s.r, &s.g, &s.b, filter, &u, &v, &du, &dv);
  return s;
}

}  // namespace

TEST_CASE("bilinear samples address texels from the top-left", "[image][texcache]") {
  JMITextureCache cache(0);
  const char* path = ramp_texture().c_str();
  Sample corner = lookup(cache, path, kJMIFilterBilinear, 1.0f, 0.0f);  // v flipped: bottom row
  CHECK(corner.r == byte(99));
  CHECK(corner.g == byte(49));
  Sample mid = lookup(cache, path, kJMIFilterBilinear, 0.5f, 0.5f);
  CHECK(mid.r == Approx((byte(49) + byte(50)) / 2));
  CHECK(mid.g == Approx((byte(24) + byte(25)) / 2));
  CHECK(cache.TileCount() == 2);  // tiles (3, 1) and (1, 0) of level 0
}

TEST_CASE("coordinates beyond the texture sample its edge texels", "[image][texcache]") {
  JMITextureCache cache(0);
  const char* path = ramp_texture().c_str();
  struct Case {
    float u, v;
    int column, row;
  };
  // v is flipped by the lookup: v 0 is the bottom row (49).
  const Case cases[] = {{1.5f, 0.0f, 99, 49}, {-0.5f, 1.0f, 0, 0}, {1.02f, 1.0f, 99, 0},
                        {0.0f, -3.0f, 0, 49}};
  for (int filter : {kJMIFilterBilinear, kJMIFilterNearest}) {
    for (const Case& c : cases) {
      INFO("filter " << filter << " at " << c.u << ", " << c.v);
      Sample s = lookup(cache, path, filter, c.u, c.v);
      CHECK(s.r == Approx(byte(c.column)).margin(0.003));
      CHECK(s.g == Approx(byte(c.row)).margin(0.003));
    }
  }
  // Coordinates and footprints that are no numbers read nothing outside the texture.
  const float nan = std::nanf("");
  for (int filter : {kJMIFilterBilinear, kJMIFilterElliptical, kJMIFilterTrilinear,
                     kJMIFilterNearest, kJMIFilterShowLevel})
    lookup(cache, path, filter, nan, nan, nan, nan);
  // An elliptical footprint wholly outside the texture gathers nothing: black.
  Sample outside = lookup(cache, path, kJMIFilterElliptical, 3.0f, 0.5f);
  CHECK((outside.r == 0.0f && outside.g == 0.0f && outside.b == 0.0f));
}

TEST_CASE("level selection, trilinear and elliptical fallbacks", "[image][texcache]") {
  JMITextureCache cache(0);
  std::string small = make_png("tex11.png", 1024, 1, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = 200; });
  std::string path = test_path("tex11.exr");
  std::unique_ptr<JMIMipMap> built(JMICreateMipMap(small.c_str(), path.c_str(), false, 1.0f));
  REQUIRE(built);
  REQUIRE(built->LevelCount() == 11);
  const std::pair<float, float> levels[] = {{1.0f, 10.0f}, {std::ldexp(1.0f, -10), 0.0f},
                                            {4.0f, 10.0f}, {0.25f, 8.0f}};
  for (auto [width, level] : levels) {
    Sample s = lookup(cache, path.c_str(), kJMIFilterShowLevel, 0.5f, 0.5f, width, width);
    CHECK(s.r == level);
    CHECK(s.b == level);
  }
  // Width 1 lies on the last level, which falls back to the finest level's bilinear sample.
  Sample tri = lookup(cache, path.c_str(), kJMIFilterTrilinear, 0.3f, 0.5f, 1.0f, 1.0f);
  CHECK(tri.r == byte(200));
  Sample ell = lookup(cache, path.c_str(), kJMIFilterElliptical, 0.3f, 0.5f, 0.01f, 0.01f);
  CHECK(ell.g == Approx(byte(200)).epsilon(0.002));
  Sample near = lookup(cache, path.c_str(), kJMIFilterNearest, 0.3f, 0.5f, 0.01f, 0.01f);
  CHECK(near.b == Approx(byte(200)).epsilon(0.002));
}

TEST_CASE("unreadable textures sample white and bad filters change nothing", "[image][texcache]") {
  JMITextureCache cache(0);
  Sample none = lookup(cache, nullptr, kJMIFilterBilinear, 0.5f, 0.5f);
  CHECK((none.r == 1.0f && none.g == 1.0f && none.b == 1.0f));
  std::string plain = make_png("plain.png", 4, 4, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = 0; });
  Sample white = lookup(cache, plain.c_str(), kJMIFilterTrilinear, 0.5f, 0.5f);
  CHECK(white.r == 1.0f);
  for (int filter : {5, -1}) {
    Sample s = lookup(cache, ramp_texture().c_str(), filter, 0.5f, 0.5f);
    CHECK(s.r == -1.0f);
  }
}

TEST_CASE("the tile budget recycles the tile loaded first", "[image][texcache]") {
  const uint64_t tile = 32 * 32 * 12;
  JMITextureCache cache(2 * tile);
  const char* path = ramp_texture().c_str();
  lookup(cache, path, kJMIFilterNearest, 0.0f, 1.0f);   // tile (0, 0)
  lookup(cache, path, kJMIFilterNearest, 0.99f, 1.0f);  // tile (3, 0)
  lookup(cache, path, kJMIFilterNearest, 0.0f, 1.0f);   // hit: order unchanged
  CHECK(cache.TileCount() == 2);
  Sample s = lookup(cache, path, kJMIFilterNearest, 0.0f, 0.0f);  // tile (0, 1) recycles (0, 0)
  CHECK(s.g == byte(49));
  CHECK(cache.TileCount() == 2);
  CHECK(cache.BytesInUse() == 2 * tile);

  // A recycled buffer of another size is reallocated and accounted.
  JMICachedTile* big = cache.AllocateTile(3 * tile);
  REQUIRE(big);
  CHECK(cache.BytesInUse() == 4 * tile);
  CHECK(cache.Evict(0) == 2);
  CHECK(cache.BytesInUse() == 0);
  // Over budget with nothing cached still allocates.
  JMITextureCache tiny(16);
  CHECK(tiny.AllocateTile(tile) != nullptr);
}

TEST_CASE("automatic budgets follow the memory of the machine", "[image][texcache]") {
  const uint64_t MiB = 1024 * 1024, GiB = 1024 * MiB;
  CHECK(JMITextureCache::AutomaticBudget(3 * GiB / 2) == 60 * MiB);
  CHECK(JMITextureCache::AutomaticBudget(2000 * MiB) == 60 * MiB);
  CHECK(JMITextureCache::AutomaticBudget(2 * GiB) == 64 * MiB);
  CHECK(JMITextureCache::AutomaticBudget(16 * GiB) == 512 * MiB);
  CHECK(JMITextureCache::AutomaticBudget(128 * GiB) == 2 * GiB);
  CHECK(60 * MiB / (32 * 32 * 12) == 5120);
}

TEST_CASE("at most 64 files stay open and the last cache closes them", "[image][texcache]") {
  std::string src = make_png("one.png", 1, 1, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = 9; });
  std::vector<std::string> paths;
  for (int i = 0; i < 65; ++i) {
    paths.push_back(test_path("open" + std::to_string(i) + ".exr"));
    delete JMICreateMipMap(src.c_str(), paths.back().c_str(), false, 1.0f);
  }
  {
    JMITextureCache first(0);
    {
      JMITextureCache second(0);
      for (int i = 0; i < 64; ++i)
        lookup(second, paths[size_t(i)].c_str(), kJMIFilterBilinear, 0, 0);
      CHECK(JMITextureCache::OpenFileCount() == 64);
      lookup(first, paths[64].c_str(), kJMIFilterBilinear, 0, 0);
      CHECK(JMITextureCache::OpenFileCount() == 64);
      // Tiles of the closed file stay served from the cache.
      Sample s = lookup(second, paths[0].c_str(), kJMIFilterBilinear, 0, 0);
      CHECK(s.r == byte(9));
      CHECK(JMITextureCache::OpenFileCount() == 64);
    }
    CHECK(JMITextureCache::OpenFileCount() == 64);
  }
  CHECK(JMITextureCache::OpenFileCount() == 0);
}

TEST_CASE("caches on several threads share the open files while the oldest are closed",
          "[image][texcache]") {
  // 70 copies of one texture through four render threads with a cache each: the registry keeps
  // at most 64 files open and closes the oldest while other threads read tiles from theirs.
  const std::string& ramp = ramp_texture();
  std::vector<std::string> paths;
  for (int i = 0; i < 70; ++i) {
    paths.push_back(test_path("shared" + std::to_string(i) + ".exr"));
    std::filesystem::copy_file(ramp, paths.back(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::atomic<int> wrong{0};
  auto render = [&](int seed) {
    JMITextureCache cache(0);
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[(i * 7 + size_t(seed) * 13) % paths.size()];
        Sample s = lookup(cache, path.c_str(), kJMIFilterBilinear, 1.0f, 0.0f);
        if (s.r != byte(99) || s.g != byte(49))
          ++wrong;
      }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back(render, t);
  for (std::thread& thread : threads)
    thread.join();
  CHECK(wrong.load() == 0);
  CHECK(JMITextureCache::OpenFileCount() == 0);  // the last cache closed them all
}

TEST_CASE("textures with tiles of 48 x 48 texels sample the right texels", "[image][texcache]") {
  // 100 x 50 with the ramp of ramp_texture on every level, in tiles that are no power of two.
  const std::string path = test_path("tiles48-" + std::to_string(getpid()) + ".exr");
  {
    Imf::Header header(100, 50);
    for (const char* name : {"R", "G", "B"})
      header.channels().insert(name, Imf::Channel(Imf::HALF));
    header.setTileDescription(Imf::TileDescription(48, 48, Imf::MIPMAP_LEVELS, Imf::ROUND_UP));
    Imf::TiledOutputFile out(path.c_str(), header);
    for (int l = 0; l < out.numLevels(); ++l) {
      const int w = out.levelWidth(l), h = out.levelHeight(l);
      std::vector<half> r(size_t(w * h)), g(size_t(w * h)), b(size_t(w * h), half(0.0f));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          r[size_t(y * w + x)] = half(byte(x));
          g[size_t(y * w + x)] = half(byte(y));
        }
      Imf::FrameBuffer fb;
      fb.insert("R", Imf::Slice(Imf::HALF, reinterpret_cast<char*>(r.data()), 2, size_t(w) * 2));
      fb.insert("G", Imf::Slice(Imf::HALF, reinterpret_cast<char*>(g.data()), 2, size_t(w) * 2));
      fb.insert("B", Imf::Slice(Imf::HALF, reinterpret_cast<char*>(b.data()), 2, size_t(w) * 2));
      out.setFrameBuffer(fb);
      out.writeTiles(0, out.numXTiles(l) - 1, 0, out.numYTiles(l) - 1, l);
    }
  }
  JMITextureCache cache(0);
  // v is flipped by the lookup: v 0 is the bottom row (49). Columns and rows in every tile.
  for (auto [column, row] : {std::pair{0, 49}, {47, 48}, {48, 47}, {60, 10}, {99, 0}, {95, 30}}) {
    INFO("texel " << column << ", " << row);
    Sample s = lookup(cache, path.c_str(), kJMIFilterNearest, column / 99.0f, 1.0f - row / 49.0f);
    CHECK(s.r == byte(column));
    CHECK(s.g == byte(row));
  }
}
