// Pictures written by ImageMagick from its built-in images, read through the registry and
// compared pixel by pixel with ImageMagick's own decoding.
#include "image/core/JMImage.h"
#include "image/core/JMImageWorld.h"
#include "image/tests/ImageTestFiles.h"

#include <catch2/catch.hpp>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> command_bytes(const std::string& command) {
  std::vector<unsigned char> out;
  if (FILE* p = popen(command.c_str(), "r")) {
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
      out.insert(out.end(), buf, buf + n);
    pclose(p);
  }
  return out;
}

}  // namespace

TEST_CASE("registry pixels agree with ImageMagick's decoding", "[image][magick]") {
  struct Case {
    const char* source;  // ImageMagick built-in picture and options
    const char* file;    // output, with ImageMagick's format prefix
    int tolerance;       // 16-bit samples: we keep the high byte, ImageMagick rounds
  };
  const Case cases[] = {
      {"rose:", "PNG24:rose8.png", 0},
      {"rose: -depth 16", "PNG48:rose16.png", 1},
      {"logo: -resize 25% -transparent white", "PNG32:logo-alpha.png", 0},
      {"rose:", "TIFF:rose.tif", 0},
      {"rose:", "BMP3:rose.bmp", 0},
      // ImageMagick 6 stores Targa rows top first while its header says bottom-left unless the
      // orientation is given; FreeImage follows the header.
      {"rose: -orient TopLeft", "TGA:rose.tga", 0},
      {"granite: -colorspace gray", "PGM:granite.pgm", 0},
      {"wizard: -resize 20%", "GIF:wizard.gif", 0},
  };
  for (const Case& c : cases) {
    INFO(c.file);
    const std::string file = c.file;
    const std::string path = test_path(file.substr(file.find(':') + 1));
    std::string make = "/usr/bin/convert " + std::string(c.source) + " " +
                       file.substr(0, file.find(':') + 1) + path + " 2>/dev/null";
    REQUIRE(std::system(make.c_str()) == 0);

    std::unique_ptr<JMImageSource> source(GetImageWorld()->OpenSourceUTF8(path.c_str()));
    REQUIRE(source);
    std::unique_ptr<JMImage> image(source->CreateImage(0));
    REQUIRE(image);
    const int w = image->GetWidth(), h = image->GetHeight();
    std::vector<uint8_t> ours(size_t(w * h * 4));
    JMIMemoryBitmap32 target(w, h, ours.data(), w * 4, false, kJMIOrderRGBA);
    image->CopyTo(&target);

    std::vector<unsigned char> theirs =
        command_bytes("/usr/bin/convert '" + path + "' -depth 8 rgba:- 2>/dev/null");
    REQUIRE(theirs.size() == ours.size());
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i)
      worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
    CHECK(worst <= c.tolerance);
  }
}
