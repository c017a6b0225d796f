#include "graphics/pixels/QK_PixelOps.h"

#include "graphics/QK_GraphicsUtil_p.h"
#include "graphics/pixels/QK_BlendTables.h"

#include "foundation/QK_Math.h"
#include "foundation/QK_Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace QK_Pixels {

namespace {

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Calls f(pixel) for every 4-byte pixel of b.
template <class F>
void each_pixel(const QK_PixelBuffer& b, F f) {
  if (!b.data || b.bytesPerPixel != 4)
    return;
  for (int32_t y = 0; y < b.height; ++y) {
    uint8_t* p = b.At(0, y);
    for (int32_t x = 0; x < b.width; ++x, p += 4)
      f(p);
  }
}

// Two 4-byte pixels mixed by g / 256 towards f; a pixel beside a fully transparent one keeps its
// colour, so transparent neighbours never darken edges.
inline uint32_t mix_pair(uint32_t e, uint32_t f, uint32_t g) {
  const bool ez = (e >> 24) == 0, fz = (f >> 24) == 0;
  if (ez != fz)
    return ez ? f : e;
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8)
    out |= static_cast<uint32_t>(QK_Mul(255 - g, (e >> s) & 255) + QK_Mul(g, (f >> s) & 255)) << s;
  return out;
}

}  // namespace

QK_PaletteView DefaultPalette() {
  const QK_Palette* p = QK_DefaultPalette();
  return {p->fEntries, p->fLookup};
}

QK_PixelBuffer Packed(const QK_PixelBuffer& b) {
  QK_PixelBuffer r = b;
  if (r.rowBytes == 0)
    r.rowBytes = r.bytesPerPixel * r.width;
  return r;
}

// =================================================================================================
// Filling and copying
// =================================================================================================

