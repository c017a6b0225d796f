// The process-wide layout of 16-bit pixels (5-5-5 at start), the ordered-dither quantiser to it
// and the masks that widen a 16-bit pixel of a format code. The last CPB_Set16BitLayout wins for
// the whole process: 16-bit drawing of different layouts on several threads is not supported.
#pragma once

#include <cstdint>

struct CPB_Pixel16Layout {
  int32_t redShift;    // position of the top five bits of red
  int32_t greenShift;  // position of the top five bits of green
  int32_t blueShift;
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
  uint32_t redBlueMask;  // red and blue blended together in one word
  uint32_t halfMask;     // all bits but the lowest of each channel's top five (50 % average)
};

// The current layout.
const CPB_Pixel16Layout& CPB_Layout16();
// Bit counts red, green, blue; when blue = −red − green (all zero, say) the counts are 5, 5, 5.
void CPB_Set16BitLayout(int32_t redBits, int32_t greenBits, int32_t blueBits);
// The layout of a buffer's format code: 10 6-5-5, 11 5-5-6, 12 5-6-5, any other 5-5-5.
void CPB_Set16BitLayoutForFormat(uint32_t format);

// Masks of a format code's channels and the left shifts that move each to the top of its byte.
struct CPB_Widen16 {
  uint32_t redMask, greenMask, blueMask;
  int32_t redShift, greenShift, blueShift;
};
CPB_Widen16 CPB_Layout16Masks(uint32_t format);

// The 4 × 4 ordered-dither thresholds 0..255, read at [y & 3][x & 3].
extern const uint8_t CPB_DitherAlpha[4][4];
// The ordered-dither thresholds × 4096 (added to 25-bit channels before they are cut to 5 bits,
// compared by the stipple spans), read at [(y & 3) × 4 + (x & 3)]; they differ from
// CPB_DitherAlpha at row 1, column 2 (248, not 240).
extern const int32_t CPB_DitherColour[16];

// 8-bit channels to a 16-bit pixel of the current layout, dithered by the position.
uint16_t CPB_Dither16(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue);
