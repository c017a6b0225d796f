#pragma once
// The renderer's image record, as its texture files store it.

#include <cstdint>

constexpr uint32_t kHEImageRGBA8 = 1;  // kind flag bit 0: 8-bit RGBA

struct HERendererImage {
  float bounds[4] = {0, 0, 0, 0};  // left, top, right, bottom
  uint32_t kind = 0;
  int32_t componentCount = 0;
  int32_t componentSize = 0;
  int32_t bytesPerPixel = 0;
  int32_t rowBytes = 0;
  float gamma = 1.0f;
  uint8_t* pixels = nullptr;
  void* second = nullptr;
  float matrix1[16] = {};
  float matrix2[16] = {};
  void (*release)(HERendererImage*) = nullptr;

  int32_t Width() const { return int32_t(bounds[2] - bounds[0]); }
  int32_t Height() const { return int32_t(bounds[3] - bounds[1]); }
};

// Allocates pixels from the bounds and kind (every byte 128, gamma 1): 0, or 2 without memory.
int32_t HEAllocateImagePixels(HERendererImage* image);
// Releases the pixels (through the record's release function when set) and clears the sizes.
void HEReleaseImagePixels(HERendererImage* image);
