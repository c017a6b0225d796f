#include "engine/raster/bitmap/CPB_PixelFX.h"

#include <algorithm>
#include <cstring>

#include "engine/raster/platform/CPB_Utilities.h"

// ==== Operators

namespace {

uint32_t per_colour(uint32_t s, uint32_t d, int32_t (*f)(int32_t, int32_t)) {
  uint32_t out = s & 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t v = f(static_cast<int32_t>((s >> shift) & 255),
                        static_cast<int32_t>((d >> shift) & 255));
    out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
  }
  return out;
}

}  // namespace

uint32_t CPB_OpAdd(uint32_t s, uint32_t d) {
  return per_colour(s, d, [](int32_t a, int32_t b) { return a + b; });
}
uint32_t CPB_OpSubtract(uint32_t s, uint32_t d) {
  return per_colour(s, d, [](int32_t a, int32_t b) { return a - b; });
}
uint32_t CPB_OpMultiplyColor(uint32_t s, uint32_t d) {
  return per_colour(s, d, [](int32_t a, int32_t b) { return (a * b) >> 8; });
}
uint32_t CPB_OpScreen(uint32_t s, uint32_t d) {
  return per_colour(s, d, [](int32_t a, int32_t b) { return 255 - (((255 - a) * (255 - b)) >> 8); });
}
uint32_t CPB_OpAlphaOnly(uint32_t s, uint32_t d) { return (d & 0x00FFFFFF) | (s & 0xFF000000); }
uint32_t CPB_OpColorOnly(uint32_t s, uint32_t d) { return (s & 0x00FFFFFF) | (d & 0xFF000000); }
uint32_t CPB_OpGrey(uint32_t s, uint32_t) {
  const uint32_t g = ((153 * ((s >> 8) & 255)) >> 8) + ((78 * ((s >> 16) & 255)) >> 8) +
                     ((25 * (s & 255)) >> 8);
  return (s & 0xFF000000) | g * 0x010101u;
}
uint32_t CPB_OpInvert(uint32_t s, uint32_t) { return ~s; }
uint32_t CPB_OpInvertAlpha(uint32_t s, uint32_t) { return s ^ 0xFF000000u; }
uint32_t CPB_OpInvertColor(uint32_t s, uint32_t) { return s ^ 0x00FFFFFFu; }

uint32_t CPB_LerpBilinear32(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx,
                            uint32_t fy) {
  return CPB_LerpExact32(CPB_LerpExact32(p00, p10, fx), CPB_LerpExact32(p01, p11, fx), fy);
}

void CPB_CopyPixels(const uint32_t* source, uint32_t* target, int32_t count) {
  if (count > 0) std::memmove(target, source, static_cast<size_t>(count) * 4);
}

void CPB_RectFromPoints(CPB_Rect* out, const CPB_Point* p, const CPB_Point* q) {
  if (!out || !p || !q) return;
  *out = CPB_Rect{std::min(p->x, q->x), std::min(p->y, q->y), std::max(p->x, q->x),
                  std::max(p->y, q->y)};
}

// ==== CPB_PixelFX

