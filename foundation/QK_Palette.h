#pragma once
// QK_Palette: a table of at most 256 colours with a lookup that maps every colour, reduced to 5
// bits per channel, to the nearest entry. One process-wide palette holds the built-in table for
// 8-bit pixels; further palettes are made for colour reduction (GIF export, tracing, image layers).

#include <cstdint>

struct QK_PixelBuffer;

// Result of the setters when the palette ended up without entries or was given bad arguments.
constexpr int32_t QK_PALETTE_FAILED = -5;

struct QK_Palette {
  QK_Palette() = default;
  ~QK_Palette() { Clear(); }
  QK_Palette(const QK_Palette&) = delete;
  QK_Palette& operator=(const QK_Palette&) = delete;

  // The built-in 256 colours. 0, or -5 when the palette has no entries.
  int32_t SetDefault();
  // count colours of four bytes each (red, green, blue, alpha). -5, leaving the palette as it was,
  // when count is not 1..256 or colours is null.
  int32_t SetColors(int32_t count, const uint8_t* colours);
  // Black, white and a median-cut reduction of the image to `colours` colours (clamped to 2..254,
  // so that all fit the table). The image must have 4-byte pixels (blue, green, red, alpha);
  // pixels with alpha 12 or less are left out. -5, leaving the palette as it was, for another
  // pixel size or a buffer without data.
  int32_t BuildFromImage(const QK_PixelBuffer& image, int32_t colours);
  // Rebuilds the lookup from the entries.
  void Realize();
  // Frees the entries and the lookup; fCount 0.
  void Clear();

  // The entry nearest to a colour, through the lookup (0 while the palette is empty).
  uint8_t IndexOf(uint8_t red, uint8_t green, uint8_t blue) const {
    return fLookup ? fLookup[((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3)] : 0;
  }

  int32_t fCount = 0;            // entries in use
  uint32_t* fEntries = nullptr;  // 256 words 0xAARRGGBB; slots from fCount on copy entry 0
  uint8_t* fLookup = nullptr;    // 32768 entry indices, at r5 * 1024 + g5 * 32 + b5
};

// The process-wide palette of 8-bit pixels; filled with the built-in table on first use.
QK_Palette* QK_DefaultPalette();
// Refills the process-wide palette with the built-in table. 0, or -5.
int32_t QK_ResetDefaultPalette();
