#include "image/media/BMediaHost.h"
#include "engine/materials/HEVideoShaderMovie.h"
#include "image/formats/JMImageIO.h"
#include "image/tests/TextureTestFiles.h"

#include "engine/raster/BOffscreenBitmap.h"
#include "engine/scene/HEMovie.h"
#include "engine/scene/HETempFolder.h"

#include <catch2/catch.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Frame files go to a temporary folder of the test; the test media plug-in is loaded.
struct VideoFixture {
  VideoFixture() {
    fs::path tmp = fs::path(KIVO_TEST_BINARY_DIR) / "video-tmp";
    fs::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    BResetMediaHostForTesting();
    plugins = fs::path(KIVO_TEST_BINARY_DIR) / ("video-plugins-" + std::to_string(getpid()));
    fs::remove_all(plugins);
    fs::create_directories(plugins);
    fs::copy_file(KIVO_TEST_MEDIA, plugins / "movie.qmp");
    BLoadMediaPlugins(nullptr, plugins.c_str(), 0, nullptr);
    HECurrentMovie()->SetFrameRate(30);
  }
  ~VideoFixture() {
    BResetMediaHostForTesting();
    fs::remove_all(plugins);
  }
  fs::path plugins;
};

std::string movie_file(const char* name) {
  std::string path = test_path(name);
  write_bytes(path, {'m', 'o', 'v'});
  return path;
}

struct SourceRef {
  explicit SourceRef(HEVideoShaderMovie* s) : source(s) {
    if (source)
      source->AddRef();
  }
  ~SourceRef() {
    if (source)
      source->Release();
  }
  HEVideoShaderMovie* source;
};

}  // namespace

TEST_CASE("frame numbers map to image indexes at the scene's rate", "[image][video]") {
  VideoFixture fixture;
  SourceRef movie(HEVideoShaderOpenSource(movie_file("rate.tmov").c_str()));
  REQUIRE(movie.source);
  CHECK(dynamic_cast<HEVideoShaderMPMovie*>(movie.source));
  CHECK(movie.source->FrameRate() == 15);
  CHECK(movie.source->FrameCount() == 10);
  CHECK((movie.source->Width() == 4 && movie.source->Height() == 2));
  const int expect[] = {0, 1, 1, 2, 2};
  for (int frame = 1; frame <= 5; ++frame)
    CHECK(movie.source->FrameIndex(frame, false) == expect[frame - 1]);
  HECurrentMovie()->SetFrameRate(15);
  CHECK(movie.source->FrameIndex(12, true) == 1);
  CHECK(movie.source->FrameIndex(12, false) == -1);
  CHECK(movie.source->FrameIndex(0, true) == -1);
  HECurrentMovie()->SetFrameRate(30);
}

TEST_CASE("numbered images form a sequence around the named one", "[image][video]") {
  VideoFixture fixture;
  fs::create_directories(test_path("shots"));
  for (int n = 5; n <= 12; ++n) {
    char name[64];
    snprintf(name, sizeof name, "shots/shot_%04d.png", n);
    make_png(name, 3, 2, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = 7; });
  }
  SourceRef seq(HEVideoShaderOpenSource(test_path("shots/shot_0007.png").c_str()));
  REQUIRE(seq.source);
  auto* images = dynamic_cast<HEVideoShaderImageSequence*>(seq.source);
  REQUIRE(images);
  CHECK(images->FirstNumber() == 5);
  CHECK(images->FrameCount() == 8);
  CHECK(images->FrameRate() == 30);
  CHECK((images->Width() == 3 && images->Height() == 2));
  CHECK(std::string(images->FramePath(0).String()) == test_path("shots/shot_0005.png"));
  CHECK(std::string(images->FramePath(7).String()) == test_path("shots/shot_0012.png"));
  CHECK(std::string(images->ElementPath(10000).String()) == test_path("shots/shot_10000.png"));
  CHECK(images->PrepareFrame(8, false));
  CHECK_FALSE(images->PrepareFrame(9, false));
}

TEST_CASE("files that no source kind opens are remembered", "[image][video]") {
  VideoFixture fixture;
  HEVideoShaderResetFailedNames();
  fs::remove(test_path("lonely_0002.png"));  // left by an earlier run
  std::string single = make_png("lonely_0001.png", 2, 2, [](int, int, uint8_t* p) { p[0] = 1; });
  CHECK(HEVideoShaderOpenSource(single.c_str()) == nullptr);
  make_png("lonely_0002.png", 2, 2, [](int, int, uint8_t* p) { p[0] = 1; });
  CHECK(HEVideoShaderOpenSource(single.c_str()) == nullptr);  // never tried again
  CHECK(HEVideoShaderOpenSource(test_path("absent.tmov").c_str()) == nullptr);
  CHECK(HEVideoShaderOpenSource("NO_MAP") == nullptr);
  std::string other = test_path("notes.txt");
  write_bytes(other, {'x'});
  CHECK(HEVideoShaderOpenSource(other.c_str()) == nullptr);
}

