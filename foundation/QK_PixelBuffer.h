#pragma once

#include <cstdint>

struct rgb_color;

// Plain description of pixels that someone else owns: 1, 2, 3 or 4 bytes per pixel, alpha last;
// 4-byte pixels are stored blue, green, red, alpha. data is the first byte of the top row and
// rowBytes the signed distance to the next row (negative for bottom-up images). 2-byte pixels are
// 5-6-5 (16 bits) or 1-5-5-5 (15 bits) with red in the high bits; 1-byte pixels index the
// process-wide default palette.
struct QK_PixelBuffer {
  uint8_t* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytesPerPixel = 4;
  int32_t rowBytes = 0;
  rgb_color* palette = nullptr;
  // 8, 15, 16, 24 or 32; 0 means 8 x bytesPerPixel (so 2-byte pixels default to 5-6-5).
  int32_t bitsPerPixel = 0;
  // The same picture at twice the size, or null; not owned.
  QK_PixelBuffer* hiRes = nullptr;

  int32_t Bits() const { return bitsPerPixel ? bitsPerPixel : 8 * bytesPerPixel; }
  // Address of pixel (x, y); no bounds check.
  uint8_t* At(int32_t x, int32_t y) const {
    return data + static_cast<long>(y) * rowBytes + static_cast<long>(x) * bytesPerPixel;
  }
};
