#include "graphics/pixels/QK_Composite.h"

#include "graphics/images/QK_ColorOps.h"
#include "graphics/pixels/QK_BlendTables.h"
#include "graphics/pixels/QK_PixelOps.h"

#include "foundation/QK_Math.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace QK_Pixels {

namespace {

// Calls f(source pixel, dest pixel) over the overlap of src placed at (x, y) in dest.
template <class F>
void for_overlap(const QK_PixelBuffer& srcIn, const QK_PixelBuffer& dest, int32_t x, int32_t y, F f) {
  const QK_PixelBuffer src = Packed(srcIn);
  if (!src.data || !dest.data)
    return;
  if (x >= dest.width || y >= dest.height || int64_t(x) + src.width <= 0 || int64_t(y) + src.height <= 0)
    return;
  const int32_t x0 = std::max(0, x), x1 = static_cast<int32_t>(std::min<int64_t>(dest.width, int64_t(x) + src.width));
  const int32_t y0 = std::max(0, y), y1 = static_cast<int32_t>(std::min<int64_t>(dest.height, int64_t(y) + src.height));
  for (int32_t row = y0; row < y1; ++row) {
    const uint8_t* s = src.At(x0 - x, row - y);
    uint8_t* d = dest.At(x0, row);
    for (int32_t col = x0; col < x1; ++col, s += src.bytesPerPixel, d += dest.bytesPerPixel)
      f(s, d);
  }
}

// The depth rule: true when the pixel rule should run; a same-depth pair of another size is copied.
bool four_byte_or_copy(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y) {
  if (src.bytesPerPixel == 4 && dest.bytesPerPixel == 4)
    return true;
  if (src.bytesPerPixel == dest.bytesPerPixel)
    CopyTo(src, dest, x, y);
  return false;
}

inline void over(const uint8_t* s, uint8_t* d) {
  const uint32_t sa = s[3];
  if (sa == 255) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    return;
  }
  for (int k = 0; k < 3; ++k)
    d[k] = static_cast<uint8_t>(QK_Mul(sa, s[k]) + QK_Mul(255 - sa, d[k]));
}

inline void grow_alpha(uint32_t sa, uint8_t* d) {
  d[3] = sa == 255 ? 255 : static_cast<uint8_t>(std::min(255, d[3] + QK_Mul(sa, 255 - d[3])));
}

// Channel blend functions (s, d) -> B.
struct Multiply {
  static void Blend(const uint8_t* s, const uint8_t* d, uint8_t* b) {
    for (int k = 0; k < 3; ++k) b[k] = QK_Mul(s[k], d[k]);
  }
};
struct Screen {
  static void Blend(const uint8_t* s, const uint8_t* d, uint8_t* b) {
    for (int k = 0; k < 3; ++k) b[k] = static_cast<uint8_t>(255 - QK_Mul(255 - s[k], 255 - d[k]));
  }
};
struct Overlay {
  static void Blend(const uint8_t* s, const uint8_t* d, uint8_t* b) {
    for (int k = 0; k < 3; ++k)
      b[k] = d[k] < 128 ? static_cast<uint8_t>((s[k] * d[k]) >> 7)
                        : static_cast<uint8_t>(255 - (((255 - s[k]) * (255 - d[k])) >> 7));
  }
};
struct Add {
  static void Blend(const uint8_t* s, const uint8_t* d, uint8_t* b) {
    for (int k = 0; k < 3; ++k) b[k] = static_cast<uint8_t>(std::min(255, s[k] + d[k]));
  }
};
struct Difference {
  static void Blend(const uint8_t* s, const uint8_t* d, uint8_t* b) {
    for (int k = 0; k < 3; ++k) b[k] = static_cast<uint8_t>(std::abs(s[k] - d[k]));
  }
};

