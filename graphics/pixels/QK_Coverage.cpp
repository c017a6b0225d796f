#include "graphics/pixels/QK_Coverage.h"

#include "graphics/pixels/QK_BlendTables.h"
#include "graphics/pixels/QK_PixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

int32_t gSlope[32];
int32_t gProfile[64];
std::once_flag gLineTablesOnce;

inline uint32_t mix(uint32_t a, uint32_t c, uint32_t d) { return QK_Mul(a, c) + QK_Mul(255 - a, d); }

void blend16(uint8_t* p, uint32_t colour, bool fifteen) {
  const uint32_t a = colour >> 24;
  uint16_t v;
  std::memcpy(&v, p, 2);
  uint32_t r, g;
  if (fifteen) {
    r = ((v >> 10) & 31) << 3;
    g = ((v >> 5) & 31) << 3;
  } else {
    r = (v >> 11) << 3;
    g = ((v >> 5) & 63) << 2;
  }
  uint32_t b = (v & 31) << 3;
  r = mix(a, colour & 255, r);
  g = mix(a, (colour >> 8) & 255, g);
  b = mix(a, (colour >> 16) & 255, b);
  v = fifteen ? static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))
              : static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  std::memcpy(p, &v, 2);
}

}  // namespace

void QK_BlendPixel32(uint8_t* p, uint32_t colour) {
  const uint32_t a = colour >> 24;
  p[2] = static_cast<uint8_t>(mix(a, colour & 255, p[2]));
  p[1] = static_cast<uint8_t>(mix(a, (colour >> 8) & 255, p[1]));
  p[0] = static_cast<uint8_t>(mix(a, (colour >> 16) & 255, p[0]));
  p[3] = static_cast<uint8_t>(std::min<uint32_t>(255, p[3] + a));
}

void QK_BlendPixel16(uint8_t* p, uint32_t colour) { blend16(p, colour, false); }
void QK_BlendPixel15(uint8_t* p, uint32_t colour) { blend16(p, colour, true); }

void QK_BlendPixel8(uint8_t* p, uint32_t colour) {
  const QK_Pixels::QK_PaletteView pal = QK_Pixels::DefaultPalette();
  const uint32_t a = colour >> 24;
  const uint32_t e = pal.entries ? pal.entries[*p] : 0;
  const uint32_t r = mix(a, colour & 255, (e >> 16) & 255);
  const uint32_t g = mix(a, (colour >> 8) & 255, (e >> 8) & 255);
  const uint32_t b = mix(a, (colour >> 16) & 255, e & 255);
  *p = QK_Pixels::PaletteIndex(pal, static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}

void QK_BlendSolidSpan(uint8_t* row, int32_t x, int32_t n, uint8_t r, uint8_t g, uint8_t b,
                       uint8_t a, const uint8_t* coverage) {
  uint8_t* p = row + 4 * static_cast<long>(x);
  const int32_t src[4] = {b, g, r, a};
  for (int32_t i = 0; i < n; ++i, p += 4) {
    const int32_t k = a * coverage[i];
    if (k == 65025) {
      p[0] = b;
      p[1] = g;
      p[2] = r;
      p[3] = a;
      continue;
    }
    for (int c = 0; c < 4; ++c)
      p[c] = static_cast<uint8_t>(((p[c] << 16) + k * (src[c] - p[c])) >> 16);
  }
}

void QK_InitLineTables() {
  std::call_once(gLineTablesOnce, [] {
    for (int i = 0; i < 32; ++i) {
      const double f = (i + 0.5) / 32.0;
      gSlope[i] = static_cast<int32_t>(256.0 * std::sqrt(1.0 + f * f) * 0.70710677);
    }
    for (int d = 0; d < 64; ++d) {
      const double x = ((d + 0.5) / 32.0) / 0.75;
      gProfile[d] = static_cast<int32_t>(256.0 * std::exp(-x * x));
    }
  });
}

const int32_t* QK_LineSlopeTable() {
  QK_InitLineTables();
  return gSlope;
}

const int32_t* QK_LineProfileTable() {
  QK_InitLineTables();
  return gProfile;
}
