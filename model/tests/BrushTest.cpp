#include "model/K_Brush.h"

#include "archive/QK_ZipArchive.h"
#include "foundation/QK_Color.h"
#include "graphics/images/QK_ImageFormats.h"
#include "graphics/pixels/QK_PixelOps.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr float kPi = 3.1415927f;

struct BrushFolder {
  fs::path dir;
  BrushFolder() {
    QK_InitImageFormats();
    dir = fs::temp_directory_path() / ("kivo-brush-" + std::to_string(::getpid()) + "-" +
                                       std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(dir);
  }
  ~BrushFolder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // A PNG of one colour, optionally with one pixel of another.
  std::string Png(const std::string& name, int w, int h, rgb_color fill, int spotAlpha = -1) const {
    QK_BaseImage image;
    REQUIRE(image.Allocate(w, h, 32) == 0);
    QK_Pixels::Fill(image.PixelBuffer(), fill);
    if (spotAlpha >= 0) image.PixelBuffer().data[3] = uint8_t(spotAlpha);
    const std::string path = Path(name);
    REQUIRE(QK_SaveImage(path.c_str(), &image, QK_PngWriterIndex, 0) == 0);
    return path;
  }
  std::string Text(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
};

uint32_t PixelAt(const QK_BaseImage& image, int x, int y) {
  const QK_PixelBuffer& b = image.PixelBuffer();
  return reinterpret_cast<const uint32_t*>(b.data + intptr_t(y) * b.rowBytes)[x];
}

}  // namespace

TEST_CASE("Brush parameters come from the file name") {
  struct Case {
    const char* name;
    bool align;
    float jitterDeg;
    float spacing;
    bool randomize;
    bool randomOrder;
    bool merged;
    float driftDeg;
  };
  const Case cases[] = {
      {"Pencil_1_45_30_0_1_0_15.png", true, 45, 0.30f, true, true, false, 15},
      {"Pencil.png", false, 360, 0.25f, false, true, false, 0},
      {"Ink_0_10.png", false, 10, 0.25f, false, true, false, 0},
      {"Dots_1_0_50_1_0_1_0_7", true, 0, 0.5f, false, false, true, 0},  // no extension
      {"Blot_x.png", false, 360, 0.25f, false, true, false, 0},         // nothing scanned
  };
  for (const Case& c : cases) {
    INFO(c.name);
    K_Brush brush;
    brush.fRandomize = false;
    REQUIRE_FALSE(brush.Load((std::string("/nonexistent-brushes/") + c.name).c_str()));
    CHECK(std::string(brush.fName.Buffer()) == c.name);
    CHECK(brush.fAlign == c.align);
    CHECK(brush.fJitter == Approx(c.jitterDeg * kPi / 180.0f));
    CHECK(brush.fSpacing == Approx(c.spacing));
    CHECK(brush.fRandomize == c.randomize);
    CHECK(brush.fRandomOrder == c.randomOrder);
    CHECK(brush.fMergedAlpha == c.merged);
    CHECK(brush.fAngleDrift == Approx(c.driftDeg * kPi / 180.0f).margin(1e-6));
  }
}

TEST_CASE("Brush packages round-trip and read their stamp files") {
  BrushFolder f;
  f.Png("a.png", 8, 8, rgb_color{0, 0, 0, 255});
  f.Png("b.png", 8, 8, rgb_color{255, 255, 255, 255});
  K_Brush original;
  original.fAlign = true;
  original.fJitter = 0.5f;
  original.fSpacing = 0.75f;
  original.fAngleDrift = 0.125f;
  original.fRandomize = true;
  original.fRandomOrder = false;
  original.fMergedAlpha = true;
  original.fBrushFiles = {QK_Path(f.Path("a.png").c_str()), QK_Path(f.Path("b.png").c_str())};
  const std::string package = f.Path("Two.kivobrush");
  REQUIRE(original.SavePackage(package.c_str()));

  K_Brush brush;
  REQUIRE(brush.Load(package.c_str()));
  CHECK(brush.fIsPackage);
  CHECK(brush.fAlign);
  CHECK(brush.fJitter == 0.5f);
  CHECK(brush.fSpacing == 0.75f);
  CHECK(brush.fAngleDrift == 0.125f);
  CHECK(brush.fRandomize);
  CHECK_FALSE(brush.fRandomOrder);
  CHECK(brush.fMergedAlpha);
  REQUIRE(brush.fBrushFiles.size() == 2);
  CHECK(std::string(brush.FirstFilePath().Buffer()) == f.Path("a.png"));
  CHECK(brush.HasSeveralImages());

  // Two frames, black over white; the mask is opaque where the stamp is dark.
  brush.LoadImage();
  REQUIRE(brush.ColorImage().Width() == 8);
  REQUIRE(brush.ColorImage().Height() == 16);
  CHECK(PixelAt(brush.MaskImage(), 3, 3) == 0xFFFFFFFFu);
  CHECK(PixelAt(brush.MaskImage(), 3, 12) == 0x00FFFFFFu);
  CHECK_FALSE(brush.fHasTransparency);
}

TEST_CASE("Damaged or partial packages leave a plain brush") {
  BrushFolder f;
  f.Png("here.png", 4, 4, rgb_color{0, 0, 0, 255});
  const std::string ref = R"({"brushFileRef": {"relativeTo": "", "path": "%s"}})";
  auto files = [&](const char* name) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, ref.c_str(), name);
    return std::string(buffer);
  };
  struct Case {
    const char* what;
    std::string json;
    bool isPackage;
    bool align;
    size_t files;
  };
  const Case cases[] = {
      {"plain JSON", R"({"version": 1, "align": true, "brushFiles": [)" + files("here.png") + "," +
                         files("missing.png") + "]}",
       true, true, 1},
      {"no version", R"({"align": true})", false, false, 0},
      {"version not an integer", R"({"version": 1.5, "align": true})", false, false, 0},
      {"align a number", R"({"version": 1, "align": 1})", true, false, 0},
      {"integer spacing", R"({"version": 1, "spacing": 1})", false, false, 0},
      {"reference without path", R"({"version": 1, "brushFiles": [{"brushFileRef": {"relativeTo": ""}}]})",
       false, false, 0},
      {"cut text", R"({"version": 1, "align": tr)", false, false, 0},
      {"not an object", "[1, 2]", false, false, 0},
      {"empty file", "", false, false, 0},
  };
  for (const Case& c : cases) {
    INFO(c.what);
    const std::string path = f.Text("p.kivobrush", c.json);
    K_Brush brush;
    REQUIRE(brush.Load(path.c_str()));
    CHECK(brush.fIsPackage == c.isPackage);
    CHECK(brush.fAlign == c.align);
    CHECK(brush.fBrushFiles.size() == c.files);
    CHECK(brush.fSpacing == 0.25f);
  }

  // A zip cut in half, and a zip without "brush.json": still a brush, not a package.
  K_Brush saved;
  saved.fAlign = true;
  const std::string zipPath = f.Path("z.kivobrush");
  REQUIRE(saved.SavePackage(zipPath.c_str()));
  const auto size = fs::file_size(zipPath);
  fs::resize_file(zipPath, size / 2);
  K_Brush cut;
  REQUIRE(cut.Load(zipPath.c_str()));
  CHECK_FALSE(cut.fIsPackage);
  CHECK_FALSE(cut.fAlign);

  {
    QK_ZipArchive zip;
    REQUIRE(zip.Create(zipPath.c_str(), nullptr));
    REQUIRE(zip.AddFile("other.json", "{}", 2, nullptr));
    REQUIRE(zip.Close());
  }
  K_Brush other;
  REQUIRE(other.Load(zipPath.c_str()));
  CHECK_FALSE(other.fIsPackage);

  // A package whose files all fail: black colour square, fully opaque white mask.
  const std::string dead = f.Text("dead.kivobrush", R"({"version": 1, "brushFiles": [)" + files("junk.png") + "]}");
  f.Text("junk.png", "not a png");
  K_Brush none;
  REQUIRE(none.Load(dead.c_str()));
  REQUIRE(none.fBrushFiles.size() == 1);
  none.LoadImage();
  REQUIRE(none.ColorImage().Width() == 64);
  REQUIRE(none.ColorImage().Height() == 64);
  CHECK(PixelAt(none.ColorImage(), 10, 10) == 0xFF000000u);
  CHECK(PixelAt(none.MaskImage(), 10, 10) == 0xFFFFFFFFu);
  CHECK(PixelAt(none.MaskCopy(), 63, 63) == 0xFFFFFFFFu);
  CHECK(none.Thumbnail()->Width() == 64);
  CHECK(PixelAt(*none.Thumbnail(), 5, 5) == 0xFFFFFFFFu);
}

