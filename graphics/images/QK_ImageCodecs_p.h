#pragma once
// Shared pieces of the codec modules: our own BMP, GIF and Targa decoders, which turn a whole
// file in memory into top-down red-green-blue samples, and the size guard every reader applies.

#include <cstdint>
#include <vector>

// A decoded picture: width x height samples of red, green, blue, top row first.
struct QK_DecodedSamples {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
};

// Reads a regular file of at most 1 GiB into bytes. False when it cannot.
bool QK_ReadWholeFile(const char* path, std::vector<uint8_t>* bytes);

// Each decoder returns false for a file it does not accept or that is damaged or cut short.
// BMP: Windows headers (12, 40 to 124 bytes), 1, 4, 8, 24 and 32 bits, uncompressed, RLE8 and
// RLE4, bottom-up and top-down.
bool QK_DecodeBmp(const std::vector<uint8_t>& file, QK_DecodedSamples* out);
// GIF87a and GIF89a: the first image, interlaced or not, over the logical screen; the
// transparent colour index becomes the marker (0, 0, 1); the rest of the screen is that marker
// too.
bool QK_DecodeGif(const std::vector<uint8_t>& file, QK_DecodedSamples* out);
// Targa: colour-mapped (1, 9), true-colour (2, 10) and grey (3, 11) images, 8, 15, 16, 24 and
// 32 bits, either origin.
bool QK_DecodeTarga(const std::vector<uint8_t>& file, QK_DecodedSamples* out);
