#pragma once
// Conversions of 32-bit buffers to palette indices (optionally Floyd-Steinberg dithered) and to
// dithered 16-bit pixels, and of palette indices back to 32-bit colour. The destination has the
// source's width and height; the caller guarantees the depths.

#include "foundation/QK_PixelBuffer.h"

#include <cstdint>

struct QK_Palette;

namespace QK_Pixels {

// The 370 random offsets (0..8) of the dithers, filled once from the standard generator.
const int32_t* QK_DitherNoise();

// transparentIndex < 0: none; otherwise pixels with alpha < 128 take it and opaque pixels that
// map to it take 0. A null palette means the process-wide one.
void DitherToIndexed(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, bool dither,
                     const QK_Palette* palette, int32_t transparentIndex);
void ExpandIndexedTo(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, const QK_Palette* palette);
void DitherTo1555(const QK_PixelBuffer& b, const QK_PixelBuffer& dest);
void DitherTo565(const QK_PixelBuffer& b, const QK_PixelBuffer& dest);

}  // namespace QK_Pixels
