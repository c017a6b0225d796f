// The one frame of every span routine (edge order, columns of each row, edge stepping and
// write-back) and the template the flat and Gouraud families instantiate from their axes:
// family (flat or Gouraud colour), target depth, variant (opaque, blend, stipple) and depth
// mode (renderFlags without the stipple bit: 2, 6, 10, 14, 8, 12).
#pragma once

#include <cstdint>

#include "engine/raster/2d/CPB_PixelBlend.h"
#include "engine/raster/common/CPB_FixedPoint.h"
#include "engine/raster/common/CPB_Pixel16Layout.h"
#include "engine/raster/scan/CPB_Scanner.h"

#include <cstring>
#include <type_traits>

// Walks rows [first, end) between edges a and b. row (y, xl, xr) sees the row's columns,
// xl from the left edge with leftBias (2047 or 2048), xr from the right edge with 2048, both
// clipped, possibly xl ≥ xr; it returns false to end the band at once, leaving the edges
// where the band began. Otherwise the advanced edges are stored back.
template <int32_t LeftBias, typename Row>
inline int32_t CPB_WalkBand(CPB_Scanner* s, uint32_t a, uint32_t b, int32_t first, int32_t end,
                            Row row) {
  if (first >= end)
    return end;
  uint32_t l = a, r = b;
  if (!(s->edgeX[a] < s->edgeX[b] || (s->edgeX[a] == s->edgeX[b] && s->edgeSlope[a] <= s->edgeSlope[b]))) {
    l = b;
    r = a;
  }
  int32_t xL = s->edgeX[l], xR = s->edgeX[r];
  const int32_t slopeL = s->edgeSlope[l], slopeR = s->edgeSlope[r];
  for (int32_t y = first; y < end; ++y) {
    const int32_t left = CPB_WrapAdd(xL, LeftBias) >> 12;
    const int32_t right = CPB_WrapAdd(xR, 2048) >> 12;
    if (!row(y, left > s->clipLeft ? left : s->clipLeft, right < s->clipRight ? right : s->clipRight))
      return end;
    xL = CPB_WrapAdd(xL, slopeL);
    xR = CPB_WrapAdd(xR, slopeR);
  }
  s->edgeX[l] = xL;
  s->edgeX[r] = xR;
  return end;
}

// The plane value (5.27 depth or a channel) at pixel (x, y): ref + d/dx (x − refX) + d/dy
// (y − refY), wrapping.
inline int32_t CPB_PlaneAt(const CPB_Scanner* s, int32_t ref, int32_t ddx, int32_t ddy, int32_t x,
                           int32_t y) {
  return CPB_WrapAdd(CPB_WrapAdd(ref, CPB_WrapMul(ddx, x - s->refX)), CPB_WrapMul(ddy, y - s->refY));
}

enum class CPB_SpanVariant { kOpaque, kBlend, kStipple };

// ---- Pixel access by target depth.
template <int Bits>
struct CPB_SpanPixel {
  using Word = typename std::conditional<Bits == 8, uint8_t,
                                         typename std::conditional<Bits == 16, uint16_t, uint32_t>::type>::type;
  static uint32_t Read(const uint8_t* row, int32_t x) {
    Word w;
    std::memcpy(&w, row + static_cast<intptr_t>(x) * sizeof(Word), sizeof(Word));
    return w;
  }
  static void Write(uint8_t* row, int32_t x, uint32_t v) {
    const Word w = static_cast<Word>(v);
    std::memcpy(row + static_cast<intptr_t>(x) * sizeof(Word), &w, sizeof(Word));
  }
};

// ---- The flat family: one pixel value; equal depth fails the test; blends at any opacity.
struct CPB_FlatFamily {
  static constexpr bool kEqualDepthPasses = false;
  struct Row {
    uint32_t value;
    Row(const CPB_Scanner* s, int32_t, int32_t) : value(static_cast<uint32_t>(s->flatValue)) {}
    template <int Bits>
    uint32_t Colour(int32_t, int32_t, uint32_t) const {
      return value;
    }
    void Step() {}
  };
  template <int Bits>
  static bool Blend(uint32_t d, uint32_t v, uint32_t opacity, int32_t, int32_t, uint32_t* out) {
    if (Bits == 32)
      *out = CPB_Lerp32(d, v, opacity);
    else if (Bits == 16)
      *out = CPB_Lerp16(d, v & 0xFFFFu, opacity >> 3);
    else
      *out = (d + static_cast<uint32_t>((static_cast<int32_t>((v & 0xFF) - d) *
                                         static_cast<int32_t>(opacity)) >> 8)) & 0xFFu;
    return true;
  }
};

