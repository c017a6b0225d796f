// Finding and decoding the embedded thumbnail of each document kind, in process.
#include "shell/thumbnail/KivoThumbnail.h"
#include "shell/thumbnail/KivoThumbnailImage.h"

#include "shell/thumbnail/tests/ThumbnailFixtures.h"

#include <catch2/catch.hpp>

#include <cstring>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace thumb_test;

namespace {

bool Extract(const std::string& path, Bytes* image) {
  std::string error;
  const bool ok = KivoExtractThumbnail(path.c_str(), image, &error);
  if (!ok) CHECK_FALSE(error.empty());
  return ok;
}

}  // namespace

TEST_CASE("Base64 decodes the standard alphabet, skips blanks and refuses junk", "[thumbnail]") {
  struct Case {
    const char* text;
    const char* decoded;  // null: refused
  };
  const Case cases[] = {
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {"TWE", "Ma"},  // padding is optional
      {"TW\r\nF u\t", "Man"},
      {"TWE=\r\n", "Ma"},
      {"+/+/", "\xfb\xff\xbf"},
      {"", nullptr},
      {"T", nullptr},        // a dangling six bits
      {"TWF$", nullptr},     // junk
      {"TW-_", nullptr},     // the URL alphabet is not the standard one
      {"TWE=TWFu", nullptr}, // data after padding
      {"TQ===", nullptr},
      {"=TWE", nullptr},
      {"TWFu\\/", nullptr},  // a JSON escape is junk
  };
  for (const Case& c : cases) {
    INFO(c.text);
    std::vector<uint8_t> out{1, 2, 3};
    const bool ok = KivoDecodeBase64(c.text, std::strlen(c.text), &out);
    if (c.decoded) {
      REQUIRE(ok);
      CHECK(std::string(out.begin(), out.end()) == c.decoded);
    } else {
      CHECK_FALSE(ok);
      CHECK(out.empty());
    }
  }
}

TEST_CASE("Every document kind gives its embedded image, and documents without one give none",
          "[thumbnail]") {
  const Bytes jpeg = MakeJpeg(40, 30);
  const std::string b64 = Base64(jpeg);
  const std::string wrapped = b64.substr(0, 20) + "\r\n" + b64.substr(20);
  struct Case {
    const char* name;
    std::string content;
    bool found;
  };
  const std::string legacy = LegacyDocument(b64);
  const Case cases[] = {
      {"legacy", legacy, true},
      {"legacy with a wrapped text", LegacyDocument(wrapped), true},
      {"compact JSON", JsonProject(b64, false), true},
      {"pretty JSON", JsonProject(b64, true), true},
      {"empty file", "", false},
      {"no type marker", "{\"thumbnail\":\"" + b64 + "\"}", false},
      {"legacy without the entry", "application/x-vnd.qk_kivodoc\r\n\"Author\"\t\"x\"\r\n", false},
      {"legacy without the closing quote", legacy.substr(0, legacy.find(b64) + b64.size()), false},
      // With a byte-order mark the type is not at the first byte: the text is taken as JSON.
      {"legacy behind a byte-order mark", "\xEF\xBB\xBF" + legacy, false},
      {"JSON behind a byte-order mark", "\xEF\xBB\xBF" + JsonProject(b64, false), true},
      // A member that is no string makes the next quoted text the candidate, which is no Base64.
      {"JSON thumbnail that is no string",
       "{\"mime_type\":\"application/x-vnd.qk_kivodoc\",\"thumbnail\":null,\"layer_count\":2}", false},
      {"JSON with Base64 mixed with junk", JsonProject(b64.substr(0, 30) + "#!" + b64.substr(30), false), false},
      // The searches stop at the first zero byte.
      {"JSON thumbnail after a zero byte",
       std::string("{\"mime_type\":\"application/x-vnd.qk_kivodoc\",\"x\":\"") + '\0' +
           "\",\"thumbnail\":\"" + b64 + "\"}", false},
      {"PK text that is no zip", "PK this is not an archive", false},
      // Documents are read in parts from 64 KiB up: markers and texts that cross a part's end.
      {"legacy entry across the first part's end",
       std::string("application/x-vnd.qk_kivodoc\r\n\"Note\"\t\"") + std::string(65536 - 50, 'n') + "\"\r\n" +
           "\"DocumentThumbnail\"\t\"" + b64 + "\"\r\n", true},
      {"JSON key across the first part's end",
       "{\"mime_type\":\"application/x-vnd.qk_kivodoc\",\"note\":\"" + std::string(65536 - 56, 'n') +
           "\",\"thumbnail\":\"" + b64 + "\"}", true},
      {"JSON closing quote parts beyond the first",
       "{\"mime_type\":\"application/x-vnd.qk_kivodoc\",\"thumbnail\":\"" + b64 + std::string(300000, ' ') + "\"}",
       true},
  };
  for (const Case& c : cases) {
    INFO(c.name);
    const std::string path = Scratch("doc");
    WriteFile(path, c.content);
    Bytes image;
    REQUIRE(Extract(path, &image) == c.found);
    if (c.found) CHECK(image == jpeg);
  }
}

