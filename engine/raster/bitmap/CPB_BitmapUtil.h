// Whole-bitmap operations: fitting one bitmap into another with progressive halving, padding to
// powers of two, tiling, 16/32-bit conversion, mask to alpha, 24-bit copies and level stretch.
#pragma once

#include <cstdint>

#include "engine/raster/bitmap/CPB_PixelFX.h"
#include "engine/raster/common/CPB_PixelBuffer.h"

class CPB_Offscreen;

bool CPB_ResampleInto(const CPB_PixelBuffer* target, const CPB_PixelBuffer* source,
                      bool halveLarge, bool smooth);
// Replaces *offscreen by one of power-of-two sizes (scaled into it, or at its top-left).
bool CPB_PadToPowerOfTwo(CPB_Offscreen** offscreen, bool scale);
void CPB_TileRect(const CPB_PixelBuffer* target, const CPB_PixelBuffer* tile,
                  const CPB_Rect* rect, uint32_t colour, int32_t offsetX, CPB_PixelFX* effect);
bool CPB_TileWhole(const CPB_PixelBuffer* target, const CPB_PixelBuffer* tile,
                   bool useSourceAlpha);
bool CPB_Convert16To32(const CPB_PixelBuffer* target, const CPB_PixelBuffer* source, float mix);
bool CPB_Convert32To16(const CPB_PixelBuffer* target, const CPB_PixelBuffer* source, float mix);
bool CPB_CopyMaskToAlpha(const CPB_PixelBuffer* target, const CPB_PixelBuffer* mask);
// A 24-bit copy the caller owns, or null.
CPB_Offscreen* CPB_ConvertTo24(const CPB_PixelBuffer* source);
// Stretches the source's levels to 0..255 into a target at least the source's size.
bool CPB_StretchLevels8(const CPB_PixelBuffer* target, const CPB_PixelBuffer* source,
                        float* scale, float* offset);
