// CoverageBuffer - resolving a row of counts into the target, and the texel samplers.
#include "engine/raster/2d/CoverageBuffer.h"

namespace {

struct Texel {
  const uint32_t* base;  // top row of the texture
  int32_t pitch;         // signed, in texels
};

Texel texel_rows(const CPB_PixelBuffer& t) {
  return Texel{reinterpret_cast<const uint32_t*>(t.topRow), t.rowStep / 4};
}

uint32_t nearest(const Texel& t, int32_t u, int32_t v, int32_t wm, int32_t hm) {
  return t.base[static_cast<intptr_t>((v >> 23) & hm) * t.pitch + ((u >> 23) & wm)];
}

uint32_t pack16(uint32_t t) {
  const CPB_Pixel16Layout& l = CPB_Layout16();
  return ((t >> 19) & 31) << l.redShift | ((t >> 11) & 31) << l.greenShift | ((t >> 3) & 31);
}

// The 2-bit bilinear blend of four texels, channels losing their two low bits.
uint32_t bilinear(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fu,
                  uint32_t fv) {
  const uint32_t m = 0x3F3F3F3Fu;
  const uint32_t q00 = (t00 >> 2) & m, q10 = (t10 >> 2) & m, q01 = (t01 >> 2) & m,
                 q11 = (t11 >> 2) & m;
  const uint32_t top = ((q00 * (4 - fu) + q10 * fu) >> 2) & m;
  const uint32_t bottom = ((q01 * (4 - fu) + q11 * fu) >> 2) & m;
  return top * (4 - fv) + bottom * fv;
}

}  // namespace

uint32_t CPB_SampleSmooth32(const uint32_t* texels, int32_t pitch, int32_t u, int32_t v,
                            int32_t wm, int32_t hm) {
  const uint32_t fu = (static_cast<uint32_t>(u) >> 21) & 3,
                 fv = (static_cast<uint32_t>(v) >> 21) & 3;
  const int32_t iu = u >> 23, iv = v >> 23;
  // Clamped to the texture.
  const int32_t cu = iu < 0 ? 0 : iu > wm ? wm : iu;
  const int32_t cv = iv < 0 ? 0 : iv > hm ? hm : iv;
  const intptr_t du = static_cast<uint32_t>(iu) < static_cast<uint32_t>(wm) ? 1 : 0;
  const intptr_t dv = static_cast<uint32_t>(iv) < static_cast<uint32_t>(hm) ? pitch : 0;
  const uint32_t* p = texels + static_cast<intptr_t>(cv) * pitch + cu;
  return bilinear(p[0], p[du], p[dv], p[dv + du], fu, fv);
}

uint16_t CPB_SampleSmooth16(const uint32_t* texels, int32_t pitch, int32_t u, int32_t v,
                            int32_t wm, int32_t hm) {
  const uint32_t fu = (static_cast<uint32_t>(u) >> 21) & 3,
                 fv = (static_cast<uint32_t>(v) >> 21) & 3;
  const int32_t iu = u >> 23, iv = v >> 23;
  // Repeating the texture.
  const intptr_t du = static_cast<uint32_t>(iu) < static_cast<uint32_t>(wm) ? 1 : 0;
  const intptr_t dv = static_cast<uint32_t>(iv) < static_cast<uint32_t>(hm) ? pitch : 0;
  const uint32_t* p = texels + static_cast<intptr_t>(iv & hm) * pitch + (iu & wm);
  return static_cast<uint16_t>(pack16(bilinear(p[0], p[du], p[dv], p[dv + du], fu, fv)));
}

int32_t CoverageBuffer::LastVisited(int32_t right) const {
  const uint32_t a = static_cast<uint32_t>(lastGroup), b = static_cast<uint32_t>(right >> 2);
  const int32_t last = static_cast<int32_t>(a < b ? a : b);
  return last < rowBytes / 4 ? last : rowBytes / 4 - 1;
}

