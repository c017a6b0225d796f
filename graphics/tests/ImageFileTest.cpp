// Images, the image-format table and its codecs. Pictures are checked against Pillow, which
// encodes the inputs of our readers and decodes the outputs of our writers.
#include "graphics/images/QK_BaseImage.h"
#include "graphics/images/QK_ImageFormats.h"

#include "foundation/QK_Color.h"

#include "TestFiles_p.h"

#include <catch2/catch.hpp>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs a Python program with Pillow; its standard output.
std::vector<uint8_t> python(const std::string& program) {
  TempDir dir;
  std::ofstream(dir / "p.py") << "from PIL import Image\nimport sys\n" << program;
  return run_bytes("/usr/bin/python3 '" + (dir / "p.py") + "'");
}

// The reference picture: w x h, smooth gradients with a hard edge, as red, green, blue, alpha.
constexpr int kW = 37, kH = 23;
const char* kPictureProgram =
    "W, H = 37, 23\n"
    "im = Image.new('RGBA', (W, H))\n"
    "im.putdata([(x * 6, y * 10, 255 - x * 3 if x < 20 else 40, 255 if y < 12 else 128 + x)"
    " for y in range(H) for x in range(W)])\n";

rgb_color pixel(const QK_BaseImage& image, int x, int y) {
  const uint8_t* p = image.PixelBuffer().At(x, y);
  return rgb_color{p[2], p[1], p[0], p[3]};
}

// Largest channel difference between our image and raw pixels of 3 or 4 channels.
int max_difference(const QK_BaseImage& image, const std::vector<uint8_t>& raw, int channels) {
  if (image.Width() != kW || image.Height() != kH || raw.size() != size_t(kW * kH * channels))
    return 999;
  int worst = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const rgb_color c = pixel(image, x, y);
      const uint8_t* r = &raw[size_t((y * kW + x) * channels)];
      const int ours[4] = {c.r, c.g, c.b, c.a};
      for (int k = 0; k < channels; ++k) worst = std::max(worst, std::abs(ours[k] - r[k]));
    }
  return worst;
}

struct Formats {
  Formats() { QK_InitImageFormats(); }
};

}  // namespace

// ==== Images =====================================================================================

TEST_CASE("allocation checks size and depth and pads rows to 4 bytes", "[graphics][images]") {
  struct Case { int w, h, depth, result, rowBytes; };
  const Case cases[] = {{0, 10, 32, -3, -1}, {10, 10, 12, -3, -1}, {3, 2, 24, 0, 12},
                        {5, 1, 8, 0, 8},     {7, 3, 15, 0, 16},    {2, 2, 32, 0, 8},
                        {70000, 1, 32, -3, -1}, {60000, 60000, 32, -3, -1}};
  for (const Case& c : cases) {
    QK_BaseImage image;
    CHECK(image.Allocate(c.w, c.h, c.depth) == c.result);
    CHECK(image.HasPixels() == (c.result == 0));
    CHECK(image.RowBytes() == c.rowBytes);
  }
  QK_BaseImage image;
  REQUIRE(image.Allocate(4, 4, 32) == 0);
  image.PixelBuffer().data[5] = 77;
  REQUIRE(image.Allocate(4, 4, 32) == 0);
  CHECK(image.PixelBuffer().data[5] == 77);  // unchanged size keeps the pixels
  image.FreePixels();
  CHECK(image.Width() == -1);
}

