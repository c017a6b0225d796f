#include "graphics/raster/QK_Raster.h"

#include "graphics/QK_GraphicsUtil_p.h"
#include "graphics/pixels/QK_Coverage.h"
#include "graphics/pixels/QK_PixelOps.h"

#include "foundation/QK_Math.h"
#include "foundation/QK_Palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Vertex attribute index of each edge attribute.
constexpr int kEdgeAttr[10] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10};
enum { eX = 0, eI = 1, eU = 2, eV = 3, eZ = 4, eW = 5, eR = 6, eG = 7, eB = 8, eA = 9 };

// The shading tables: palette entry x intensity.
uint32_t gShade32[256][256];
uint16_t gShade16[256][256];
uint8_t gShade8[256][256];
std::once_flag gShadeOnce;

void build_shading_tables(const uint32_t* entries, const uint8_t* lookup) {
  for (int i = 0; i < 256; ++i) {
    const uint32_t e = entries ? entries[i] : 0;
    const int c[3] = {int((e >> 16) & 255), int((e >> 8) & 255), int(e & 255)};
    for (int j = 0; j < 256; ++j) {
      int v[3];
      for (int k = 0; k < 3; ++k) {
        float f;
        if (j < 128)
          f = c[k] * static_cast<float>(j) / 128.0f;
        else if (j == 128)
          f = static_cast<float>(c[k]);
        else
          f = c[k] + (255 - c[k]) * static_cast<float>(j - 128) / 127.0f;
        v[k] = static_cast<int>(std::clamp(f, 0.0f, 255.05f));
        v[k] = std::min(v[k], 255);
      }
      gShade32[i][j] = 0xFF000000u | (uint32_t(v[0]) << 16) | (uint32_t(v[1]) << 8) | uint32_t(v[2]);
      const uint16_t w555 = static_cast<uint16_t>(((v[0] >> 3) << 10) | ((v[1] >> 3) << 5) | (v[2] >> 3));
      gShade16[i][j] = w555;
      gShade8[i][j] = lookup ? lookup[w555] : 0;
    }
  }
}

inline int32_t to_fixed(float v) {
  return v == v ? static_cast<int32_t>(std::clamp(v, -32760.0f, 32760.0f) * 65536.0f) : 0;
}
inline int32_t floor_div(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return static_cast<int32_t>((a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q);
}
// Steps that run past the fixed-point range wrap instead of overflowing.
inline void add_step(int32_t& v, int32_t s) { v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(s)); }
inline void add_step(float& v, float s) { v += s; }
inline void add_steps(int32_t& v, int32_t s, int32_t n) {
  v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(int64_t(s) * n));
}
inline void add_steps(float& v, float s, int32_t n) { v += s * static_cast<float>(n); }
inline uint32_t rgba_word(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | (g << 8) | (b << 16) | (a << 24); }

}  // namespace

// =================================================================================================
// QK_Raster - attachment
// =================================================================================================

void QK_Raster::SetPixelBuffer(const QK_PixelBuffer& dest, const QK_Palette* palette) {
  fDest = QK_Pixels::Packed(dest);
  if (!palette)
    palette = QK_DefaultPalette();
  fPaletteEntries = palette->fEntries;
  fPaletteLookup = palette->fLookup;
  fHalfWidth = fDest.width * 0.5f;
  fHalfHeight = fDest.height * 0.5f;
  std::call_once(gShadeOnce, [this] { build_shading_tables(fPaletteEntries, fPaletteLookup); });
}