void CoverageBuffer::ResolveRow(const CPB_PixelBuffer& target, int32_t y, int32_t right,
                                uint32_t colour) {
  if (texture)
    mapping.rowY = y - mapping.originY;
  if (!counts)
    return;
  if (y < 0 || y >= target.height || !target.topRow) {
    ClearRow();
    ResetDirty();
    return;
  }
  if (right > target.width)
    right = target.width;
  uint8_t* row = target.Row(y);
  const bool smoothed = smooth && transformed;
  switch (target.depth) {
    case 8:
      Resolve8(row, right);
      break;
    case 16:
      if (texture)
        ResolveTexture16(reinterpret_cast<uint16_t*>(row), right, smoothed);
      else
        ResolveSolid16(reinterpret_cast<uint16_t*>(row), right, colour, y);
      break;
    case 32:
      if (texture)
        ResolveTexture32(reinterpret_cast<uint32_t*>(row), right, smoothed);
      else
        ResolveSolid32(reinterpret_cast<uint32_t*>(row), right, colour);
      break;
    default:
      break;  // no other depth is drawn
  }
  ClearRow();
  ResetDirty();
}

// Every member visits the dirty groups up to the clip: a group at the full count takes one
// store (opaque) or one blend with alpha[full] per pixel, a partial group goes pixel by pixel and
// skips pixels without coverage. Pixels at or right of `right` are never written.
template <typename FullPixel, typename PartialPixel>
void CoverageBuffer::VisitCounts(int32_t right, FullPixel full, PartialPixel partial) const {
  const int32_t last = LastVisited(right);
  const uint32_t fullCount = static_cast<uint32_t>(Full());
  const uint32_t F = fullCount * 0x01010101u;
  for (int32_t w = firstGroup; w <= last; ++w) {
    const uint32_t c = counts[w];
    if (c == 0)
      continue;
    const int32_t x0 = 4 * w;
    if (c == F && x0 + 3 < right) {
      for (int32_t k = 0; k < 4; ++k)
        full(x0 + k, k);
      continue;
    }
    for (int32_t k = 0; k < 4; ++k) {
      const uint32_t n = (c >> (8 * k)) & 0xFF;
      if (n != 0 && x0 + k < right)
        partial(x0 + k, k, static_cast<uint32_t>(alpha[n < fullCount ? n : fullCount]));
    }
  }
}

void CoverageBuffer::TextureStart(bool smoothed, uint32_t* u0, uint32_t* v0) {
  mapping.rowX = 4 * firstGroup - mapping.originX;
  const uint32_t half = smoothed ? 0x400000u : 0u;  // the smoothed members sample texel corners
  const uint32_t rowX = static_cast<uint32_t>(mapping.rowX);
  const uint32_t rowY = static_cast<uint32_t>(mapping.rowY);
  *u0 = static_cast<uint32_t>(mapping.uOrigin) + static_cast<uint32_t>(mapping.dudx) * rowX +
        static_cast<uint32_t>(mapping.dudy) * rowY - half;
  *v0 = static_cast<uint32_t>(mapping.vOrigin) + static_cast<uint32_t>(mapping.dvdx) * rowX +
        static_cast<uint32_t>(mapping.dvdy) * rowY - half;
}

void CoverageBuffer::Resolve8(uint8_t* row, int32_t right) {
  const uint8_t A = opacity >= 255 ? 255 : alpha[Full()];
  VisitCounts(
      right, [&](int32_t x, int32_t) { row[x] = A; },
      [&](int32_t x, int32_t, uint32_t a) { row[x] = static_cast<uint8_t>(a); });
}

void CoverageBuffer::ResolveSolid32(uint32_t* row, int32_t right, uint32_t colour) {
  const bool opaque = opacity >= 255;
  const uint32_t A = alpha[Full()];
  auto source = [&](int32_t x) { return blend ? blend(colour, row[x], x, nullptr) : colour; };
  VisitCounts(
      right,
      [&](int32_t x, int32_t) {
        const uint32_t s = source(x);
        row[x] = opaque ? s : CPB_Lerp32(row[x], s, A);
      },
      [&](int32_t x, int32_t, uint32_t a) { row[x] = CPB_Lerp32(row[x], source(x), a); });
}