TEST_CASE("sub-rectangles and copies of images", "[graphics][images]") {
  QK_BaseImage image;
  REQUIRE(image.Allocate(10, 10, 32) == 0);
  QK_PixelBuffer out;
  CHECK(image.GetPixelBuffer(&out, QK_Rect(2, 2, -5, -5)) == 0);  // reversed, then clipped
  CHECK(out.data == image.PixelBuffer().data);
  CHECK(out.width == 3);
  CHECK(out.height == 3);
  CHECK(image.GetPixelBuffer(&out, QK_Rect(20, 20, 30, 30)) == -3);
  CHECK(out.width == 10);
  QK_BaseImage empty;
  CHECK(empty.GetPixelBuffer(&out, QK_Rect(0, 0, 0, 0)) == -3);

  // A copy takes size, depth and rows, 3-byte rows included; copying a part of itself works.
  for (int depth : {8, 16, 24, 32}) {
    QK_BaseImage source, copy;
    REQUIRE(source.Allocate(5, 3, depth) == 0);
    const QK_PixelBuffer& s = source.PixelBuffer();
    for (int i = 0; i < s.rowBytes * 3; ++i) s.data[i] = uint8_t(i * 7 + 1);
    copy.CopyFrom(source);
    REQUIRE(copy.Depth() == depth);
    const int rowLength = 5 * s.bytesPerPixel;
    for (int y = 0; y < 3; ++y) CHECK(std::memcmp(copy.PixelBuffer().At(0, y), s.At(0, y), size_t(rowLength)) == 0);
  }
  QK_BaseImage self;
  REQUIRE(self.Allocate(4, 4, 32) == 0);
  self.PixelBuffer().At(2, 2)[0] = 9;
  QK_PixelBuffer part;
  REQUIRE(self.GetPixelBuffer(&part, QK_Rect(2, 2, 3, 3)) == 0);
  CHECK(self.TryCopyFromPixelBuffer(part) == 0);
  CHECK(self.Width() == 2);
  CHECK(self.PixelBuffer().At(0, 0)[0] == 9);
  QK_PixelBuffer none;
  CHECK(self.TryCopyFromPixelBuffer(none) == -4);
  CHECK_FALSE(self.HasPixels());
}

TEST_CASE("platform images address bottom-up rows of 4-pixel multiples", "[graphics][images]") {
  QK_PlatformImage image;
  REQUIRE(image.Allocate(33, 33, 32, true) == 0);
  CHECK(image.DibWidth() == 36);
  CHECK(image.Width() == 33);
  CHECK(image.RowBytes() == -36 * 4);
  CHECK(image.WithAlpha());
  image.PixelBuffer().At(0, 0)[0] = 200;  // top row
  CHECK(image.Bits()[32 * 36 * 4] == 200);  // last bitmap row
  QK_PlatformImage copy;
  copy.CopyFromPlatformImage(image);
  CHECK(copy.WithAlpha());
  CHECK(copy.PixelBuffer().At(0, 0)[0] == 200);
  QK_PlatformImage fromBuffer(&image.PixelBuffer());
  CHECK(fromBuffer.PixelBuffer().At(0, 0)[0] == 200);
}

TEST_CASE("an image pyramid halves while both sides exceed 4", "[graphics][images]") {
  QK_BaseImage source;
  REQUIRE(source.Allocate(64, 16, 32) == 0);
  const QK_PixelBuffer& s = source.PixelBuffer();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = s.At(x, y);
      p[0] = p[1] = p[2] = 180;
      p[3] = 255;
    }
  QK_ImagePyramid pyramid;
  pyramid.BuildFrom(s);
  REQUIRE(pyramid.Count() == 3);
  CHECK(pyramid.Level(1).Width() == 32);
  CHECK(pyramid.Level(2).Width() == 16);
  CHECK(pyramid.Level(2).Height() == 4);
  // A flat opaque picture stays flat: no darkening through premultiplication.
  const uint8_t* p = pyramid.Level(2).PixelBuffer().At(8, 2);
  CHECK(std::abs(p[0] - 180) <= 2);
  CHECK(p[3] >= 250);
}

// ==== The format table ===========================================================================

