#pragma once
// Free functions on 8-bit colours (HSV, hue-chroma-luma, blending) and the interface colour
// theme: the process-wide colours widgets draw with, set from presets or a lightness value.

#include "foundation/QK_Color.h"

#include <cstdint>

namespace QK_ColorOps {

// Hue bytes cover 0-360 degrees as 0-255. Every byte result is rounded half away from zero and
// clamped to 0..255.
void Rgb2Hsv(uint8_t r, uint8_t g, uint8_t b, uint8_t* h, uint8_t* s, uint8_t* v);
hsv_color Rgb2Hsv(rgb_color c);  // alpha copied
void Hsv2RgbComponents(uint8_t h, uint8_t s, uint8_t v, uint8_t* r, uint8_t* g, uint8_t* b);
rgb_color Hsv2Rgb(hsv_color c);  // alpha copied; saturation 0 gives grey at the value
// chroma = largest - smallest channel; luma = 0.3 r + 0.59 g + 0.11 b.
void RgbToHueChromaLuma(uint8_t r, uint8_t g, uint8_t b, uint8_t* h, uint8_t* c, uint8_t* y);
void HueChromaLumaToRgb(uint8_t h, uint8_t c, uint8_t y, uint8_t* r, uint8_t* g, uint8_t* b);
// c1 (1 - t) + c2 t in red, green and blue; alpha from c1; t is not clamped.
rgb_color BlendColors(float t, rgb_color c1, rgb_color c2);

}  // namespace QK_ColorOps

// The theme colours, named by their preference keys. Written on the main thread only.
struct QK_ThemeColors {
  rgb_color WindowBackground, Text, DisabledText, EditableText, SelectedText, TextHighlight,
      WidgetOutline, WidgetFill, WidgetHighlight, WidgetShadow, WidgetMark, ButtonGradient1,
      ButtonGradient2, TextBackground, DisabledTextBackground, Selection, BoxOutline, BoxGradient1,
      BoxGradient2, TabBackground, TabGradient1, TabGradient2, ToolTipBackground,
      ProgressBackground1, ProgressBackground2, ProgressGradient1, ProgressGradient2,
      ThumbGradient1, ThumbGradient2, HighlightColor, ListSelectionText, DarkHighlight,
      LightHighlight;
  // Derived, not stored in the preferences.
  rgb_color WindowShade1, WindowShade2, HighlightTint;
};

// The process-wide theme.
QK_ThemeColors& QK_Theme();
// Preset 1..4; any other number gives preset 0. Recomputes the shades.
void QK_ApplyThemePreset(int32_t preset);
// Lightness 0..1 between the dark and light rules; returns (and stores) HighlightTint.
rgb_color QK_ApplyThemeLightness(float lightness);
// WindowShade1 = 3/4 and WindowShade2 = 7/8 of WindowBackground.
void QK_UpdateWindowShades();
