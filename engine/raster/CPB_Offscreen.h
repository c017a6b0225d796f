#pragma once
// CPB_Offscreen - an offscreen drawing surface of the software rasteriser: width x height pixels
// of 8, 16, 24 or 32 bits, rows top to bottom.

#include <cstdint>
#include <memory>

class CPB_Offscreen {
public:
  // A surface of the given size; bits per pixel other than 8, 16, 24 or 32 give 32.
  CPB_Offscreen(int32_t width, int32_t height, int32_t bitsPerPixel);
  ~CPB_Offscreen();
  CPB_Offscreen(const CPB_Offscreen&) = delete;
  CPB_Offscreen& operator=(const CPB_Offscreen&) = delete;

  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  int32_t BitsPerPixel() const { return fBitsPerPixel; }
  int32_t RowBytes() const { return fRowBytes; }
  // The pixel surface, or null when it could not be allocated.
  uint8_t* Pixels() const { return fPixels.get(); }

private:
  int32_t fWidth;
  int32_t fHeight;
  int32_t fBitsPerPixel;
  int32_t fRowBytes;
  std::unique_ptr<uint8_t[]> fPixels;
};
