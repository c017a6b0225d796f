// Fills, inversion, masks and moves of CPB_PixelFX.
#include <algorithm>
#include <cstring>

#include "engine/raster/bitmap/CPB_PixelFX.h"
#include "engine/raster/platform/CPB_Utilities.h"

namespace {

uint32_t* px32(const CPB_PixelBuffer& b, int32_t x, int32_t y) {
  return reinterpret_cast<uint32_t*>(b.PixelAt(x, y));
}

uint8_t* px8(const CPB_PixelBuffer& b, int32_t x, int32_t y) {
  return b.Row(y) + static_cast<intptr_t>(x) * static_cast<int32_t>(b.pixelBits / 8);
}

CPB_Rect bounds_of(const CPB_PixelBuffer& b) { return CPB_Rect{0, 0, b.width, b.height}; }

// rect clipped to the buffer, or the whole buffer for null; false when nothing is left.
bool area(const CPB_PixelBuffer& b, const CPB_Rect* rect, CPB_Rect* out) {
  if (!rect) {
    *out = bounds_of(b);
    return !out->IsEmpty();
  }
  return rect->Intersect(bounds_of(b), out);
}

uint32_t weight(uint32_t m, int32_t alpha) { return (m * static_cast<uint32_t>(alpha)) >> 8; }

}  // namespace

uint32_t CPB_PixelFX::MixColour(uint32_t colour, uint32_t target, uint32_t w) {
  if (w == 0) return target;
  if (w > 254) return (colour & 0x00FFFFFF) | (target & 0xFF000000);
  return CPB_LerpExactColour32(target, colour, w);
}

uint32_t CPB_PixelFX::MixAlpha(uint32_t colour, uint32_t target, uint32_t w) {
  if (w == 0) return target;
  if (w > 254) return (target & 0x00FFFFFF) | (colour & 0xFF000000);
  return (target & 0x00FFFFFF) | (CPB_LerpExact32(target, colour, w) & 0xFF000000);
}

bool CPB_PixelFX::FillAlpha(const CPB_PixelBuffer* target, const CPB_Rect* rect, uint32_t c) {
  CPB_Rect r;
  if (rect && !rect->Intersect(clip, &r)) return true;
  return FillRect(target, rect ? &r : nullptr, c, false, true, transparency, pixelOp);
}

bool CPB_PixelFX::FillColour(const CPB_PixelBuffer* target, const CPB_Rect* rect, uint32_t c) {
  CPB_Rect r;
  if (rect && !rect->Intersect(clip, &r)) return true;
  return FillRect(target, rect ? &r : nullptr, c, true, false, transparency, pixelOp);
}

bool CPB_PixelFX::FillAll(const CPB_PixelBuffer* target, const CPB_Rect* rect, uint32_t c) {
  CPB_Rect r;
  if (rect && !rect->Intersect(clip, &r)) return true;
  return FillRect(target, rect ? &r : nullptr, c, true, true, transparency, pixelOp);
}

bool CPB_PixelFX::FillRect(const CPB_PixelBuffer* target, const CPB_Rect* rect, uint32_t colour,
                           bool colourFlag, bool alphaFlag, float transparencyIn,
                           CPB_PixelOp op) {
  CPB_Rect r;
  if (!target || !target->valid || !area(*target, rect, &r)) return false;
  const int32_t t256 = static_cast<int32_t>(transparencyIn * 256);
  if (t256 >= 256) return false;
  const int32_t alpha = 256 - t256;
  if (!colourFlag && !alphaFlag && !op) return false;
  if (t256 == 0 && !pixelOp && colourFlag && alphaFlag && !op) {
    for (int32_t y = r.top; y < r.bottom; ++y) {
      uint8_t* row = target->PixelAt(r.left, y);
      const int32_t n = r.Width();
      switch (target->depth) {
        case 8:
          std::memset(row, static_cast<int>(colour & 255), static_cast<size_t>(n));
          break;
        case 16:
          for (int32_t i = 0; i < n; ++i) {
            row[2 * i] = static_cast<uint8_t>(colour);
            row[2 * i + 1] = static_cast<uint8_t>(colour >> 8);
          }
          break;
        case 24:
          for (int32_t i = 0; i < n; ++i) std::memcpy(row + 3 * i, &colour, 3);
          break;
        case 32:
          std::fill(reinterpret_cast<uint32_t*>(row), reinterpret_cast<uint32_t*>(row) + n,
                    colour);
          break;
        default:
          return false;
      }
    }
    return true;
  }
  if (target->depth != 32) return false;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint32_t* d = px32(*target, r.left, y);
    for (int32_t i = 0; i < r.Width(); ++i) {
      const uint32_t c = op ? op(colour, d[i]) : colour;
      if (colourFlag && alphaFlag)
        d[i] = CPB_LerpExact32(d[i], c, static_cast<uint32_t>(alpha));
      else if (colourFlag)
        d[i] = alpha >= 255 ? (c & 0x00FFFFFF) | (d[i] & 0xFF000000)
                            : CPB_LerpExactColour32(d[i], c, static_cast<uint32_t>(alpha));
      else
        d[i] = alpha >= 255 ? (d[i] & 0x00FFFFFF) | (c & 0xFF000000)
                            : (d[i] & 0x00FFFFFF) |
                                  (CPB_LerpExact32(d[i], c, static_cast<uint32_t>(alpha)) & 0xFF000000);
    }
  }
  return true;
}