namespace {

uint32_t* row32(const CPB_PixelBuffer& b, int32_t x, int32_t y) {
  return reinterpret_cast<uint32_t*>(b.PixelAt(x, y));
}

uint32_t alpha_of(uint32_t p) { return p >> 24; }

// The per-pixel rule of the same-size and nearest paths: the operator's result over the target.
uint32_t over_target(uint32_t s, uint32_t d, int32_t alpha, bool useSourceAlpha, CPB_PixelOp op) {
  const uint32_t o = op ? op(s, d) : s;
  if (useSourceAlpha) {
    const uint32_t a = alpha_of(o);
    return CPB_LerpExact32(d, o, alpha == 256 ? a : (a * static_cast<uint32_t>(alpha)) >> 8);
  }
  return alpha == 256 ? o : CPB_LerpExact32(d, o, static_cast<uint32_t>(alpha));
}

// The smooth path's rule: the sample over the operator's result (or the target).
uint32_t sample_over(uint32_t c, uint32_t d, int32_t alpha, bool useSourceAlpha, CPB_PixelOp op) {
  const uint32_t base = op ? op(c, d) : d;
  if (useSourceAlpha) {
    const uint32_t a = alpha_of(c);
    return CPB_LerpExact32(base, c, alpha == 256 ? a : (a * static_cast<uint32_t>(alpha)) >> 8);
  }
  if (alpha == 256) return op ? base : c;
  return CPB_LerpExact32(base, c, static_cast<uint32_t>(alpha));
}

void blend_same_size32(const CPB_PixelBuffer& target, const CPB_Rect& to,
                       const CPB_PixelBuffer& source, const CPB_Rect& from, int32_t alpha,
                       bool useSourceAlpha, CPB_PixelOp op) {
  const int32_t w = to.Width();
  for (int32_t j = 0; j < to.Height(); ++j) {
    const uint32_t* s = row32(source, from.left, from.top + j);
    uint32_t* d = row32(target, to.left, to.top + j);
    if (!useSourceAlpha && alpha == 256 && !op) {
      CPB_CopyPixels(s, d, w);
      continue;
    }
    for (int32_t i = 0; i < w; ++i) d[i] = over_target(s[i], d[i], alpha, useSourceAlpha, op);
  }
}

// 16.16 steps of a scaled blend from the source rectangle's size to the target's.
struct Steps {
  int64_t W, H, w, h, stepX = 0, stepY = 0;
  bool ok;
  Steps(const CPB_Rect& to, const CPB_Rect& from)
      : W(to.Width()), H(to.Height()), w(from.Width()), h(from.Height()),
        ok(W > 0 && H > 0 && w > 0 && h > 0) {
    if (ok) {
      stepX = (w << 16) / W;
      stepY = (h << 16) / H;
    }
  }
};

void blend_nearest32(const CPB_PixelBuffer& target, const CPB_Rect& to,
                     const CPB_PixelBuffer& source, const CPB_Rect& from, int32_t alpha,
                     bool useSourceAlpha, CPB_PixelOp op) {
  const Steps st(to, from);
  if (!st.ok) return;
  const int64_t W = st.W, H = st.H, stepX = st.stepX, stepY = st.stepY;
  int64_t Y = 0;
  for (int32_t j = 0; j < H; ++j, Y += stepY) {
    const uint32_t* s = row32(source, from.left, from.top + static_cast<int32_t>(Y >> 16));
    uint32_t* d = row32(target, to.left, to.top + j);
    int64_t X = 0;
    for (int32_t i = 0; i < W; ++i, X += stepX)
      d[i] = over_target(s[X >> 16], d[i], alpha, useSourceAlpha, op);
  }
}

void blend_smooth32(const CPB_PixelBuffer& target, const CPB_Rect& to,
                    const CPB_PixelBuffer& source, const CPB_Rect& from, int32_t alpha,
                    bool useSourceAlpha, CPB_PixelOp op) {
  const Steps st(to, from);
  if (!st.ok) return;
  const int64_t W = st.W, H = st.H, w = st.w, h = st.h, stepX = st.stepX, stepY = st.stepY;
  int64_t Y = 0;
  for (int32_t j = 0; j < H; ++j, Y += stepY) {
    const int32_t ry = static_cast<int32_t>(Y >> 16);
    const uint32_t* r = row32(source, from.left, from.top + ry);
    const uint32_t* r2 = ry < h - 1 ? row32(source, from.left, from.top + ry + 1) : r;
    const uint32_t fy = static_cast<uint32_t>(Y >> 8) & 255;
    uint32_t* d = row32(target, to.left, to.top + j);
    int64_t X = 0;
    for (int32_t i = 0; i < W; ++i, X += stepX) {
      uint32_t c;
      if (stepX >= 0x10000) {
        // Box average of row r over [X, X + stepX).
        int64_t p = std::min<int64_t>((X + 0xFFFF) >> 16, w - 1);
        uint32_t sum[4] = {0, 0, 0, 0};
        do {
          for (int k = 0; k < 4; ++k) sum[k] += (r[p] >> (8 * k)) & 255;
          ++p;
        } while ((p << 16) < X + stepX && p < w);
        const uint32_t n = std::max<uint32_t>(1, static_cast<uint32_t>(((p << 16) - X) >> 16));
        c = 0;
        for (int k = 0; k < 4; ++k) c |= std::min<uint32_t>(sum[k] / n, 255) << (8 * k);
      } else {
        const int64_t x = X >> 16;
        const uint32_t fx = static_cast<uint32_t>(X >> 8) & 255;
        c = x < w - 1 ? CPB_LerpBilinear32(r[x], r[x + 1], r2[x], r2[x + 1], fx, fy)
                      : CPB_LerpExact32(r[x], r2[x], fy);
      }
      d[i] = sample_over(c, d[i], alpha, useSourceAlpha, op);
    }
  }
}

}  // namespace