// ---- The Gouraud family: 8.17 channels stepped per pixel, dithered into 16 bits, truncated
// into 32; equal depth passes; blends skip opacity 0 and write opacity 255 unblended.
struct CPB_GouraudFamily {
  static constexpr bool kEqualDepthPasses = true;
  struct Row {
    uint32_t r, g, b;
    uint32_t dr, dg, db;
    Row(const CPB_Scanner* s, int32_t xl, int32_t y)
        : r(static_cast<uint32_t>(CPB_PlaneAt(s, s->refR, s->gradI[kCPB_DrDx], s->gradI[kCPB_DrDy], xl, y))),
          g(static_cast<uint32_t>(CPB_PlaneAt(s, s->refG, s->gradI[kCPB_DgDx], s->gradI[kCPB_DgDy], xl, y))),
          b(static_cast<uint32_t>(CPB_PlaneAt(s, s->refB, s->gradI[kCPB_DbDx], s->gradI[kCPB_DbDy], xl, y))),
          dr(static_cast<uint32_t>(s->gradI[kCPB_DrDx])),
          dg(static_cast<uint32_t>(s->gradI[kCPB_DgDx])),
          db(static_cast<uint32_t>(s->gradI[kCPB_DbDx])) {}
    // threshold: the pixel's CPB_DitherColour entry.
    template <int Bits>
    uint32_t Colour(int32_t, int32_t, uint32_t threshold) const {
      if (Bits == 32)
        return (((b >> 8) | (g & 0xFFFE01FFu)) >> 8 | (r & 0xFFFE0001u)) >> 1;
      // A channel near the top plus a large threshold would reach 32: it stays at 31.
      auto five = [threshold](uint32_t c) {
        const uint32_t v = (c + threshold) >> 20;
        return v < 31 ? v : 31u;
      };
      const CPB_Pixel16Layout& layout = CPB_Layout16();
      return (five(r) << layout.redShift | five(g) << layout.greenShift | five(b)) & 0xFFFFu;
    }
    void Step() {
      r += dr;
      g += dg;
      b += db;
    }
  };
  // False: the pixel stays as it is.
  template <int Bits>
  static bool Blend(uint32_t d, uint32_t p, uint32_t opacity, int32_t x, int32_t y, uint32_t* out) {
    if (opacity == 0)
      return false;
    if (opacity == 255) {
      *out = p;
      return true;
    }
    if (Bits == 32) {
      *out = CPB_Lerp32(d, p, opacity);
    } else {
      const uint32_t a = (opacity + (CPB_DitherAlpha[y & 3][x & 3] >> 5)) >> 3;
      *out = CPB_Lerp16(d, p, a);
    }
    return true;
  }
};

// One member: the span-routine contract with this family's left rounding (2047: a pixel centre
// on either edge is drawn) and the per-pixel action of its variant and depth mode.
template <typename Family, int Bits, CPB_SpanVariant Variant, int Mode>
int32_t CPB_SpanFrame(CPB_Scanner* s, uint32_t a, uint32_t b, int32_t first, int32_t end) {
  constexpr bool kColour = (Mode & kCPB_RenderColour) != 0;
  constexpr bool kTest = (Mode & kCPB_RenderDepthTest) != 0;
  constexpr bool kWrite = (Mode & kCPB_RenderDepthWrite) != 0;
  using Pixel = CPB_SpanPixel<Bits>;
  int32_t* const depths = s->depthBuffer;
  // A routine left installed after the depth buffer went away draws nothing instead of
  // touching memory that is not there.
  if ((kTest || kWrite) && depths == nullptr)
    return end;
  const int32_t width = s->target.width;
  const int32_t rightLimit = s->clipRight < width ? s->clipRight : width;
  const int32_t rows = s->target.height;
  const uint32_t opacity = static_cast<uint32_t>(s->opacity);
  const int32_t dzdx = s->gradI[kCPB_DzDx];
  return CPB_WalkBand<2047>(s, a, b, first, end, [&](int32_t y, int32_t xl, int32_t xr) {
    if (xl < 0)
      xl = 0;
    if (xr > rightLimit)
      xr = rightLimit;
    if (xl >= xr || static_cast<uint32_t>(y) >= static_cast<uint32_t>(rows))
      return true;
    uint8_t* row = s->target.Row(y);
    int32_t* depthRow = depths != nullptr ? depths + static_cast<intptr_t>(y) * width : nullptr;
    int32_t z = CPB_PlaneAt(s, CPB_WrapAdd(s->refZ, s->zBias), dzdx, s->gradI[kCPB_DzDy], xl, y);
    typename Family::Row colours(s, xl, y);
    const int32_t* thresholds = CPB_DitherColour + (y & 3) * 4;
    for (int32_t x = xl; x < xr; ++x, z = CPB_WrapAdd(z, dzdx), colours.Step()) {
      const uint32_t threshold = static_cast<uint32_t>(thresholds[x & 3]);
      if (Variant == CPB_SpanVariant::kStipple && !(threshold < opacity * 4096u))
        continue;
      if (kTest) {
        const int32_t stored = depthRow[x];
        if (Family::kEqualDepthPasses ? stored > z : stored >= z)
          continue;
      }
      if (kWrite)
        depthRow[x] = z;
      if (!kColour)
        continue;
      const uint32_t p = colours.template Colour<Bits>(x, y, threshold);
      if (Variant == CPB_SpanVariant::kBlend) {
        uint32_t out;
        if (Family::template Blend<Bits>(Pixel::Read(row, x), p, opacity, x, y, &out))
          Pixel::Write(row, x, out);
      } else {
        Pixel::Write(row, x, p);
      }
    }
    return true;
  });
}

