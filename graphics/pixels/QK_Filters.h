#pragma once
// Neighbourhood filters of 4-byte pixel buffers: Gaussian and box blurs, a rounded alpha blur,
// convolution with small integer kernels, alpha erosion and dilation, and a median filter. Alpha
// is filtered as an ordinary channel (no premultiplication). Operations with dest read `b` and
// write dest, which must have b's size; the others change `b` in place.

#include "foundation/QK_PixelBuffer.h"

#include <cstdint>

// A square integer kernel: row i, column j weighs offset (j - radius, i - radius).
struct QK_ConvKernel {
  int32_t radius = 1;     // 1..30
  int32_t weightSum = 1;  // never below 1
  int32_t weights[61][64] = {};
};

// radius = clamp(size / 2, 1, 30), written back into size; weights fall from r + 1 in the centre
// to 1 at distance r and beyond.
void QK_BuildRoundKernel(QK_ConvKernel* kernel, int32_t* size);
// A kernel r cells long along angle (degrees) and about one cell across it; radius clamped to
// 1..30 and written back.
void QK_BuildAngledKernel(QK_ConvKernel* kernel, int32_t* radius, int32_t angle);

namespace QK_Pixels {

// Taps outside the buffer are dropped from the divisor. The flags choose colour and/or alpha;
// the channels not chosen are copied from b.
void Convolve(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, const QK_ConvKernel& kernel,
              bool colour, bool alpha);
// Adds b's convolved colour to dest's colour, capped at 255; dest's alpha stays.
void ConvolveAdd(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, const QK_ConvKernel& kernel);
// dest alpha = minimum / maximum of b's alpha over a disc of the radius (clipped to the buffer).
void ErodeAlpha(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, int32_t radius);
void DilateAlpha(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, int32_t radius);
// Separable alpha blur with the centre row of the round kernel of size.
void BlurAlphaRound(const QK_PixelBuffer& b, int32_t size);
// Two box passes per direction with an odd window (3..127, 128 for sizes of 256 and more).
void BoxBlur(const QK_PixelBuffer& b, int32_t size);
void BoxBlurAlpha(const QK_PixelBuffer& b, int32_t size);
// Box window of a size.
int32_t BoxWindow(int32_t size);
// Separable Gaussian blur; nothing for sigma below 1e-6.
void GaussianBlur(const QK_PixelBuffer& b, float sigma);
void GaussianBlurAlpha(const QK_PixelBuffer& b, float sigma);
// dest colour = per-channel median of b over a (2 radius + 1)^2 window; dest alpha = b's.
void MedianFilter(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, int32_t radius);

}  // namespace QK_Pixels
