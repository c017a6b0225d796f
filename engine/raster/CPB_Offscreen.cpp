#include "engine/raster/CPB_Offscreen.h"

#include <cstring>
#include <new>

CPB_Offscreen::CPB_Offscreen(int32_t width, int32_t height, int32_t bitsPerPixel)
    : fWidth(width > 0 ? width : 0), fHeight(height > 0 ? height : 0) {
  fBitsPerPixel = (bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24) ? bitsPerPixel : 32;
  fRowBytes = ((fWidth * fBitsPerPixel / 8) + 3) & ~3;
  const size_t size = size_t(fRowBytes) * size_t(fHeight);
  fPixels.reset(new (std::nothrow) uint8_t[size ? size : 1]);
  if (fPixels)
    memset(fPixels.get(), 0, size);
}

CPB_Offscreen::~CPB_Offscreen() = default;
