#pragma once
// Whole-buffer operations on QK_PixelBuffer records: filling, copying (plain, tiled, scaled),
// sub-buffers, rotating and flipping, the alpha passes and the alpha queries. Every operation
// takes the buffer it acts on first; `dest` is a second buffer. None takes ownership, and all
// follow signed row strides. A source row bytes of 0 means tightly packed rows.

#include "foundation/QK_Color.h"
#include "foundation/QK_PixelBuffer.h"
#include "foundation/QK_Rect.h"

#include <cstdint>

namespace QK_Pixels {

// Result of SubBuffer and of the context's buffer queries when a rect misses the buffer.
constexpr int32_t kBadRect = -3;
constexpr int32_t kNoPixels = -4;

// The record with row bytes filled in when it was 0.
QK_PixelBuffer Packed(const QK_PixelBuffer& b);

// Every pixel becomes the colour (8-bit buffers: its nearest palette entry). No data: no-op.
void Fill(const QK_PixelBuffer& b, rgb_color colour);
// Fills the part of the buffer inside rect (normalised first).
void FillRect(const QK_PixelBuffer& b, QK_Rect rect, rgb_color colour);
// Copies b with its top-left at (x, y) in dest, clipped; 1, 2 and 4 bytes per pixel only, and
// dest must have b's depth.
void CopyTo(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, int32_t x, int32_t y);
// Repeats b over the whole of dest from (0, 0).
void CopyTiled(const QK_PixelBuffer& b, const QK_PixelBuffer& dest);
// Draws b scaled to width x height at (x, y), clipped; smooth filters 4-byte pixels linearly.
void CopyScaledTo(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, int32_t x, int32_t y,
                  int32_t width, int32_t height, bool smooth);
// out describes the part of b inside rect (coordinates clamped into b first with clampRect).
// 0, or kBadRect with out covering all of b.
[[nodiscard]] int32_t SubBuffer(const QK_PixelBuffer& b, QK_Rect rect, QK_PixelBuffer* out,
                                bool clampRect);
// dest must be b.height wide and b.width high, of b's depth.
void RotateClockwiseInto(const QK_PixelBuffer& b, const QK_PixelBuffer& dest);
void RotateCounterClockwiseInto(const QK_PixelBuffer& b, const QK_PixelBuffer& dest);
void FlipHorizontal(const QK_PixelBuffer& b);
void FlipVertical(const QK_PixelBuffer& b);

// Alpha passes; 4-byte pixels only.
void SetAlpha(const QK_PixelBuffer& b, int32_t alpha);
void InvertAlpha(const QK_PixelBuffer& b);
// Alpha mapped linearly from [low, high] to [0, max]; low == high leaves the buffer alone.
void RemapAlpha(const QK_PixelBuffer& b, int32_t low, int32_t high, int32_t max);
void HardenAlpha(const QK_PixelBuffer& b);
void PremultiplyAlpha(const QK_PixelBuffer& b);
void UnpremultiplyAlpha(const QK_PixelBuffer& b);
void UnpremultiplyTranslucent(const QK_PixelBuffer& b);
// Fully transparent pixels take the mean colour of their visible 3 x 3 neighbours.
void BleedIntoTransparent(const QK_PixelBuffer& b);

// Whether any alpha is above 0; rect (optional) receives their bounding box, or
// (width + 10, height + 10, -10, -10) when there is none.
[[nodiscard]] bool AlphaBounds(const QK_PixelBuffer& b, QK_Rect* rect);
// True for buffers that are not 4 bytes per pixel.
[[nodiscard]] bool IsOpaque(const QK_PixelBuffer& b);
// xs, ys in buffer fractions (0..1): whether the box of the three points holds only alpha 0.
[[nodiscard]] bool IsTriangleAreaTransparent(const QK_PixelBuffer& b, const float xs[3],
                                             const float ys[3]);

// The texel at float pixel (u, v) of a 4-byte buffer, filtered bilinearly and alpha-aware, as
// 0xAARRGGBB; wrap repeats the buffer, otherwise edge pixels extend outwards. 0 for no pixels.
[[nodiscard]] uint32_t SampleBilinear(const QK_PixelBuffer& b, float u, float v, bool wrap);

// The process-wide default palette, prepared on first use (thread-safe).
struct QK_PaletteView {
  const uint32_t* entries;  // 0xAARRGGBB
  const uint8_t* lookup;    // inverse map, or null
};
QK_PaletteView DefaultPalette();
inline uint8_t PaletteIndex(const QK_PaletteView& p, uint8_t r, uint8_t g, uint8_t b) {
  return p.lookup ? p.lookup[((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)] : 0;
}

}  // namespace QK_Pixels