// The hue/chroma/luma modes; pixels are blue, green, red in memory.
struct HCL {
  uint8_t h, c, y;
  explicit HCL(const uint8_t* p) { QK_ColorOps::RgbToHueChromaLuma(p[2], p[1], p[0], &h, &c, &y); }
};
inline void from_hcl(uint8_t h, uint8_t c, uint8_t y, uint8_t* b) {
  QK_ColorOps::HueChromaLumaToRgb(h, c, y, &b[2], &b[1], &b[0]);
}
inline void grey(uint8_t y, uint8_t* b) { b[0] = b[1] = b[2] = y; }

struct Hue {
  static void Blend(const uint8_t* s, const uint8_t* d, uint8_t* b) {
    const HCL hs(s), hd(d);
    if (hd.c == 0) grey(hd.y, b); else from_hcl(hs.h, hd.c, hd.y, b);
  }
};
struct Saturation {
  static void Blend(const uint8_t* s, const uint8_t* d, uint8_t* b) {
    const HCL hs(s), hd(d);
    if (hd.c == 0) std::memcpy(b, d, 3);
    else if (hs.c == 0) grey(hd.y, b);
    else from_hcl(hd.h, hs.c, hd.y, b);
  }
};
struct Color {
  static void Blend(const uint8_t* s, const uint8_t* d, uint8_t* b) {
    const HCL hs(s), hd(d);
    if (hs.c == 0) grey(hd.y, b); else from_hcl(hs.h, hs.c, hd.y, b);
  }
};
struct Luminosity {
  static void Blend(const uint8_t* s, const uint8_t* d, uint8_t* b) {
    const HCL hs(s), hd(d);
    if (hd.c == 0) grey(hs.y, b); else from_hcl(hd.h, hd.c, hs.y, b);
  }
};

template <class Mode>
void composite_mode(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y, bool updateAlpha) {
  if (!four_byte_or_copy(src, dest, x, y))
    return;
  for_overlap(src, dest, x, y, [updateAlpha](const uint8_t* s, uint8_t* d) {
    const uint32_t sa = s[3], da = d[3];
    if (sa == 0)
      return;
    uint8_t b[4] = {s[0], s[1], s[2], static_cast<uint8_t>(sa)};
    if (da != 0) {
      Mode::Blend(s, d, b);
      if (da < 255)
        for (int k = 0; k < 3; ++k)
          b[k] = static_cast<uint8_t>(QK_Mul(da, b[k]) + QK_Mul(255 - da, s[k]));
    }
    over(b, d);
    if (updateAlpha)
      grow_alpha(sa, d);
  });
}

