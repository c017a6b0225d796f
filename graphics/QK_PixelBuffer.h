#pragma once
// QK_PixelBuffer: the description of pixels owned elsewhere (an image, a window's back buffer, a
// render target). Copying it copies the description, never the pixels.
//
// Encodings by depth: 32-bit pixels are blue, green, red, alpha in memory; 15- and 16-bit pixels
// are 5-5-5 and 5-6-5 with red in the high bits; 8-bit pixels index the process-wide default
// palette (QK_DefaultPalette).

#include <cstdint>

struct QK_PixelBuffer {
  uint8_t* data = nullptr;         // first byte of the top row; null when there are no pixels
  int32_t width = 0;               // pixels per row
  int32_t height = 0;              // rows
  int32_t bitsPerPixel = 0;        // 8, 15, 16, 24 or 32
  int32_t bytesPerPixel = 0;       // 1, 2, 3 or 4
  int32_t rowBytes = 0;            // bytes from one row to the next
  QK_PixelBuffer* hiRes = nullptr; // the same picture at twice the size, or null; not owned
};