TEST_CASE("A container gives the thumbnail of its project entry, found by its exact name",
          "[thumbnail]") {
  const Bytes first = MakeJpeg(16, 16, 0xFF0000, 0xFF0000), second = MakeJpeg(16, 16, 0x0000FF, 0x0000FF);
  const std::string json1 = JsonProject(Base64(first), true), json2 = JsonProject(Base64(second), false);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> items;
    const Bytes* expected;
  };
  const Case cases[] = {
      {"project entry after other items", {{"preview.jpg", "x"}, {"Project.kivoproj", json1}}, &first},
      {"former family's name", {{"Project.vuvevevovi", json1}}, &first},
      {"both names: the first wins", {{"Project.vuvevevovi", json1}, {"Project.kivoproj", json2}}, &first},
      {"both names the other way", {{"Project.kivoproj", json2}, {"Project.vuvevevovi", json1}}, &second},
      {"entry in a subfolder", {{"sub\\Project.kivoproj", json1}}, nullptr},
      {"entry named in another case", {{"project.kivoproj", json1}}, nullptr},
      {"no project entry", {{"preview.jpg", "x"}}, nullptr},
      {"project without a thumbnail", {{"Project.kivoproj", "{\"mime_type\":\"x\"}"}}, nullptr},
  };
  for (const Case& c : cases) {
    INFO(c.name);
    const std::string path = Scratch("c.kivo");
    WriteContainer(path, c.items);
    Bytes image;
    REQUIRE(Extract(path, &image) == (c.expected != nullptr));
    if (c.expected) CHECK(image == *c.expected);
  }
}

TEST_CASE("Containers of 10 MiB or more are not opened", "[thumbnail]") {
  const std::string json = JsonProject(Base64(MakeJpeg(8, 8)), false);
  for (const size_t size : {kKivoThumbnailContainerLimit - 1, kKivoThumbnailContainerLimit}) {
    INFO(size);
    // A stored padding item makes the archive exactly size bytes long.
    const size_t bare = RawZip({{"Project.kivoproj", Bytes(json.begin(), json.end())}, {"pad", {}}}).size();
    const Bytes zip = RawZip({{"Project.kivoproj", Bytes(json.begin(), json.end())}, {"pad", Bytes(size - bare, 'p')}});
    REQUIRE(zip.size() == size);
    const std::string path = Scratch("big.kivo");
    WriteFile(path, zip);
    Bytes image;
    CHECK(Extract(path, &image) == (size < kKivoThumbnailContainerLimit));
  }
}

TEST_CASE("Damaged containers give no thumbnail and no runaway allocation", "[thumbnail]") {
  const std::string json = JsonProject(Base64(MakeJpeg(24, 24)), false);
  const Bytes plain(json.begin(), json.end());
  const std::string path = Scratch("bad.kivo");
  Bytes image;

  SECTION("every cut of a container") {
    WriteContainer(path, {{"Project.kivoproj", json}});
    const Bytes whole = ReadFile(path);
    REQUIRE(Extract(path, &image));
    for (size_t cut = 2; cut < whole.size(); cut += 7) {
      INFO(cut);
      WriteFile(path, Bytes(whole.begin(), whole.begin() + long(cut)));
      CHECK_FALSE(Extract(path, &image));
    }
  }
  SECTION("a wrong checksum") {
    WriteFile(path, RawZip({{"Project.kivoproj", plain, 0, -1, 0x12345678}}));
    CHECK_FALSE(Extract(path, &image));
  }
  SECTION("stated sizes that differ from the data") {
    for (const int64_t stated : {int64_t(plain.size()) - 1, int64_t(plain.size()) + 1}) {
      WriteFile(path, RawZip({{"Project.kivoproj", plain, 0, stated}}));
      CHECK_FALSE(Extract(path, &image));
    }
  }
  SECTION("an entry stating 1 KB that inflates to 1 GiB") {
    WriteFile(path, RawZip({{"Project.kivoproj", DeflatedZeros(uint64_t(1) << 30), 8, 1024, 0}}));
    CHECK_FALSE(Extract(path, &image));
  }
  SECTION("an entry stating more than the entry limit") {
    WriteFile(path, RawZip({{"Project.kivoproj", DeflatedZeros(1 << 20), 8, int64_t(kKivoThumbnailEntryLimit) + 1, 0}}));
    CHECK_FALSE(Extract(path, &image));
  }
}