// Scales src to width x height into a temporary of dest's depth and hands it to finish with the
// place it goes to (x, y). A scaled picture of more than 64 M pixels is made only for the part that
// meets dest, so the temporary never outgrows the destination.
template <class F>
void scaled(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y, int32_t width,
            int32_t height, bool smooth, F finish) {
  if (width <= 0 || height <= 0 || !dest.data)
    return;
  if (x >= dest.width || y >= dest.height || int64_t(x) + width <= 0 || int64_t(y) + height <= 0)
    return;
  int32_t tx = 0, ty = 0, tw = width, th = height;
  if (int64_t(width) * height > (int64_t(1) << 26)) {
    tx = std::max(0, x);
    ty = std::max(0, y);
    tw = static_cast<int32_t>(std::min<int64_t>(dest.width, int64_t(x) + width)) - tx;
    th = static_cast<int32_t>(std::min<int64_t>(dest.height, int64_t(y) + height)) - ty;
  }
  QK_PixelBuffer tmp;
  tmp.bytesPerPixel = dest.bytesPerPixel;
  tmp.bitsPerPixel = dest.bitsPerPixel;
  tmp.width = tw;
  tmp.height = th;
  tmp.rowBytes = tw * dest.bytesPerPixel;
  std::vector<uint8_t> pixels;
  try {
    pixels.assign(static_cast<size_t>(tmp.rowBytes) * static_cast<size_t>(th), 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  tmp.data = pixels.data();
  const bool whole = tw == width && th == height;
  CopyScaledTo(src, tmp, whole ? 0 : x - tx, whole ? 0 : y - ty, width, height, smooth);
  finish(tmp, whole ? x : tx, whole ? y : ty);
}

}  // namespace

void CompositeNormal(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y, bool updateAlpha) {
  if (!four_byte_or_copy(src, dest, x, y))
    return;
  for_overlap(src, dest, x, y, [updateAlpha](const uint8_t* s, uint8_t* d) {
    const uint32_t sa = s[3];
    if (sa == 0)
      return;
    over(s, d);
    if (updateAlpha)
      grow_alpha(sa, d);
  });
}

void CompositeMultiply(const QK_PixelBuffer& s, const QK_PixelBuffer& d, int32_t x, int32_t y, bool u) { composite_mode<Multiply>(s, d, x, y, u); }
void CompositeScreen(const QK_PixelBuffer& s, const QK_PixelBuffer& d, int32_t x, int32_t y, bool u) { composite_mode<Screen>(s, d, x, y, u); }
void CompositeOverlay(const QK_PixelBuffer& s, const QK_PixelBuffer& d, int32_t x, int32_t y, bool u) { composite_mode<Overlay>(s, d, x, y, u); }
void CompositeAdd(const QK_PixelBuffer& s, const QK_PixelBuffer& d, int32_t x, int32_t y, bool u) { composite_mode<Add>(s, d, x, y, u); }
void CompositeDifference(const QK_PixelBuffer& s, const QK_PixelBuffer& d, int32_t x, int32_t y, bool u) { composite_mode<Difference>(s, d, x, y, u); }
void CompositeHue(const QK_PixelBuffer& s, const QK_PixelBuffer& d, int32_t x, int32_t y, bool u) { composite_mode<Hue>(s, d, x, y, u); }
void CompositeSaturation(const QK_PixelBuffer& s, const QK_PixelBuffer& d, int32_t x, int32_t y, bool u) { composite_mode<Saturation>(s, d, x, y, u); }
void CompositeColor(const QK_PixelBuffer& s, const QK_PixelBuffer& d, int32_t x, int32_t y, bool u) { composite_mode<Color>(s, d, x, y, u); }
void CompositeLuminosity(const QK_PixelBuffer& s, const QK_PixelBuffer& d, int32_t x, int32_t y, bool u) { composite_mode<Luminosity>(s, d, x, y, u); }

void CompositeBlendMode(int32_t mode, const QK_PixelBuffer& s, const QK_PixelBuffer& d, int32_t x, int32_t y, bool u) {
  switch (mode) {
    case BM_MULTIPLY: CompositeMultiply(s, d, x, y, u); return;
    case BM_SCREEN: CompositeScreen(s, d, x, y, u); return;
    case BM_OVERLAY: CompositeOverlay(s, d, x, y, u); return;
    case BM_ADD: CompositeAdd(s, d, x, y, u); return;
    case BM_DIFFERENCE: CompositeDifference(s, d, x, y, u); return;
    case BM_HUE: CompositeHue(s, d, x, y, u); return;
    case BM_SATURATION: CompositeSaturation(s, d, x, y, u); return;
    case BM_COLOR: CompositeColor(s, d, x, y, u); return;
    case BM_LUMINOSITY: CompositeLuminosity(s, d, x, y, u); return;
    default: CompositeNormal(s, d, x, y, u); return;
  }
}

void CompositeScaled(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y,
                     int32_t width, int32_t height, bool smooth, bool updateAlpha) {
  if (width == src.width && height == src.height) {
    CompositeNormal(src, dest, x, y, updateAlpha);
    return;
  }
  scaled(src, dest, x, y, width, height, smooth,
         [&](const QK_PixelBuffer& tmp, int32_t px, int32_t py) { CompositeNormal(tmp, dest, px, py, updateAlpha); });
}

void CompositeTiled(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t xOffset) {
  if (src.width <= 0 || src.height <= 0)
    return;
  if (xOffset > 0)
    xOffset = xOffset % src.width - (xOffset % src.width ? src.width : 0);
  for (int32_t y = 0; y < dest.height; y += src.height)
    for (int32_t x = xOffset; x < dest.width; x += src.width)
      CompositeNormal(src, dest, x, y, false);
}

void CompositeAlphaOffset(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y, int32_t alphaOffset) {
  if (src.bytesPerPixel != 4 || dest.bytesPerPixel != 4)
    return;
  for_overlap(src, dest, x, y, [alphaOffset](const uint8_t* s, uint8_t* d) {
    const int32_t f = std::min(255, s[3] + alphaOffset);
    if (f <= 0)
      return;
    const uint8_t b[4] = {s[0], s[1], s[2], static_cast<uint8_t>(f)};
    over(b, d);
  });
}

void CompositeAlphaOffsetScaled(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y,
                                int32_t width, int32_t height, int32_t alphaOffset) {
  if (width == src.width && height == src.height) {
    CompositeAlphaOffset(src, dest, x, y, alphaOffset);
    return;
  }
  scaled(src, dest, x, y, width, height, false,
         [&](const QK_PixelBuffer& tmp, int32_t px, int32_t py) { CompositeAlphaOffset(tmp, dest, px, py, alphaOffset); });
}

void CopyWithMinAlpha(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y) {
  if (src.bytesPerPixel != 4 || dest.bytesPerPixel != 4)
    return;
  for_overlap(src, dest, x, y, [](const uint8_t* s, uint8_t* d) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = std::min(s[3], d[3]);
  });
}