void Fill(const QK_PixelBuffer& b, rgb_color c) {
  if (!b.data || b.width <= 0 || b.height <= 0)
    return;
  const size_t rowLen = static_cast<size_t>(b.width) * b.bytesPerPixel;
  const bool black = c.r == 0 && c.g == 0 && c.b == 0;
  switch (b.bytesPerPixel) {
    case 1: {
      const uint8_t index = PaletteIndex(DefaultPalette(), c.r, c.g, c.b);
      for (int32_t y = 0; y < b.height; ++y)
        std::memset(b.At(0, y), index, rowLen);
      return;
    }
    case 2: {
      uint16_t v = 0;
      if (!black)
        v = b.Bits() == 15 ? static_cast<uint16_t>(((c.r & 0xF8) << 7) + ((c.g & 0xF8) << 2) + (c.b >> 3))
                           : static_cast<uint16_t>(((c.r & 0xF8) << 8) + ((c.g & 0xFC) << 3) + (c.b >> 3));
      for (int32_t y = 0; y < b.height; ++y) {
        uint8_t* p = b.At(0, y);
        for (int32_t x = 0; x < b.width; ++x)
          std::memcpy(p + 2 * x, &v, 2);
      }
      return;
    }
    case 3:
      for (int32_t y = 0; y < b.height; ++y) {
        uint8_t* p = b.At(0, y);
        for (int32_t x = 0; x < b.width; ++x, p += 3) {
          p[0] = c.b;
          p[1] = c.g;
          p[2] = c.r;
        }
      }
      return;
    case 4: {
      if (black && c.a == 0) {
        for (int32_t y = 0; y < b.height; ++y)
          std::memset(b.At(0, y), 0, rowLen);
        return;
      }
      const uint32_t word = (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
      uint8_t* first = b.At(0, 0);
      for (int32_t x = 0; x < b.width; ++x)
        store32(first + 4 * x, word);
      for (int32_t y = 1; y < b.height; ++y)
        std::memcpy(b.At(0, y), first, rowLen);
      return;
    }
    default:
      return;
  }
}

void FillRect(const QK_PixelBuffer& b, QK_Rect rect, rgb_color colour) {
  QK_PixelBuffer sub;
  if (SubBuffer(b, rect, &sub, false) == 0)
    Fill(sub, colour);
}

void CopyTo(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y) {
  const QK_PixelBuffer b = Packed(src);
  if (!b.data || !dest.data || (b.bytesPerPixel != 1 && b.bytesPerPixel != 2 && b.bytesPerPixel != 4))
    return;
  if (x >= dest.width || y >= dest.height || int64_t(x) + b.width <= 0 || int64_t(y) + b.height <= 0)
    return;
  const int32_t x0 = std::max(0, x), x1 = static_cast<int32_t>(std::min<int64_t>(dest.width, int64_t(x) + b.width));
  const int32_t y0 = std::max(0, y), y1 = static_cast<int32_t>(std::min<int64_t>(dest.height, int64_t(y) + b.height));
  const size_t n = static_cast<size_t>(x1 - x0) * b.bytesPerPixel;
  for (int32_t row = y0; row < y1; ++row)
    std::memmove(dest.At(x0, row), b.At(x0 - x, row - y), n);
}

void CopyTiled(const QK_PixelBuffer& src, const QK_PixelBuffer& dest) {
  const QK_PixelBuffer b = Packed(src);
  if (b.width <= 0 || b.height <= 0)
    return;
  for (int32_t y = 0; y < dest.height; y += b.height)
    for (int32_t x = 0; x < dest.width; x += b.width)
      CopyTo(b, dest, x, y);
}

void CopyScaledTo(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y,
                  int32_t width, int32_t height, bool smooth) {
  const QK_PixelBuffer b = Packed(src);
  if (!b.data || !dest.data || width <= 0 || height <= 0 || b.width <= 0 || b.height <= 0)
    return;
  if (x >= dest.width || y >= dest.height || int64_t(x) + width <= 0 || int64_t(y) + height <= 0)
    return;
  if (width == b.width && height == b.height) {
    CopyTo(b, dest, x, y);
    return;
  }
  const int32_t bpp = b.bytesPerPixel;
  if ((bpp != 1 && bpp != 2 && bpp != 4) || dest.bytesPerPixel != bpp)
    return;
  smooth = smooth && bpp == 4;
  const int32_t yStep = static_cast<int32_t>(static_cast<float>(b.height) / height * 65536.0f);
  const int32_t xStep = smooth ? static_cast<int32_t>(static_cast<float>(b.width - 1) / width * 65536.0f)
                               : static_cast<int32_t>(static_cast<float>(b.width) / width * 65536.0f);
  const int32_t dx0 = std::max(0, x), dx1 = static_cast<int32_t>(std::min<int64_t>(dest.width, int64_t(x) + width));
  const int32_t dy0 = std::max(0, y), dy1 = static_cast<int32_t>(std::min<int64_t>(dest.height, int64_t(y) + height));
  const int64_t yStart = y < 0 ? int64_t(-y) * yStep : 0;
  const int64_t xStart = x < 0 ? int64_t(-x) * xStep : 0;
  auto srcRow = [&](int64_t pos) { return static_cast<int32_t>(std::min<int64_t>(pos >> 16, b.height - 1)); };
  auto srcCol = [&](int64_t pos) { return static_cast<int32_t>(std::min<int64_t>(pos >> 16, b.width - 1)); };

  if (!smooth) {
    int64_t ypos = yStart;
    for (int32_t row = dy0; row < dy1; ++row, ypos += yStep) {
      const uint8_t* s = b.At(0, srcRow(ypos));
      uint8_t* d = dest.At(dx0, row);
      int64_t xpos = xStart;
      for (int32_t col = dx0; col < dx1; ++col, xpos += xStep, d += bpp)
        std::memcpy(d, s + static_cast<size_t>(srcCol(xpos)) * bpp, bpp);
    }
    return;
  }

  // First pass: rows that start a new source row get it filtered horizontally.
  const int32_t rows = dy1 - dy0;
  std::vector<int32_t> sourceRow(rows);
  std::vector<uint8_t> g(rows);
  {
    int64_t ypos = yStart;
    for (int32_t i = 0; i < rows; ++i, ypos += yStep) {
      sourceRow[i] = srcRow(ypos);
      g[i] = static_cast<uint8_t>((ypos >> 8) & 255);
    }
  }
  for (int32_t i = 0; i < rows; ++i) {
    if (i > 0 && sourceRow[i] == sourceRow[i - 1])
      continue;
    const uint8_t* s = b.At(0, sourceRow[i]);
    uint8_t* d = dest.At(dx0, dy0 + i);
    int64_t xpos = xStart;
    for (int32_t col = dx0; col < dx1; ++col, xpos += xStep, d += 4) {
      const int32_t sx = srcCol(xpos);
      const int32_t sx1 = std::min(sx + 1, b.width - 1);
      store32(d, mix_pair(load32(s + 4 * sx), load32(s + 4 * sx1), (xpos >> 8) & 255));
    }
  }
  // Second pass: repeated rows mix the upper row of their run with the next run's row.
  int32_t upper = 0;
  for (int32_t i = 0; i < rows; ++i) {
    if (i == 0 || sourceRow[i] != sourceRow[i - 1]) {
      upper = i;
      continue;
    }
    int32_t lower = i;
    while (lower < rows && sourceRow[lower] == sourceRow[upper])
      ++lower;
    if (lower >= rows)
      lower = upper;
    const uint8_t* u = dest.At(dx0, dy0 + upper);
    const uint8_t* l = dest.At(dx0, dy0 + lower);
    uint8_t* d = dest.At(dx0, dy0 + i);
    for (int32_t col = dx0; col < dx1; ++col, u += 4, l += 4, d += 4)
      store32(d, mix_pair(load32(u), load32(l), g[i]));
  }
}

int32_t SubBuffer(const QK_PixelBuffer& src, QK_Rect rect, QK_PixelBuffer* out, bool clampRect) {
  const QK_PixelBuffer b = Packed(src);
  if (clampRect) {
    rect.left = std::clamp(rect.left, 0, std::max(0, b.width - 1));
    rect.right = std::clamp(rect.right, 0, std::max(0, b.width - 1));
    rect.top = std::clamp(rect.top, 0, std::max(0, b.height - 1));
    rect.bottom = std::clamp(rect.bottom, 0, std::max(0, b.height - 1));
  }
  *out = b;
  out->hiRes = nullptr;
  const QK_Rect bounds(0, 0, b.width - 1, b.height - 1);
  if (b.width <= 0 || b.height <= 0 || !bounds.Intersect(rect))
    return kBadRect;
  if (out->data)
    out->data = b.At(rect.left, rect.top);
  out->width = rect.right - rect.left + 1;
  out->height = rect.bottom - rect.top + 1;
  return 0;
}

// =================================================================================================
// Rotating and flipping
// =================================================================================================

namespace {

// dest(row i, column j) = b(source(i, j)); dest must be b turned by a quarter.
template <class Source>
void rotate_into(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, Source source) {
  const QK_PixelBuffer b = Packed(src);
  if (!b.data || !dest.data || dest.bytesPerPixel != b.bytesPerPixel || dest.width > b.height ||
      dest.height > b.width)
    return;
  for (int32_t i = 0; i < dest.height; ++i)
    for (int32_t j = 0; j < dest.width; ++j) {
      const auto [x, y] = source(b, i, j);
      std::memcpy(dest.At(j, i), b.At(x, y), static_cast<size_t>(b.bytesPerPixel));
    }
}

}  // namespace

void RotateClockwiseInto(const QK_PixelBuffer& src, const QK_PixelBuffer& dest) {
  rotate_into(src, dest, [](const QK_PixelBuffer& b, int32_t i, int32_t j) { return std::pair(i, b.height - 1 - j); });
}

void RotateCounterClockwiseInto(const QK_PixelBuffer& src, const QK_PixelBuffer& dest) {
  rotate_into(src, dest, [](const QK_PixelBuffer& b, int32_t i, int32_t j) { return std::pair(b.width - 1 - i, j); });
}

void FlipHorizontal(const QK_PixelBuffer& b) {
  if (!b.data)
    return;
  const int32_t bpp = b.bytesPerPixel;
  uint8_t tmp[4];
  for (int32_t y = 0; y < b.height; ++y)
    for (int32_t j = 0; j < b.width / 2; ++j) {
      uint8_t* p = b.At(j, y);
      uint8_t* q = b.At(b.width - 1 - j, y);
      std::memcpy(tmp, p, bpp);
      std::memcpy(p, q, bpp);
      std::memcpy(q, tmp, bpp);
    }
}

void FlipVertical(const QK_PixelBuffer& src) {
  const QK_PixelBuffer b = Packed(src);
  if (!b.data)
    return;
  const size_t n = static_cast<size_t>(std::abs(b.rowBytes));
  std::vector<uint8_t> tmp(n);
  for (int32_t i = 0; i < b.height / 2; ++i) {
    uint8_t* p = b.At(0, i);
    uint8_t* q = b.At(0, b.height - 1 - i);
    std::memcpy(tmp.data(), p, n);
    std::memcpy(p, q, n);
    std::memcpy(q, tmp.data(), n);
  }
}

// =================================================================================================
// Alpha passes
// =================================================================================================

void SetAlpha(const QK_PixelBuffer& b, int32_t alpha) {
  each_pixel(b, [a = static_cast<uint8_t>(alpha)](uint8_t* p) { p[3] = a; });
}

void InvertAlpha(const QK_PixelBuffer& b) {
  each_pixel(b, [](uint8_t* p) { p[3] = static_cast<uint8_t>(255 - p[3]); });
}

void RemapAlpha(const QK_PixelBuffer& b, int32_t low, int32_t high, int32_t max) {
  if (low == high)
    return;
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) {
    const float f = static_cast<float>(i - low) / static_cast<float>(high - low) * static_cast<float>(max);
    table[i] = static_cast<uint8_t>(std::clamp(Round(f), 0, std::clamp(max, 0, 255)));
  }
  each_pixel(b, [&](uint8_t* p) { p[3] = table[p[3]]; });
}

