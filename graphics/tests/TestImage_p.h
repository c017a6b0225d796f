#pragma once
// Small owned pixel buffers for the graphics tests, with fixture loading through FreeImage.

#include "foundation/QK_Color.h"
#include "foundation/QK_PixelBuffer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct TestImage {
  std::vector<uint8_t> bytes;
  QK_PixelBuffer buf;

  // Pixels zeroed; bottomUp stores the rows in reverse with a negative stride.
  TestImage(int32_t w, int32_t h, int32_t bpp = 4, bool bottomUp = false, int32_t bits = 0)
      : bytes(static_cast<size_t>(w) * h * bpp + 1, 0) {
    buf.width = w;
    buf.height = h;
    buf.bytesPerPixel = bpp;
    buf.bitsPerPixel = bits;
    buf.rowBytes = bottomUp ? -w * bpp : w * bpp;
    buf.data = bottomUp ? bytes.data() + static_cast<size_t>(h - 1) * w * bpp : bytes.data();
  }
  // Pixel (x, y) of a 4-byte buffer as red, green, blue, alpha.
  rgb_color Get(int32_t x, int32_t y) const {
    const uint8_t* p = buf.At(x, y);
    return rgb_color{p[2], p[1], p[0], p[3]};
  }
  void Set(int32_t x, int32_t y, rgb_color c) {
    uint8_t* p = buf.At(x, y);
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
    p[3] = c.a;
  }
  void FillAll(rgb_color c) {
    for (int32_t y = 0; y < buf.height; ++y)
      for (int32_t x = 0; x < buf.width; ++x)
        Set(x, y, c);
  }
  uint16_t Get16(int32_t x, int32_t y) const {
    uint16_t v;
    std::memcpy(&v, buf.At(x, y), 2);
    return v;
  }
};

// Loads a fixture PNG of tests/fixtures as 32-bit pixels; an empty image when it cannot be read.
TestImage LoadFixture(const std::string& name);