bool CPB_PixelFX::Invert(const CPB_PixelBuffer* target, const CPB_Rect* rect, bool colourFlag,
                         bool alphaFlag) {
  CPB_Rect r;
  if (!target || !target->valid || !area(*target, rect, &r)) return false;
  if (!r.Intersect(clip, &r)) return true;
  if (target->depth == 8) {
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) *px8(*target, x, y) ^= 0xFF;
    return true;
  }
  if (target->depth != 32) return false;  // other depths are not inverted
  const int32_t mode = (alphaFlag ? 1 : 0) + (colourFlag ? 2 : 0);
  if (mode == 0) return false;
  const uint32_t mask = mode == 1 ? 0xFF000000u : mode == 2 ? 0x00FFFFFFu : 0xFFFFFFFFu;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint32_t* d = px32(*target, r.left, y);
    for (int32_t i = 0; i < r.Width(); ++i) d[i] ^= mask;
  }
  return true;
}

namespace {

// Paints colour through an 8-bit mask stretched from `from` onto `to` (16.16 steps).
void paint_masked(const CPB_PixelBuffer& target, const CPB_Rect& to, const CPB_PixelBuffer& mask,
                  const CPB_Rect& from, uint32_t colour, int32_t alpha, CPB_PixelOp op) {
  const int64_t stepX = (int64_t(from.Width()) << 16) / to.Width();
  const int64_t stepY = (int64_t(from.Height()) << 16) / to.Height();
  int64_t Y = 0;
  for (int32_t j = 0; j < to.Height(); ++j, Y += stepY) {
    uint32_t* d = px32(target, to.left, to.top + j);
    int64_t X = 0;
    for (int32_t i = 0; i < to.Width(); ++i, X += stepX) {
      const uint32_t m = *px8(mask, from.left + static_cast<int32_t>(X >> 16),
                              from.top + static_cast<int32_t>(Y >> 16));
      const uint32_t c = op ? op(colour, d[i]) : colour;
      d[i] = CPB_LerpExact32(d[i], c, weight(m, alpha));
    }
  }
}

// Clips the pair and then both to their bounds exactly (the proportional clip may round).
bool clip_pair(const CPB_Rect& boundsA, const CPB_Rect& boundsB, CPB_Rect* a, CPB_Rect* b) {
  return CPB_ClipRectPair(&boundsA, &boundsB, a, b) && a->Intersect(boundsA, a) &&
         b->Intersect(boundsB, b);
}

}  // namespace

bool CPB_PixelFX::FillThroughMask(const CPB_PixelBuffer* target, const CPB_Rect* targetRectIn,
                                  const CPB_PixelBuffer* mask, const CPB_Rect* maskRect,
                                  uint32_t colour) {
  const int32_t alpha = Alpha();
  if (alpha <= 0 || !target || !mask || !target->valid || !mask->valid) return false;
  CPB_Rect to = targetRectIn ? *targetRectIn : bounds_of(*target);
  CPB_Rect from = maskRect ? *maskRect : bounds_of(*mask);
  CPB_Rect effective;
  if (!clip.Intersect(bounds_of(*target), &effective)) return true;
  if (!clip_pair(bounds_of(*mask), effective, &from, &to)) return false;
  if (mask->depth != 8 || target->depth != 32) return false;
  paint_masked(*target, to, *mask, from, colour, alpha, pixelOp);
  return true;
}

bool CPB_PixelFX::FillThroughMaskAt(const CPB_PixelBuffer* target, const CPB_Point* point,
                                    const CPB_PixelBuffer* mask, const CPB_Rect* maskRect,
                                    uint32_t colour) {
  if (transparency == 1.0f || !target || !point || !mask || !target->valid || !mask->valid)
    return false;
  // Checked here although callers always pass these depths: anything else would be misread.
  if (mask->depth != 8 || target->depth != 32) return false;
  CPB_Rect from = maskRect ? *maskRect : bounds_of(*mask);
  CPB_Rect to = from;
  to.Offset(point->x - from.left, point->y - from.top);
  CPB_Rect effective;
  if (!clip.Intersect(bounds_of(*target), &effective)) return true;
  if (!clip_pair(bounds_of(*mask), bounds_of(*target), &from, &to)) return false;
  paint_masked(*target, to, *mask, from, colour, Alpha(), pixelOp);
  return true;
}

