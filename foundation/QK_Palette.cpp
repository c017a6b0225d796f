#include "foundation/QK_Palette.h"

#include "foundation/QK_PixelBuffer.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr int kSlots = 256;
constexpr int kCells = 32768;

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// The built-in table: ramps of grey, blue, red and green, then a selection of the colour cube
// whose channels take the values 255, 203, 152, 102, 51 and 0 (red slowest, each channel from
// bright to dark, starting below full red), with three warm colours at fixed slots and white last.
const uint32_t* built_in_table() {
  static uint32_t table[kSlots];
  static std::once_flag once;
  std::call_once(once, [] {
    for (uint32_t i = 0; i < 32; ++i)
      table[i] = rgb(8 * i, 8 * i, 8 * i);
    const uint32_t blue[10] = {255, 229, 204, 179, 154, 129, 105, 80, 55, 30};
    const uint32_t ramp[10] = {255, 228, 203, 178, 153, 128, 105, 80, 55, 30};
    for (int i = 0; i < 10; ++i) {
      table[32 + i] = rgb(0, 0, blue[i]);
      table[42 + i] = rgb(ramp[i], 0, 0);
      table[52 + i] = rgb(0, ramp[i], 0);
    }
    table[62] = rgb(0, 152, 51);
    table[63] = rgb(255, 255, 255);

    table[152] = rgb(230, 134, 0);
    table[189] = rgb(255, 175, 19);
    table[229] = rgb(255, 227, 70);
    table[255] = rgb(255, 255, 255);

    const uint32_t levels[6] = {255, 203, 152, 102, 51, 0};
    const int redOrder[6] = {1, 2, 3, 4, 5, 0};
    int slot = 64;
    for (int ri = 0; ri < 6 && slot < 255; ++ri) {
      for (int gi = 0; gi < 6 && slot < 255; ++gi) {
        for (int bi = 0; bi < 6 && slot < 255; ++bi) {
          const uint32_t r = levels[redOrder[ri]], g = levels[gi], b = levels[bi];
          if (r == g && g == b)
            continue; // the greys have their ramp
          while (slot == 152 || slot == 189 || slot == 229)
            ++slot;
          if (slot >= 255)
            break;
          table[slot++] = rgb(r, g, b);
        }
      }
    }
  });
  return table;
}

// Red, green and blue of a palette word.
int red_of(uint32_t c) { return (c >> 16) & 0xFF; }
int green_of(uint32_t c) { return (c >> 8) & 0xFF; }
int blue_of(uint32_t c) { return c & 0xFF; }

struct Colour {
  uint8_t c[3]; // red, green, blue
};

// The dominant channel of a box and its extent; false for a box without colours.
bool box_measure(const std::vector<Colour>& box, int* channel, int* extent) {
  if (box.empty())
    return false;
  int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (const Colour& col : box) {
    for (int k = 0; k < 3; ++k) {
      if (col.c[k] < lo[k])
        lo[k] = col.c[k];
      if (col.c[k] > hi[k])
        hi[k] = col.c[k];
    }
  }
  const int er = hi[0] - lo[0], eg = hi[1] - lo[1], eb = hi[2] - lo[2];
  if (er > eg && er > eb)
    *channel = 0;
  else if (eg > er && eg > eb)
    *channel = 1;
  else
    *channel = 2;
  *extent = hi[*channel] - lo[*channel];
  return true;
}

} // namespace

void QK_Palette::Clear() {
  std::free(fEntries);
  std::free(fLookup);
  fEntries = nullptr;
  fLookup = nullptr;
  fCount = 0;
}

int32_t QK_Palette::SetDefault() {
  Clear();
  fEntries = static_cast<uint32_t*>(std::malloc(kSlots * sizeof(uint32_t)));
  if (!fEntries)
    return QK_PALETTE_FAILED;
  std::memcpy(fEntries, built_in_table(), kSlots * sizeof(uint32_t));
  fCount = kSlots;
  Realize();
  return fCount > 0 ? 0 : QK_PALETTE_FAILED;
}

