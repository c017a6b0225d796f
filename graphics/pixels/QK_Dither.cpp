#include "graphics/pixels/QK_Dither.h"

#include "foundation/QK_Palette.h"
#include "foundation/QK_StdRandom.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace QK_Pixels {

namespace {

constexpr int32_t kNoiseCount = 370;
int32_t gNoise[kNoiseCount];
std::once_flag gNoiseOnce;

bool usable(const QK_PixelBuffer& b, const QK_PixelBuffer& d, int32_t destBytes) {
  return b.data && d.data && b.bytesPerPixel == 4 && d.bytesPerPixel == destBytes && d.width >= b.width &&
         d.height >= b.height;
}

inline uint8_t lookup(const QK_Palette& p, int32_t r, int32_t g, int32_t b) {
  return p.fLookup ? p.fLookup[((r >> 3) << 10) + ((g >> 3) << 5) + (b >> 3)] : 0;
}

template <class Pack>
void dither16(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, Pack pack) {
  if (!usable(b, dest, 2))
    return;
  const int32_t* noise = QK_DitherNoise();
  int32_t pos = 0;
  auto next = [&] {
    const int32_t n = noise[pos];
    pos = pos + 1 == kNoiseCount ? 0 : pos + 1;
    return n;
  };
  for (int32_t y = 0; y < b.height; ++y)
    for (int32_t x = 0; x < b.width; ++x) {
      const uint8_t* s = b.At(x, y);
      const int32_t r = std::min(255, s[2] + next());
      const int32_t g = std::min(255, s[1] + next());
      const int32_t bl = std::min(255, s[0] + next());
      const uint16_t v = pack(r, g, bl, s[3]);
      std::memcpy(dest.At(x, y), &v, 2);
    }
}

}  // namespace

const int32_t* QK_DitherNoise() {
  std::call_once(gNoiseOnce, [] {
    for (int32_t& n : gNoise)
      n = static_cast<int32_t>(static_cast<float>(QK_Rand()) / 32767.0f * 8.0f);
  });
  return gNoise;
}

void DitherToIndexed(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, bool dither, const QK_Palette* palette,
                     int32_t transparentIndex) {
  if (!usable(b, dest, 1))
    return;
  const QK_Palette& pal = palette ? *palette : *QK_DefaultPalette();
  auto entry = [&](uint8_t i) { return pal.fEntries ? pal.fEntries[i] : 0u; };
  const int32_t w = b.width, h = b.height;
  // Writes the index with the transparency rule; true when the transparent slot was written.
  auto put = [&](int32_t x, int32_t y, uint8_t index) {
    uint8_t* d = dest.At(x, y);
    if (transparentIndex >= 0) {
      if (b.At(x, y)[3] < 128) {
        *d = static_cast<uint8_t>(transparentIndex);
        return true;
      }
      if (index == transparentIndex)
        index = 0;
    }
    *d = index;
    return false;
  };
  if (!dither) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* s = b.At(x, y);
        put(x, y, lookup(pal, s[2], s[1], s[0]));
      }
    return;
  }
  const int32_t* noise = QK_DitherNoise();
  int32_t pos = 0;
  std::vector<int32_t> cur(static_cast<size_t>(w) * 3), next(static_cast<size_t>(w) * 3);
  auto load = [&](std::vector<int32_t>& line, int32_t y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* s = b.At(x, y);
      line[static_cast<size_t>(x) * 3] = s[2];
      line[static_cast<size_t>(x) * 3 + 1] = s[1];
      line[static_cast<size_t>(x) * 3 + 2] = s[0];
    }
  };
  for (int32_t y = 0; y < h; ++y) {
    if (y == 0) {
      load(cur, 0);
      if (h > 1)
        load(next, 1);
    } else {
      cur.swap(next);
      if (y + 1 < h)
        load(next, y + 1);
    }
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* s = b.At(x, y);
      bool transparent;
      if (x == 0 || x == w - 1 || y == h - 1) {
        const int32_t n = noise[pos];
        pos = pos + 1 == kNoiseCount ? 0 : pos + 1;
        transparent = put(x, y, lookup(pal, std::min(255, s[2] + n), std::min(255, s[1] + n), std::min(255, s[0] + n)));
      } else {
        int32_t* c = &cur[static_cast<size_t>(x) * 3];
        const int32_t v[3] = {std::clamp(c[0], 0, 255), std::clamp(c[1], 0, 255), std::clamp(c[2], 0, 255)};
        const uint8_t index = lookup(pal, v[0], v[1], v[2]);
        const uint32_t e32 = entry(index);
        const int32_t pc[3] = {int32_t((e32 >> 16) & 255), int32_t((e32 >> 8) & 255), int32_t(e32 & 255)};
        for (int k = 0; k < 3; ++k) {
          const int32_t e = v[k] - pc[k];
          cur[static_cast<size_t>(x + 1) * 3 + k] += (7 * e) >> 4;
          next[static_cast<size_t>(x + 1) * 3 + k] += e >> 4;
          next[static_cast<size_t>(x) * 3 + k] += (5 * e) >> 4;
          next[static_cast<size_t>(x - 1) * 3 + k] += (3 * e) >> 4;
        }
        transparent = put(x, y, index);
      }
      // Colours the palette holds exactly come out undithered.
      const uint8_t exact = lookup(pal, s[2], s[1], s[0]);
      if (!transparent && exact != transparentIndex && (entry(exact) & 0xFFFFFFu) ==
          ((uint32_t(s[2]) << 16) | (uint32_t(s[1]) << 8) | s[0]))
        *dest.At(x, y) = exact;
    }
  }
}

void ExpandIndexedTo(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, const QK_Palette* palette) {
  if (!b.data || !dest.data || b.bytesPerPixel != 1 || dest.bytesPerPixel != 4)
    return;
  const QK_Palette& pal = palette ? *palette : *QK_DefaultPalette();
  for (int32_t y = 0; y < std::min(b.height, dest.height); ++y)
    for (int32_t x = 0; x < std::min(b.width, dest.width); ++x) {
      const uint32_t word = pal.fEntries ? pal.fEntries[*b.At(x, y)] : 0;
      std::memcpy(dest.At(x, y), &word, 4);
    }
}

void DitherTo1555(const QK_PixelBuffer& b, const QK_PixelBuffer& dest) {
  dither16(b, dest, [](int32_t r, int32_t g, int32_t bl, uint8_t a) {
    return static_cast<uint16_t>(((r & 0xF8) << 7) + ((g & 0xF8) << 2) + (bl >> 3) + (a >= 128 ? 0x8000 : 0));
  });
}

void DitherTo565(const QK_PixelBuffer& b, const QK_PixelBuffer& dest) {
  dither16(b, dest, [](int32_t r, int32_t g, int32_t bl, uint8_t) {
    return static_cast<uint16_t>(((r & 0xF8) << 8) + ((g & 0xFC) << 3) + (bl >> 3));
  });
}

}  // namespace QK_Pixels
