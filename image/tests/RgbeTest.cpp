#include "image/core/JMImage.h"
#include "image/formats/JMIFreeImage.h"
#include "image/formats/JMIRgbe.h"
#include "image/formats/JMImageIO.h"
#include "image/tests/ImageTestFiles.h"

#include <FreeImage.h>
#include <catch2/catch.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs f on a temporary stream and returns what it wrote.
template <class F> std::vector<unsigned char> written(F&& f) {
  FILE* s = tmpfile();
  f(s);
  std::vector<unsigned char> bytes(size_t(ftell(s)));
  rewind(s);
  if (!bytes.empty())
    REQUIRE(fread(bytes.data(), 1, bytes.size(), s) == bytes.size());
  fclose(s);
  return bytes;
}

FILE* stream_of(const std::string& text) {
  FILE* s = tmpfile();
  fwrite(text.data(), 1, text.size(), s);
  rewind(s);
  return s;
}

}  // namespace

TEST_CASE("RGBE pixels share one exponent", "[image][rgbe]") {
  uint8_t rgbe[4];
  JMIFloatToRgbe(rgbe, 1.0f, 0.5f, 0.25f);
  CHECK((rgbe[0] == 128 && rgbe[1] == 64 && rgbe[2] == 32 && rgbe[3] == 129));
  float r, g, b;
  JMIRgbeToFloat(rgbe, &r, &g, &b);
  CHECK((r == 1.0f && g == 0.5f && b == 0.25f));
  JMIFloatToRgbe(rgbe, 1e-33f, 0.0f, 0.0f);
  CHECK((rgbe[0] == 0 && rgbe[3] == 0));
  JMIRgbeToFloat(rgbe, &r, &g, &b);
  CHECK((r == 0.0f && g == 0.0f && b == 0.0f));

  // Values a Radiance pixel cannot hold become bytes it can: negative and NaN channels 0,
  // an infinite channel the largest pixel.
  struct Case {
    float r, g, b;
    uint8_t bytes[4];
  };
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  const Case cases[] = {{1.0f, -0.5f, 0.5f, {128, 0, 64, 129}},
                        {nan, nan, nan, {0, 0, 0, 0}},
                        {2.0f, nan, 1.0f, {128, 0, 64, 130}},
                        {inf, 1.0f, 0.0f, {255, 0, 0, 255}}};
  for (const Case& c : cases) {
    INFO(c.r << ", " << c.g << ", " << c.b);
    JMIFloatToRgbe(rgbe, c.r, c.g, c.b);
    CHECK(std::vector<uint8_t>(rgbe, rgbe + 4) == std::vector<uint8_t>(c.bytes, c.bytes + 4));
  }
}

