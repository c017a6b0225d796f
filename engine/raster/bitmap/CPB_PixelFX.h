// Pixel operations on pixel-buffer descriptors: blending with clipping, scaling, format
// conversion, transparency and pixel operators; fills, inversion, masks and moves; blur and
// half-size reduction. The object owns no pixels; it is built per use on one thread.
#pragma once

#include <cstdint>

#include "base/CPB_Memory.h"
#include "engine/raster/common/CPB_PixelBuffer.h"

// A pixel operator: (source or fill colour, target pixel) -> pixel, 32-bit 0xAARRGGBB words.
using CPB_PixelOp = uint32_t (*)(uint32_t s, uint32_t d);

uint32_t CPB_OpAdd(uint32_t s, uint32_t d);
uint32_t CPB_OpSubtract(uint32_t s, uint32_t d);
uint32_t CPB_OpMultiplyColor(uint32_t s, uint32_t d);
uint32_t CPB_OpScreen(uint32_t s, uint32_t d);
uint32_t CPB_OpAlphaOnly(uint32_t s, uint32_t d);
uint32_t CPB_OpColorOnly(uint32_t s, uint32_t d);
uint32_t CPB_OpGrey(uint32_t s, uint32_t d);
uint32_t CPB_OpInvert(uint32_t s, uint32_t d);
uint32_t CPB_OpInvertAlpha(uint32_t s, uint32_t d);
uint32_t CPB_OpInvertColor(uint32_t s, uint32_t d);