TEST_CASE("Strips of frames stay within 2048 rows and keep every frame") {
  struct Case {
    int count, w, h;
    int stripW, stripH;
  };
  const Case cases[] = {
      {30, 100, 100, 68, 2040},  // floor(2048 / 30) = 68
      {3, 10, 20, 20, 60},       // unequal sides make a square frame
      {3000, 8, 8, 1, 3000},     // more frames than rows: one row each
  };
  for (const Case& c : cases) {
    INFO(c.count << " frames");
    std::vector<QK_BaseImage*> images;
    for (int i = 0; i < c.count; ++i) {
      auto* image = new QK_BaseImage;
      REQUIRE(image->Allocate(c.w, c.h, 32) == 0);
      QK_Pixels::Fill(image->PixelBuffer(), rgb_color{uint8_t(i), 0, 0, 255});
      images.push_back(image);
    }
    QK_BaseImage strip;
    REQUIRE(K_Brush::StackFrames(&strip, images) == 0);
    CHECK(images.empty());
    CHECK(strip.Width() == c.stripW);
    CHECK(strip.Height() == c.stripH);
    const int frameH = c.stripH / c.count;
    // The last frame's colour reaches the last frame's rows.
    CHECK(((PixelAt(strip, 0, (c.count - 1) * frameH) >> 16) & 0xFF) == uint32_t((c.count - 1) & 0xFF));
  }
}

