#include "graphics/pixels/QK_ColorFilters.h"

#include "graphics/images/QK_ColorOps.h"
#include "graphics/pixels/QK_BlendTables.h"
#include "graphics/pixels/QK_Composite.h"
#include "graphics/pixels/QK_PixelOps.h"

#include "foundation/QK_Math.h"
#include "foundation/QK_Random.h"
#include "foundation/QK_StdRandom.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

bool QK_ColorizeIcons = false;

namespace {

std::atomic<int32_t> gDistortFrame{0};

bool usable(const QK_PixelBuffer& b) { return b.data && b.bytesPerPixel == 4 && b.width > 0 && b.height > 0; }

template <class F>
void each(const QK_PixelBuffer& b, F f) {
  if (!usable(b))
    return;
  for (int32_t y = 0; y < b.height; ++y) {
    uint8_t* p = b.At(0, y);
    for (int32_t x = 0; x < b.width; ++x, p += 4)
      f(p);
  }
}

inline int32_t grey_of(const uint8_t* p) { return (p[0] + 2 * p[1] + 2 * p[2]) / 5; }
inline uint8_t to_byte(float f) { return static_cast<uint8_t>(std::clamp(Round(f), 0, 255)); }

// A 32-bit copy of b (tightly packed), or an empty vector when it cannot be made.
std::vector<uint8_t> copy_of(const QK_PixelBuffer& b, QK_PixelBuffer* out) {
  std::vector<uint8_t> pixels;
  try {
    pixels.resize(static_cast<size_t>(b.width) * b.height * 4);
  } catch (const std::bad_alloc&) {
    return {};
  }
  *out = b;
  out->data = pixels.data();
  out->rowBytes = b.width * 4;
  out->hiRes = nullptr;
  QK_Pixels::CopyTo(b, *out, 0, 0);
  return pixels;
}

void shift_value(const QK_PixelBuffer& b, float amount, int sign) {
  const int32_t delta = Round(amount * 255.0f);
  each(b, [&](uint8_t* p) {
    if (p[3] == 0)
      return;
    uint8_t h, s, v;
    QK_ColorOps::Rgb2Hsv(p[2], p[1], p[0], &h, &s, &v);
    v = static_cast<uint8_t>(std::clamp(v + sign * delta, 0, 255));
    if (s == 0)
      p[0] = p[1] = p[2] = v;
    else
      QK_ColorOps::Hsv2RgbComponents(h, s, v, &p[2], &p[1], &p[0]);
  });
}

}  // namespace

void QK_RecolorIcon(QK_PixelBuffer* buffer) {
  const QK_ThemeColors& theme = QK_Theme();
  // High-resolution variants form a chain; a bounded walk stays safe if one links back.
  for (int depth = 0; buffer && depth < 8; buffer = buffer->hiRes, ++depth) {
    if (!usable(*buffer))
      return;
    each(*buffer, [&](uint8_t* p) {
      if (p[3] == 0 || p[0] != p[1] || p[1] != p[2])
        return;
      const rgb_color c = QK_ColorizeIcons ? QK_ColorOps::BlendColors(p[0] / 255.0f, theme.HighlightColor, theme.Text)
                                           : theme.Text;
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    });
  }
}

