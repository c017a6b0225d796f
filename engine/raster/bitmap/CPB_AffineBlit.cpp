#include "engine/raster/bitmap/CPB_AffineBlit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/raster/2d/CPB_PixelBlend.h"
#include "engine/raster/common/CPB_Pixel16Layout.h"
#include "engine/raster/common/CPB_TriangleGradients.h"

namespace {

constexpr int32_t kMaxSource = 2048;
constexpr int32_t kMaxStamps = 1 << 20;

uint32_t half_average32(uint32_t a, uint32_t b) {
  return ((a >> 1) & 0x7F7F7F7Fu) + ((b >> 1) & 0x7F7F7F7Fu);
}

uint32_t to16(uint32_t c) {
  const CPB_Pixel16Layout& l = CPB_Layout16();
  return (((c >> 19) & 31) << l.redShift) | (((c >> 11) & 31) << l.greenShift) |
         (((c >> 3) & 31) << l.blueShift);
}

// Floors a corner coordinate: rounded to 16 fraction bits inside ±24000, else truncated.
int32_t floor_corner(float value) {
  if (std::fabs(value) < 24000.0f) {
    const double biased = static_cast<double>(value) + 103079215104.0;  // 1.5 × 2^36
    int64_t bits;
    std::memcpy(&bits, &biased, 8);
    return static_cast<int32_t>(static_cast<uint32_t>(bits)) >> 16;
  }
  return static_cast<int32_t>(value);
}

uint32_t read32(const CPB_PixelBuffer& b, uint32_t x, uint32_t y) {
  uint32_t v;
  std::memcpy(&v, b.topRow + static_cast<intptr_t>(y) * b.rowStep + 4 * static_cast<intptr_t>(x), 4);
  return v;
}

uint8_t read8(const CPB_PixelBuffer& b, uint32_t x, uint32_t y) {
  return b.topRow[static_cast<intptr_t>(y) * b.rowStep + static_cast<intptr_t>(x)];
}

// ---- Blend-mode operators
uint32_t op_multiply32(uint32_t s, uint32_t d) {
  uint32_t out = 0;
  for (int k = 0; k < 32; k += 8) out |= ((((s >> k) & 255) * ((d >> k) & 255)) >> 8) << k;
  return out;
}
uint32_t op_procblend32(uint32_t s, uint32_t d) {
  uint32_t out = s & 0xFF000000u;
  for (int k = 0; k < 24; k += 8) {
    const uint32_t dc = (d >> k) & 255, sc = (s >> k) & 255;
    const uint32_t c = dc < 128 ? dc : 255 - dc;
    out |= (((dc - c) + (((sc + (sc >> 7)) * c) >> 7)) & 255) << k;
  }
  return out;
}
uint32_t desat_grey(uint32_t s, uint32_t dAlpha) {
  const uint32_t g0 = (2 * ((s >> 16) & 255) + (s & 255) + dAlpha) >> 3;
  return g0 + g0 / 2 + 32;
}
uint32_t op_desat32(uint32_t s, uint32_t d) {
  const uint32_t g = desat_grey(s, d >> 24);
  uint32_t out = 0;
  for (int k = 0; k < 32; k += 8) {
    const uint32_t sc = (s >> k) & 255, x = k == 24 ? d >> 24 : g;
    out |= (((sc >> 2) + (sc >> 1) + (x >> 2)) & 255) << k;
  }
  return out;
}
uint32_t op_grey_to_alpha(uint32_t s, uint32_t d) {
  const uint32_t a =
      (153 * ((s >> 8) & 255) + 78 * ((s >> 16) & 255) + 25 * (s & 255)) >> 8;
  return (d & 0x00FFFFFFu) | (a << 24);
}
template <typename F>
uint32_t per_channel16(uint32_t s, uint32_t d, F f) {
  const CPB_Pixel16Layout& l = CPB_Layout16();
  uint32_t out = 0;
  for (const uint32_t mask : {l.redMask, l.greenMask, l.blueMask}) {
    if (!mask) continue;
    const int shift = __builtin_ctz(mask);
    out |= (f((s & mask) >> shift, (d & mask) >> shift) << shift) & mask;
  }
  return out;
}
uint32_t op_multiply16(uint32_t s, uint32_t d) {
  return per_channel16(s, d, [](uint32_t a, uint32_t b) { return (a * b) >> 5; });
}
uint32_t op_procblend16(uint32_t s, uint32_t d) {
  return per_channel16(s, d, [](uint32_t sc, uint32_t dc) {
    const uint32_t c = dc < 16 ? dc : 31 - dc;
    return (dc - c) + (((sc + sc / 16) * c) >> 4);
  });
}
uint32_t op_desat16(uint32_t s, uint32_t d) {
  const CPB_Pixel16Layout& l = CPB_Layout16();
  auto widen = [](uint32_t v, uint32_t mask) {
    return mask ? ((v & mask) >> __builtin_ctz(mask)) << 3 : 0u;
  };
  const uint32_t wide = (widen(s, l.redMask) << 16) | (widen(s, l.greenMask) << 8) |
                        widen(s, l.blueMask);
  const uint32_t g = std::min<uint32_t>(desat_grey(wide, 0), 255);
  const uint32_t grey = to16((g << 16) | (g << 8) | g);
  return ((d >> 1) & (l.halfMask >> 1)) + ((grey >> 1) & (l.halfMask >> 1));
}

const char* const kModeNames[20] = {"None",   "Multiply", "Screen",     "ProcBlend",
                                    "And",    "NotAnd",   "Or",         "NotOr",
                                    "Xor",    "NotXor",   "Desat",      "Invert",
                                    "InvertColor", "InvertAlpha", "Add", "Subtract",
                                    "AlphaOnly", "ColorOnly", "Grey", "GreyToAlpha"};

}  // namespace

