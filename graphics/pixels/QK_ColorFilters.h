#pragma once
// Per-pixel colour and tone operations on 4-byte buffers: inversion, tinting, HSV value shifts,
// greyscale and thresholds, tone curves, automatic levels, noise and noise-driven distortion, icon
// recolouring and the shadow frame. They change the buffer in place and leave alpha alone unless
// said otherwise.

#include "foundation/QK_Color.h"
#include "foundation/QK_PixelBuffer.h"
#include "foundation/QK_Rect.h"

#include <cstdint>

class QK_Random;

// The "ColorizeIcons" preference: icons take the highlight-to-text blend instead of plain text
// colour. Set by the preferences on the main thread.
extern bool QK_ColorizeIcons;

// Recolours the grey, visible pixels of an icon and of its high-resolution variants with the theme
// colours.
void QK_RecolorIcon(QK_PixelBuffer* buffer);

namespace QK_Pixels {

void InvertColors(const QK_PixelBuffer& b);
void MultiplyColor(const QK_PixelBuffer& b, rgb_color colour);
// HSV value lowered / raised by amount x 255; transparent pixels skipped.
void DarkenValue(const QK_PixelBuffer& b, float amount);
void LightenValue(const QK_PixelBuffer& b, float amount);
// Brightness g = (blue + 2 green + 2 red) / 5.
void Greyscale(const QK_PixelBuffer& b);
void Threshold(const QK_PixelBuffer& b, int32_t level);
// Every channel, alpha included, ramps from 0 to 255 over level - 8 .. level + 8.
void ThresholdRamp(const QK_PixelBuffer& b, int32_t level);
void MidtoneCurve(const QK_PixelBuffer& b, float strength);
// Blends a mid-tone curve in by darkness; unchanged when the scratch images cannot be made.
void AdjustShadows(const QK_PixelBuffer& b, float strength);
void AutoLevels(const QK_PixelBuffer& b);
// One offset in -amount/2 .. amount/2 per pixel, from random or the standard generator.
void AddNoise(const QK_PixelBuffer& b, int32_t amount, QK_Random* random);
void NoiseDistort(const QK_PixelBuffer& b, float displacement, float displacementScale, float colourNoise,
                  float colourNoiseScale, float alphaNoise, float alphaNoiseScale);
// Darkens an 8-pixel band along the inside of rect.
void DrawShadowFrame(const QK_PixelBuffer& b, QK_Rect rect);

}  // namespace QK_Pixels
