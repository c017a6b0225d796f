#pragma once

#include <cstdint>

struct rgb_color;

// Plain description of pixels that someone else owns: 1, 2, 3 or 4 bytes per pixel, alpha last;
// 4-byte pixels are stored blue, green, red, alpha.
struct QK_PixelBuffer {
  uint8_t* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytesPerPixel = 4;
  int32_t rowBytes = 0;
  rgb_color* palette = nullptr;
};