uint32_t CPB_Bilinear32(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fu,
                        uint32_t fv) {
  if (p00 == p10 && p00 == p01 && p00 == p11) return p00;
  return CPB_LerpBilinear32(p00, p10, p01, p11, fu, fv);
}

uint32_t CPB_BilinearQuarter32(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11,
                               uint32_t fu, uint32_t fv) {
  if (p00 == p10 && p00 == p01 && p00 == p11) return p00;
  const uint32_t qu = fu >> 6, qv = fv >> 6;
  uint32_t out = 0;
  for (int k = 0; k < 32; k += 8) {
    auto s = [k](uint32_t p) { return ((p >> k) & 255) >> 2; };
    const uint32_t top = (s(p00) * (4 - qu) + s(p10) * qu) >> 2;
    const uint32_t bottom = (s(p01) * (4 - qu) + s(p11) * qu) >> 2;
    out |= ((top * (4 - qv) + bottom * qv) & 255) << k;
  }
  return out;
}

CPB_PixelOp CPB_BlendOperatorFor(int32_t mode, int32_t depth) {
  const bool d16 = depth == 16;
  switch (mode) {
    case 1: return d16 ? op_multiply16 : op_multiply32;
    case 2: return CPB_OpScreen;
    case 3: return d16 ? op_procblend16 : op_procblend32;
    case 10: return d16 ? op_desat16 : op_desat32;
    case 11: return CPB_OpInvert;
    case 12: return CPB_OpInvertColor;
    case 13: return CPB_OpInvertAlpha;
    case 14: return CPB_OpAdd;
    case 15: return CPB_OpSubtract;
    case 16: return CPB_OpAlphaOnly;
    case 17: return CPB_OpColorOnly;
    case 18: return CPB_OpGrey;
    case 19: return op_grey_to_alpha;
    default: return nullptr;
  }
}

int32_t CPB_BlendModeFromName(const char* name) {
  if (!name) return 0;
  for (int32_t i = 0; i < 20; ++i)
    if (std::strcmp(name, kModeNames[i]) == 0) return i;
  return 0;
}

CPB_AffineBlit::CPB_AffineBlit(bool invertWeights) { BuildWeightTables(invertWeights ? 1 : 0); }

CPB_AffineBlit::~CPB_AffineBlit() { CPB_MemFree(savedRow); }

void CPB_AffineBlit::BuildWeightTables(uint32_t invert) {
  const uint8_t order = static_cast<uint8_t>(invert & 255);
  if (order == weightOrder) return;
  weightOrder = order;
  for (uint32_t i = 0; i <= 256; ++i) weightTable[i] = order ? 256 - i : i;
}