void HardenAlpha(const QK_PixelBuffer& b) {
  each_pixel(b, [](uint8_t* p) {
    const int a = p[3];
    p[3] = a < 120 ? 0 : a > 136 ? 255 : static_cast<uint8_t>(Round(static_cast<float>(a - 120) / 16.0f * 255.0f));
  });
}

void PremultiplyAlpha(const QK_PixelBuffer& b) {
  each_pixel(b, [](uint8_t* p) {
    const uint32_t a = p[3];
    if (a == 255)
      return;
    for (int k = 0; k < 3; ++k)
      p[k] = a == 0 ? 0 : static_cast<uint8_t>((p[k] * a + 127) / 255);
  });
}

void UnpremultiplyAlpha(const QK_PixelBuffer& b) {
  each_pixel(b, [](uint8_t* p) {
    for (int k = 0; k < 3; ++k)
      p[k] = QK_DivTable[p[3]][p[k]];
  });
}

void UnpremultiplyTranslucent(const QK_PixelBuffer& b) {
  each_pixel(b, [](uint8_t* p) {
    if (p[3] == 0 || p[3] == 255)
      return;
    for (int k = 0; k < 3; ++k)
      p[k] = QK_DivTable[p[3]][p[k]];
  });
}

void BleedIntoTransparent(const QK_PixelBuffer& b) {
  if (!b.data || b.bytesPerPixel != 4)
    return;
  for (int32_t y = 0; y < b.height; ++y)
    for (int32_t x = 0; x < b.width; ++x) {
      uint8_t* p = b.At(x, y);
      if (p[3] != 0)
        continue;
      int32_t sum[3] = {0, 0, 0}, n = 0;
      for (int32_t ny = std::max(0, y - 1); ny <= std::min(b.height - 1, y + 1); ++ny)
        for (int32_t nx = std::max(0, x - 1); nx <= std::min(b.width - 1, x + 1); ++nx) {
          const uint8_t* q = b.At(nx, ny);
          if (q[3] == 0)
            continue;
          sum[0] += q[0];
          sum[1] += q[1];
          sum[2] += q[2];
          ++n;
        }
      if (n == 0)
        continue;
      for (int k = 0; k < 3; ++k)
        p[k] = static_cast<uint8_t>(Round(static_cast<float>(sum[k]) / static_cast<float>(n)));
    }
}