TEST_CASE("the format table names its writers and import patterns", "[graphics][images]") {
  Formats formats;
  CHECK(std::string(QK_ImageImportFilter().Buffer()) ==
        "*.jpg;*.bmp;*.gif;*.tga;*.png;*.jpeg;*.psd;*.tif;*.tiff");
  CHECK(QK_CountImageWriters() == 4);
  CHECK(std::string(QK_ImageWriterName(QK_PngWriterIndex)) == "PNG");
  CHECK(QK_PngWriterIndex == 3);
  CHECK(QK_JpegWriterIndex == 0);
  CHECK(std::string(QK_ImageWriterName(4)) == "");
  QK_BaseImage image;
  REQUIRE(image.Allocate(2, 2, 32) == 0);
  TempDir dir;
  CHECK(QK_SaveImage((dir / "x.psd").c_str(), &image, QK_PsdWriterIndex, 90) == -8);
  QK_BaseImage grey;
  REQUIRE(grey.Allocate(2, 2, 8) == 0);
  CHECK(QK_SaveImage((dir / "x.png").c_str(), &grey, QK_PngWriterIndex, 90) == -7);
  CHECK(access((dir / "x.png").c_str(), F_OK) != 0);
}

TEST_CASE("our readers decode Pillow's files exactly", "[graphics][images][pillow]") {
  Formats formats;
  TempDir dir;
  const std::string program = std::string(kPictureProgram) +
      "d = sys.argv[1] if len(sys.argv) > 1 else '" + dir.path + "'\n"
      "im.save(d + '/a.png')\n"
      "im.convert('RGB').save(d + '/a.bmp')\n"
      "im.save(d + '/a.tga')\n"
      "im.save(d + '/rle.tga', compression='tga_rle')\n"
      "im.convert('RGB').save(d + '/a.jpg', quality=92)\n"
      "im.convert('L').save(d + '/grey.png')\n"
      "im.convert('RGB').quantize(64).save(d + '/a.gif')\n"
      "im.convert('RGB').quantize(64).save(d + '/i.gif', interlace=True)\n"
      "im.convert('RGB').quantize(16).save(d + '/p8.bmp')\n"
      "sys.stdout.buffer.write(im.tobytes())\n"
      "sys.stdout.buffer.write(Image.open(d + '/a.jpg').convert('RGB').tobytes())\n"
      "sys.stdout.buffer.write(Image.open(d + '/a.gif').convert('RGB').tobytes())\n"
      "sys.stdout.buffer.write(Image.open(d + '/p8.bmp').convert('RGB').tobytes())\n";
  const std::vector<uint8_t> out = python(program);
  const size_t n4 = kW * kH * 4, n3 = kW * kH * 3;
  REQUIRE(out.size() == n4 + 3 * n3);
  const std::vector<uint8_t> rgba(out.begin(), out.begin() + long(n4));
  const std::vector<uint8_t> jpeg(out.begin() + long(n4), out.begin() + long(n4 + n3));
  const std::vector<uint8_t> gif(out.begin() + long(n4 + n3), out.begin() + long(n4 + 2 * n3));
  const std::vector<uint8_t> bmp8(out.begin() + long(n4 + 2 * n3), out.end());
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i < n4; i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);

  struct Case { const char* file; const std::vector<uint8_t>* expected; int channels; int tolerance; };
  const Case cases[] = {{"a.png", &rgba, 4, 0}, {"a.bmp", &rgb, 3, 0},   {"a.tga", &rgb, 3, 0},
                        {"rle.tga", &rgb, 3, 0}, {"a.jpg", &jpeg, 3, 2}, {"a.gif", &gif, 3, 0},
                        {"i.gif", &gif, 3, 0},   {"p8.bmp", &bmp8, 3, 0}};
  for (const Case& c : cases) {
    INFO(c.file);
    QK_BaseImage image;
    REQUIRE(QK_LoadImage((dir / c.file).c_str(), &image, 0, false, -2) == 0);
    CHECK(max_difference(image, *c.expected, c.channels) <= c.tolerance);
    if (c.channels == 3) CHECK(pixel(image, 5, 20).a == 255);  // alpha comes from no file here
  }
  QK_BaseImage grey;
  REQUIRE(QK_LoadImage((dir / "grey.png").c_str(), &grey, 0, false, -2) == 0);
  CHECK(pixel(grey, 3, 3).r == pixel(grey, 3, 3).b);
  CHECK(pixel(grey, 3, 3).a == 255);
}

