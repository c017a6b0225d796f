#pragma once
// Radiance picture files ("32-bit_rle_rgbe"): header, flat and run-length encoded scanlines of
// shared-exponent pixels. Functions answer 0 or -1 and print the reason of a failure.

#include <cstdint>
#include <cstdio>

class JMImage;

struct JMIRgbeHeaderInfo {
  int32_t valid = 0;  // 1 program type, 2 gamma, 4 exposure
  char programType[16] = {};
  float gamma = 1.0f;
  float exposure = 1.0f;
};

constexpr int32_t kJMIRgbeProgramType = 1;
constexpr int32_t kJMIRgbeGamma = 2;
constexpr int32_t kJMIRgbeExposure = 4;

int JMIRgbeWriteHeader(FILE* stream, int32_t width, int32_t height, const JMIRgbeHeaderInfo* info);
int JMIRgbeReadHeader(FILE* stream, int32_t* width, int32_t* height, JMIRgbeHeaderInfo* info);
// Pixels are three floats (red, green, blue) each.
int JMIRgbeWritePixels(FILE* stream, const float* pixels, int32_t count);
int JMIRgbeReadPixels(FILE* stream, float* pixels, int32_t count);
int JMIRgbeWritePixelsRLE(FILE* stream, const float* pixels, int32_t width, int32_t lines);
int JMIRgbeReadPixelsRLE(FILE* stream, float* pixels, int32_t width, int32_t lines);

void JMIFloatToRgbe(uint8_t rgbe[4], float r, float g, float b);
void JMIRgbeToFloat(const uint8_t rgbe[4], float* r, float* g, float* b);

// Writes an image as a run-length encoded Radiance file from its float rows, replacing the file
// only once all of it is written: 0 written, 4 cannot create or write, 5 no memory, 1 the image
// gave no float row.
int32_t JMISaveImageRGBE(const char* path, JMImage* image);
int32_t JMISaveImageRGBE(const char16_t* path, JMImage* image);