void CoverageBuffer::ResolveSolid16(uint16_t* row, int32_t right, uint32_t colour, int32_t y) {
  const bool opaque = opacity >= 255;
  const uint32_t A = alpha[Full()] >> 3;
  const int32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  uint32_t dithered[4];  // the column is the row's first dirty group plus k
  for (int32_t k = 0; k < 4; ++k)
    dithered[k] = CPB_DitherPixel16(firstGroup + k, y, r, g, b);
  auto source = [&](int32_t x, int32_t k) {
    return blend ? blend(dithered[k], row[x], x, nullptr) : dithered[k];
  };
  VisitCounts(
      right,
      [&](int32_t x, int32_t k) {
        const uint32_t s = source(x, k);
        row[x] = static_cast<uint16_t>(opaque ? s : CPB_Lerp16(row[x], s, A));
      },
      [&](int32_t x, int32_t k, uint32_t a) {
        row[x] = static_cast<uint16_t>(CPB_Lerp16(row[x], source(x, k), a >> 3));
      });
}

void CoverageBuffer::ResolveTexture32(uint32_t* row, int32_t right, bool smoothed) {
  const bool opaque = opacity >= 255;
  const uint32_t A = alpha[Full()];
  const Texel t = texel_rows(*texture);
  uint32_t u0, v0;
  TextureStart(smoothed, &u0, &v0);
  const int32_t start = 4 * firstGroup;
  auto sample = [&](int32_t x) {
    const uint32_t steps = static_cast<uint32_t>(x - start);
    const auto u = static_cast<int32_t>(u0 + steps * static_cast<uint32_t>(mapping.dudx));
    const auto v = static_cast<int32_t>(v0 + steps * static_cast<uint32_t>(mapping.dvdx));
    return smoothed ? CPB_SampleSmooth32(t.base, t.pitch, u, v, widthMask, heightMask)
                    : nearest(t, u, v, widthMask, heightMask);
  };
  VisitCounts(
      right,
      [&](int32_t x, int32_t) {
        const uint32_t s = sample(x);
        row[x] = opaque ? s : CPB_Lerp32(row[x], s, A);
      },
      [&](int32_t x, int32_t, uint32_t a) { row[x] = CPB_Lerp32(row[x], sample(x), a); });
}

void CoverageBuffer::ResolveTexture16(uint16_t* row, int32_t right, bool smoothed) {
  const bool opaque = opacity >= 255;
  const uint32_t A = alpha[Full()] >> 3;
  const Texel t = texel_rows(*texture);
  uint32_t u0, v0;
  TextureStart(smoothed, &u0, &v0);
  const int32_t start = 4 * firstGroup;
  auto sample = [&](int32_t x) -> uint32_t {
    const uint32_t steps = static_cast<uint32_t>(x - start);
    const auto u = static_cast<int32_t>(u0 + steps * static_cast<uint32_t>(mapping.dudx));
    const auto v = static_cast<int32_t>(v0 + steps * static_cast<uint32_t>(mapping.dvdx));
    return smoothed ? CPB_SampleSmooth16(t.base, t.pitch, u, v, widthMask, heightMask)
                    : pack16(nearest(t, u, v, widthMask, heightMask));
  };
  VisitCounts(
      right,
      [&](int32_t x, int32_t) {
        const uint32_t s = sample(x);
        row[x] = static_cast<uint16_t>(opaque ? s : CPB_Lerp16(row[x], s, A));
      },
      [&](int32_t x, int32_t, uint32_t a) {
        row[x] = static_cast<uint16_t>(CPB_Lerp16(row[x], sample(x), a >> 3));
      });
}
