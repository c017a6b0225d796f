#pragma once
// The scanline rasteriser of precisely smoothed shapes: Anti-Grain Geometry's anti-aliased
// rasteriser with 8 subpixel bits, the even-odd rule and the shape coverage table, and its
// scanline. Spans are blended by QK_BlendSolidSpan into whatever buffer is attached when the
// shape is filled, so nothing here is bound to a buffer.

#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_u.h>

#include <cstdint>

// Opacity used for each coverage 0..255 of a precisely smoothed edge.
extern const uint8_t kPreciseCoverageTable[256];

struct QK_PreciseRasterizer {
  QK_PreciseRasterizer();
  agg::rasterizer_scanline_aa<> rasterizer;
  agg::scanline_u8 scanline;
};