TEST_CASE("our writers produce files Pillow reads back", "[graphics][images][pillow]") {
  Formats formats;
  TempDir dir;
  QK_BaseImage image;
  REQUIRE(image.Allocate(kW, kH, 32) == 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = image.PixelBuffer().At(x, y);
      p[2] = uint8_t(x * 6);
      p[1] = uint8_t(y * 10);
      p[0] = uint8_t(128 + x + y);
      p[3] = uint8_t(y < 12 ? 255 : 100 + x);
    }
  REQUIRE(QK_SaveImage((dir / "o.png").c_str(), &image, QK_PngWriterIndex, 0) == 0);
  REQUIRE(QK_SaveImage((dir / "o.bmp").c_str(), &image, QK_BmpWriterIndex, 0) == 0);
  REQUIRE(QK_SaveImage((dir / "o.tga").c_str(), &image, QK_TargaWriterIndex, 0) == 0);
  REQUIRE(QK_SaveImage((dir / "o.jpg").c_str(), &image, QK_JpegWriterIndex, 95) == 0);
  const std::vector<uint8_t> out = python(
      "d = '" + dir.path + "'\n"
      "for name, mode in (('o.png', 'RGBA'), ('o.bmp', 'RGB'), ('o.tga', 'RGBA'), ('o.jpg', 'RGB')):\n"
      "    sys.stdout.buffer.write(Image.open(d + '/' + name).convert(mode).tobytes())\n");
  const size_t n4 = kW * kH * 4, n3 = kW * kH * 3;
  REQUIRE(out.size() == 2 * n4 + 2 * n3);
  const uint8_t* at = out.data();
  CHECK(max_difference(image, std::vector<uint8_t>(at, at + n4), 4) == 0);
  at += n4;
  CHECK(max_difference(image, std::vector<uint8_t>(at, at + n3), 3) == 0);
  at += n3;
  CHECK(max_difference(image, std::vector<uint8_t>(at, at + n4), 4) == 0);
  at += n4;
  double squared = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const rgb_color c = pixel(image, x, y);
      const uint8_t* r = at + (y * kW + x) * 3;
      squared += std::pow(c.r - r[0], 2) + std::pow(c.g - r[1], 2) + std::pow(c.b - r[2], 2);
    }
  const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / (kW * kH * 3)));
  CHECK(psnr > 40);
  // BMP rows of a 3-pixel-wide picture are padded to 12 bytes.
  QK_BaseImage narrow;
  REQUIRE(narrow.Allocate(3, 5, 32) == 0);
  REQUIRE(QK_SaveImage((dir / "n.bmp").c_str(), &narrow, QK_BmpWriterIndex, 0) == 0);
  CHECK(read_file(dir / "n.bmp").size() == 54 + 12 * 5);
}

TEST_CASE("loading reduces to the maximum size and takes the @2x twin", "[graphics][images]") {
  Formats formats;
  TempDir dir;
  struct Case { int w, h, maxSize, expectW, expectH; };
  const Case cases[] = {{1000, 500, 100, 100, 50}, {500, 1000, 100, 50, 100},
                        {3, 1000, 100, 1, 100},    {80, 60, 100, 80, 60}};
  for (const Case& c : cases) {
    QK_BaseImage image;
    REQUIRE(image.Allocate(c.w, c.h, 32) == 0);
    const std::string path = dir / "big.png";
    REQUIRE(QK_SaveImage(path.c_str(), &image, QK_PngWriterIndex, 0) == 0);
    QK_BaseImage loaded;
    REQUIRE(QK_LoadImage(path.c_str(), &loaded, c.maxSize, false, -2) == 0);
    CHECK(loaded.Width() == c.expectW);
    CHECK(loaded.Height() == c.expectH);
  }
  QK_BaseImage one, two;
  REQUIRE(one.Allocate(40, 20, 32) == 0);
  REQUIRE(two.Allocate(80, 40, 32) == 0);
  REQUIRE(QK_SaveImage((dir / "pic.png").c_str(), &one, QK_PngWriterIndex, 0) == 0);
  REQUIRE(QK_SaveImage((dir / "pic@2x.png").c_str(), &two, QK_PngWriterIndex, 0) == 0);
  QK_BaseImage loaded;
  REQUIRE(QK_LoadImage((dir / "pic.png").c_str(), &loaded, 30, false, -2) == 0);
  CHECK(loaded.Width() == 30);
  REQUIRE(loaded.HiRes() != nullptr);
  CHECK(loaded.HiRes()->Width() == 60);  // loaded with twice the maximum size
  CHECK(loaded.PixelBuffer().hiRes == &loaded.HiRes()->PixelBuffer());
}