namespace QK_Pixels {

void InvertColors(const QK_PixelBuffer& b) {
  each(b, [](uint8_t* p) {
    p[0] = static_cast<uint8_t>(255 - p[0]);
    p[1] = static_cast<uint8_t>(255 - p[1]);
    p[2] = static_cast<uint8_t>(255 - p[2]);
  });
}

void MultiplyColor(const QK_PixelBuffer& b, rgb_color c) {
  const float f[3] = {c.b / 255.0f, c.g / 255.0f, c.r / 255.0f};
  each(b, [&](uint8_t* p) {
    for (int k = 0; k < 3; ++k)
      p[k] = to_byte(p[k] / 255.0f * f[k] * 255.0f);
  });
}

void DarkenValue(const QK_PixelBuffer& b, float amount) { shift_value(b, amount, -1); }
void LightenValue(const QK_PixelBuffer& b, float amount) { shift_value(b, amount, +1); }

void Greyscale(const QK_PixelBuffer& b) {
  each(b, [](uint8_t* p) { p[0] = p[1] = p[2] = static_cast<uint8_t>(grey_of(p)); });
}

void Threshold(const QK_PixelBuffer& b, int32_t level) {
  each(b, [level](uint8_t* p) { p[0] = p[1] = p[2] = grey_of(p) < level ? 0 : 255; });
}

void ThresholdRamp(const QK_PixelBuffer& b, int32_t level) {
  const int32_t lo = level - 8, hi = level + 8;
  uint8_t table[256];
  for (int32_t v = 0; v < 256; ++v)
    table[v] = v < lo ? 0 : v > hi ? 255 : to_byte(static_cast<float>(v - lo) / 16.0f * 255.0f);
  each(b, [&](uint8_t* p) {
    for (int k = 0; k < 4; ++k)
      p[k] = table[p[k]];
  });
}

void MidtoneCurve(const QK_PixelBuffer& b, float strength) {
  const float m = std::clamp(std::fabs(strength) * 127.0f, 0.0f, 255.0f);
  uint8_t table[256];
  for (int32_t i = 0; i < 256; ++i)
    table[i] = i <= 127 ? to_byte(i / 127.0f * m) : to_byte((i - 128) / 127.0f * (255.0f - m) + m);
  each(b, [&](uint8_t* p) {
    for (int k = 0; k < 3; ++k)
      p[k] = table[p[k]];
  });
}

void AdjustShadows(const QK_PixelBuffer& b, float strength) {
  if (!usable(b))
    return;
  QK_PixelBuffer grey, curve;
  std::vector<uint8_t> g = copy_of(b, &grey), c = copy_of(b, &curve);
  if (g.empty() || c.empty())
    return;
  Greyscale(grey);
  MidtoneCurve(curve, strength);
  for (int32_t y = 0; y < b.height; ++y)
    for (int32_t x = 0; x < b.width; ++x)
      curve.At(x, y)[3] = static_cast<uint8_t>(255 - grey.At(x, y)[0]);
  CompositeNormal(curve, b, 0, 0, false);
}

void AutoLevels(const QK_PixelBuffer& b) {
  if (!usable(b))
    return;
  int64_t hist[256] = {};
  each(b, [&](uint8_t* p) { ++hist[grey_of(p)]; });
  const float n = static_cast<float>(b.width) * static_cast<float>(b.height);
  const float c = 0.01f * n, d = 0.99f * n;
  int32_t low = 0, high = 0;
  int64_t cum = 0;
  for (int32_t i = 0; i < 256; ++i) {
    cum += hist[i];
    if (static_cast<float>(cum) < c)
      low = i;
    if (static_cast<float>(cum) < d)
      high = i;
  }
  const float range = static_cast<float>(low < high ? high - low : 255 - low);
  each(b, [&](uint8_t* p) {
    for (int k = 0; k < 3; ++k)
      p[k] = to_byte(std::clamp((p[k] - low) / range, 0.0f, 1.0f) * 255.0f);
  });
}

void AddNoise(const QK_PixelBuffer& b, int32_t amount, QK_Random* random) {
  if (amount <= 0)
    return;
  each(b, [&](uint8_t* p) {
    const int32_t r = random ? static_cast<int32_t>((random->Next() / 2) % static_cast<uint32_t>(amount))
                             : QK_Rand() % amount;
    const int32_t n = r - amount / 2;
    for (int k = 0; k < 3; ++k)
      p[k] = static_cast<uint8_t>(std::clamp(p[k] + n, 0, 255));
  });
}

void NoiseDistort(const QK_PixelBuffer& b, float a, float as, float c, float cs, float e, float es) {
  if (!usable(b))
    return;
  QK_PixelBuffer copy;
  std::vector<uint8_t> pixels = copy_of(b, &copy);
  if (pixels.empty())
    return;
  const float H = static_cast<float>(b.height);
  const float counter = static_cast<float>(gDistortFrame.load());
  for (int32_t y = 0; y < b.height; ++y)
    for (int32_t x = 0; x < b.width; ++x) {
      const float fx = x / H, fy = y / H;
      int32_t sx = x, sy = y;
      if (a > 0.000001f) {
        const float z = counter * 1.3f / as;
        sx = std::clamp(Round(x + QK_FractalNoise(QK_Vector3(fx, fy, z), a, as) - a / 2.0f), 0, b.width - 1);
        sy = std::clamp(Round(y + QK_FractalNoise(QK_Vector3(fx + 16.0f, fy, z), a, as) - a / 2.0f), 0, b.height - 1);
      }
      uint8_t px[4];
      std::memcpy(px, copy.At(sx, sy), 4);
      if (px[3] > 0) {
        if (c > 0.000001f) {
          const float n[3] = {QK_FractalNoise(QK_Vector3(fx, fy, 0.0f), c, cs),
                              QK_FractalNoise(QK_Vector3(fx + 16.0f, fy, 0.0f), c, cs),
                              QK_FractalNoise(QK_Vector3(fx + 16.0f, fy, 16.0f), c, cs)};
          for (int k = 0; k < 3; ++k)  // red, green, blue
            px[2 - k] = static_cast<uint8_t>(std::clamp(px[2 - k] + Round(n[k]), 0, 255));
        }
        if (e > 0.000001f)
          px[3] = static_cast<uint8_t>(std::clamp(px[3] + Round(QK_FractalNoise(QK_Vector3(fx, fy, 0.0f), e, es)), 0, 255));
      }
      std::memcpy(b.At(x, y), px, 4);
    }
  gDistortFrame.fetch_add(1);
}

void DrawShadowFrame(const QK_PixelBuffer& b, QK_Rect r) {
  if (!usable(b))
    return;
  uint8_t tile[8 * 8 * 4];
  for (int i = 0; i < 64; ++i) {
    tile[4 * i] = tile[4 * i + 1] = tile[4 * i + 2] = 0;
    tile[4 * i + 3] = 64;
  }
  auto stamp = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
    QK_PixelBuffer t;
    t.data = tile;
    t.width = std::clamp(w, 0, 8);
    t.height = std::clamp(h, 0, 8);
    t.rowBytes = 32;
    if (t.width > 0 && t.height > 0)
      CompositeNormal(t, b, x, y, false);
  };
  stamp(r.left, r.top, 8, 8);
  stamp(r.left, r.bottom - 7, 8, 8);
  stamp(r.right - 7, r.bottom - 7, 8, 8);
  stamp(r.right - 7, r.top, 8, 8);
  for (int32_t x = r.left + 8; x <= r.right - 8; x += 8) {
    const int32_t w = x <= r.right - 16 ? 8 : r.right - 7 - x;
    stamp(x, r.top, w, 8);
    stamp(x, r.bottom - 7, w, 8);
  }
  for (int32_t y = r.top + 8; y <= r.bottom - 8; y += 8) {
    const int32_t h = y <= r.bottom - 16 ? 8 : r.bottom - 7 - y;
    stamp(r.left, y, 8, h);
    stamp(r.right - 7, y, 8, h);
  }
}

}  // namespace QK_Pixels
