// Integer colour-space conversions (YCbCr, HSV, hue/chroma/lightness), channel routines and the
// random-number wrappers of the rasteriser. Pixels are 32-bit words with blue in bits 0-7, green
// 8-15, red 16-23 and alpha 24-31. Hues run 0..1535, 256 per sixth of the circle (red 0, yellow
// 256, green 512, cyan 768, blue 1024, magenta 1280).
#pragma once

#include <cstdint>

struct CPB_PixelBuffer;

// ---- YCbCr, 20-bit integer coefficients
void CPB_RgbToYCbCr(int32_t r, int32_t g, int32_t b, int32_t* y, int32_t* cb, int32_t* cr);
int32_t CPB_LumaOf(int32_t r, int32_t g, int32_t b);
int32_t CPB_CbOf(int32_t r, int32_t g, int32_t b);
int32_t CPB_CrOf(int32_t r, int32_t g, int32_t b);
// Y in bits 16-23, Cb 8-15, Cr 0-7, alpha kept.
uint32_t CPB_PixelToYCbCr(uint32_t pixel);
// The inverse of CPB_PixelToYCbCr, alpha kept.
uint32_t CPB_YCbCrToPixel(uint32_t pixel);
// One value in bits 0-23, alpha 0.
uint32_t CPB_LumaGrey(uint32_t pixel);
uint32_t CPB_CbGrey(uint32_t pixel);
uint32_t CPB_CrGrey(uint32_t pixel);
// Channels from Y, Cb, Cr (0..255, chroma centred on 128), clamped to 0..255.
int32_t CPB_RedOfYCbCr(int32_t y, int32_t cb, int32_t cr);
int32_t CPB_GreenOfYCbCr(int32_t y, int32_t cb, int32_t cr);
int32_t CPB_BlueOfYCbCr(int32_t y, int32_t cb, int32_t cr);
void CPB_YCbCrToRgb(int32_t y, int32_t cb, int32_t cr, int32_t* r, int32_t* g, int32_t* b);

// ---- HSV: saturation and value 0..255; hue −1 for greys. CPB_HsvToRgb reverses
// CPB_RgbToHsv within one step per channel.
void CPB_RgbToHsv(int32_t r, int32_t g, int32_t b, int32_t* hue, int32_t* saturation,
                  int32_t* value);
void CPB_PixelToHsv(uint32_t pixel, int32_t* hue, int32_t* saturation, int32_t* value);
// Hue −1 gives white; a hue beyond 1791 gives (v, v, v).
void CPB_HsvToRgb(int32_t hue, int32_t saturation, int32_t value, int32_t* r, int32_t* g,
                  int32_t* b);
// 0xFF000000 | r << 16 | g << 8 | b.
uint32_t CPB_HsvToPixel(int32_t hue, int32_t saturation, int32_t value);

// ---- Hue, chroma (max − min) and sum (max + min, twice the lightness)
void CPB_RgbToHcl(int32_t r, int32_t g, int32_t b, int32_t* hue, int32_t* chroma, int32_t* sum);
void CPB_PixelToHcl(uint32_t pixel, int32_t* hue, int32_t* chroma, int32_t* sum);
// A hue outside 0..1535 gives black.
void CPB_HclToRgb(int32_t hue, int32_t chroma, int32_t sum, int32_t* r, int32_t* g, int32_t* b);
uint32_t CPB_HclToPixel(int32_t hue, int32_t chroma, int32_t sum);

// ---- Channel routines; the pixel operators return alpha 0.
int32_t CPB_Clamp255(int32_t v);
int32_t CPB_Max3(int32_t a, int32_t b, int32_t c);
int32_t CPB_Min3(int32_t a, int32_t b, int32_t c);
int32_t CPB_MaxPlusMin3(int32_t a, int32_t b, int32_t c);
uint32_t CPB_AlphaToGrey(uint32_t pixel);
uint32_t CPB_TintFromBlue(uint32_t pixel);
uint32_t CPB_TintFromGreen(uint32_t pixel);
uint32_t CPB_TintFromRed(uint32_t pixel);
// The buffer's rowSkip in 16-bit pixels.
int32_t CPB_HalfRowSkip(const CPB_PixelBuffer& buffer);

// ---- Random numbers: the engine's one generator (MSVC-compatible, 0..32767).
int32_t CPB_Random();
// 0..1, exactly 1 at 32767.
float CPB_RandomUnit();
void CPB_SeedRandom(uint32_t seed);