void CPB_PixelFX::SetClip(const CPB_Rect* rect) {
  clip = rect ? *rect : CPB_Rect{-32768, -32768, 32767, 32767};
}

bool CPB_PixelFX::ConvertToGrey8(const CPB_PixelBuffer& target, const CPB_PixelBuffer& source) {
  if (target.depth != 8 || source.depth != 32 || target.width != source.width ||
      target.height != source.height || !target.valid || !source.valid)
    return false;
  const int32_t step = static_cast<int32_t>(target.pixelBits / 8);
  for (int32_t y = 0; y < target.height; ++y) {
    const uint32_t* s = row32(source, 0, y);
    uint8_t* d = target.Row(y);
    for (int32_t x = 0; x < target.width; ++x, d += step) {
      const uint32_t v = s[x];
      *d = static_cast<uint8_t>((((v >> 15) & 0x1FF) + ((v >> 8) & 255) + (v & 255)) >> 2);
    }
  }
  return true;
}

bool CPB_PixelFX::Blend(const CPB_PixelBuffer* target, const CPB_Rect* targetRectIn,
                        const CPB_PixelBuffer* source, const CPB_Rect* sourceRectIn, bool smooth,
                        bool useSourceAlpha) {
  if (!target || !source || !target->valid || !source->valid) return false;
  const CPB_Rect sourceBounds{0, 0, source->width, source->height};
  const CPB_Rect targetBounds{0, 0, target->width, target->height};
  sourceRect = sourceRectIn ? *sourceRectIn : sourceBounds;
  targetRect = targetRectIn ? *targetRectIn : targetBounds;
  CPB_Rect effective;
  if (!clip.Intersect(targetBounds, &effective)) return true;
  const int32_t alpha = Alpha();
  if (alpha <= 0) return true;
  CPB_Rect from = sourceRect, to = targetRect;
  if (!CPB_ClipRectPair(&sourceBounds, &effective, &from, &to)) return true;
  // Both rectangles must now lie in their buffers, whatever the proportional clip rounded.
  if (!from.Intersect(sourceBounds, &from) || !to.Intersect(effective, &to)) return true;
  const bool scaledX = from.Width() != to.Width(), scaledY = from.Height() != to.Height();
  const bool scaled = scaledX || scaledY;
  const int32_t sd = source->depth, td = target->depth;
  const bool sameFormat = source->bytesPerPixel == target->bytesPerPixel && sd == td;
  if (sameFormat && !scaled && alpha == 256 && !pixelOp && !useSourceAlpha) {
    const size_t bytes = static_cast<size_t>(to.Width()) * static_cast<size_t>(target->bytesPerPixel);
    for (int32_t j = 0; j < to.Height(); ++j)
      std::memcpy(target->Row(to.top + j) + static_cast<intptr_t>(to.left) * td / 8,
                  source->Row(from.top + j) + static_cast<intptr_t>(from.left) * sd / 8, bytes);
    return true;
  }
  const int32_t w = to.Width(), h = to.Height();
  if (sd == 8 && td == 8) {
    if (scaled) return false;
    const int32_t ss = static_cast<int32_t>(source->pixelBits / 8);
    const int32_t ts = static_cast<int32_t>(target->pixelBits / 8);
    for (int32_t j = 0; j < h; ++j) {
      const uint8_t* s = source->Row(from.top + j) + static_cast<intptr_t>(from.left) * ss;
      uint8_t* d = target->Row(to.top + j) + static_cast<intptr_t>(to.left) * ts;
      for (int32_t i = 0; i < w; ++i) d[i * ts] = s[i * ss];
    }
    return true;
  }
  if (sd == 8 && td == 32 && !scaled && target->pixelBits == 32) {
    const int32_t ss = static_cast<int32_t>(source->pixelBits / 8);
    for (int32_t j = 0; j < h; ++j) {
      const uint8_t* s = source->Row(from.top + j) + static_cast<intptr_t>(from.left) * ss;
      uint32_t* d = row32(*target, to.left, to.top + j);
      for (int32_t i = 0; i < w; ++i)
        d[i] = (d[i] & 0xFF000000u) | static_cast<uint32_t>(s[i * ss]) * 0x010101u;
    }
    return true;
  }
  if (sd == 16 && td == 16) {
    if (!scaled)
      for (int32_t j = 0; j < h; ++j)
        std::memcpy(target->PixelAt(to.left, to.top + j), source->PixelAt(from.left, from.top + j),
                    static_cast<size_t>(w) * 2);
    return true;
  }
  if (sd == 24 && td == 32 && !scaled) {
    for (int32_t j = 0; j < h; ++j) {
      const uint8_t* s = source->Row(from.top + j) + static_cast<intptr_t>(from.left) * 3;
      uint32_t* d = row32(*target, to.left, to.top + j);
      for (int32_t i = 0; i < w; ++i, s += 3)
        d[i] = (uint32_t(s[0]) << 16) | (uint32_t(s[1]) << 8) | s[2];
    }
    return true;
  }
  if (sd == 32 && td == 24 && !scaled) {
    for (int32_t j = 0; j < h; ++j) {
      const uint32_t* s = row32(*source, from.left, from.top + j);
      uint8_t* d = target->Row(to.top + j) + static_cast<intptr_t>(to.left) * 3;
      for (int32_t i = 0; i < w; ++i, d += 3) {
        d[0] = static_cast<uint8_t>(s[i] >> 16);
        d[1] = static_cast<uint8_t>(s[i] >> 8);
        d[2] = static_cast<uint8_t>(s[i]);
      }
    }
    return true;
  }
  if (sd == 32 && td == 32) {
    if (!scaled)
      blend_same_size32(*target, to, *source, from, alpha, useSourceAlpha, pixelOp);
    else if (smooth)
      blend_smooth32(*target, to, *source, from, alpha, useSourceAlpha, pixelOp);
    else
      blend_nearest32(*target, to, *source, from, alpha, useSourceAlpha, pixelOp);
    return true;
  }
  if ((sd == 32 && td == 8) || (sd == 32 && td == 24 && scaled)) {
    CPB_PixelBuffer subTarget, subSource;
    CPB_PixelBuffer::SubBuffer(&subSource, *source, sourceRect);
    CPB_PixelBuffer::SubBuffer(&subTarget, *target, targetRect);
    return ConvertToGrey8(subTarget, subSource);
  }
  return false;
}

