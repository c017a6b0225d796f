#include "graphics/pixels/QK_Filters.h"

#include "TestImage_p.h"

#include <catch2/catch.hpp>

#include <cmath>

using namespace QK_Pixels;

namespace {

// Peak signal-to-noise ratio of the colour channels, in dB.
double psnr(const TestImage& a, const TestImage& b) {
  double sq = 0;
  int n = 0;
  for (int y = 0; y < a.buf.height; ++y)
    for (int x = 0; x < a.buf.width; ++x) {
      const rgb_color p = a.Get(x, y), q = b.Get(x, y);
      for (int d : {p.r - q.r, p.g - q.g, p.b - q.b}) {
        sq += d * d;
        ++n;
      }
    }
  return sq == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / (sq / n));
}

}  // namespace

TEST_CASE("blurs agree with Pillow's box blur and ImageMagick's Gaussian", "[graphics][filters]") {
  SECTION("two box passes of 3 per direction, interiors within two levels") {
    TestImage img = LoadFixture("blur_src.png");
    const TestImage want = LoadFixture("blur_box1x2.png");
    REQUIRE(img.buf.width == 48);
    BoxBlur(img.buf, 4);
    int worst = 0;
    for (int y = 2; y < 38; ++y)
      for (int x = 2; x < 46; ++x) {
        const rgb_color p = img.Get(x, y), q = want.Get(x, y);
        worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
      }
    // Each of our two passes truncates where Pillow rounds once per pass.
    CHECK(worst <= 2);
  }
  SECTION("Gaussian of sigma 3 above 40 dB") {
    TestImage img = LoadFixture("blur_src.png");
    GaussianBlur(img.buf, 3.0f);
    CHECK(psnr(img, LoadFixture("blur_gauss3.png")) > 40.0);
  }
}

TEST_CASE("blurs keep uniform buffers and honour their limits", "[graphics][filters]") {
  TestImage img(9, 7, 4, true);
  img.FillAll(rgb_color{10, 200, 30, 128});
  const std::vector<uint8_t> before = img.bytes;
  GaussianBlur(img.buf, 2.5f);
  BoxBlur(img.buf, 9);
  GaussianBlurAlpha(img.buf, 1.0f);
  BlurAlphaRound(img.buf, 5);
  CHECK(img.bytes == before);
  img.Set(4, 3, rgb_color{255, 255, 255, 255});
  const std::vector<uint8_t> spot = img.bytes;
  GaussianBlur(img.buf, 0.0f);
  GaussianBlurAlpha(img.buf, 0.0f);
  CHECK(img.bytes == spot);
  for (auto [size, window] : {std::pair{4, 3}, {5, 3}, {6, 3}, {8, 5}, {256, 128}, {1000, 128}, {0, 3}})
    CHECK(BoxWindow(size) == window);
}

TEST_CASE("kernels", "[graphics][filters]") {
  QK_ConvKernel k;
  int32_t size = 5;
  QK_BuildRoundKernel(&k, &size);
  CHECK(size == 2);
  CHECK(k.weights[2][2] == 3);
  CHECK(k.weights[0][0] == 1);
  int32_t radius = 40;
  QK_BuildAngledKernel(&k, &radius, -90);  // the same as 270, a vertical stroke
  CHECK(radius == 30);
  CHECK(k.weights[30][30] == 31);
  CHECK(k.weights[5][30] > 0);
  CHECK(k.weights[30][5] == 0);
}

TEST_CASE("convolution, erosion, dilation and median", "[graphics][filters]") {
  TestImage src(6, 6), dst(6, 6);
  src.FillAll(rgb_color{0, 0, 0, 255});
  src.Set(2, 2, rgb_color{90, 90, 90, 0});
  QK_ConvKernel k;
  int32_t size = 3;
  QK_BuildRoundKernel(&k, &size);
  SECTION("flags choose channels; both off writes nothing") {
    dst.FillAll(rgb_color{1, 1, 1, 1});
    const std::vector<uint8_t> before = dst.bytes;
    Convolve(src.buf, dst.buf, k, false, false);
    CHECK(dst.bytes == before);
    Convolve(src.buf, dst.buf, k, true, false);
    CHECK(dst.Get(2, 2).a == 0);
    CHECK(dst.Get(3, 3).r == 90 * k.weights[0][0] / k.weightSum);
    Convolve(src.buf, dst.buf, k, false, true);
    CHECK(dst.Get(2, 2).r == 90);
    CHECK(dst.Get(0, 0).a == 255);  // edge taps renormalise
  }
  SECTION("ConvolveAdd caps at 255") {
    dst.FillAll(rgb_color{250, 0, 0, 7});
    ConvolveAdd(src.buf, dst.buf, k);
    CHECK(dst.Get(2, 2).r == 255);
    CHECK(dst.Get(2, 2).a == 7);
  }
  SECTION("erosion and dilation over a disc") {
    ErodeAlpha(src.buf, dst.buf, 1);
    CHECK(dst.Get(2, 3).a == 0);
    CHECK(dst.Get(3, 3).a == 255);  // diagonal lies outside the disc
    CHECK(dst.Get(0, 0).a == 255);  // the border is not transparent
    DilateAlpha(src.buf, dst.buf, 2);
    CHECK(dst.Get(2, 2).a == 255);
  }
  SECTION("median removes a lone pixel") {
    MedianFilter(src.buf, dst.buf, 1);
    CHECK(dst.Get(2, 2) == rgb_color{0, 0, 0, 0});
    CHECK(dst.Get(0, 5) == rgb_color{0, 0, 0, 255});
  }
}

TEST_CASE("erosion and dilation agree with a brute-force disc scan", "[graphics][filters]") {
  TestImage src(23, 17), ero(23, 17), dil(23, 17);
  uint32_t seed = 7;
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x) {
      seed = seed * 1103515245u + 12345u;
      src.Set(x, y, rgb_color{1, 2, 3, uint8_t(seed >> 24)});
    }
  for (int r : {0, 1, 2, 3, 5, 8, 40}) {
    INFO("radius " << r);
    ErodeAlpha(src.buf, ero.buf, r);
    DilateAlpha(src.buf, dil.buf, r);
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 23; ++x) {
        int lo = 255, hi = 0;
        for (int j = -r; j <= r; ++j)
          for (int i = -r; i <= r; ++i)
            if (i * i + j * j <= r * r && x + i >= 0 && x + i < 23 && y + j >= 0 && y + j < 17) {
              lo = std::min<int>(lo, src.Get(x + i, y + j).a);
              hi = std::max<int>(hi, src.Get(x + i, y + j).a);
            }
        REQUIRE(ero.Get(x, y).a == lo);
        REQUIRE(dil.Get(x, y).a == hi);
      }
  }
}
