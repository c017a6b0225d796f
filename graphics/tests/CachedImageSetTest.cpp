// The cached image set: sharing, keys, release, purge and trimming within a budget.
#include "graphics/images/QK_CachedImageSet.h"
#include "graphics/images/QK_ImageFormats.h"

#include "TestFiles_p.h"

#include <catch2/catch.hpp>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Pictures {
  TempDir dir;
  Pictures() {
    QK_InitImageFormats();
    for (const char* name : {"a", "b", "c"}) {
      QK_BaseImage image;
      REQUIRE(image.Allocate(100, 100, 32) == 0);
      for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
          uint8_t* p = image.PixelBuffer().At(x, y);
          p[0] = uint8_t(name[0]);
          p[3] = 255;
        }
      REQUIRE(QK_SaveImage(Path(name).c_str(), &image, QK_PngWriterIndex, 0) == 0);
    }
  }
  std::string Path(const char* name) const { return dir / (std::string(name) + ".png"); }
};

}  // namespace

TEST_CASE("clients of one key share one held image", "[graphics][cache]") {
  Pictures pictures;
  for (bool keep : {false, true}) {
    QK_CachedImageSet set;
    set.SetKeepUnreferenced(keep);
    QK_CachedImage one, two;
    REQUIRE(set.LoadImage(pictures.Path("a").c_str(), &one, 0, 0, -1) == 0);
    std::string upper = pictures.Path("a");
    upper.replace(upper.size() - 5, 1, "A");  // same file name, other letter case
    upper.replace(upper.size() - 3, 3, "PNG");
    // The key folds letter case: the second load is a hit even though no such file exists.
    REQUIRE(set.LoadImage(upper.c_str(), &two, 0, 0, -1) == 0);
    CHECK(one.PixelBuffer().data == two.PixelBuffer().data);
    CHECK(set.CountHeld() == 1);
    CHECK(one.Source()->ReferenceCount() == 2);
    CHECK(set.TotalBytes() == 100 * 100 * 4);
    one.FreePixels();
    CHECK(set.CountHandedOut() == 1);
    two.FreePixels();
    CHECK(set.CountHeld() == (keep ? 1 : 0));
    set.PurgeUnreferenced();
    CHECK(set.CountHeld() == 0);
    CHECK(set.TotalBytes() == 0);
  }
}

TEST_CASE("keys of Photoshop layers and failed loads", "[graphics][cache]") {
  CHECK(std::string(QK_CachedImageSet::KeyOf("/x/doc.psd", 5).Buffer()) == "/x/doc.psd*_5_*");
  CHECK(std::string(QK_CachedImageSet::KeyOf("/x/doc.psd*2*", 5).Buffer()) == "/x/doc.psd*_5_*");
  CHECK(std::string(QK_CachedImageSet::KeyOf("/x/doc.psd", -1).Buffer()) == "/x/doc.psd");
  CHECK(std::string(QK_CachedImageSet::KeyOf("/x/pic.png", 5).Buffer()) == "/x/pic.png");
  QK_InitImageFormats();
  QK_CachedImageSet set;
  QK_CachedImage client;
  CHECK(set.LoadImage("/nonexistent/missing.png", &client, 0, 0, -1) == -8);
  CHECK_FALSE(client.HasPixels());
  CHECK(set.CountHeld() == 0);
  CHECK(set.CountHandedOut() == 0);
}

TEST_CASE("trimming shrinks shared pictures by powers of two", "[graphics][cache]") {
  Pictures pictures;
  QK_CachedImageSet set(100000);  // room for two of the 40,000-byte pictures
  QK_CachedImage a, b, c;
  REQUIRE(set.LoadImage(pictures.Path("a").c_str(), &a, 0, 0, -1) == 0);
  REQUIRE(set.LoadImage(pictures.Path("b").c_str(), &b, 0, 0, -1) == 0);
  QK_PixelBuffer before;
  std::shared_ptr<uint8_t> block = a.Snapshot(&before);
  REQUIRE(set.LoadImage(pictures.Path("c").c_str(), &c, 0, 0, -1) == 0);
  // Allowance 75,000 / 3 = 25,000 bytes each: every picture drops to 50 x 50.
  for (QK_CachedImage* client : {&a, &b, &c}) {
    CHECK(client->Width() == 50);
    CHECK(client->NominalWidth() == 100);
    CHECK(client->PixelBuffer().At(20, 20)[3] == 255);
  }
  CHECK(c.PixelBuffer().At(20, 20)[0] == 'c');
  CHECK(set.TotalBytes() == 3 * 50 * 50 * 4);
  // A snapshot taken before the trim still reads its own block.
  CHECK(before.width == 100);
  CHECK(before.At(99, 99)[0] == 'a');
  // Unreferenced pictures go first, before anything shrinks.
  QK_CachedImageSet second(100000);
  second.SetKeepUnreferenced(true);
  QK_CachedImage x, y, z;
  REQUIRE(second.LoadImage(pictures.Path("a").c_str(), &x, 0, 0, -1) == 0);
  REQUIRE(second.LoadImage(pictures.Path("b").c_str(), &y, 0, 0, -1) == 0);
  y.FreePixels();
  CHECK(second.CountHeld() == 2);
  REQUIRE(second.LoadImage(pictures.Path("c").c_str(), &z, 0, 0, -1) == 0);
  CHECK(second.CountHeld() == 2);
  CHECK(x.Width() == 100);
  CHECK(z.Width() == 100);
}

TEST_CASE("threads load and release through one set", "[graphics][cache]") {
  Pictures pictures;
  QK_CachedImageSet set(70000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      QK_CachedImage client;
      const char* names[3] = {"a", "b", "c"};
      for (int i = 0; i < 30; ++i) {
        if (set.LoadImage(pictures.Path(names[(i + t) % 3]).c_str(), &client, 0, 0, -1) != 0)
          continue;
        QK_PixelBuffer view;
        std::shared_ptr<uint8_t> keep = client.Snapshot(&view);
        volatile uint8_t sum = 0;
        for (int y = 0; y < view.height; ++y) sum = uint8_t(sum + view.At(view.width - 1, y)[0]);
        (void)sum;
      }
    });
  for (std::thread& thread : threads) thread.join();
  CHECK(set.CountHandedOut() == 0);
  CHECK(set.CountHeld() == 0);
}