// Exact per channel (no borrow between channels, unlike the coverage blend's lerp), two
// channels per multiply: x × (256 − w) + y × w stays below 2^16 in each lane, and its
// floor / 256 equals x + ⌊(y − x) × w / 256⌋.
inline uint32_t CPB_LerpExact32(uint32_t x, uint32_t y, uint32_t w) {
  const uint32_t v = 256 - w;
  const uint32_t rb = (((x & 0x00FF00FFu) * v + (y & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  const uint32_t ag = (((x >> 8) & 0x00FF00FFu) * v + ((y >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
  return rb | ag;
}
// The same on blue, green and red only; alpha stays x's.
inline uint32_t CPB_LerpExactColour32(uint32_t x, uint32_t y, uint32_t w) {
  return (CPB_LerpExact32(x, y, w) & 0x00FFFFFF) | (x & 0xFF000000);
}
uint32_t CPB_LerpBilinear32(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx,
                            uint32_t fy);
void CPB_CopyPixels(const uint32_t* source, uint32_t* target, int32_t count);
void CPB_RectFromPoints(CPB_Rect* out, const CPB_Point* p, const CPB_Point* q);

// The blur's scratch record.
struct CPB_BlurWork {
  uint32_t allocated;
  int32_t radius;
  uint32_t passRadius, passRadius2;
  int32_t bytes;
  void* memory;
  uint8_t horizontal;
  uint8_t vertical;
};

// The multi-pass [1 2 1] filter on a line of n elements with r margin elements each side
// already among them; 64-bit elements hold four 16-bit lanes.
void CPB_BlurLine64(uint64_t* e, int32_t n, int32_t r);
void CPB_BlurLine16(uint16_t* e, int32_t n, int32_t r);

class CPB_PixelFX : public CPB_BaseObject {
 public:
  CPB_PixelFX() = default;
  virtual ~CPB_PixelFX() = default;

  void SetPixelOp(CPB_PixelOp op) { pixelOp = op; }
  void SetClip(const CPB_Rect* rect);
  void GetClip(CPB_Rect* out) const { *out = clip; }
  void SetTransparency(float t) { transparency = t; }
  void SetWrapEdges(bool wrap) { wrapEdges = wrap ? 1 : 0; }

  bool Blend(const CPB_PixelBuffer* target, const CPB_Rect* targetRect,
             const CPB_PixelBuffer* source, const CPB_Rect* sourceRect, bool smooth,
             bool useSourceAlpha);
  // 32-bit bilinear resampling between two required rectangles (no clip, no transparency).
  bool ScaleBilinear(const CPB_PixelBuffer* target, const CPB_Rect* targetRect,
                     const CPB_PixelBuffer* source, const CPB_Rect* sourceRect);
  static bool ConvertToGrey8(const CPB_PixelBuffer& target, const CPB_PixelBuffer& source);

  // ---- Fills, inversion, masks and moves
  bool FillAlpha(const CPB_PixelBuffer* target, const CPB_Rect* rect, uint32_t colour);
  bool FillColour(const CPB_PixelBuffer* target, const CPB_Rect* rect, uint32_t colour);
  bool FillAll(const CPB_PixelBuffer* target, const CPB_Rect* rect, uint32_t colour);
  bool FillRect(const CPB_PixelBuffer* target, const CPB_Rect* rect, uint32_t colour,
                bool colourFlag, bool alphaFlag, float transparencyIn, CPB_PixelOp op);
  bool Invert(const CPB_PixelBuffer* target, const CPB_Rect* rect, bool colourFlag,
              bool alphaFlag);
  bool FillThroughMask(const CPB_PixelBuffer* target, const CPB_Rect* targetRect,
                       const CPB_PixelBuffer* mask, const CPB_Rect* maskRect, uint32_t colour);
  bool FillThroughMaskAt(const CPB_PixelBuffer* target, const CPB_Point* point,
                         const CPB_PixelBuffer* mask, const CPB_Rect* maskRect,
                         uint32_t colour);
  bool BlendThroughMask8(const CPB_PixelBuffer* target, const CPB_Rect* targetRect,
                         const CPB_PixelBuffer* mask, const CPB_Rect* maskRect, uint32_t value);
  bool ExtractAlpha(const CPB_PixelBuffer* target, const CPB_Rect* targetRect,
                    const CPB_PixelBuffer* source, const CPB_Rect* sourceRect);
  bool ExtractAlphaAt(const CPB_PixelBuffer* target, const CPB_Point* point,
                      const CPB_PixelBuffer* source, const CPB_Rect* sourceRect);
  static bool MoveRect(const CPB_PixelBuffer* buffer, const CPB_Rect* rect, int32_t dx,
                       int32_t dy);
  static uint32_t MixColour(uint32_t colour, uint32_t target, uint32_t w);
  static uint32_t MixAlpha(uint32_t colour, uint32_t target, uint32_t w);

  // ---- Blur
  static bool AllocBlurWork(CPB_BlurWork* work, float x, int32_t width, int32_t height);
  static void SetBlurPasses(CPB_BlurWork* work, float x, bool horizontal, bool vertical);
  static void FreeBlurWork(CPB_BlurWork* work);
  bool Blur32(const CPB_PixelBuffer* target, const CPB_Rect* rect, float x,
              CPB_BlurWork* work);
  bool Blur8(const CPB_PixelBuffer* target, const CPB_Rect* rect, float x, CPB_BlurWork* work);

  CPB_Rect sourceRect{-32768, -32768, 32767, 32767};
  CPB_Rect targetRect{-32768, -32768, 32767, 32767};
  CPB_Rect clip{-32768, -32768, 32767, 32767};
  uint8_t wrapEdges = 0;
  CPB_PixelOp pixelOp = nullptr;
  float transparency = 0;

 private:
  int32_t Alpha() const { return 256 - static_cast<int32_t>(transparency * 256); }
  bool BlurPasses(const CPB_PixelBuffer* target, const CPB_Rect* rect, float x,
                  CPB_BlurWork* work, bool eightBit);
};

// 2 × 2 averages of this buffer into target (same depth: 8, 16 as 5-5-5, or 32).
bool CPB_HalveInto(const CPB_PixelBuffer& source, const CPB_PixelBuffer& target);
