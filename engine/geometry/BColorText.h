// Colour conversions (RGB and HSV, packed 0xRRGGBB integers) and the conversions between the
// Mac OS Roman and Windows-1252 character sets that older engine data needs.
#pragma once

#include <cstdint>

float BMax3f(float a, float b, float c);
float BMin3f(float a, float b, float c);
// r, g, b in 0..1 -> hue in degrees (-1 when undefined: grey), saturation, value.
void BRGBToHSV(float r, float g, float b, float* hue, float* saturation, float* value);
// 0, or -1 (outputs untouched) for a grey whose hue is not -1.
int32_t BHSVToRGB(float hue, float saturation, float value, float* r, float* g, float* b);
// Nothing unless all three outputs are given.
void BUnpackRGB(int32_t packed, float* r, float* g, float* b);
// Each component clamped to 0..255 after scaling, so none spills into its neighbour.
void BPackRGB(float r, float g, float b, int32_t* packed);

// Copies source up to its terminator (not copied) or max bytes, bytes from 0x80 on mapped
// through the table; the destination is not terminated. The bytes written.
int16_t BMacRomanToWindows(const char* source, char* destination, int32_t max);
int16_t BWindowsToMacRoman(const char* source, char* destination, int32_t max);
// Seconds since 1970.
int64_t BCurrentTime();
