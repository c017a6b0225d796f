#include "engine/raster/2d/CoverageBuffer.h"

#include "engine/raster/common/CPB_FixedPoint.h"
#include "engine/raster/common/CPB_TriangleGradients.h"

#include "base/CPB_Memory.h"

#include <cstdlib>
#include <cstring>

namespace {

// Packed group increments: byte k counts the eighth positions p of pixel k in a range.
struct SpanTables {
  uint32_t from[32];        // positions s..31
  uint32_t to[32];          // positions 0..e−1
  uint32_t within[32][32];  // positions s..e−1, 0 for e ≤ s

  static uint32_t bytes_of(uint32_t mask) {
    uint32_t packed = 0;
    for (int k = 0; k < 4; ++k)
      packed |= static_cast<uint32_t>(__builtin_popcount((mask >> (8 * k)) & 0xFF)) << (8 * k);
    return packed;
  }
  SpanTables() {
    for (int s = 0; s < 32; ++s) {
      const uint32_t fromMask = ~0u << s;
      const uint32_t toMask = s == 0 ? 0u : ~0u >> (32 - s);
      from[s] = bytes_of(fromMask);
      to[s] = bytes_of(toMask);
    }
    for (int s = 0; s < 32; ++s)
      for (int e = 0; e < 32; ++e) {
        const uint32_t toMask = e == 0 ? 0u : ~0u >> (32 - e);
        within[s][e] = e > s ? bytes_of((~0u << s) & toMask) : 0;
      }
  }
};

const SpanTables& tables() {
  static const SpanTables t;  // built once, thread-safely
  return t;
}

constexpr int32_t kMaxWidth = 1 << 24;

}  // namespace

CoverageBuffer::CoverageBuffer() {
  tables();
  SetGamma(0.65f);
}

CoverageBuffer::~CoverageBuffer() {
  CPB_MemFree(counts);
}

void CoverageBuffer::SetGamma(float b) {
  for (int i = 1; i < 256; ++i) {
    const float t = static_cast<float>(i) * (1.0f / 256.0f);
    const float g = t / ((1.0f - t) * (1.0f / b - 2.0f) + 1.0f);  // Schlick's bias curve
    gamma[i] = CPB_RoundEven(static_cast<double>(g * 65536.0f));
  }
  gamma[0] = 0;
  gamma[256] = 65536;
  SetOpacity(opacity);
}

void CoverageBuffer::SetOpacity(int32_t a) {
  a = a < 0 ? 0 : a > 256 ? 256 : a;
  opacity = a;
  const int32_t full = 1 << (levelShift + 3);
  for (int32_t i = 1; i < full; ++i) {
    const int32_t index = i << (5 - levelShift);
    alpha[i] = static_cast<uint8_t>(
        (static_cast<uint32_t>(a) * static_cast<uint32_t>(gamma[index < 255 ? index : 255])) >>
        16);
  }
  alpha[0] = 0;
  alpha[full] = static_cast<uint8_t>((a * 255) >> 8);
}

bool CoverageBuffer::Setup(int32_t widthIn, int32_t levelIn) {
  // Counts of 8 × level must fit a byte and the eighth positions a shift: levels 2, 4 and 8.
  if (levelIn != 2 && levelIn != 4 && levelIn != 8)
    return false;
  if (widthIn < 0 || widthIn > kMaxWidth)
    return false;
  if (widthIn * levelIn == configuredArea && widthIn == configuredWidth && counts)
    return true;
  const int32_t bytes = (widthIn + 4) & ~3;
  auto* row = static_cast<uint32_t*>(CPB_MemAlloc(static_cast<size_t>(bytes), true));
  if (!row)
    return false;
  CPB_MemFree(counts);
  counts = row;
  configuredArea = widthIn * levelIn;
  configuredWidth = widthIn;
  width = widthIn;
  level = levelIn;
  levelMask = levelIn - 1;
  levelShift = levelIn == 2 ? 1 : levelIn == 4 ? 2 : 3;
  limit = (widthIn + 1) * levelIn;
  rowBytes = bytes;
  SetOpacity(opacity);
  ResetDirty();
  return true;
}

void CoverageBuffer::AddSpan(int32_t /*row*/, int32_t x0, int32_t x1) {
  if (x0 < 0)
    x0 = 0;
  if (x1 >= limit)
    x1 = limit - 1;
  if (x0 >= x1)
    return;
  const SpanTables& t = tables();
  const int32_t g0 = x0 >> (levelShift + 2), g1 = x1 >> (levelShift + 2);
  if (g0 < firstGroup)
    firstGroup = g0;
  if (g1 > lastGroup)
    lastGroup = g1;
  const int32_t s = (x0 << (3 - levelShift)) & 31, e = (x1 << (3 - levelShift)) & 31;
  if (g0 == g1) {
    counts[g0] += t.within[s][e];
    return;
  }
  counts[g0] += t.from[s];
  for (int32_t g = g0 + 1; g < g1; ++g)
    counts[g] += 0x08080808u;
  counts[g1] += t.to[e];
}

void CoverageBuffer::ClearRow() {
  if (!counts)
    return;
  const int32_t start = firstGroup > 0 ? 4 * firstGroup : 0;
  int64_t end = 4 * int64_t{lastGroup} + 12;  // and the two groups after the last
  if (end > rowBytes)
    end = rowBytes;
  if (end - start > 0 && end - start <= rowBytes)
    std::memset(reinterpret_cast<uint8_t*>(counts) + start, 0, static_cast<size_t>(end - start));
}

void CoverageBuffer::SetTexture(const CPB_PixelBuffer* t) {
  // Only 32-bit textures are sampled; anything else binds nothing.
  texture = t && t->depth == 32 && t->width > 0 && t->height > 0 ? t : nullptr;
  if (texture) {
    widthMask = texture->width - 1;
    heightMask = texture->height - 1;
  }
}

void CoverageBuffer::SetTextureMapping(const float p0[2], const float p1[2], const float p2[2],
                                       const float t0[2], const float t1[2], const float t2[2]) {
  if (!texture)
    return;
  const float su = static_cast<float>(widthMask + 1) * 0.25f;
  const float sv = static_cast<float>(heightMask + 1) * 0.25f;
  const float P[3] = {p0[0], p0[1], 0.0f}, Q[3] = {p1[0], p1[1], 0.0f},
              R[3] = {p2[0], p2[1], 0.0f};
  const float aP[3] = {t0[0] * su, t0[1] * sv, 0.0f}, aQ[3] = {t1[0] * su, t1[1] * sv, 0.0f},
              aR[3] = {t2[0] * su, t2[1] * sv, 0.0f};
  CPB_TriangleGradients g;
  g.Init();
  g.Setup(P, Q, R, aP, aQ, aR);
  mapping.originX = g.refX;
  mapping.originY = g.refY;
  mapping.uOrigin = g.startValues[1];
  mapping.vOrigin = g.startValues[2];
  mapping.dudx = g.stepX[1];
  mapping.dvdx = g.stepX[2];
  mapping.dudy = g.stepY[1];
  mapping.dvdy = g.stepY[2];
  // u at the centre of pixel (0, 0), wrapping.
  const uint32_t u00 =
      static_cast<uint32_t>(mapping.uOrigin) -
      static_cast<uint32_t>(mapping.originY) * static_cast<uint32_t>(mapping.dudy) -
      static_cast<uint32_t>(mapping.originX) * static_cast<uint32_t>(mapping.dudx);
  transformed = !((mapping.dudx == 0x800000 || mapping.dudx == -0x800000) && mapping.dvdx == 0 &&
                  (u00 & 0x7FFFFF) == 0x400000);
}
