// The pixel-buffer descriptor every drawing object addresses pixels through, and the integer
// rectangle it clips with. Pixel (x, y) lies at topRow + y × rowStep + x × bytesPerPixel, y = 0
// being the top row whatever the storage order.
#pragma once

#include <cstdint>

struct CPB_Rect;

// Describes rows of pixels owned by someone else; copied by value, never frees the pixels.
// A cleared descriptor is all zero.
struct CPB_PixelBuffer {
  uint8_t* pixels;   // lowest-addressed stored row
  int32_t rowBytes;  // bytes between stored rows
  int32_t width;
  int32_t height;      // absolute value of the height given
  int32_t depth;       // bits of one pixel value: 8, 16, 24 or 32
  uint32_t pixelBits;  // bits from one pixel to the next in a row
  int32_t bytesPerPixel;
  uint32_t topDown;  // 1 when the lowest-addressed row is the top row
  uint8_t* topRow;   // first pixel of the top row
  int32_t rowPad;    // rowBytes − rowUsed
  int32_t rowUsed;   // width × bytesPerPixel
  int32_t rowStep;   // signed bytes from a row to the row below it
  int32_t rowSkip;   // rowStep − rowUsed
  uint32_t format;   // 0 plain; 16-bit layouts 9 = 5-5-5, 10 = 6-5-5, 11 = 5-5-6, 12 = 5-6-5
  uint8_t valid;

  // Stores the fields, takes the absolute height, sets valid and derives topRow, rowPad,
  // rowUsed, rowStep and rowSkip.
  void Init(void* pixelBlock, int32_t rowBytesIn, int32_t widthIn, int32_t heightIn,
            int32_t depthIn, uint32_t pixelBitsIn, int32_t bytesPerPixelIn, bool topDownIn,
            uint32_t formatIn);
  // The same with the depth as the pixel bits.
  void Init(void* pixelBlock, int32_t rowBytesIn, int32_t widthIn, int32_t heightIn,
            int32_t depthIn, int32_t bytesPerPixelIn, bool topDownIn, uint32_t formatIn);
  void Clear();

  uint8_t* Row(int32_t y) const { return topRow + static_cast<intptr_t>(y) * rowStep; }
  uint8_t* PixelAt(int32_t x, int32_t y) const {
    return Row(y) + static_cast<intptr_t>(x) * bytesPerPixel;
  }
  // Swaps row i with row height-1-i; false when not valid or the spare row cannot be had.
  bool FlipRows();
  // out describes the part of source inside rect clipped to source's bounds; out is cleared
  // (valid 0) when source is not valid or nothing is left.
  static void SubBuffer(CPB_PixelBuffer* out, const CPB_PixelBuffer& source, const CPB_Rect& rect);
  bool IsPacked() const { return static_cast<uint32_t>(depth) == pixelBits; }
  static bool SameDepth(const CPB_PixelBuffer& a, const CPB_PixelBuffer& b) {
    return a.valid && b.valid && a.depth == b.depth;
  }
  static bool SameLayout(const CPB_PixelBuffer& a, const CPB_PixelBuffer& b) {
    return a.width == b.width && a.height == b.height && a.rowBytes == b.rowBytes &&
           a.depth == b.depth && a.topDown == b.topDown;
  }
};

// Right and bottom exclusive; empty when left ≥ right or top ≥ bottom.
struct CPB_Rect {
  int32_t left, top, right, bottom;

  bool IsEmpty() const { return left >= right || top >= bottom; }
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  void Offset(int32_t dx, int32_t dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  // Writes the intersection into out; true when it is not empty.
  bool Intersect(const CPB_Rect& other, CPB_Rect* out) const {
    out->left = left > other.left ? left : other.left;
    out->top = top > other.top ? top : other.top;
    out->right = right < other.right ? right : other.right;
    out->bottom = bottom < other.bottom ? bottom : other.bottom;
    return !out->IsEmpty();
  }
  // Keeps the size and moves the rectangle to the centre of b (arithmetic shifts).
  void CentreOn(const CPB_Rect& b) {
    const int32_t w = Width(), h = Height();
    left = ((b.left + b.right) >> 1) + ((-w) >> 1);
    top = ((b.top + b.bottom) >> 1) + ((-h) >> 1);
    right = left + w;
    bottom = top + h;
  }
};

// Points of the platform layer.
struct CPB_Point {
  int32_t x, y;
};