bool CPB_PixelFX::ScaleBilinear(const CPB_PixelBuffer* target, const CPB_Rect* targetRectIn,
                                const CPB_PixelBuffer* source, const CPB_Rect* sourceRectIn) {
  if (!target || !source || !targetRectIn || !sourceRectIn || !target->valid || !source->valid ||
      target->depth != 32 || source->depth != 32)
    return false;
  const CPB_Rect to = *targetRectIn, from = *sourceRectIn;
  // No clipping: rectangles outside their buffers are refused rather than read past.
  CPB_Rect inside;
  if (to.IsEmpty() || from.IsEmpty() ||
      !to.Intersect(CPB_Rect{0, 0, target->width, target->height}, &inside) ||
      !CPB_RectEqual(&inside, &to) ||
      !from.Intersect(CPB_Rect{0, 0, source->width, source->height}, &inside) ||
      !CPB_RectEqual(&inside, &from))
    return false;
  const int64_t W = to.Width(), H = to.Height(), w = from.Width(), h = from.Height();
  if (W == w && H == h) {
    blend_same_size32(*target, to, *source, from, 256, false, nullptr);
    return true;
  }
  if (w < 3 || h < 3) return false;
  // A one-pixel target samples the first source column or row.
  const uint64_t stepX = W > 1 ? ((uint64_t(w) << 16) - 65537) / uint64_t(W - 1) : 0;
  const uint64_t stepY = H > 1 ? ((uint64_t(h) << 16) - 65537) / uint64_t(H - 1) : 0;
  uint64_t Y = 0;
  for (int32_t j = 0; j < H; ++j, Y += stepY) {
    const int32_t m = from.top + static_cast<int32_t>(Y >> 16);
    const uint32_t* r0 = row32(*source, from.left, m);
    const uint32_t* r1 = row32(*source, from.left, m + 1);
    const uint32_t fy = static_cast<uint32_t>(Y >> 8) & 255;
    uint32_t* d = row32(*target, to.left, to.top + j);
    uint64_t X = 0;
    for (int32_t i = 0; i < W; ++i, X += stepX) {
      const uint64_t x = X >> 16;
      d[i] = CPB_LerpBilinear32(r0[x], r0[x + 1], r1[x], r1[x + 1],
                                static_cast<uint32_t>(X >> 8) & 255, fy);
    }
  }
  return true;
}
