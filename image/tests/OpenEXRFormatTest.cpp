#include "image/core/JMImage.h"
#include "image/formats/JMIOpenEXR.h"
#include "image/tests/ImageTestFiles.h"

#include <ImfHeader.h>
#include <ImfRgbaFile.h>
#include <ImfStandardAttributes.h>
#include <catch2/catch.hpp>

#include <memory>
#include <vector>

namespace {

// Writes pixels (row-major over the data window) with an optional "halvoGamma".
std::string write_exr(const char* name, const Imath::Box2i& dw, const std::vector<Imf::Rgba>& px,
                      const float* gamma) {
  std::string path = test_path(name);
  Imf::Header header(dw, dw);
  if (gamma)
    header.insert("halvoGamma", Imf::FloatAttribute(*gamma));
  Imf::RgbaOutputFile out(path.c_str(), header, Imf::WRITE_RGBA);
  const int w = dw.max.x - dw.min.x + 1;
  out.setFrameBuffer(px.data() - dw.min.x - dw.min.y * w, 1, size_t(w));
  out.writePixels(dw.max.y - dw.min.y + 1);
  return path;
}

}  // namespace

TEST_CASE("OpenEXR rows are gamma-encoded bytes and linear floats", "[image][openexr]") {
  const Imath::Box2i dw({0, 0}, {2, 0});
  const std::vector<Imf::Rgba> px = {Imf::Rgba(0.2176f, 0.0f, 1.0f, 0.5f),
                                     Imf::Rgba(4.0f, 1.0f, 0.0f, 1.0f),
                                     Imf::Rgba(0.0f, 0.0f, 0.0f, 0.0f)};
  const float gamma = 2.2f;
  for (const float* g : {&gamma, static_cast<const float*>(nullptr)}) {
    JMIOpenEXRFormat format;
    std::string path = write_exr(g ? "gamma.exr" : "nogamma.exr", dw, px, g);
    std::unique_ptr<JMImageSource> source(format.OpenSource(path.c_str()));
    REQUIRE(source);
    CHECK(std::string(source->GetName()) == "exr");
    int32_t w, h, bpp;
    REQUIRE(source->GetImageInfo(0, &w, &h, &bpp) == 0);
    CHECK((w == 3 && h == 1 && bpp == 64));
    std::unique_ptr<JMImage> image(source->CreateImage(0));
    source.reset();  // the image reads its own file
    REQUIRE(image);
    CHECK(image->GetBitsPerPixel() == 64);
    CHECK(image->GetChannelOrder() == kJMIOrderRGBA);
    const uint8_t* row = image->GetRow(0);
    REQUIRE(row);
    CHECK(row[0] == 127);   // 0.2176^(1/2.2) is about 0.5
    CHECK(row[2] == 255);
    CHECK(row[3] == 127);   // alpha 0.5, no gamma
    CHECK(row[4] == 255);   // 4.0 clamps
    const float* f = image->GetRowFloat(0);
    CHECK(f[4 + 1] == 4.0f);
    CHECK(f[0] == 0.5f);

    float mem[9] = {};
    JMIMemoryBitmap96 target(3, 1, mem, 36, false);
    image->CopyTo(&target);
    CHECK(mem[2] == 0.5f);  // blue 1.0 x alpha 0.5
    CHECK(mem[3] == 4.0f);
  }
}

TEST_CASE("OpenEXR data windows away from the origin read inside the frame", "[image][openexr]") {
  const Imath::Box2i dw({5, 7}, {6, 8});
  std::vector<Imf::Rgba> px(4);
  for (int i = 0; i < 4; ++i)
    px[size_t(i)] = Imf::Rgba(float(i) / 4.0f, 0.0f, 0.0f, 1.0f);
  std::string path = write_exr("window.exr", dw, px, nullptr);
  JMIOpenEXRFormat format;
  std::unique_ptr<JMImageSource> source(format.OpenSource(path.c_str()));
  REQUIRE(source);
  std::unique_ptr<JMImage> image(source->CreateImage(0));
  REQUIRE(image);
  CHECK(image->GetWidth() == 2);
  for (uint32_t y = 0; y < 2; ++y) {
    const float* f = image->GetRowFloat(y);
    REQUIRE(f);
    CHECK(f[1] == float(y * 2) / 4.0f);
    CHECK(f[5] == float(y * 2 + 1) / 4.0f);
  }
  CHECK(image->GetRowFloat(2) == nullptr);
}

TEST_CASE("files that are not OpenEXR give no OpenEXR source", "[image][openexr]") {
  JMIOpenEXRFormat format;
  std::string fake = test_path("fake.exr");
  write_bytes(fake, {'P', 'N', 'G', '!', 0, 0, 0, 0});
  CHECK(format.OpenSource(fake.c_str()) == nullptr);
  std::string damaged = test_path("damaged.exr");
  write_bytes(damaged, {0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0, 'x'});
  CHECK(format.OpenSource(damaged.c_str()) == nullptr);
  CHECK(format.OpenSource(u"missing.exr") == nullptr);
  std::unique_ptr<JMImageDestination> dest(format.CreateDestination("x.exr"));
  CHECK(dest->WriteImage(nullptr) == -1);
}