TEST_CASE("movie frames are decoded once into private frame files", "[image][video]") {
  VideoFixture fixture;
  std::string file = movie_file("walk.tmov");
  SourceRef movie(HEVideoShaderOpenSource(file.c_str()));
  REQUIRE(movie.source);
  std::string p12 = movie.source->CacheFramePath(12).String();
  const std::string folder = std::string(HETempFolderPath().String()) + "/HalvoTextureCache/";
  CHECK(p12.rfind(folder + "walk.tmov.", 0) == 0);
  CHECK(p12.substr(p12.size() - 11) == ".000012.png");
  std::string big = movie.source->CacheFramePath(1234567).String();
  CHECK(big.substr(big.size() - 12) == ".1234567.png");
  struct stat st;
  REQUIRE(stat(HETempFolderPath().String(), &st) == 0);
  CHECK((st.st_mode & 0777) == 0700);

  // Frame 3 at 15 of 30 frames per second is image 1, decoded as bytes of 10.
  std::string p1 = movie.source->CacheFramePath(1).String();
  fs::remove(p1);
  CHECK(std::string(movie.source->FramePath(1).String()).empty());
  REQUIRE(movie.source->PrepareFrame(3, false));
  CHECK(std::string(movie.source->FramePath(1).String()) == p1);
  JMImageLoader loader;
  REQUIRE(loader.Load(p1.c_str()) == 0);
  std::vector<uint8_t> px(4 * 2 * 4);
  loader.CopyRows(px.data(), 16, false);
  CHECK((px[0] == 10 && px[2] == 10 && px[3] == 255));  // opaque: the movie has no alpha

  // An existing frame file of the right size is loaded, not decoded again.
  std::string p2 = movie.source->CacheFramePath(2).String();
  make_png("frame-fake.png", 4, 2, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = 99; });
  fs::copy_file(test_path("frame-fake.png"), p2, fs::copy_options::overwrite_existing);
  REQUIRE(movie.source->PrepareFrame(5, false));
  CHECK(movie.source->FrameImage()->pixels[0] == 99);

  // One of another size is decoded again and replaced.
  std::string p3 = movie.source->CacheFramePath(3).String();
  make_png("frame-big.png", 9, 9, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = 5; });
  fs::copy_file(test_path("frame-big.png"), p3, fs::copy_options::overwrite_existing);
  REQUIRE(movie.source->PrepareFrame(7, false));
  CHECK(movie.source->FrameImage()->pixels[0] == 30);
  REQUIRE(loader.Load(p3.c_str()) == 0);
  CHECK(loader.Width() == 4);

  CHECK_FALSE(movie.source->PrepareFrame(25, false));

  // The current frame drawn into an offscreen bitmap of its size.
  BOffscreenBitmap bitmap;
  REQUIRE(movie.source->DrawFrame(&bitmap));
  CHECK((bitmap.Width() == 4 && bitmap.Height() == 2));
  CHECK(bitmap.GetBits()[0] == 30);
  CHECK_FALSE(movie.source->DrawFrame(nullptr));
}

TEST_CASE("shared sources are counted and unregistered by their last release", "[image][video]") {
  VideoFixture fixture;
  std::string file = movie_file("shared.tmov");
  HEVideoShaderMovie* source = HEVideoShaderOpenSource(file.c_str());
  REQUIRE(source);
  CHECK(source->RefCount() == 0);
  HEVideoShaderRegisterSource(source);
  source->AddRef();
  HEVideoShaderMovie* again = HEVideoShaderFindSource(file.c_str());
  CHECK(again == source);
  CHECK(source->RefCount() == 2);
  source->Release();
  CHECK(HEVideoShaderFindSource(file.c_str()) == source);  // takes a reference again
  source->Release();
  source->Release();
  CHECK(HEVideoShaderFindSource(file.c_str()) == nullptr);
}

TEST_CASE("nodes on several threads share, prepare and release one source", "[image][video]") {
  // Each thread takes the registered source (or opens and registers one), prepares frames and
  // drops its reference, as the frame updates of video nodes on several render threads do.
  // The factory lock and the sources' own locks must never be taken in opposite orders.
  VideoFixture fixture;
  const std::string file = movie_file("threads.tmov");
  std::atomic<int> prepared{0};
  auto work = [&](int seed) {
    for (int i = 0; i < 40; ++i) {
      HEVideoShaderMovie* source = HEVideoShaderFindSource(file.c_str());
      if (!source) {
        source = HEVideoShaderOpenSource(file.c_str());
        if (!source)
          continue;
        source->AddRef();
        HEVideoShaderRegisterSource(source);
      }
      const int frame = 1 + (seed + i) % 6;
      if (source->PrepareFrame(frame, true) &&
          source->FramePath(source->FrameIndex(frame, true)).Length() > 0)
        ++prepared;
      source->Release();
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back(work, t);
  for (std::thread& thread : threads)
    thread.join();
  CHECK(prepared.load() == 160);
  CHECK(HEVideoShaderFindSource(file.c_str()) == nullptr);  // the last release unregistered it
}