TEST_CASE("Brush images from files and folders: transparency, thumbnail and mip levels") {
  BrushFolder f;
  SECTION("a tall image is a strip whose top frame makes the thumbnail") {
    const std::string path = f.Png("Tall.png", 100, 300, rgb_color{0, 0, 0, 255});
    K_Brush brush;
    REQUIRE(brush.Load(path.c_str()));
    QK_BaseImage* thumb = brush.Thumbnail();
    CHECK(thumb->Width() == 64);
    CHECK(thumb->Height() == 64);
    CHECK(brush.Thumbnail() == thumb);
  }
  SECTION("one semi-transparent pixel marks the brush transparent") {
    const std::string path = f.Png("Soft.png", 8, 8, rgb_color{0, 0, 0, 255}, 128);
    K_Brush brush;
    REQUIRE(brush.Load(path.c_str()));
    brush.LoadImage();
    CHECK(brush.fHasTransparency);
    // Black composited over white at half cover gives a half-opaque stamp pixel.
    const uint32_t alpha = PixelAt(brush.MaskImage(), 0, 0) >> 24;
    CHECK(alpha > 100);
    CHECK(alpha < 160);
    CHECK(PixelAt(brush.MaskImage(), 4, 4) == 0xFFFFFFFFu);
  }
  SECTION("a folder stacks its images; hidden and non-image files are left out") {
    fs::create_directories(f.dir / "Set");
    f.Png("Set/one.png", 16, 16, rgb_color{0, 0, 0, 255});
    f.Png("Set/two.png", 16, 16, rgb_color{0, 0, 0, 255});
    f.Png("Set/.hidden.png", 16, 16, rgb_color{0, 0, 0, 255});
    f.Text("Set/notes.txt", "x");
    K_Brush brush;
    REQUIRE(brush.Load(f.Path("Set").c_str()));
    CHECK(brush.fIsFolder);
    CHECK(brush.HasSeveralImages());
    brush.LoadImage();
    CHECK(brush.ColorImage().Width() == 16);
    CHECK(brush.ColorImage().Height() == 32);
  }
  SECTION("mip levels are built once even when threads ask together") {
    const std::string path = f.Png("Mip.png", 64, 64, rgb_color{0, 0, 0, 255});
    K_Brush brush;
    REQUIRE(brush.Load(path.c_str()));
    std::vector<std::thread> threads;
    std::vector<const QK_ImagePyramid*> seen(4);
    for (int i = 0; i < 4; ++i)
      threads.emplace_back([&, i] {
        seen[i] = i % 2 ? &brush.MaskMipMaps() : &brush.ColorMipMaps();
        brush.Thumbnail();
      });
    for (auto& t : threads) t.join();
    CHECK(brush.MaskMipMaps().Count() > 1);
    CHECK(brush.ColorMipMaps().Count() == brush.MaskMipMaps().Count());
    CHECK(brush.MaskMipMaps().Level(0).Width() == 64);
  }
}

TEST_CASE("The brush list finds brushes by exact name") {
  auto* a = new K_Brush;
  a->fName = "ListTest.png";
  auto* b = new K_Brush;
  b->fName = "ListTest.png";
  K_Brush::RegisterBrush(a);
  K_Brush::RegisterBrush(b);
  CHECK(K_Brush::FindByName("ListTest.png") == a);
  CHECK(K_Brush::FindByName("listtest.png") == nullptr);
  CHECK(K_Brush::FindByName(nullptr) == nullptr);

  K_Brush copy(*a);
  CHECK(copy.fName.Length() == 0);
  CHECK(copy.fJitter == a->fJitter);
}
