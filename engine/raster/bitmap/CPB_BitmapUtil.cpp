#include "engine/raster/bitmap/CPB_BitmapUtil.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/raster/CPB_Offscreen.h"
#include "engine/raster/2d/CPB_PixelBlend.h"
#include "engine/raster/common/CPB_Pixel16Layout.h"

namespace {

struct OffscreenDelete {
  void operator()(CPB_Offscreen* o) const { delete o; }
};
using OwnedOffscreen = std::unique_ptr<CPB_Offscreen, OffscreenDelete>;

OwnedOffscreen make32(int32_t w, int32_t h) {
  try {
    OwnedOffscreen o(new CPB_Offscreen(w, h, 32, true, false));
    if (o->fValid) return o;
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

CPB_Rect whole(const CPB_PixelBuffer& b) { return CPB_Rect{0, 0, b.width, b.height}; }

uint32_t widen16(uint32_t p, const CPB_Widen16& m) {
  return (((p & m.redMask) << m.redShift) & 0x00FF0000u) |
         (((p & m.greenMask) << m.greenShift) & 0x0000FF00u) |
         (((p & m.blueMask) << m.blueShift) & 0x000000FFu);
}

uint32_t pack16(uint32_t c, const CPB_Widen16& m) {
  return (((c & 0x00FF0000u) >> m.redShift) & m.redMask) |
         (((c & 0x0000FF00u) >> m.greenShift) & m.greenMask) |
         (((c & 0x000000FFu) >> m.blueShift) & m.blueMask);
}

}  // namespace

bool CPB_ResampleInto(const CPB_PixelBuffer* target, const CPB_PixelBuffer* source,
                      bool halveLarge, bool smooth) {
  if (!target || !source || !target->valid || !source->valid || target->width <= 0 ||
      target->height <= 0)
    return false;
  if (target->width >= source->width && target->height >= source->height) {
    if (target == source) return true;
    CPB_PixelFX fx;
    if (fx.Blend(target, nullptr, source, nullptr, smooth, false)) return true;
    OwnedOffscreen first = make32(source->width, source->height);
    OwnedOffscreen second = make32(target->width, target->height);
    if (!first || !second) return false;
    const CPB_Rect a = whole(first->fDesc), b = whole(second->fDesc);
    bool ok = fx.Blend(&first->fDesc, nullptr, source, nullptr, false, false);
    ok = ok && (smooth ? fx.ScaleBilinear(&second->fDesc, &b, &first->fDesc, &a)
                       : fx.Blend(&second->fDesc, nullptr, &first->fDesc, nullptr, false, false));
    ok = ok && fx.Blend(target, nullptr, &second->fDesc, nullptr, false, false);
    if (!ok && target->depth == 8) ok = CPB_PixelFX::ConvertToGrey8(*target, second->fDesc);
    return ok;
  }
  CPB_PixelFX fx;
  OwnedOffscreen work;
  const CPB_PixelBuffer* image = source;
  if (target->depth != 32 || source->depth != 32 ||
      (halveLarge && source->width >= 2 * target->width &&
       source->height >= 2 * target->height)) {
    work = make32(std::max(source->width, target->width), std::max(source->height, target->height));
    if (!work || !fx.Blend(&work->fDesc, nullptr, source, nullptr, false, false)) return false;
    image = &work->fDesc;
  }
  int32_t w = source->width, h = source->height;
  if (work) {
    while (w / 2 >= target->width || h / 2 >= target->height) {
      const int32_t w2 = w / 2 < target->width ? w : w / 2;
      const int32_t h2 = h / 2 < target->height ? h : h / 2;
      const CPB_Rect from{0, 0, w, h}, to{0, 0, w2, h2};
      fx.ScaleBilinear(image, &to, image, &from);
      w = w2;
      h = h2;
    }
  }
  w = std::min(w, image->width);
  h = std::min(h, image->height);
  bool earlier = true;
  if (image->depth == 32 && target->depth != 32 && (w != target->width || h != target->height)) {
    const CPB_Rect from{0, 0, w, h}, to{0, 0, target->width, target->height};
    earlier = fx.ScaleBilinear(image, &to, image, &from);
    w = target->width;
    h = target->height;
  }
  CPB_PixelBuffer region;
  CPB_PixelBuffer::SubBuffer(&region, *image, CPB_Rect{0, 0, w, h});
  bool done;
  if (target->depth == 32 && region.depth == 32) {
    const CPB_Rect from{0, 0, region.width, region.height}, to = whole(*target);
    done = fx.ScaleBilinear(target, &to, &region, &from);
  } else {
    done = fx.Blend(target, nullptr, &region, nullptr, true, false);
    if (!done && target->depth == 8 && region.depth == 32)
      done = CPB_PixelFX::ConvertToGrey8(*target, region);
  }
  return done && earlier;
}

bool CPB_PadToPowerOfTwo(CPB_Offscreen** offscreen, bool scale) {
  if (!offscreen || !*offscreen || !(*offscreen)->fValid) return false;
  CPB_Offscreen* old = *offscreen;
  int32_t W = 1, H = 1;
  while (W < old->fWidth) W <<= 1;
  while (H < old->fHeight) H <<= 1;
  if (W == old->fWidth && H == old->fHeight) return true;
  CPB_Offscreen* made = nullptr;
  try {
    made = new CPB_Offscreen(W, H, old->fDepth, old->fTopDown, false);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!made->fValid) {
    delete made;
    return false;
  }
  if (scale) {
    CPB_ResampleInto(&made->fDesc, &old->fDesc, true, false);
  } else {
    CPB_PixelFX fx;
    const CPB_Rect at{0, 0, old->fWidth, old->fHeight};
    fx.Blend(&made->fDesc, &at, &old->fDesc, nullptr, false, false);
  }
  delete old;
  *offscreen = made;
  return true;
}

void CPB_TileRect(const CPB_PixelBuffer* target, const CPB_PixelBuffer* tile,
                  const CPB_Rect* rect, uint32_t colour, int32_t offsetX, CPB_PixelFX* effect) {
  if (!target || !tile || !rect || !effect || tile->width <= 0 || tile->height <= 0) return;
  CPB_Rect saved;
  effect->GetClip(&saved);
  CPB_Rect region;
  if (!rect->Intersect(saved, &region)) return;
  effect->SetClip(&region);
  offsetX %= tile->width;
  if (offsetX < 0) offsetX += tile->width;
  for (int32_t y = rect->top; y < rect->bottom; y += tile->height)
    for (int32_t x = rect->left - offsetX; x < rect->right; x += tile->width) {
      const CPB_Rect at{x, y, x + tile->width, y + tile->height};
      if (tile->depth == 8)
        effect->FillThroughMask(target, &at, tile, nullptr, colour);
      else if (tile->depth == 32)
        effect->Blend(target, &at, tile, nullptr, false, false);
    }
  effect->SetClip(&saved);
}

bool CPB_TileWhole(const CPB_PixelBuffer* target, const CPB_PixelBuffer* tile,
                   bool useSourceAlpha) {
  if (!target || !tile || tile->width <= 0 || tile->height <= 0) return false;
  CPB_PixelFX fx;
  for (int32_t y = 0; y < target->height; y += tile->height)
    for (int32_t x = 0; x < target->width; x += tile->width) {
      const CPB_Rect to{x, y, std::min(x + tile->width, target->width),
                        std::min(y + tile->height, target->height)};
      const CPB_Rect from{0, 0, to.Width(), to.Height()};
      fx.Blend(target, &to, tile, &from, false, useSourceAlpha);
    }
  return true;
}

bool CPB_Convert16To32(const CPB_PixelBuffer* target, const CPB_PixelBuffer* source, float mix) {
  if (!target || !source || !target->valid || !source->valid || target->depth != 32 ||
      source->depth != 16 || target->width != source->width || target->height != source->height)
    return false;
  const CPB_Widen16 masks = CPB_Layout16Masks(source->format);
  const int32_t weight = static_cast<int32_t>(mix * 255);
  for (int32_t y = 0; y < target->height; ++y) {
    const uint16_t* s = reinterpret_cast<const uint16_t*>(source->Row(y));
    uint32_t* d = reinterpret_cast<uint32_t*>(target->Row(y));
    for (int32_t x = 0; x < target->width; ++x) {
      const uint32_t wide = widen16(s[x], masks);
      d[x] = mix >= 1 ? wide : CPB_BlendPixel32(wide, d[x], weight);
    }
  }
  return true;
}

bool CPB_Convert32To16(const CPB_PixelBuffer* target, const CPB_PixelBuffer* source, float mix) {
  if (!target || !source || !target->valid || !source->valid || target->depth != 16 ||
      source->depth != 32 || target->width != source->width || target->height != source->height)
    return false;
  CPB_Set16BitLayoutForFormat(target->format);
  const CPB_Widen16 masks = CPB_Layout16Masks(target->format);
  const int32_t weight = static_cast<int32_t>(mix * 255);
  for (int32_t y = 0; y < target->height; ++y) {
    const uint32_t* s = reinterpret_cast<const uint32_t*>(source->Row(y));
    uint16_t* d = reinterpret_cast<uint16_t*>(target->Row(y));
    for (int32_t x = 0; x < target->width; ++x) {
      if (mix == 1) {
        d[x] = CPB_Dither16(x, y, static_cast<int32_t>((s[x] >> 16) & 255),
                            static_cast<int32_t>((s[x] >> 8) & 255),
                            static_cast<int32_t>(s[x] & 255));
      } else {
        const uint32_t c = CPB_BlendPixel32(s[x], widen16(d[x], masks), weight);
        d[x] = static_cast<uint16_t>(pack16(c, masks));
      }
    }
  }
  return true;
}

bool CPB_CopyMaskToAlpha(const CPB_PixelBuffer* target, const CPB_PixelBuffer* mask) {
  if (!target || !mask || !target->valid || !mask->valid || mask->depth != 8 ||
      target->depth != 32 || target->width != mask->width || target->height != mask->height)
    return false;
  const int32_t step = static_cast<int32_t>(mask->pixelBits / 8);
  for (int32_t y = 0; y < target->height; ++y) {
    const uint8_t* m = mask->Row(y);
    uint8_t* d = target->Row(y);
    for (int32_t x = 0; x < target->width; ++x) d[4 * x + 3] = m[x * step];
  }
  return true;
}

CPB_Offscreen* CPB_ConvertTo24(const CPB_PixelBuffer* source) {
  if (!source || !source->valid || source->depth != 32) return nullptr;
  CPB_Offscreen* made = nullptr;
  try {
    made = new CPB_Offscreen(source->width, source->height, 24, true, false);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!made->fValid) {
    delete made;
    return nullptr;
  }
  for (int32_t y = 0; y < source->height; ++y) {
    const uint32_t* s = reinterpret_cast<const uint32_t*>(source->Row(y));
    uint8_t* d = made->fDesc.Row(y);
    for (int32_t x = 0; x < source->width; ++x, d += 3) {
      d[0] = static_cast<uint8_t>(s[x] >> 16);
      d[1] = static_cast<uint8_t>(s[x] >> 8);
      d[2] = static_cast<uint8_t>(s[x]);
    }
  }
  return made;
}

bool CPB_StretchLevels8(const CPB_PixelBuffer* target, const CPB_PixelBuffer* source,
                        float* scale, float* offset) {
  if (!target || !source || !target->valid || !source->valid || target->depth != 8 ||
      source->depth != 8)
    return false;
  // The walk covers the source's size: a smaller target is refused rather than overrun.
  if (target->width < source->width || target->height < source->height) return false;
  const int32_t ss = static_cast<int32_t>(source->pixelBits / 8);
  const int32_t ts = static_cast<int32_t>(target->pixelBits / 8);
  int32_t lo = 255, hi = 0;
  for (int32_t y = 0; y < source->height; ++y)
    for (int32_t x = 0; x < source->width; ++x) {
      const int32_t v = source->Row(y)[x * ss];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  if (lo >= hi) return false;
  const int32_t e = 65280 / (hi - lo);
  for (int32_t y = 0; y < source->height; ++y)
    for (int32_t x = 0; x < source->width; ++x)
      target->Row(y)[x * ts] = static_cast<uint8_t>(((source->Row(y)[x * ss] - lo) * e) >> 8);
  if (offset) *offset = static_cast<float>(lo);
  if (scale) *scale = static_cast<float>(hi - lo) / 255.0f;
  return true;
}