int32_t QK_Palette::SetColors(int32_t count, const uint8_t* colours) {
  // The table has 256 slots; more colours would not fit.
  if (count <= 0 || count > kSlots || !colours)
    return QK_PALETTE_FAILED;
  Clear();
  fEntries = static_cast<uint32_t*>(std::malloc(kSlots * sizeof(uint32_t)));
  if (!fEntries)
    return QK_PALETTE_FAILED;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* p = colours + 4 * i;
    fEntries[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
  for (int32_t i = count; i < kSlots; ++i)
    fEntries[i] = fEntries[0];
  fCount = count;
  Realize();
  return 0;
}

int32_t QK_Palette::BuildFromImage(const QK_PixelBuffer& image, int32_t colours) {
  // Only 4-byte pixels can be read; anything else would be read past its rows.
  if (image.bytesPerPixel != 4 || (!image.data && image.width > 0 && image.height > 0))
    return QK_PALETTE_FAILED;
  // Black and white take two slots, so at most 254 image colours fit the table.
  const int32_t n = colours < 2 ? 2 : (colours > kSlots - 2 ? kSlots - 2 : colours);
  Clear();

  std::vector<std::vector<Colour>> boxes(n);
  if (image.data) {
    for (int32_t y = 0; y < image.height; ++y) {
      const uint8_t* row = image.data + static_cast<intptr_t>(y) * image.rowBytes;
      for (int32_t x = 0; x < image.width; ++x) {
        const uint8_t* px = row + 4 * x;
        if (px[3] <= 12)
          continue;
        boxes[0].push_back(Colour{{px[2], px[1], px[0]}});
      }
    }
  }

  for (int32_t f = 1; f < n; ++f) {
    int pick = -1, pickChannel = 0, best = -1;
    for (int32_t b = 0; b < f; ++b) {
      int channel, extent;
      if (box_measure(boxes[b], &channel, &extent) && extent > best) {
        best = extent;
        pick = b;
        pickChannel = channel;
      }
    }
    if (pick < 0)
      continue;
    std::vector<Colour>& box = boxes[pick];
    int histogram[256] = {};
    for (const Colour& col : box)
      ++histogram[col.c[pickChannel]];
    const size_t half = box.size() / 2;
    int split = 128;
    size_t running = 0;
    for (int v = 0; v < 256; ++v) {
      running += histogram[v];
      if (running > half) {
        split = v;
        break;
      }
    }
    if (split == 255)
      split = 254;
    std::vector<Colour> keep;
    for (const Colour& col : box)
      (col.c[pickChannel] >= split ? boxes[f] : keep).push_back(col);
    box.swap(keep);
  }

  fEntries = static_cast<uint32_t*>(std::malloc(kSlots * sizeof(uint32_t)));
  if (!fEntries)
    return QK_PALETTE_FAILED;
  fEntries[0] = 0xFF000000u;
  fEntries[1] = 0xFFFFFFFFu;
  for (int32_t b = 0; b < n; ++b) {
    uint32_t avg[3] = {0, 0, 0};
    const uint64_t count = boxes[b].size();
    if (count > 0) {
      uint64_t sum[3] = {0, 0, 0};
      for (const Colour& col : boxes[b])
        for (int k = 0; k < 3; ++k)
          sum[k] += col.c[k];
      // Nearest integer, halves away from zero.
      for (int k = 0; k < 3; ++k)
        avg[k] = static_cast<uint32_t>((2 * sum[k] + count) / (2 * count));
    }
    fEntries[2 + b] = rgb(avg[0], avg[1], avg[2]);
  }
  fCount = n + 2;
  for (int32_t i = fCount; i < kSlots; ++i)
    fEntries[i] = fEntries[0];
  Realize();
  return fCount > 0 ? 0 : QK_PALETTE_FAILED;
}

void QK_Palette::Realize() {
  if (!fEntries)
    return;
  if (!fLookup) {
    fLookup = static_cast<uint8_t*>(std::malloc(kCells));
    if (!fLookup)
      return;
  }
  // Squared distances of every cell centre (8 * cell + 4) to the best slot so far, updated by
  // differences of squares: one step of 8 along a channel adds 16 * (8 - v) at first and 128
  // more at each further step.
  std::vector<int32_t> best(kCells);
  for (int slot = 0; slot < kSlots; ++slot) {
    const int r = red_of(fEntries[slot]), g = green_of(fEntries[slot]), b = blue_of(fEntries[slot]);
    int32_t rd = (4 - r) * (4 - r) + (4 - g) * (4 - g) + (4 - b) * (4 - b);
    int32_t rinc = 16 * (8 - r);
    int32_t* dist = best.data();
    uint8_t* look = fLookup;
    for (int r5 = 0; r5 < 32; ++r5) {
      int32_t gd = rd, ginc = 16 * (8 - g);
      for (int g5 = 0; g5 < 32; ++g5) {
        int32_t bd = gd, binc = 16 * (8 - b);
        for (int b5 = 0; b5 < 32; ++b5) {
          if (slot == 0 || bd < *dist) {
            *dist = bd;
            *look = static_cast<uint8_t>(slot);
          }
          ++dist;
          ++look;
          bd += binc;
          binc += 128;
        }
        gd += ginc;
        ginc += 128;
      }
      rd += rinc;
      rinc += 128;
    }
  }
}

namespace {
QK_Palette gDefaultPalette;
std::once_flag gDefaultOnce;
} // namespace

QK_Palette* QK_DefaultPalette() {
  std::call_once(gDefaultOnce, [] { gDefaultPalette.SetDefault(); });
  return &gDefaultPalette;
}

int32_t QK_ResetDefaultPalette() {
  // Marks the first fill as done, so a later QK_DefaultPalette does not fill it again.
  std::call_once(gDefaultOnce, [] {});
  return gDefaultPalette.SetDefault();
}
