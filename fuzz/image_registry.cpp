// The image registry on a picture file: every readable format is offered the file, and each that
// takes it gives every image's size and every row; then the loader opens it as the program does.
// Byte 0 picks the file name's extension, the rest is the file.
#include "fuzz/FuzzSupport.h"

#include "image/core/JMImage.h"
#include "image/core/JMImageWorld.h"
#include "image/formats/JMImageIO.h"

#include <memory>
#include <string>

namespace {

void ReadImage(JMImage& image) {
  const int32_t height = image.GetHeight();
  for (int32_t y = 0; y < height && y < 4096; ++y) image.GetRow(static_cast<uint32_t>(y));
  if (height > 0) {
    image.GetRowFloat(0);
    image.GetRowFloat(static_cast<uint32_t>(height - 1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kivo_fuzz::kMaxInput) return 0;
  static const char* const kExtensions[] = {"png", "jpg", "bmp", "tga", "tif", "gif", "psd",
                                            "hdr", "exr", "pfm", "ppm", "xpm", "ico", "dds"};
  const char* extension = kExtensions[data[0] % (sizeof kExtensions / sizeof kExtensions[0])];
  const std::string path =
      kivo_fuzz::WriteScratch((std::string("picture.") + extension).c_str(), data + 1, size - 1);
  for (JMImageFormat* format : GetImageWorld()->ReadableFormats()) {
    std::unique_ptr<JMImageSource> source(format->OpenSource(path.c_str()));
    if (!source) continue;
    const int32_t count = source->GetImageCount();
    for (int32_t i = 0; i < count && i < 4; ++i) {
      int32_t width, height, bits;
      source->GetImageInfo(i, &width, &height, &bits);
      std::unique_ptr<JMImage> image(source->CreateImage(i));
      if (image) ReadImage(*image);
    }
  }
  JMImageLoader loader;
  if (loader.Load(path.c_str()) == 0 && loader.Image()) ReadImage(*loader.Image());
  return 0;
}