TEST_CASE("RGBE headers", "[image][rgbe]") {
  auto bytes = written([](FILE* s) { CHECK(JMIRgbeWriteHeader(s, 640, 480, nullptr) == 0); });
  CHECK(std::string(bytes.begin(), bytes.end()) ==
        "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 480 +X 640\n");

  JMIRgbeHeaderInfo info;
  info.valid = kJMIRgbeProgramType | kJMIRgbeGamma | kJMIRgbeExposure;
  std::strcpy(info.programType, "KIVO");
  info.gamma = 2.2f;
  info.exposure = 0.5f;
  bytes = written([&](FILE* s) { JMIRgbeWriteHeader(s, 3, 2, &info); });
  FILE* s = stream_of(std::string(bytes.begin(), bytes.end()));
  int32_t w = 0, h = 0;
  JMIRgbeHeaderInfo back;
  REQUIRE(JMIRgbeReadHeader(s, &w, &h, &back) == 0);
  fclose(s);
  CHECK((w == 3 && h == 2));
  CHECK(back.valid == 7);
  CHECK(std::string(back.programType) == "KIVO");
  CHECK(back.gamma == 2.2f);
  CHECK(back.exposure == 0.5f);

  const std::pair<const char*, int> cases[] = {
      {"SOFTWARE=x\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 3\n", 0},
      {"#?RADIANCE\n\n", -1},
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\nX\n-Y 2 +X 3\n", -1},
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n+X 3 -Y 2\n", -1},
      // Lines in any order before the blank line, as FreeImage writes them.
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\nGAMMA=1\nEXPOSURE=1\n\n-Y 2 +X 3\n", 0},
      {"#?RADIANCE\nGAMMA=1\n\n-Y 2 +X 3\n", -1},
      // Sizes that are not positive or do not fit.
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y -5 +X 2147483647\n", -1},
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 0\n", -1},
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 4294967298\n", -1},
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 65536 +X 65536\n", -1}};
  for (auto [text, result] : cases) {
    FILE* in = stream_of(text);
    CHECK(JMIRgbeReadHeader(in, &w, &h, nullptr) == result);
    fclose(in);
  }
}

TEST_CASE("RGBE scanlines are run-length encoded from width 8", "[image][rgbe]") {
  std::vector<float> px(10 * 3, 0.5f);
  auto flat = written([&](FILE* s) { JMIRgbeWritePixelsRLE(s, px.data(), 7, 1); });
  CHECK(flat.size() == 28);
  auto rle = written([&](FILE* s) { JMIRgbeWritePixelsRLE(s, px.data(), 10, 1); });
  REQUIRE(rle.size() == 4 + 4 * 2);
  CHECK((rle[0] == 2 && rle[1] == 2 && rle[2] == 0 && rle[3] == 10));
  CHECK((rle[4] == 138 && rle[5] == 128));
  auto marker8 = written([&](FILE* s) { JMIRgbeWritePixelsRLE(s, px.data(), 8, 1); });
  CHECK((marker8[2] == 0 && marker8[3] == 8));

  // Varied scanlines round-trip, flat files read through the same call.
  std::vector<float> ramp(3 * 40 * 3);
  for (size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = float(i % 7 == 0 ? 2 : (i / 9) % 3) * 0.25f;
  for (bool encoded : {true, false}) {
    auto bytes = written([&](FILE* s) {
      if (encoded)
        JMIRgbeWritePixelsRLE(s, ramp.data(), 40, 3);
      else
        JMIRgbeWritePixels(s, ramp.data(), 120);
    });
    FILE* in = stream_of(std::string(bytes.begin(), bytes.end()));
    std::vector<float> back(ramp.size());
    REQUIRE(JMIRgbeReadPixelsRLE(in, back.data(), 40, 3) == 0);
    fclose(in);
    for (size_t i = 0; i < ramp.size(); i += 3) {
      uint8_t e[4];
      float r, g, b;
      JMIFloatToRgbe(e, ramp[i], ramp[i + 1], ramp[i + 2]);
      JMIRgbeToFloat(e, &r, &g, &b);
      CHECK((back[i] == r && back[i + 1] == g && back[i + 2] == b));
    }
  }

  FILE* bad = stream_of(std::string("\x02\x02\x00\x09", 4));
  std::vector<float> out(30);
  CHECK(JMIRgbeReadPixelsRLE(bad, out.data(), 10, 1) == -1);
  fclose(bad);
  FILE* overrun = stream_of(std::string("\x02\x02\x00\x0A\xFF\x01", 6));
  CHECK(JMIRgbeReadPixelsRLE(overrun, out.data(), 10, 1) == -1);
  fclose(overrun);
}

TEST_CASE("images save as Radiance files that FreeImage reads back", "[image][rgbe]") {
  std::unique_ptr<JMIMemoryBitmap32> image(JMINewMemoryBitmap32(12, 3));
  for (uint32_t y = 0; y < 3; ++y) {
    uint8_t* row = image->GetRow(y);
    for (int x = 0; x < 12; ++x) {
      row[4 * x] = 0;                // blue
      row[4 * x + 1] = uint8_t(y * 100);
      row[4 * x + 2] = 255;          // red
      row[4 * x + 3] = 255;
    }
  }
  std::string path = test_path("rgbe-saved.hdr");
  REQUIRE(JMISaveImageRGBE(path.c_str(), image.get()) == 0);
  JMIFreeImageInitOnce();
  FIBITMAP* dib = FreeImage_Load(FIF_HDR, path.c_str(), 0);
  REQUIRE(dib);
  CHECK(FreeImage_GetWidth(dib) == 12);
  const FIRGBF* top = reinterpret_cast<const FIRGBF*>(FreeImage_GetScanLine(dib, 2));
  CHECK(top[5].red == Approx(1.0f).epsilon(0.01));
  CHECK(top[5].green == 0.0f);
  const FIRGBF* bottom = reinterpret_cast<const FIRGBF*>(FreeImage_GetScanLine(dib, 0));
  CHECK(bottom[0].green == Approx(200 / 255.0).epsilon(0.01));
  FreeImage_Unload(dib);
  CHECK(JMISaveImageRGBE("/no/such/folder/x.hdr", image.get()) == 4);
}

TEST_CASE("the RGBE reader takes the Radiance files the general save writes", "[image][rgbe]") {
  std::vector<uint8_t> px(5 * 2 * 4, 200);
  const std::string path = test_path("general.hdr");
  REQUIRE(JMISaveImage(path.c_str(), "hdr", px.data(), 5, 2, 20, true, false, 0, false, 72, 72) ==
          kJMISaveOK);
  FILE* in = fopen(path.c_str(), "rb");
  REQUIRE(in);
  int32_t w = 0, h = 0;
  CHECK(JMIRgbeReadHeader(in, &w, &h, nullptr) == 0);
  fclose(in);
  CHECK((w == 5 && h == 2));
}
