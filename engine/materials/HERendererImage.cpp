#include "engine/materials/HERendererImage.h"

#include <cstdlib>
#include <cstring>

int32_t HEAllocateImagePixels(HERendererImage* image) {
  image->componentCount = 4;
  image->componentSize = 1;
  image->bytesPerPixel = 4;
  const int32_t width = image->Width(), height = image->Height();
  image->rowBytes = image->bytesPerPixel * width;
  const size_t size = size_t(image->rowBytes) * size_t(height > 0 ? height : 0);
  image->pixels = static_cast<uint8_t*>(malloc(size ? size : 1));
  if (!image->pixels)
    return 2;
  memset(image->pixels, 128, size);
  image->gamma = 1.0f;
  return 0;
}

void HEReleaseImagePixels(HERendererImage* image) {
  if (image->release)
    image->release(image);
  else
    free(image->pixels);
  image->pixels = nullptr;
  image->rowBytes = 0;
  image->bytesPerPixel = 0;
  image->componentCount = 0;
  image->componentSize = 0;
}
