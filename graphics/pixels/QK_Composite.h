#pragma once
// Compositing of 32-bit buffers with straight alpha: alpha-over, the ten layer blend modes and
// the alpha-channel variants of the shape styles. The first buffer is the source (or, where said,
// the receiver); (x, y) is where the source's top-left pixel lands in dest and may lie outside.
// Nothing returns a value: misses and unsupported depths leave dest untouched.

#include "foundation/QK_Color.h"
#include "foundation/QK_PixelBuffer.h"

#include <cstdint>

// Layer blend modes, shared with the layer model and scripts.
enum : int32_t {
  BM_NORMAL = 0,
  BM_MULTIPLY = 1,
  BM_SCREEN = 2,
  BM_OVERLAY = 3,
  BM_ADD = 4,
  BM_DIFFERENCE = 5,
  BM_HUE = 6,
  BM_SATURATION = 7,
  BM_COLOR = 8,
  BM_LUMINOSITY = 9,
};

namespace QK_Pixels {

// updateAlpha: dest alpha grows by the source's coverage.
void CompositeNormal(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y,
                     bool updateAlpha);
void CompositeMultiply(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y, bool updateAlpha);
void CompositeScreen(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y, bool updateAlpha);
void CompositeOverlay(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y, bool updateAlpha);
void CompositeAdd(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y, bool updateAlpha);
void CompositeDifference(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y, bool updateAlpha);
void CompositeHue(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y, bool updateAlpha);
void CompositeSaturation(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y, bool updateAlpha);
void CompositeColor(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y, bool updateAlpha);
void CompositeLuminosity(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y, bool updateAlpha);
// The composite of a blend mode code; unknown codes composite as BM_NORMAL.
void CompositeBlendMode(int32_t mode, const QK_PixelBuffer& src, const QK_PixelBuffer& dest,
                        int32_t x, int32_t y, bool updateAlpha);

// Scales src to width x height (through a temporary of dest's depth), then CompositeNormal.
void CompositeScaled(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y,
                     int32_t width, int32_t height, bool smooth, bool updateAlpha);
// Repeats src over all of dest, columns starting at xOffset; no alpha update.
void CompositeTiled(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t xOffset);
// Alpha-over with the source alpha shifted by alphaOffset; dest alpha never changes.
void CompositeAlphaOffset(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x,
                          int32_t y, int32_t alphaOffset);
void CompositeAlphaOffsetScaled(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x,
                                int32_t y, int32_t width, int32_t height, int32_t alphaOffset);
// Source colour, alpha min(sa, da).
void CopyWithMinAlpha(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y);
void CopyWithMinAlphaScaled(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x,
                            int32_t y, int32_t width, int32_t height);
// Alpha-over only where dest has alpha; dest alpha unchanged.
void CompositeAtop(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y);
// Puts src behind dest.
void CompositeBehind(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y);
// dest alpha minus source alpha.
void EraseAlpha(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y);
// dest alpha times source alpha.
void MultiplyAlpha(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y);
// Copies the alpha channel over the common area at (0, 0).
void CopyAlphaTo(const QK_PixelBuffer& src, const QK_PixelBuffer& dest);
// mask: 1 byte per pixel, repeated over dest from the offsets; dest alpha times the mask.
void ApplyMaskTiled(const QK_PixelBuffer& mask, const QK_PixelBuffer& dest, int32_t xOffset,
                    int32_t yOffset);
// Replaces dest pixels whose brightness lies strictly inside a band that widens with t (0..1).
void LumaKeyCopy(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, float t);
// Composites one colour over every pixel of b (2 or 4 bytes per pixel); alpha unchanged.
void CompositeSolidColor(const QK_PixelBuffer& b, rgb_color colour);

}  // namespace QK_Pixels