void CPB_AffineBlit::SetOpacity(float value) {
  opacity = value;
  opacityWeight = static_cast<uint32_t>(std::clamp(static_cast<int32_t>(value * 256), 0, 256));
}

bool CPB_AffineBlit::SetMask(const CPB_PixelBuffer* buffer) {
  if (buffer && buffer->depth != 8) return false;
  mask = buffer;
  return true;
}

bool CPB_AffineBlit::BindTarget(const CPB_PixelBuffer* targetIn) {
  target = targetIn;
  if (!mask) return true;
  if (mask->width != target->width || mask->height != target->height) return false;
  // Room for the widest pixels a target row can hold.
  const uint32_t need = static_cast<uint32_t>(mask->width);
  if (savedRow && savedRowCapacity >= need) return true;
  CPB_MemFree(savedRow);
  savedRow = nullptr;
  savedRowCapacity = 0;
  if (need == 0) return true;
  savedRow = static_cast<uint8_t*>(CPB_MemAlloc(static_cast<size_t>(need) * 4, false));
  if (!savedRow) return false;
  savedRowCapacity = need;
  return true;
}

bool CPB_AffineBlit::Blit(const CPB_PixelBuffer* targetIn, const CPB_PixelBuffer* source,
                          const CPB_Matrix& matrix) {
  if (!targetIn || !source || !targetIn->valid || !source->valid || targetIn->width <= 0 ||
      targetIn->height <= 0 || source->width <= 0 || source->height <= 0)
    return false;
  // 12.20 source positions reach 2047 pixels; other depths would be read as the wrong size.
  if (source->width >= kMaxSource || source->height >= kMaxSource) return false;
  const int32_t td = targetIn->depth;
  if (td != 8 && td != 16 && td != 32) return false;
  if (td != 8 && source->depth != 8 && source->depth != 32) return false;
  if (!BindTarget(targetIn)) return false;
  const float W = static_cast<float>(source->width), H = static_cast<float>(source->height);
  float corners[4][3] = {{0, 0, 0}, {W, 0, 0}, {0, H, 0}, {W, H, 0}};
  for (auto& c : corners) matrix.TransformPoint(c, true);
  const float P[3] = {corners[0][0], corners[0][1], 0}, Q[3] = {corners[1][0], corners[1][1], 0},
              R[3] = {corners[2][0], corners[2][1], 0};
  const float aP[3] = {0, 0, 0}, aQ[3] = {W / 32, 0, 0}, aR[3] = {0, H / 32, 0};
  CPB_TriangleGradients g;
  g.Init();
  g.Setup(P, Q, R, aP, aQ, aR);
  int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
  for (const auto& c : corners) {
    const int32_t x = floor_corner(c[0]), y = floor_corner(c[1]);
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  const int32_t left = std::max({clip.left, 0, minX});
  const int32_t right = static_cast<int32_t>(
      std::min<int64_t>({clip.right, target->width, int64_t(maxX) + 1}));
  const int32_t top = std::max({clip.top, 0, minY});
  const int32_t bottom = static_cast<int32_t>(
      std::min<int64_t>({clip.bottom, target->height, int64_t(maxY) + 1}));
  if (right <= left || bottom <= top) return true;
  for (int32_t row = top; row < bottom; ++row) {
    g.SetPosition(left, row);
    savedStart = savedEnd = 0;
    BlitRow(row, left, right, g.U(), g.V(), g.DuDx(), g.DvDx(), *source);
    RestoreMasked(row, savedStart, savedEnd);
  }
  return true;
}

void CPB_AffineBlit::BlitRow(int32_t row, int32_t left, int32_t right, int32_t u, int32_t v,
                             int32_t du, int32_t dv, const CPB_PixelBuffer& source) {
  const uint32_t W = static_cast<uint32_t>(source.width), H = static_cast<uint32_t>(source.height);
  auto inside = [&](int64_t i) {
    const uint32_t pu = static_cast<uint32_t>(u) + static_cast<uint32_t>(du) * static_cast<uint32_t>(i);
    const uint32_t pv = static_cast<uint32_t>(v) + static_cast<uint32_t>(dv) * static_cast<uint32_t>(i);
    return pu < (W << 20) && pv < (H << 20);
  };
  int64_t first = 0, end = right - left;
  while (end > first && !inside(end - 1)) --end;
  while (first < end && !inside(first)) ++first;
  if (first >= end) return;
  const int32_t l = left + static_cast<int32_t>(first), r = left + static_cast<int32_t>(end);
  uint32_t pu = static_cast<uint32_t>(u) + static_cast<uint32_t>(du) * static_cast<uint32_t>(first);
  uint32_t pv = static_cast<uint32_t>(v) + static_cast<uint32_t>(dv) * static_cast<uint32_t>(first);
  const CPB_PixelBuffer& t = *target;
  const int32_t bytes = t.depth / 8;
  if (mask) {
    savedStart = l;
    savedEnd = r;
    std::memcpy(savedRow + static_cast<size_t>(l) * bytes, t.PixelAt(l, row),
                static_cast<size_t>(r - l) * bytes);
  }
  if (t.depth == 8) {
    std::memset(t.PixelAt(l, row), 255, static_cast<size_t>(r - l));
    return;
  }
  const bool nearest = sampling == 0 || ((du == (1 << 20) || du == -(1 << 20)) && dv == 0 &&
                                         (pu & 0xFFFFF) == 0x80000);
  if (!nearest) {
    pu -= 0x80000;
    pv -= 0x80000;
  }
  const uint32_t limitU = (W - 1) << 20, limitV = (H - 1) << 20;
  const bool coverage = source.depth == 8;
  const bool quarter = sampling == 2 && !coverage;
  const uint32_t ow = opacityWeight;
  if (t.depth == 32 && !coverage && !nearest && !alphaMode && !operator32 && !quarter) {
    // The filtered copy: the sample replaces the target pixel.
    uint32_t* out = reinterpret_cast<uint32_t*>(t.PixelAt(l, row));
    for (int32_t x = l; x < r; ++x, pu += static_cast<uint32_t>(du), pv += static_cast<uint32_t>(dv)) {
      const uint32_t x0 = static_cast<int32_t>(pu) > 0 ? pu >> 20 : 0;
      const uint32_t y0 = static_cast<int32_t>(pv) > 0 ? pv >> 20 : 0;
      const uint8_t* r0 = source.topRow + static_cast<intptr_t>(y0) * source.rowStep;
      const uint8_t* r1 = pv < limitV ? r0 + source.rowStep : r0;
      const intptr_t c0 = 4 * static_cast<intptr_t>(x0), c1 = pu < limitU ? c0 + 4 : c0;
      uint32_t p00, p10, p01, p11;
      std::memcpy(&p00, r0 + c0, 4);
      std::memcpy(&p10, r0 + c1, 4);
      std::memcpy(&p01, r1 + c0, 4);
      std::memcpy(&p11, r1 + c1, 4);
      *out++ = CPB_Bilinear32(p00, p10, p01, p11, (pu >> 12) & 255, (pv >> 12) & 255);
    }
    return;
  }
  const uint32_t colour16 = to16(colour);
  // A colour buffer is read at the target's positions: only one that covers them is used.
  const bool useColourBuffer = colourBuffer && nearest && colourBuffer->valid &&
                               colourBuffer->depth == t.depth && colourBuffer->width >= r &&
                               colourBuffer->height > row;
  for (int32_t x = l; x < r; ++x, pu += static_cast<uint32_t>(du), pv += static_cast<uint32_t>(dv)) {
    uint32_t s;
    if (nearest) {
      s = coverage ? read8(source, pu >> 20, pv >> 20) : read32(source, pu >> 20, pv >> 20);
    } else {
      const uint32_t x0 = static_cast<int32_t>(pu) > 0 ? pu >> 20 : 0;
      const uint32_t y0 = static_cast<int32_t>(pv) > 0 ? pv >> 20 : 0;
      const uint32_t x1 = pu < limitU ? x0 + 1 : x0, y1 = pv < limitV ? y0 + 1 : y0;
      const uint32_t fu = (pu >> 12) & 255, fv = (pv >> 12) & 255;
      if (coverage) {
        const int32_t p00 = read8(source, x0, y0), p10 = read8(source, x1, y0);
        const int32_t p01 = read8(source, x0, y1), p11 = read8(source, x1, y1);
        const int32_t topC = p00 + (((p10 - p00) * static_cast<int32_t>(fu)) >> 8);
        const int32_t botC = p01 + (((p11 - p01) * static_cast<int32_t>(fu)) >> 8);
        s = static_cast<uint32_t>(topC + (((botC - topC) * static_cast<int32_t>(fv)) >> 8));
      } else {
        const uint32_t p00 = read32(source, x0, y0), p10 = read32(source, x1, y0);
        const uint32_t p01 = read32(source, x0, y1), p11 = read32(source, x1, y1);
        s = quarter ? CPB_BilinearQuarter32(p00, p10, p01, p11, fu, fv)
                    : CPB_Bilinear32(p00, p10, p01, p11, fu, fv);
      }
    }
    uint8_t* at = t.PixelAt(x, row);
    if (t.depth == 32) {
      uint32_t d;
      std::memcpy(&d, at, 4);
      uint32_t out = d;
      if (coverage) {
        const uint32_t c = s;
        const uint32_t paint = useColourBuffer ? read32(*colourBuffer, static_cast<uint32_t>(x),
                                                         static_cast<uint32_t>(row))
                                               : colour;
        if (c == 0) {
        } else if (operator32) {
          out = greyOperand && nearest ? operator32(c * 0x010101u, d)
                                       : CPB_LerpExact32(d, operator32(paint, d), (c * ow) >> 8);
        } else {
          out = CPB_LerpExact32(d, paint, nearest ? ((c * ow) >> 8) + 1 : (c * ow) >> 8);
        }
      } else if (alphaMode) {
        out = CPB_LerpExact32(d, s, (weightTable[s >> 24] * ow) >> 8);
      } else if (operator32) {
        const uint32_t o = operator32(s, d);
        out = !nearest || ow >= 255 ? o : CPB_LerpExact32(d, o, ow);
      } else if (!nearest) {
        out = s;
      } else if (halfBlend || ow == 128) {
        out = half_average32(d, s);
      } else {
        out = ow >= 255 ? s : CPB_LerpExact32(d, s, ow);
      }
      std::memcpy(at, &out, 4);
    } else {
      uint16_t d16;
      std::memcpy(&d16, at, 2);
      const uint32_t d = d16;
      uint32_t out = d;
      const uint32_t w16 = std::min<uint32_t>(ow >> 3, 32);
      if (coverage) {
        const uint32_t c = s;
        uint32_t paint = colour16;
        if (useColourBuffer) {
          uint16_t p;
          std::memcpy(&p, colourBuffer->PixelAt(x, row), 2);
          paint = p;
        }
        if (operator16) {
          if (greyOperand && nearest) {
            if (c > 7) out = operator16(to16((c >> 3) * 0x080808u), d);
          } else if (c != 0) {
            const uint32_t c2 = nearest ? weightTable[c] : c;
            out = CPB_Lerp16(d, operator16(paint, d), std::min<uint32_t>((c2 * ow) >> 11, 32));
          }
        } else if (c != 0) {
          out = CPB_Lerp16(d, paint, std::min<uint32_t>((c * ow) >> 11, 32));
        }
      } else {
        const uint32_t s16 = to16(s);
        if (alphaMode) {
          out = CPB_Lerp16(d, s16, (w16 * weightTable[s >> 24]) / 256);
        } else if (operator16) {
          const uint32_t o = operator16(s16, d);
          out = !nearest || ow >= 255 ? o : CPB_Lerp16(d, o, w16);
        } else if (!nearest) {
          out = s16;
        } else if (halfBlend || ow == 128) {
          const uint32_t half = CPB_Layout16().halfMask >> 1;
          out = ((d >> 1) & half) + ((s16 >> 1) & half);
        } else {
          out = ow >= 255 ? s16 : CPB_Lerp16(d, s16, w16);
        }
      }
      const uint16_t o16 = static_cast<uint16_t>(out);
      std::memcpy(at, &o16, 2);
    }
  }
}

void CPB_AffineBlit::RestoreMasked(int32_t row, int32_t start, int32_t end) {
  if (!mask || start >= end) return;
  const CPB_PixelBuffer& t = *target;
  const int32_t bytes = t.depth / 8;
  const uint8_t* m = mask->Row(row);
  for (int32_t x = start; x < end; ++x) {
    const uint32_t mv = m[x];
    if (mv == 255) continue;
    uint8_t* drawn = t.PixelAt(x, row);
    const uint8_t* saved = savedRow + static_cast<size_t>(x) * bytes;
    if (mv == 0) {
      std::memcpy(drawn, saved, static_cast<size_t>(bytes));
    } else if (bytes == 2) {
      uint16_t a, b;
      std::memcpy(&a, saved, 2);
      std::memcpy(&b, drawn, 2);
      const uint16_t o = static_cast<uint16_t>(CPB_Lerp16(a, b, mv / 8 + 1));
      std::memcpy(drawn, &o, 2);
    } else {
      for (int32_t k = 0; k < bytes; ++k)
        drawn[k] = static_cast<uint8_t>(
            saved[k] + ((static_cast<int32_t>(mv + 1) * (drawn[k] - saved[k])) >> 8));
    }
  }
}

bool CPB_AffineBlit::BlitToRect(const CPB_PixelBuffer* targetIn, const CPB_PixelBuffer* source,
                                const CPB_Rect* rect) {
  if (!targetIn || !source || source->width <= 0 || source->height <= 0) return false;
  const CPB_Rect r = rect ? *rect : CPB_Rect{0, 0, targetIn->width, targetIn->height};
  if (r.right <= 0 || r.left >= targetIn->width || r.bottom <= 0 || r.top >= targetIn->height)
    return true;
  CPB_Matrix m;
  m.SetIdentity();
  m.Scale(static_cast<float>(r.Width()), static_cast<float>(r.Height()), 1);
  m.Scale(1.0f / static_cast<float>(source->width), 1.0f / static_cast<float>(source->height), 1);
  m.Translate(static_cast<float>(r.left), static_cast<float>(r.top), 0);
  return Blit(targetIn, source, m);
}

void CPB_AffineBlit::StampSegment(void*, const CPB_PixelBuffer* targetIn,
                                  const CPB_PixelBuffer* source, float x0, float y0,
                                  float scale0, float x1, float y1, float scale1, float spacing,
                                  float opacityIn) {
  if (!targetIn || !source) return;
  scale0 = std::max(scale0, 0.01f);
  scale1 = std::max(scale1, 0.01f);
  const float step0 = std::max(std::fabs(scale0 * spacing), 0.05f);
  const float step1 = std::max(std::fabs(scale1 * spacing), 0.05f);
  SetOpacity(std::max(std::fabs(opacityIn), 0.01f));
  sampling = 1;
  const bool alongX = std::fabs(x1 - x0) > std::fabs(y1 - y0);
  // Walk coordinates: a is the major axis, b the minor.
  float a0 = alongX ? x0 : y0, b0 = alongX ? y0 : x0, a1 = alongX ? x1 : y1,
        b1 = alongX ? y1 : x1;
  float s0 = scale0, s1 = scale1, t0 = step0, t1 = step1;
  if (a1 < a0) {
    std::swap(a0, a1);
    std::swap(b0, b1);
    std::swap(s0, s1);
    std::swap(t0, t1);
  }
  const float k = a1 != a0 ? static_cast<float>(1.0 / (static_cast<double>(a1) - a0)) : 0.0f;
  const float slope = (b1 - b0) * k, dscale = (s1 - s0) * k, dstep = (t1 - t0) * k;
  const float W = static_cast<float>(source->width), H = static_cast<float>(source->height);
  float a = a0, b = b0, s = s0, step = t0;
  // The step keeps its least size, and the walk its bound, whatever the ends ask: a step
  // shrunk to nothing, or lost in a huge coordinate, would never end the segment.
  for (int32_t stamps = 0; a <= a1 && stamps < kMaxStamps; ++stamps) {
    CPB_Matrix m;
    m.SetIdentity();
    m.Translate(-W / 2, -H / 2, 0);
    m.Scale(s, s, s);
    m.Translate(alongX ? a : b, alongX ? b : a, 0);
    Blit(targetIn, source, m);
    a += step;
    b += slope * step;
    s += dscale * step;
    step = std::max(step + dstep * step, 0.05f);
  }
}

bool CPB_AffineBlit::ApplyOperator(const CPB_PixelBuffer* buffer, uint32_t colourIn) {
  if (!buffer) return false;
  CPB_PixelFX fx;
  fx.SetPixelOp(operator32);
  fx.transparency = 1.0f - opacity;
  fx.FillAll(buffer, nullptr, colourIn);
  return true;
}