TEST_CASE("Only regular files within the document limit are read", "[thumbnail]") {
  Bytes image;
  CHECK_FALSE(Extract("/dev/zero", &image));
  CHECK_FALSE(Extract(KIVO_TEST_BINARY_DIR, &image));
  CHECK_FALSE(Extract(Scratch("missing.kivo"), &image));
  // A legacy document just over the limit, sparse so that it costs no disk.
  const std::string path = Scratch("huge.brle");
  WriteFile(path, LegacyDocument(Base64(MakeJpeg(8, 8))));
  REQUIRE(truncate(path.c_str(), off_t(kKivoThumbnailDocumentLimit) + 1) == 0);
  CHECK_FALSE(Extract(path, &image));
  REQUIRE(truncate(path.c_str(), off_t(kKivoThumbnailDocumentLimit)) == 0);
  CHECK(Extract(path, &image));
}

TEST_CASE("Images decode from JPEG and PNG, and damaged or oversized ones are refused", "[thumbnail]") {
  KivoRgbaImage image;
  std::string error;
  const Bytes jpeg = MakeJpeg(512, 384);
  SECTION("a JPEG, reduced in decoding only as far as the size allows") {
    REQUIRE(KivoDecodeImage(jpeg.data(), jpeg.size(), 0, &image, &error));
    CHECK((image.width == 512 && image.height == 384));
    // Top half red, bottom half blue.
    CHECK(image.pixels[0] > 180);
    CHECK(image.pixels[size_t(383) * 512 * 4 + 2] > 160);
    REQUIRE(KivoDecodeImage(jpeg.data(), jpeg.size(), 128, &image, &error));
    CHECK((image.width == 128 && image.height == 96));
    REQUIRE(KivoDecodeImage(jpeg.data(), jpeg.size(), 100, &image, &error));
    CHECK((image.width == 128 && image.height == 96));
    REQUIRE(KivoDecodeImage(jpeg.data(), jpeg.size(), 300, &image, &error));
    CHECK((image.width == 512 && image.height == 384));
  }
  SECTION("a PNG") {
    const Bytes png = MakePng(20, 10);
    REQUIRE(KivoDecodeImage(png.data(), png.size(), 256, &image, &error));
    CHECK((image.width == 20 && image.height == 10 && image.pixels[0] == 200));
  }
  SECTION("damaged, cut, foreign and oversized images") {
    Bytes cutJpeg(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2));
    Bytes brokenPng = MakePng(20, 10);
    brokenPng[40] ^= 0x55;  // inside the first chunk after the header: its CRC fails
    // A baseline header claiming 30000 x 30000 and nothing after it.
    Bytes hugeJpeg = MakeJpeg(16, 16);
    for (size_t i = 0; i + 8 < hugeJpeg.size(); ++i) {
      if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {
        hugeJpeg[i + 5] = 30000 >> 8, hugeJpeg[i + 6] = 30000 & 255;
        hugeJpeg[i + 7] = 30000 >> 8, hugeJpeg[i + 8] = 30000 & 255;
        break;
      }
    }
    const std::string gif = "GIF89a\x01\x00\x01\x00";
    const std::vector<Bytes> bad = {cutJpeg, brokenPng, hugeJpeg, Bytes(gif.begin(), gif.end()), Bytes(), Bytes(3, 0xFF)};
    for (size_t i = 0; i < bad.size(); ++i) {
      INFO(i);
      CHECK_FALSE(KivoDecodeImage(bad[i].data(), bad[i].size(), 256, &image, &error));
      CHECK(image.pixels.empty());
    }
    // The side limit: a JPEG is reduced in decoding until it fits, a PNG is refused.
    const Bytes tall = MakeJpeg(8, kKivoThumbnailSideLimit + 1);
    REQUIRE(KivoDecodeImage(tall.data(), tall.size(), 0, &image, &error));
    CHECK(image.height == (kKivoThumbnailSideLimit + 2) / 2);
    REQUIRE(KivoDecodeImage(tall.data(), tall.size(), 16, &image, &error));
    CHECK(image.height == (kKivoThumbnailSideLimit + 8) / 8);
    const Bytes widePng = MakePng(kKivoThumbnailSideLimit + 1, 1);
    CHECK_FALSE(KivoDecodeImage(widePng.data(), widePng.size(), 0, &image, &error));
    CHECK(error == "the image is too large");
  }
}