TEST_CASE("damaged, cut and oversized image files fail cleanly", "[graphics][images][hostile]") {
  Formats formats;
  TempDir dir;
  QK_BaseImage source;
  REQUIRE(source.Allocate(64, 48, 32) == 0);
  for (int i = 0; i < 64 * 48 * 4; ++i) source.PixelBuffer().data[i] = uint8_t(i * 31 + i / 7);
  for (int w : {QK_PngWriterIndex, QK_BmpWriterIndex, QK_TargaWriterIndex, QK_JpegWriterIndex})
    REQUIRE(QK_SaveImage((dir / ("s." + std::string(w == QK_PngWriterIndex ? "png" : w == QK_BmpWriterIndex ? "bmp" : w == QK_TargaWriterIndex ? "tga" : "jpg"))).c_str(), &source, w, 80) == 0);
  python(std::string(kPictureProgram) + "im.convert('RGB').quantize(64).save('" + dir.path + "/s.gif')\n");

  // Cut at several lengths and with bytes flipped: each load ends, with a code or an image.
  for (const char* ext : {"png", "bmp", "tga", "jpg", "gif"}) {
    const std::vector<uint8_t> whole = read_file(dir / (std::string("s.") + ext));
    REQUIRE(whole.size() > 100);
    for (size_t cut : {size_t(0), size_t(5), size_t(20), size_t(60), whole.size() / 2, whole.size() - 1}) {
      const std::string path = dir / (std::string("cut.") + ext);
      write_file(path, std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
      QK_BaseImage image;
      const int32_t result = QK_LoadImage(path.c_str(), &image, 0, false, -2);
      CHECK((result == 0 || result == -8 || result == -5));
      if (result == 0) CHECK(image.Width() <= 64);
    }
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      std::vector<uint8_t> damaged = whole;
      for (int k = 0; k < 6; ++k) damaged[(seed * 2654435761u + uint32_t(k) * 40503u) % damaged.size()] ^= uint8_t(seed * 37 + k);
      const std::string path = dir / (std::string("bad.") + ext);
      write_file(path, damaged);
      QK_BaseImage image;
      (void)QK_LoadImage(path.c_str(), &image, 0, false, -2);
    }
  }
  // Headers claiming huge pictures are refused before any pixel block is made.
  std::vector<uint8_t> bmp = read_file(dir / "s.bmp");
  bmp[18] = bmp[19] = bmp[20] = 0xFF;
  bmp[21] = 0x7F;
  write_file(dir / "huge.bmp", bmp);
  std::vector<uint8_t> tga = read_file(dir / "s.tga");
  tga[12] = tga[13] = tga[14] = tga[15] = 0xFF;
  write_file(dir / "huge.tga", tga);
  for (const char* name : {"huge.bmp", "huge.tga"}) {
    QK_BaseImage image;
    CHECK(QK_LoadImage((dir / name).c_str(), &image, 0, false, -2) == -5);
  }
  QK_BaseImage image;
  CHECK(QK_LoadImage((dir / "missing.png").c_str(), &image, 0, false, -2) == -8);
  write_file(dir / "junk.xyz", std::vector<uint8_t>(100, 0x55));
  CHECK(QK_LoadImage((dir / "junk.xyz").c_str(), &image, 0, false, -2) == -8);
}
