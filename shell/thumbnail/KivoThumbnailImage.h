#pragma once
// Decoding the embedded image (JPEG or PNG, from memory), fitting it into the requested size and
// writing it as an RGBA PNG through the safe file replacement.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decoded images larger than this on a side are refused; a JPEG is first reduced in decoding
// (down to 1/8), which brings every JPEG within it.
constexpr uint32_t kKivoThumbnailSideLimit = 8192;

struct KivoRgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes, rows top-down, straight alpha
};

// Decodes a JPEG or PNG file held in memory. fit (> 0) lets a JPEG decode at a reduced scale
// that still covers fit pixels on its longer side. False with *error for other formats, damaged
// or cut data, and images over the side limit.
[[nodiscard]] bool KivoDecodeImage(const uint8_t* data, size_t count, uint32_t fit,
                                   KivoRgbaImage* image, std::string* error);

// The image scaled down (area average) so that its longer side is at most size; never enlarged.
KivoRgbaImage KivoFitImage(const KivoRgbaImage& image, uint32_t size);

// Writes the image as an 8-bit RGBA PNG at path through BFileReplacement, so no half-written
// file ever stands at path. False with *error.
[[nodiscard]] bool KivoWritePng(const KivoRgbaImage& image, const char* path, std::string* error);

// The whole road: the embedded thumbnail of the document at input, decoded, fitted into size and
// written as a PNG at output. False with *error (the path concerned, a colon and the reason);
// output is then not touched.
[[nodiscard]] bool KivoMakeThumbnail(const char* input, const char* output, uint32_t size,
                                     std::string* error);