TEST_CASE("Fitting keeps the aspect, never enlarges and averages what it reduces", "[thumbnail]") {
  KivoRgbaImage image;
  image.width = 512;
  image.height = 384;
  image.pixels.resize(512 * 384 * 4);
  for (size_t y = 0; y < 384; ++y)
    for (size_t x = 0; x < 512; ++x) {
      uint8_t* p = &image.pixels[(y * 512 + x) * 4];
      p[0] = y < 192 ? 255 : 0;
      p[1] = uint8_t((x + y) % 2 ? 255 : 0);  // a checkerboard averages to grey
      p[2] = y < 192 ? 0 : 255;
      p[3] = 255;
    }
  const KivoRgbaImage fitted = KivoFitImage(image, 256);
  REQUIRE((fitted.width == 256 && fitted.height == 192));
  CHECK(fitted.pixels[0] == 255);
  CHECK(int(fitted.pixels[1]) == Approx(128).margin(1));
  CHECK(fitted.pixels[(size_t(191) * 256 + 255) * 4 + 2] == 255);
  CHECK(KivoFitImage(image, 1000).width == 512);
  const KivoRgbaImage thin = KivoFitImage(KivoFitImage(image, 512), 3);
  CHECK((thin.width == 3 && thin.height == 2));
  image.width = 1000;
  image.height = 1;
  image.pixels.assign(4000, 255);
  const KivoRgbaImage line = KivoFitImage(image, 10);
  CHECK((line.width == 10 && line.height == 1));
}

TEST_CASE("Mutated documents end in a PNG or a clean failure", "[thumbnail]") {
  // The fixtures also seed the fuzz program (shell/thumbnail/fuzz).
  const std::string b64 = Base64(MakeJpeg(48, 32));
  const std::string container = Scratch("m.kivo");
  WriteContainer(container, {{"Project.kivoproj", JsonProject(b64, false)}});
  const std::vector<Bytes> seeds = {
      ReadFile(container),
      [&] { const std::string t = LegacyDocument(b64); return Bytes(t.begin(), t.end()); }(),
      [&] { const std::string t = JsonProject(Base64(MakePng(20, 12)), true); return Bytes(t.begin(), t.end()); }(),
  };
  const std::string seedFolder = std::string(KIVO_BUILD_DIR) + "/shell/thumbnail/fuzz-seeds";
  mkdir(seedFolder.c_str(), 0777);
  for (size_t i = 0; i < seeds.size(); ++i) WriteFile(seedFolder + "/seed" + std::to_string(i), seeds[i]);

  std::mt19937 random(12345);
  const std::string input = Scratch("mutant"), output = Scratch("mutant.png");
  int made = 0;
  for (int round = 0; round < 600; ++round) {
    Bytes doc = seeds[size_t(round) % seeds.size()];
    switch (random() % 3) {
      case 0:  // a few bytes overwritten
        for (uint32_t n = 1 + random() % 6; n > 0; --n) doc[random() % doc.size()] = uint8_t(random());
        break;
      case 1:  // cut
        doc.resize(random() % doc.size());
        break;
      default:  // a run of bytes repeated
        const size_t at = random() % doc.size(), length = std::min<size_t>(doc.size() - at, 1 + random() % 64);
        doc.insert(doc.begin() + long(at), doc.begin() + long(at), doc.begin() + long(at + length));
        break;
    }
    WriteFile(input, doc);
    std::string error;
    unlink(output.c_str());
    const bool ok = KivoMakeThumbnail(input.c_str(), output.c_str(), 16, &error);
    CHECK(ok == (access(output.c_str(), F_OK) == 0));
    made += ok;
  }
  // Mutations that miss the thumbnail leave it readable.
  CHECK(made > 0);
}