bool CPB_PixelFX::BlendThroughMask8(const CPB_PixelBuffer* target, const CPB_Rect* targetRectIn,
                                    const CPB_PixelBuffer* mask, const CPB_Rect* maskRect,
                                    uint32_t value) {
  if (!target || !mask || !target->valid || !mask->valid || target->depth != 8 ||
      mask->depth != 8)
    return false;
  const int32_t alpha = Alpha();
  if (alpha <= 0) return false;
  CPB_Rect to = targetRectIn ? *targetRectIn : bounds_of(*target);
  CPB_Rect from = maskRect ? *maskRect : bounds_of(*mask);
  if (!clip_pair(bounds_of(*mask), bounds_of(*target), &from, &to)) return false;
  const int64_t stepX = (int64_t(from.Width()) << 16) / to.Width();
  const int64_t stepY = (int64_t(from.Height()) << 16) / to.Height();
  const int32_t v = static_cast<int32_t>(value & 255);
  int64_t Y = 0;
  for (int32_t j = 0; j < to.Height(); ++j, Y += stepY) {
    int64_t X = 0;
    for (int32_t i = 0; i < to.Width(); ++i, X += stepX) {
      const uint32_t m = *px8(*mask, from.left + static_cast<int32_t>(X >> 16),
                              from.top + static_cast<int32_t>(Y >> 16));
      uint8_t* d = px8(*target, to.left + i, to.top + j);
      const int32_t w = static_cast<int32_t>(weight(m, alpha));
      *d = static_cast<uint8_t>(*d + (((v - *d) * w) >> 8));
    }
  }
  return true;
}

bool CPB_PixelFX::ExtractAlpha(const CPB_PixelBuffer* target, const CPB_Rect* targetRectIn,
                               const CPB_PixelBuffer* source, const CPB_Rect* sourceRectIn) {
  if (!target || !source || !target->valid || !source->valid) return false;
  CPB_Rect to = targetRectIn ? *targetRectIn : bounds_of(*target);
  CPB_Rect from = sourceRectIn ? *sourceRectIn : bounds_of(*source);
  if (to.Width() == from.Width() && to.Height() == from.Height()) {
    const CPB_Point at{to.left, to.top};
    return ExtractAlphaAt(target, &at, source, &from);
  }
  if (target->depth != 8 || source->depth != 32) return false;
  // Clipped to both buffers, so that no rectangle reaches outside its pixels.
  if (!clip_pair(bounds_of(*source), bounds_of(*target), &from, &to)) return false;
  const int64_t stepX = (int64_t(from.Width()) << 16) / to.Width();
  const int64_t stepY = (int64_t(from.Height()) << 16) / to.Height();
  int64_t Y = 0;
  for (int32_t j = 0; j < to.Height(); ++j, Y += stepY) {
    const uint32_t* s = px32(*source, from.left, from.top + static_cast<int32_t>(Y >> 16));
    int64_t X = 0;
    for (int32_t i = 0; i < to.Width(); ++i, X += stepX) {
      const uint32_t v = s[X >> 16];
      *px8(*target, to.left + i, to.top + j) =
          static_cast<uint8_t>((pixelOp ? pixelOp(v, v) : v) >> 24);
    }
  }
  return true;
}

bool CPB_PixelFX::ExtractAlphaAt(const CPB_PixelBuffer* target, const CPB_Point* point,
                                 const CPB_PixelBuffer* source, const CPB_Rect* sourceRectIn) {
  if (!target || !point || !source || !target->valid || !source->valid ||
      target->depth != 8 || source->depth != 32)
    return false;
  CPB_Rect from = sourceRectIn ? *sourceRectIn : bounds_of(*source);
  CPB_Rect to = from;
  to.Offset(point->x - from.left, point->y - from.top);
  CPB_Rect effective;
  if (!clip.Intersect(bounds_of(*target), &effective)) return true;
  if (!clip_pair(bounds_of(*source), bounds_of(*target), &from, &to)) return false;
  for (int32_t j = 0; j < to.Height(); ++j) {
    const uint32_t* s = px32(*source, from.left, from.top + j);
    for (int32_t i = 0; i < to.Width(); ++i)
      *px8(*target, to.left + i, to.top + j) =
          static_cast<uint8_t>((pixelOp ? pixelOp(s[i], s[i]) : s[i]) >> 24);
  }
  return true;
}

bool CPB_PixelFX::MoveRect(const CPB_PixelBuffer* buffer, const CPB_Rect* rect, int32_t dx,
                           int32_t dy) {
  if (!buffer || !buffer->valid) return false;
  const CPB_Rect bounds = bounds_of(*buffer);
  CPB_Rect from = rect ? *rect : bounds;
  CPB_Rect within;
  if (!from.Intersect(bounds, &within)) return false;
  CPB_Rect to = from;
  to.Offset(dx, dy);
  if (!clip_pair(bounds, within, &from, &to)) return false;
  const size_t bytes = static_cast<size_t>(to.Width()) * static_cast<size_t>(buffer->depth / 8);
  const bool backwards = to.top > from.top;
  for (int32_t k = 0; k < to.Height(); ++k) {
    const int32_t j = backwards ? to.Height() - 1 - k : k;
    std::memmove(buffer->PixelAt(to.left, to.top + j), buffer->PixelAt(from.left, from.top + j),
                 bytes);
  }
  return true;
}