// =================================================================================================
// Queries and sampling
// =================================================================================================

bool AlphaBounds(const QK_PixelBuffer& b, QK_Rect* rect) {
  if (rect)
    rect->Set(b.width + 10, b.height + 10, -10, -10);
  if (!b.data || b.bytesPerPixel != 4)
    return false;
  bool found = false;
  for (int32_t y = 0; y < b.height; ++y) {
    const uint8_t* p = b.At(0, y);
    for (int32_t x = 0; x < b.width; ++x, p += 4) {
      if (p[3] == 0)
        continue;
      if (!rect)
        return true;
      found = true;
      rect->left = std::min(rect->left, x);
      rect->right = std::max(rect->right, x);
      rect->top = std::min(rect->top, y);
      rect->bottom = std::max(rect->bottom, y);
    }
  }
  return found;
}

bool IsOpaque(const QK_PixelBuffer& b) {
  if (b.bytesPerPixel != 4 || !b.data)
    return true;
  for (int32_t y = 0; y < b.height; ++y) {
    const uint8_t* p = b.At(0, y);
    for (int32_t x = 0; x < b.width; ++x, p += 4)
      if (p[3] != 255)
        return false;
  }
  return true;
}

bool IsTriangleAreaTransparent(const QK_PixelBuffer& b, const float xs[3], const float ys[3]) {
  const float w = static_cast<float>(b.width), h = static_cast<float>(b.height);
  const int32_t left = qk_graphics::round_px(std::min({1000000.0f, xs[0], xs[1], xs[2]}) * w);
  const int32_t right = qk_graphics::round_px(std::max({-1000000.0f, xs[0], xs[1], xs[2]}) * w);
  const int32_t top = qk_graphics::round_px(std::min({1000000.0f, ys[0], ys[1], ys[2]}) * h);
  const int32_t bottom = qk_graphics::round_px(std::max({-1000000.0f, ys[0], ys[1], ys[2]}) * h);
  QK_PixelBuffer sub;
  if (SubBuffer(b, QK_Rect(left, top, right, bottom), &sub, true) != 0 || sub.width < 1 ||
      sub.height < 1 || sub.bytesPerPixel != 4 || !sub.data)
    return false;
  for (int32_t y = 0; y < sub.height; ++y) {
    const uint8_t* p = sub.At(0, y);
    for (int32_t x = 0; x < sub.width; ++x, p += 4)
      if (p[3] != 0)
        return false;
  }
  return true;
}

