// A pixel buffer over its own bytes, for the bitmap tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/raster/common/CPB_PixelBuffer.h"

struct Buf {
  std::vector<uint8_t> bytes;
  CPB_PixelBuffer b{};
  Buf(int32_t w, int32_t h, int32_t depth, bool topDown = true, uint32_t fill = 0) {
    const int32_t row = ((w * depth / 8) + 3) & ~3;
    bytes.assign(static_cast<size_t>(row) * h, 0);
    b.Init(bytes.data(), row, w, h, depth, depth / 8, topDown, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) set(x, y, fill);
  }
  uint32_t at(int32_t x, int32_t y) const {
    uint32_t v = 0;
    std::memcpy(&v, b.PixelAt(x, y), static_cast<size_t>(b.bytesPerPixel));
    return v;
  }
  void set(int32_t x, int32_t y, uint32_t v) {
    std::memcpy(b.PixelAt(x, y), &v, static_cast<size_t>(b.bytesPerPixel));
  }
};
