// The pixel blends the 2D rasteriser shares: 32-bit words blended two channels at a time, 16-bit
// pixels of the process-wide layout blended by a 5-bit alpha, and the dithered packing of 8-bit
// channels into a 16-bit pixel.
#pragma once

#include <cstdint>

#include "engine/raster/common/CPB_Pixel16Layout.h"

struct CPB_BlendRecord;

// A blend callback: (source pixel, destination pixel, x, record) → the pixel the coverage blend
// uses, all in the target's format. The 2D context's hairline plotter passes its record; the
// fill raster and the coverage resolve pass a null record.
using CPB_BlendCallback = uint32_t (*)(uint32_t source, uint32_t destination, int32_t x,
                                       CPB_BlendRecord* record);

// d + (s − d) × a / 256 per channel, alpha-green and red-blue in pairs (a borrow may lower the
// channel above by one: the defined result). a = 255 is not exactly s.
inline uint32_t CPB_Lerp32(uint32_t d, uint32_t s, uint32_t a) {
  const uint32_t hiD = (d >> 8) & 0x00FF00FFu, hiS = (s >> 8) & 0x00FF00FFu;
  const uint32_t loD = d & 0x00FF00FFu, loS = s & 0x00FF00FFu;
  const uint32_t hi = (((hiS - hiD) * a) & 0xFFFFFF00u) + (hiD << 8);
  const uint32_t lo = loD + (((loS - loD) * a) >> 8);
  return (hi & 0xFF00FF00u) | (lo & 0x00FF00FFu);
}

// d + (s − d) × a / 32 for 16-bit pixels of the current layout, a in 0..32.
inline uint32_t CPB_Lerp16(uint32_t d, uint32_t s, uint32_t a) {
  const uint32_t m = CPB_Layout16().redBlueMask;
  const uint32_t greenBits = ~m >> 5;
  const uint32_t gD = (d >> 5) & greenBits, gS = (s >> 5) & greenBits;
  const uint32_t g = (((a * (gS - gD)) >> 5) + gD);
  const uint32_t green = (g << 5) & ~m;
  const uint32_t redBlue = ((d & m) + ((((s & m) - (d & m)) * a) >> 5)) & m;
  return (green | redBlue) & 0xFFFFu;
}

// a = 0: d; a ≥ 255: s; else CPB_Lerp32.
inline uint32_t CPB_BlendPixel32(uint32_t s, uint32_t d, int32_t a) {
  if (a <= 0)
    return d;
  if (a >= 255)
    return s;
  return CPB_Lerp32(d, s, static_cast<uint32_t>(a));
}

inline uint16_t CPB_DitherPixel16(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue) {
  return CPB_Dither16(x, y, red, green, blue);
}