uint32_t SampleBilinear(const QK_PixelBuffer& b, float u, float v, bool wrap) {
  if (!b.data || b.bytesPerPixel != 4 || b.width <= 0 || b.height <= 0)
    return 0;
  int32_t x0, x1, y0, y1;
  float fx, fy;
  if (wrap) {
    // Reduced into one period by fmod, so far-away coordinates cost nothing extra.
    u = std::fmod(u, static_cast<float>(b.width));
    v = std::fmod(v, static_cast<float>(b.height));
    if (u < 0)
      u += static_cast<float>(b.width);
    if (v < 0)
      v += static_cast<float>(b.height);
    const float fu = std::floor(u), fv = std::floor(v);
    fx = u - fu;
    fy = v - fv;
    x0 = static_cast<int32_t>(fu) % b.width;
    y0 = static_cast<int32_t>(fv) % b.height;
    x1 = (x0 + 1) % b.width;
    y1 = (y0 + 1) % b.height;
  } else {
    const float fu = std::floor(std::clamp(u, -1.0f, static_cast<float>(b.width)));
    const float fv = std::floor(std::clamp(v, -1.0f, static_cast<float>(b.height)));
    x0 = std::clamp(static_cast<int32_t>(fu), 0, b.width - 1);
    y0 = std::clamp(static_cast<int32_t>(fv), 0, b.height - 1);
    x1 = std::min(x0 + 1, b.width - 1);
    y1 = std::min(y0 + 1, b.height - 1);
    fx = std::clamp(u - static_cast<float>(x0), 0.0f, 1.0f);
    fy = std::clamp(v - static_cast<float>(y0), 0.0f, 1.0f);
  }
  struct C {
    float b, g, r, a;
  };
  auto get = [&](int32_t x, int32_t y) {
    const uint8_t* p = b.At(x, y);
    return C{float(p[0]), float(p[1]), float(p[2]), float(p[3]) / 255.0f};
  };
  auto mix = [](const C& p, const C& q, float t) {
    C r;
    r.a = p.a + (q.a - p.a) * t;
    const bool pv = p.a > 0.000001f, qv = q.a > 0.000001f;
    if (pv == qv) {
      r.b = p.b + (q.b - p.b) * t;
      r.g = p.g + (q.g - p.g) * t;
      r.r = p.r + (q.r - p.r) * t;
    } else {
      const C& s = pv ? p : q;
      r.b = s.b;
      r.g = s.g;
      r.r = s.r;
    }
    return r;
  };
  const C c00 = get(x0, y0), c10 = get(x1, y0), c01 = get(x0, y1), c11 = get(x1, y1);
  const C top = mix(c00, c10, fx);
  C out;
  if (top.a < 0.000001f && c01.a < 0.000001f && c11.a < 0.000001f)
    out = top;
  else
    out = mix(top, mix(c01, c11, fx), fy);
  auto byte = [](float f) { return static_cast<uint32_t>(std::clamp(Round(f), 0, 255)); };
  return (byte(out.a * 255.0f) << 24) | (byte(out.r) << 16) | (byte(out.g) << 8) | byte(out.b);
}

}  // namespace QK_Pixels
