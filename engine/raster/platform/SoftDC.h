// The software "device context" of this platform: a record bound to a pixel buffer that the
// blits below draw into. There is no window system behind it; windows and the screen do not
// exist, and blits between contexts are plain memory work on the bound pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/raster/common/CPB_PixelBuffer.h"

struct SoftGdiObject;

// The 40-byte header of a device-independent bitmap, in its little-endian file order.
struct CPB_BitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;  // negative: the first stored row is the top row
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;  // 0 BI_RGB, 3 BI_BITFIELDS
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(CPB_BitmapInfoHeader) == 40, "the header is 40 bytes");

constexpr uint32_t kCPB_BI_RGB = 0;
constexpr uint32_t kCPB_BI_BITFIELDS = 3;
constexpr int32_t kCPB_ColorOnColor = 3;
constexpr int32_t kCPB_GdiError = -1;

struct SoftDC {
  CPB_PixelBuffer pixels{};  // what the context draws into; pixels null when nothing is bound
  int32_t stretchMode = kCPB_ColorOnColor;
  // Drawing state (see SoftGdi.h); null objects stand for the stock ones.
  SoftGdiObject* pen = nullptr;
  SoftGdiObject* brush = nullptr;
  SoftGdiObject* font = nullptr;
  bool clipped = false;            // whether a clip region is selected
  std::vector<CPB_Rect> clip;      // its disjoint rectangles
  uint32_t textColour = 0;         // 0x00BBGGRR
  int32_t backgroundMode = 2;      // 1 transparent, 2 opaque
  int32_t textAlign = 0;
  CPB_Point position{};
};

// Writes 0xAARRGGBB into a 16- (5-5-5), 24- or 32-bit pixel.
void CPB_WritePixelArgb(uint8_t* pixel, int32_t depth, uint32_t argb);
uint32_t CPB_ReadPixelArgb(const uint8_t* pixel, int32_t depth);

// Row stride of a DIB: rows padded to 4 bytes.
inline int32_t CPB_DibRowBytes(int32_t width, int32_t depth) {
  return static_cast<int32_t>(((static_cast<int64_t>(width) * depth + 31) >> 5) << 2);
}

// Nearest-pixel stretch of (sx, sy, sw, sh) of source into (x, y, w, h) of the context, as
// COLORONCOLOR does; negative sizes mirror. Depths 16, 24 and 32 convert into each other;
// 8-bit pixels copy only into 8-bit targets. False without pixels or for other depth pairs.
bool CPB_StretchPixels(SoftDC* target, int32_t x, int32_t y, int32_t w, int32_t h,
                       const CPB_PixelBuffer& source, int32_t sx, int32_t sy, int32_t sw,
                       int32_t sh);
bool CPB_BitBlt(SoftDC* target, int32_t x, int32_t y, int32_t w, int32_t h, const SoftDC* source,
                int32_t sx, int32_t sy);
bool CPB_StretchBlt(SoftDC* target, int32_t x, int32_t y, int32_t w, int32_t h,
                    const SoftDC* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh);
// Draws a DIB (header and rows in stored order; sy counts from the DIB's first stored row as
// GDI does for bottom-up bitmaps). Returns the rows drawn or kCPB_GdiError.
int32_t CPB_StretchDIBits(SoftDC* target, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                          int32_t sy, int32_t sw, int32_t sh, const void* bits,
                          const CPB_BitmapInfoHeader* header);
// Copies rows of the context's pixels into a DIB of the same size and depth, in the DIB's own
// row order. Returns the rows copied (0 on failure).
int32_t CPB_GetDIBits(const SoftDC* source, int32_t firstRow, int32_t rows, void* bits,
                      const CPB_BitmapInfoHeader* header);