void QK_Raster::SetColor(int32_t r, int32_t g, int32_t b) {
  r &= 255;
  g &= 255;
  b &= 255;
  fColor32 = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
  fColor565 = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  fColor555 = static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
  fColorIndex = fPaletteLookup ? fPaletteLookup[((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)] : 0;
}

namespace {

// Attaches a buffer (null or no data: detaches) and fills its row-pointer table.
void attach_rows(const QK_PixelBuffer* from, QK_PixelBuffer* to, std::vector<uint8_t*>* rows) {
  if (!from || !from->data) {
    *to = QK_PixelBuffer();
    to->data = nullptr;
    rows->clear();
    return;
  }
  *to = QK_Pixels::Packed(*from);
  rows->resize(static_cast<size_t>(std::max(0, to->height)));
  for (int32_t y = 0; y < to->height; ++y)
    (*rows)[static_cast<size_t>(y)] = to->At(0, y);
}

}  // namespace

void QK_Raster::SetTexture(const QK_PixelBuffer* texture) { attach_rows(texture, &fTexture, &fTextureRows); }

void QK_Raster::SetMaskImage(const QK_PixelBuffer* mask) { attach_rows(mask, &fMask, &fMaskRows); }

// =================================================================================================
// QK_Raster - preparation and edge walking
// =================================================================================================

bool QK_Raster::Prepare(QK_RasterPolygon* p, bool fixedPath, bool depthBounds) {
  if (p->count <= 0 || !fDest.data)
    return false;
  const int32_t n = std::min(p->count, QK_RasterPolygon::kMaxVertices);
  const bool textured = p->kind >= 7 && (!fixedPath || p->kind <= 15) && fTexture.data;
  float mn[3] = {1e30f, 1e30f, 1e30f}, mx[3] = {-1e30f, -1e30f, -1e30f};
  fTopVertex = 0;
  for (int32_t i = 0; i < n; ++i) {
    float* v = p->vertices[i];
    v[QK_RasterPolygon::kX] = v[QK_RasterPolygon::kX] * fHalfHeight + fHalfWidth;
    v[QK_RasterPolygon::kY] = fHalfHeight - v[QK_RasterPolygon::kY] * fHalfHeight;
    v[QK_RasterPolygon::kZ] = std::clamp(v[QK_RasterPolygon::kZ] * 32768.0f, -32768.0f, 32768.0f);
    for (int a : {QK_RasterPolygon::kI, QK_RasterPolygon::kR, QK_RasterPolygon::kG, QK_RasterPolygon::kB, QK_RasterPolygon::kA})
      v[a] = std::clamp(v[a] * 255.0f, 0.0f, 255.0f);
    if (textured) {
      v[QK_RasterPolygon::kU] *= static_cast<float>(fTexture.width);
      v[QK_RasterPolygon::kV] *= static_cast<float>(fTexture.height);
      if (fWrapMode == RASTER_WRAP_CLAMP) {
        v[QK_RasterPolygon::kU] = std::clamp(v[QK_RasterPolygon::kU], 0.0f, fTexture.width - 1.0f);
        v[QK_RasterPolygon::kV] = std::clamp(v[QK_RasterPolygon::kV], 0.0f, fTexture.height - 1.0f);
      }
    }
    const float c[3] = {v[QK_RasterPolygon::kX], v[QK_RasterPolygon::kY], v[QK_RasterPolygon::kZ]};
    for (int k = 0; k < 3; ++k) {
      mn[k] = std::min(mn[k], c[k]);
      mx[k] = std::max(mx[k], c[k]);
    }
    if (v[QK_RasterPolygon::kY] < p->vertices[fTopVertex][QK_RasterPolygon::kY])
      fTopVertex = i;
  }
  if (!(mx[0] >= 0.0f) || !(mx[1] >= 0.0f) || !(mn[0] < fDest.width) || !(mn[1] < fDest.height))
    return false;
  fTouched[0] = std::min(fTouched[0], mn[0]);
  fTouched[1] = std::min(fTouched[1], mn[1]);
  fTouched[3] = std::max(fTouched[3], mx[0]);
  fTouched[4] = std::max(fTouched[4], mx[1]);
  if (depthBounds) {
    fTouched[2] = std::min(fTouched[2], mn[2]);
    fTouched[5] = std::max(fTouched[5], mx[2]);
  }
  return true;
}

template <class Edge, class SetupEdge, class Span>
void QK_Raster::Walk(const QK_RasterPolygon& p, SetupEdge setup, Span span) {
  const int32_t n = std::min(p.count, QK_RasterPolygon::kMaxVertices);
  if (n < 3)
    return;
  struct Chain {
    int32_t vertex;
    int32_t direction;
    int32_t endRow;
    Edge edge, step;
  };
  const float topY = p.vertices[fTopVertex][QK_RasterPolygon::kY];
  if (!(std::fabs(topY) < 1e8f))
    return;
  int32_t k = static_cast<int32_t>(std::floor(topY - 0.5f)) + 1;
  Chain chains[2] = {{fTopVertex, -1, k, {}, {}}, {fTopVertex, +1, k, {}, {}}};
  int32_t used = 0;
  auto advance = [&](Chain& c) {
    while (c.endRow <= k) {
      if (used >= n)
        return false;
      const float* s = p.vertices[c.vertex];
      c.vertex = (c.vertex + c.direction + n) % n;
      const float* r = p.vertices[c.vertex];
      const float ry = r[QK_RasterPolygon::kY];
      if (!(std::fabs(ry) < 1e8f))
        return false;
      c.endRow = static_cast<int32_t>(std::floor(ry + 0.5f));
      ++used;
      setup(s, r, k, c.edge, c.step);
    }
    return true;
  };
  while (advance(chains[0]) && advance(chains[1])) {
    const int32_t end = std::min(chains[0].endRow, chains[1].endRow);
    if (k < 0) {
      // Rows above the destination are stepped over at once.
      const int32_t skip = std::min(end, 0) - k;
      for (Chain& c : chains)
        for (int a = 0; a < 10; ++a)
          add_steps(c.edge.v[a], c.step.v[a], skip);
      k += skip;
    }
    for (; k < end; ++k) {
      if (k >= fDest.height)
        return;
      if (k >= 0 && !(fSkipOddRows && (k & 1))) {
        const bool firstLeft = chains[0].edge.v[eX] < chains[1].edge.v[eX];
        const Chain& left = firstLeft ? chains[0] : chains[1];
        const Chain& right = firstLeft ? chains[1] : chains[0];
        span(k, left.edge, right.edge);
      }
      for (Chain& c : chains)
        for (int a = 0; a < 10; ++a)
          add_step(c.edge.v[a], c.step.v[a]);
    }
  }
}

bool QK_Raster::FillPolygon(QK_RasterPolygon* p) {
  const bool gouraud = p->kind == RASTER_GOURAUD;
  if (!Prepare(p, true, !gouraud))
    return gouraud;
  Walk<FixedEdge>(
      *p,
      [](const float* s, const float* r, int32_t k, FixedEdge& e, FixedEdge& step) {
        float dy = r[QK_RasterPolygon::kY] - s[QK_RasterPolygon::kY];
        if (dy == 0.0f)
          dy = 1.0f;
        const float at = static_cast<float>(k) + 0.5f - s[QK_RasterPolygon::kY];
        for (int a = 0; a < 10; ++a) {
          const float d = (r[kEdgeAttr[a]] - s[kEdgeAttr[a]]) / dy;
          step.v[a] = to_fixed(d);
          e.v[a] = to_fixed(s[kEdgeAttr[a]] + d * at);
        }
      },
      [&](int32_t row, const FixedEdge& l, const FixedEdge& r) { FillSpan(row, l, r, p->kind); });
  return true;
}

bool QK_Raster::ScanPolygon(QK_RasterPolygon* p) {
  if (!Prepare(p, false, true))
    return false;
  Walk<FloatEdge>(
      *p,
      [](const float* s, const float* r, int32_t k, FloatEdge& e, FloatEdge& step) {
        float dy = r[QK_RasterPolygon::kY] - s[QK_RasterPolygon::kY];
        if (dy == 0.0f)
          dy = 1.0f;
        const float at = static_cast<float>(k) + 0.5f - s[QK_RasterPolygon::kY];
        for (int a = 0; a < 10; ++a) {
          step.v[a] = (r[kEdgeAttr[a]] - s[kEdgeAttr[a]]) / dy;
          e.v[a] = s[kEdgeAttr[a]] + step.v[a] * at;
        }
      },
      [&](int32_t row, const FloatEdge& l, const FloatEdge& r) { ScanSpan(row, l, r, p->kind); });
  return true;
}

// =================================================================================================
// QK_Raster - spans
// =================================================================================================

bool QK_Raster::TexelAt(int32_t& x, int32_t& y) const {
  const int32_t w = fTexture.width, h = fTexture.height;
  if (w <= 0 || h <= 0)
    return false;
  if (fWrapMode == RASTER_WRAP_REPEAT) {
    x %= w;
    y %= h;
    if (x < 0)
      x += w;
    if (y < 0)
      y += h;
    return true;
  }
  if (fWrapMode == RASTER_WRAP_TRANSPARENT && (x < 0 || y < 0 || x >= w || y >= h))
    return false;
  x = std::clamp(x, 0, w - 1);
  y = std::clamp(y, 0, h - 1);
  return true;
}

uint32_t QK_Raster::Texel32(int32_t x, int32_t y) const {
  uint32_t v;
  std::memcpy(&v, fTextureRows[static_cast<size_t>(y)] + 4 * static_cast<long>(x), 4);
  return v;
}

void QK_Raster::WriteForm(uint8_t* p, uint32_t word32, uint16_t word16, uint8_t index) const {
  switch (fDest.bytesPerPixel) {
    case 1: *p = index; return;
    case 2: std::memcpy(p, &word16, 2); return;
    case 4: std::memcpy(p, &word32, 4); return;
    default: return;
  }
}

uint32_t QK_Raster::Shade32(uint8_t index, uint32_t intensity) { return gShade32[index][intensity & 255]; }
uint16_t QK_Raster::Shade16(uint8_t index, uint32_t intensity) { return gShade16[index][intensity & 255]; }
uint8_t QK_Raster::Shade8(uint8_t index, uint32_t intensity) { return gShade8[index][intensity & 255]; }

bool QK_Raster::SpanSetup(const FixedEdge& left, const FixedEdge& right, int32_t* firstOut, int32_t* lastOut,
                          int64_t val[10], int64_t step[10]) const {
  int32_t first = floor_div(int64_t(left.v[eX]) - 32768, 65536) + 1;
  int32_t last = floor_div(int64_t(right.v[eX]) - 32768, 65536);
  if (last < first || first >= fDest.width || last < 0)
    return false;
  for (int a = 0; a < 10; ++a) {
    val[a] = left.v[a];
    step[a] = last == first ? 0 : (int64_t(right.v[a]) - left.v[a]) / (last - first);
  }
  if (first < 0) {
    for (int a = 0; a < 10; ++a)
      val[a] += step[a] * -first;
    first = 0;
  }
  *firstOut = first;
  *lastOut = std::min(last, fDest.width - 1);
  return true;
}

void QK_Raster::FillSpan(int32_t row, const FixedEdge& left, const FixedEdge& right, uint8_t kind) {
  const int32_t bpp = fDest.bytesPerPixel;
  if (bpp != 1 && bpp != 2 && bpp != 4)
    return;
  int32_t first, last;
  int64_t val[10], step[10];
  if (!SpanSetup(left, right, &first, &last, val, step))
    return;
  const bool fifteen = fDest.Bits() == 15;
  const uint16_t flat16 = fifteen ? fColor555 : fColor565;
  const bool textured = kind >= 7;
  if (textured && (!fTexture.data || fTextureRows.empty()))
    return;
  uint8_t* p = fDest.At(first, row);
  for (int32_t x = first; x <= last; ++x, p += bpp) {
    auto byte = [&](int a) { return static_cast<uint32_t>(std::clamp<int64_t>(val[a] >> 16, 0, 255)); };
    const uint32_t intensity = byte(eI), r = byte(eR), g = byte(eG), b = byte(eB), al = byte(eA);
    const uint16_t gouraud16 = fifteen ? static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))
                                       : static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    const uint8_t gouraud8 = fPaletteLookup ? fPaletteLookup[((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)] : 0;
    int32_t tx = static_cast<int32_t>(val[eU] >> 16), ty = static_cast<int32_t>(val[eV] >> 16);
    const bool inside = textured ? TexelAt(tx, ty) : true;
    switch (kind) {
      case RASTER_FLAT:
        WriteForm(p, fColor32, flat16, fColorIndex);
        break;
      case RASTER_SHADED:
        WriteForm(p, gShade32[fColorIndex][intensity], gShade16[fColorIndex][intensity], gShade8[fColorIndex][intensity]);
        break;
      case RASTER_GOURAUD:
        WriteForm(p, 0xFF000000u | (r << 16) | (g << 8) | b, gouraud16, gouraud8);
        break;
      case RASTER_GOURAUD_ALPHA:
        WriteForm(p, (al << 24) | (r << 16) | (g << 8) | b, gouraud16, gouraud8);
        break;
      case RASTER_PALETTE_TEXTURE_SHADED:
        if (inside && fTexture.bytesPerPixel == 1) {
          const uint8_t t = fTextureRows[static_cast<size_t>(ty)][tx];
          WriteForm(p, gShade32[t][intensity], gShade16[t][intensity], gShade8[t][intensity]);
        }
        break;
      case RASTER_TEXTURE_COPY:
      case RASTER_TEXTURE_AVERAGE:
      case RASTER_TEXTURE_DIFFERENCE:
      case RASTER_TEXTURE_CUTOUT:
      case RASTER_TEXTURE_BLEND:
      case RASTER_TEXTURE_BILINEAR: {
        if (fTexture.bytesPerPixel != bpp)
          break;
        if (kind == RASTER_TEXTURE_BILINEAR && bpp == 4) {
          rgb_color c;
          SampleBilinear(static_cast<int32_t>(val[eU]), static_cast<int32_t>(val[eV]), &c);
          if (c.a == 255)
            WriteForm(p, 0xFF000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b, 0, 0);
          else if (c.a != 0)
            QK_BlendPixel32(p, rgba_word(c.r, c.g, c.b, c.a));
          break;
        }
        if (!inside)
          break;
        const uint8_t* t = fTextureRows[static_cast<size_t>(ty)] + static_cast<long>(tx) * bpp;
        if (kind == RASTER_TEXTURE_COPY || (bpp != 4 && (kind == RASTER_TEXTURE_AVERAGE || kind == RASTER_TEXTURE_DIFFERENCE))) {
          std::memcpy(p, t, static_cast<size_t>(bpp));
        } else if (kind == RASTER_TEXTURE_AVERAGE) {
          if (p[3] == 0)
            std::memcpy(p, t, 4);
          else
            for (int c = 0; c < 4; ++c)
              p[c] = static_cast<uint8_t>(t[c] / 2 + p[c] / 2);
        } else if (kind == RASTER_TEXTURE_DIFFERENCE) {
          if (p[3] == 0) {
            std::memcpy(p, t, 4);
          } else {
            for (int c = 0; c < 3; ++c)
              p[c] = static_cast<uint8_t>(std::abs(t[c] - p[c]));
            p[3] = 255;
          }
        } else if (kind == RASTER_TEXTURE_BLEND && bpp == 4) {
          if (t[3] == 255)
            std::memcpy(p, t, 4);
          else if (t[3] != 0)
            QK_BlendPixel32(p, rgba_word(t[2], t[1], t[0], t[3]));
        } else {
          // Cut-out: 8-bit index not 0, 16-bit top bit set, 32-bit alpha not 0.
          bool opaque = false;
          if (bpp == 1)
            opaque = t[0] != 0;
          else if (bpp == 2)
            opaque = (t[1] & 0x80) != 0;
          else
            opaque = t[3] != 0;
          if (opaque)
            std::memcpy(p, t, static_cast<size_t>(bpp));
        }
        break;
      }
      default:
        return;
    }
    for (int a = 0; a < 10; ++a)
      val[a] += step[a];
  }
}