void CopyWithMinAlphaScaled(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y,
                            int32_t width, int32_t height) {
  if (width == src.width && height == src.height) {
    CopyWithMinAlpha(src, dest, x, y);
    return;
  }
  scaled(src, dest, x, y, width, height, false,
         [&](const QK_PixelBuffer& tmp, int32_t px, int32_t py) { CopyWithMinAlpha(tmp, dest, px, py); });
}

void CompositeAtop(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y) {
  if (!four_byte_or_copy(src, dest, x, y))
    return;
  for_overlap(src, dest, x, y, [](const uint8_t* s, uint8_t* d) {
    if (d[3] != 0 && s[3] != 0)
      over(s, d);
  });
}

void CompositeBehind(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y) {
  if (!four_byte_or_copy(src, dest, x, y))
    return;
  for_overlap(src, dest, x, y, [](const uint8_t* s, uint8_t* d) {
    const uint32_t sa = s[3], da = d[3];
    if (da == 0 && sa > 0) {
      std::memcpy(d, s, 4);
      return;
    }
    if (da == 255 || sa == 0)
      return;
    for (int k = 0; k < 3; ++k)
      d[k] = static_cast<uint8_t>(std::min(255, QK_Mul(da, d[k]) + QK_Mul(255 - da, s[k])));
    d[3] = static_cast<uint8_t>(std::min<uint32_t>(255, da + QK_Mul(255 - da, sa)));
  });
}

void EraseAlpha(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y) {
  if (src.bytesPerPixel != 4 || dest.bytesPerPixel != 4)
    return;
  for_overlap(src, dest, x, y, [](const uint8_t* s, uint8_t* d) {
    if (d[3] > 0)
      d[3] = static_cast<uint8_t>(std::max(0, d[3] - s[3]));
  });
}

void MultiplyAlpha(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, int32_t x, int32_t y) {
  if (src.bytesPerPixel != 4 || dest.bytesPerPixel != 4)
    return;
  for_overlap(src, dest, x, y, [](const uint8_t* s, uint8_t* d) {
    if (s[3] == 0)
      d[3] = 0;
    else if (s[3] != 255)
      d[3] = QK_Mul(s[3], d[3]);
  });
}