// The member of a family for a depth, variant and mode index; CPB_EmptySpan for an index
// without one. Blend and stipple hold the colour modes only (2, 6, 10, 14) unless
// depthOnlyForAll: then they share the opaque depth-only members (8, 12).
int32_t CPB_EmptySpan(CPB_Scanner* s, uint32_t a, uint32_t b, int32_t first, int32_t end);

template <typename Family, int Bits, CPB_SpanVariant Variant>
constexpr CPB_SpanRoutine CPB_SpanMember(int32_t index, bool depthOnlyForAll) {
  // The flat depth-only members touch no pixel: one serves every depth.
  constexpr int kDepthOnlyBits = std::is_same<Family, CPB_FlatFamily>::value ? 32 : Bits;
  switch (index) {
    case 2:
      return &CPB_SpanFrame<Family, Bits, Variant, 2>;
    case 6:
      return &CPB_SpanFrame<Family, Bits, Variant, 6>;
    case 10:
      return &CPB_SpanFrame<Family, Bits, Variant, 10>;
    case 14:
      return &CPB_SpanFrame<Family, Bits, Variant, 14>;
    case 8:
      return Variant == CPB_SpanVariant::kOpaque || depthOnlyForAll
                 ? &CPB_SpanFrame<Family, kDepthOnlyBits, CPB_SpanVariant::kOpaque, 8>
                 : &CPB_EmptySpan;
    case 12:
      return Variant == CPB_SpanVariant::kOpaque || depthOnlyForAll
                 ? &CPB_SpanFrame<Family, kDepthOnlyBits, CPB_SpanVariant::kOpaque, 12>
                 : &CPB_EmptySpan;
    default:
      return &CPB_EmptySpan;
  }
}

// The selection key: depth bits cleared without a depth buffer; stipple or blend only when
// translucent (opacity < 256 unsigned) with the colour bit; the index is the mode without
// the stipple bit.
struct CPB_SpanKey {
  CPB_SpanVariant variant;
  int32_t index;
};

inline CPB_SpanKey CPB_SpanKeyOf(uint32_t opacity, int32_t renderFlags, const void* depthBuffer) {
  int32_t mode = renderFlags;
  if (depthBuffer == nullptr)
    mode &= ~(kCPB_RenderDepthTest | kCPB_RenderDepthWrite);
  CPB_SpanVariant variant = CPB_SpanVariant::kOpaque;
  if (opacity < 256u && (mode & kCPB_RenderColour))
    variant = (mode & kCPB_RenderStipple) ? CPB_SpanVariant::kStipple : CPB_SpanVariant::kBlend;
  return CPB_SpanKey{variant, mode & ~kCPB_RenderStipple};
}

// The table of one family and depth: 16 indices × 3 variants.
template <typename Family, int Bits, bool DepthOnlyForAll>
struct CPB_SpanTable {
  CPB_SpanRoutine members[3][16];
  constexpr CPB_SpanTable() : members{} {
    for (int32_t i = 0; i < 16; ++i) {
      members[0][i] = CPB_SpanMember<Family, Bits, CPB_SpanVariant::kOpaque>(i, DepthOnlyForAll);
      members[1][i] = CPB_SpanMember<Family, Bits, CPB_SpanVariant::kBlend>(i, DepthOnlyForAll);
      members[2][i] = CPB_SpanMember<Family, Bits, CPB_SpanVariant::kStipple>(i, DepthOnlyForAll);
    }
  }
  constexpr CPB_SpanRoutine Find(CPB_SpanVariant variant, int32_t index) const {
    return index >= 0 && index < 16 ? members[static_cast<int32_t>(variant)][index] : &CPB_EmptySpan;
  }
};