void QK_Raster::ScanSpan(int32_t row, const FloatEdge& left, const FloatEdge& right, uint8_t kind) {
  if (fDest.bytesPerPixel != 4)
    return;
  if (kind != RASTER_GOURAUD_ALPHA && kind != RASTER_CALLBACK && kind != RASTER_CALLBACK_BLEND &&
      kind != RASTER_TEXTURE_CUTOUT && kind != RASTER_TEXTURE_BLEND && kind != RASTER_TEXTURE_BILINEAR)
    return;
  if ((kind == RASTER_CALLBACK || kind == RASTER_CALLBACK_BLEND) && !fCallback)
    return;
  if (kind >= 7 && (!fTexture.data || fTexture.bytesPerPixel != 4))
    return;
  const float lx = left.v[eX], rx = right.v[eX];
  if (!(std::fabs(lx) < 1e8f && std::fabs(rx) < 1e8f))
    return;
  int32_t first = static_cast<int32_t>(std::floor(lx)) + 1;
  int32_t last = static_cast<int32_t>(std::floor(rx));
  if (last < first || first >= fDest.width || last < 0)
    return;
  float val[10], step[10];
  const float span = rx - lx;
  for (int a = 0; a < 10; ++a) {
    const float slope = span != 0.0f ? (right.v[a] - left.v[a]) / span : 0.0f;
    val[a] = left.v[a] + (static_cast<float>(first) - lx) * slope;
    const float atLast = left.v[a] + (static_cast<float>(last) - lx) * slope;
    step[a] = last == first ? 0.0f : (atLast - val[a]) / static_cast<float>(last - first);
  }
  if (first < 0) {
    for (int a = 0; a < 10; ++a)
      val[a] += step[a] * static_cast<float>(-first);
    first = 0;
  }
  last = std::min(last, fDest.width - 1);
  uint8_t* p = fDest.At(first, row);
  for (int32_t x = first; x <= last; ++x, p += 4) {
    switch (kind) {
      case RASTER_GOURAUD_ALPHA: {
        auto c = [&](int a) { return static_cast<uint32_t>(std::clamp(static_cast<int32_t>(val[a]), 0, 255)); };
        const uint32_t w = (c(eA) << 24) | (c(eR) << 16) | (c(eG) << 8) | c(eB);
        std::memcpy(p, &w, 4);
        break;
      }
      case RASTER_CALLBACK:
      case RASTER_CALLBACK_BLEND: {
        const uint32_t c = fCallback(val[eU], val[eV], fCallbackData);
        const uint8_t r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255, a = c >> 24;
        if (kind == RASTER_CALLBACK) {
          p[0] = b;
          p[1] = g;
          p[2] = r;
          p[3] = a;
        } else if (a != 0) {
          QK_BlendPixel32(p, c);
        }
        break;
      }
      case RASTER_TEXTURE_CUTOUT:
      case RASTER_TEXTURE_BLEND: {
        int32_t tx = qk_graphics::round_px(val[eU]), ty = qk_graphics::round_px(val[eV]);
        if (kind == RASTER_TEXTURE_BLEND) {
          tx = static_cast<int32_t>(val[eU]);
          ty = static_cast<int32_t>(val[eV]);
        }
        if (!TexelAt(tx, ty))
          break;
        const uint32_t t = Texel32(tx, ty);
        const uint32_t a = t >> 24;
        if (kind == RASTER_TEXTURE_CUTOUT) {
          if (a >= 128)
            std::memcpy(p, &t, 4);
        } else if (a == 255) {
          std::memcpy(p, &t, 4);
        } else if (a != 0) {
          QK_BlendPixel32(p, rgba_word((t >> 16) & 255, (t >> 8) & 255, t & 255, a));
        }
        break;
      }
      case RASTER_TEXTURE_BILINEAR: {
        const float u = val[eU], v = val[eV];
        if (fWrapMode == RASTER_WRAP_TRANSPARENT &&
            (u < 0.0f || v < 0.0f || u >= fTexture.width || v >= fTexture.height))
          break;
        const uint32_t t = QK_Pixels::SampleBilinear(fTexture, u, v, fWrapMode == RASTER_WRAP_REPEAT);
        const uint32_t a = t >> 24;
        if (a == 255)
          std::memcpy(p, &t, 4);
        else if (a != 0)
          QK_BlendPixel32(p, rgba_word((t >> 16) & 255, (t >> 8) & 255, t & 255, a));
        break;
      }
      default:
        return;
    }
    for (int a = 0; a < 10; ++a)
      val[a] += step[a];
  }
}