void CopyAlphaTo(const QK_PixelBuffer& srcIn, const QK_PixelBuffer& dest) {
  const QK_PixelBuffer src = Packed(srcIn);
  if (src.bytesPerPixel != 4 || dest.bytesPerPixel != 4)
    return;
  QK_PixelBuffer common = src;
  common.width = std::min(src.width, dest.width);
  common.height = std::min(src.height, dest.height);
  for_overlap(common, dest, 0, 0, [](const uint8_t* s, uint8_t* d) { d[3] = s[3]; });
}

void ApplyMaskTiled(const QK_PixelBuffer& maskIn, const QK_PixelBuffer& dest, int32_t xOffset, int32_t yOffset) {
  const QK_PixelBuffer mask = Packed(maskIn);
  if (mask.bytesPerPixel != 1 || dest.bytesPerPixel != 4 || !mask.data || !dest.data ||
      mask.width <= 0 || mask.height <= 0)
    return;
  auto reduce = [](int32_t offset, int32_t size) {
    offset %= size;
    return offset > 0 ? offset - size : offset;
  };
  xOffset = reduce(xOffset, mask.width);
  yOffset = reduce(yOffset, mask.height);
  for (int32_t row = 0; row < dest.height; ++row) {
    const uint8_t* m = mask.At(0, (row - yOffset) % mask.height);
    uint8_t* d = dest.At(0, row);
    int32_t mx = (-xOffset) % mask.width;
    for (int32_t col = 0; col < dest.width; ++col, d += 4) {
      d[3] = QK_Mul(m[mx], d[3]);
      if (++mx == mask.width)
        mx = 0;
    }
  }
}

void LumaKeyCopy(const QK_PixelBuffer& src, const QK_PixelBuffer& dest, float t) {
  const int32_t lo = Round(128.0f - 128.0f * t), hi = Round(128.0f + 127.0f * t);
  if (src.bytesPerPixel != 4 || dest.bytesPerPixel != 4) {
    if (src.bytesPerPixel == dest.bytesPerPixel)
      CopyTo(src, dest, 0, 0);
    return;
  }
  QK_PixelBuffer common = Packed(src);
  common.width = std::min(src.width, dest.width);
  common.height = std::min(src.height, dest.height);
  for_overlap(common, dest, 0, 0, [lo, hi](const uint8_t* s, uint8_t* d) {
    const int32_t brightness = (d[0] + d[1] + d[2]) / 3;
    if (lo < brightness && brightness < hi)
      std::memcpy(d, s, 4);
  });
}

void CompositeSolidColor(const QK_PixelBuffer& b, rgb_color c) {
  const uint32_t ca = c.a;
  if (ca == 0 || !b.data)
    return;
  if (b.bytesPerPixel == 4) {
    const uint8_t s[4] = {c.b, c.g, c.r, c.a};
    for (int32_t y = 0; y < b.height; ++y) {
      uint8_t* d = b.At(0, y);
      for (int32_t x = 0; x < b.width; ++x, d += 4)
        over(s, d);
    }
    return;
  }
  const int32_t bits = b.Bits();
  if (b.bytesPerPixel != 2 || (bits != 15 && bits != 16))
    return;
  for (int32_t y = 0; y < b.height; ++y) {
    uint8_t* d = b.At(0, y);
    for (int32_t x = 0; x < b.width; ++x, d += 2) {
      uint16_t v;
      std::memcpy(&v, d, 2);
      uint32_t r, g, bl;
      if (bits == 16) {
        r = (v >> 11) << 3;
        g = ((v >> 5) & 63) << 2;
      } else {
        r = ((v >> 10) & 31) << 3;
        g = ((v >> 5) & 31) << 3;
      }
      bl = (v & 31) << 3;
      r = QK_Mul(ca, c.r) + QK_Mul(255 - ca, r);
      g = QK_Mul(ca, c.g) + QK_Mul(255 - ca, g);
      bl = QK_Mul(ca, c.b) + QK_Mul(255 - ca, bl);
      v = bits == 16 ? static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (bl >> 3))
                     : static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (bl >> 3));
      std::memcpy(d, &v, 2);
    }
  }
}

}  // namespace QK_Pixels