void QK_Raster::SampleBilinear(int32_t ui, int32_t vi, rgb_color* out) const {
  *out = rgb_color{0, 0, 0, 0};
  const int32_t w = fTexture.width, h = fTexture.height;
  if (!fTexture.data || fTexture.bytesPerPixel != 4 || w <= 0 || h <= 0 || fTextureRows.empty())
    return;
  float u = ui / 65536.0f, v = vi / 65536.0f;
  if (fWrapMode == RASTER_WRAP_REPEAT) {
    u = std::fmod(u, static_cast<float>(w));
    v = std::fmod(v, static_cast<float>(h));
    if (u < 0.0f)
      u += w;
    if (v < 0.0f)
      v += h;
  } else if (fWrapMode == RASTER_WRAP_TRANSPARENT && (u < 0.0f || u >= w || v < 0.0f || v > h)) {
    return;
  }
  // Every address is brought into the texture, so no read leaves it.
  const float fu = std::floor(u), fv = std::floor(v);
  const float fx = std::clamp(u - fu, 0.0f, 1.0f), fy = std::clamp(v - fv, 0.0f, 1.0f);
  auto wrap = [](int32_t i, int32_t n) { i %= n; return i < 0 ? i + n : i; };
  const int32_t x0 = wrap(static_cast<int32_t>(fu), w), x1 = wrap(static_cast<int32_t>(fu) + 1, w);
  const int32_t y0 = wrap(static_cast<int32_t>(fv), h), y1 = wrap(static_cast<int32_t>(fv) + 1, h);
  struct C {
    float c[3];
    float a;
  };
  auto get = [&](int32_t x, int32_t y) {
    const uint32_t t = Texel32(x, y);
    return C{{float((t >> 16) & 255), float((t >> 8) & 255), float(t & 255)}, float(t >> 24)};
  };
  auto mix = [](C p, C q, float f) {
    if (p.a == 0.0f)
      std::copy(q.c, q.c + 3, p.c);
    if (q.a == 0.0f)
      std::copy(p.c, p.c + 3, q.c);
    C r;
    for (int k = 0; k < 3; ++k)
      r.c[k] = p.c[k] + (q.c[k] - p.c[k]) * f;
    r.a = p.a + (q.a - p.a) * f;
    return r;
  };
  const C c01 = get(x0, y1), c11 = get(x1, y1);
  const C top = mix(get(x0, y0), get(x1, y0), fx);
  if (top.a == 0.0f && c01.a == 0.0f && c11.a == 0.0f)
    return;
  const C out2 = mix(top, mix(c01, c11, fx), fy);
  auto byte = [](float f) { return static_cast<uint8_t>(std::clamp(Round(f), 0, 255)); };
  *out = rgb_color{byte(out2.c[0]), byte(out2.c[1]), byte(out2.c[2]), byte(out2.a)};
}
