#include "graphics/raster/QK_Raster3D.h"

#include "graphics/QK_GraphicsUtil_p.h"
#include "graphics/pixels/QK_BlendTables.h"
#include "graphics/pixels/QK_PixelOps.h"

#include "foundation/QK_Math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

enum { eX = 0, eI = 1, eU = 2, eV = 3, eZ = 4, eW = 5, eR = 6, eG = 7, eB = 8, eA = 9 };
using P = QK_RasterPolygon;

// One Sutherland-Hodgman pass over the closed outline against the plane dist(v) >= 0.
template <class Dist>
void clip_pass(QK_RasterPolygon* p, Dist dist) {
  float out[2 * P::kMaxVertices][11];
  int32_t n = 0;
  const int32_t count = std::min(p->count, P::kMaxVertices);
  for (int32_t i = 0; i < count; ++i) {
    const float* a = p->vertices[i];
    const float* b = p->vertices[(i + 1) % count];
    const float da = dist(a), db = dist(b);
    if (da >= 0.0f && n < 2 * P::kMaxVertices)
      std::copy(a, a + 11, out[n++]);
    if ((da >= 0.0f) != (db >= 0.0f) && n < 2 * P::kMaxVertices) {
      const float t = da / (da - db);
      for (int k = 0; k < 11; ++k)
        out[n][k] = a[k] + (b[k] - a[k]) * t;
      ++n;
    }
  }
  // A clipped outline holds at most twice its vertices; the record keeps the first eight.
  p->count = std::min(n, P::kMaxVertices);
  for (int32_t i = 0; i < p->count; ++i)
    std::copy(out[i], out[i] + 11, p->vertices[i]);
}

inline uint32_t band(uint32_t c, uint32_t intensity) {
  return intensity < 128 ? c / 2 : intensity < 192 ? c * 3 / 4 : c;
}

}  // namespace

void QK_Raster3D::SetPixelBuffer(const QK_PixelBuffer& dest, const QK_Palette* palette) {
  QK_Raster::SetPixelBuffer(dest, palette);
  if (fDepthWidth == fDest.width && fDepthHeight == fDest.height && !fDepth.empty())
    return;
  fDepth.clear();
  fDepthWidth = fDepthHeight = 0;
  if (fDest.width <= 0 || fDest.height <= 0)
    return;
  fDepthWidth = fDest.width;
  fDepthHeight = fDest.height;
  // Fresh rows are always cleared: leaving them unset would only expose undefined depths.
  fDepth.assign(static_cast<size_t>(fDepthWidth) * fDepthHeight, kFarDepth);
}

void QK_Raster3D::SetColor(int32_t r, int32_t g, int32_t b) {
  fColor = rgb_color{uint8_t(r), uint8_t(g), uint8_t(b), 255};
  QK_Raster::SetColor(r, g, b);
}

void QK_Raster3D::ClearDepth() { std::fill(fDepth.begin(), fDepth.end(), kFarDepth); }

int32_t QK_Raster3D::DepthAt(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= fDepthWidth || y >= fDepthHeight)
    return kFarDepth;
  return fDepth[static_cast<size_t>(y) * fDepthWidth + x];
}

void QK_Raster3D::SetDepthAt(int32_t x, int32_t y, int32_t depth) {
  if (x >= 0 && y >= 0 && x < fDepthWidth && y < fDepthHeight)
    fDepth[static_cast<size_t>(y) * fDepthWidth + x] = depth;
}

bool QK_Raster3D::FillPolygon(QK_RasterPolygon* p) {
  const bool twoVertices = p->count == 2;
  auto planes = {+[](const float* v) { return v[P::kW] - v[P::kZ]; }, +[](const float* v) { return v[P::kW] + v[P::kZ]; },
                 +[](const float* v) { return v[P::kW] - v[P::kY]; }, +[](const float* v) { return v[P::kW] + v[P::kY]; }};
  for (auto plane : planes) {
    clip_pass(p, plane);
    if (p->count < 3)
      break;
  }
  if (p->count < 3) {
    if (twoVertices && p->count == 2)
      DrawLine(*p);
    return true;
  }
  if (fDest.bytesPerPixel != 4) {
    if (p->kind == RASTER3D_TEXTURE_BILINEAR_TESTED)
      p->kind = RASTER3D_TEXTURE_MASKED;
    else if (p->kind == RASTER3D_PERSPECTIVE_BILINEAR)
      p->kind = RASTER3D_PERSPECTIVE;
  }
  const bool perspective = p->kind == RASTER3D_PERSPECTIVE || p->kind == RASTER3D_PERSPECTIVE_BILINEAR;
  for (int32_t i = 0; i < p->count; ++i) {
    float* v = p->vertices[i];
    const float q = v[P::kW] != 0.0f ? 1.0f / v[P::kW] : 1e6f;
    v[P::kX] *= q;
    v[P::kY] *= q;
    v[P::kZ] *= q;
    if (perspective) {
      v[P::kU] *= fTexture.width * q;
      v[P::kV] *= fTexture.height * q;
    }
    v[P::kW] = q;
  }
  if (fCullBackFaces) {
    const float* a = p->vertices[0];
    const float* b = p->vertices[1];
    const float* c = p->vertices[2];
    const float h = (c[P::kY] - b[P::kY]) * (a[P::kX] - b[P::kX]) - (c[P::kX] - b[P::kX]) * (a[P::kY] - b[P::kY]);
    // Counter-clockwise in y-up coordinates faces the viewer; flip winding swaps the sides.
    const bool facing = fFlipWinding ? h > 0.0f : h < 0.0f;
    if (!facing) {
      for (int32_t i = 0; i < p->count; ++i)
        p->vertices[i][P::kI] *= 255.0f;
      return false;
    }
  }
  if (fDepth.empty())
    return false;
  return QK_Raster::FillPolygon(p);
}

bool QK_Raster3D::MaskAllows(int32_t tx, int32_t ty) const {
  if (!fMask.data || fMaskRows.empty() || fTexture.width <= 0 || fTexture.height <= 0)
    return true;
  auto wrap = [](int32_t i, int32_t n) { i %= n; return i < 0 ? i + n : i; };
  const int32_t mx = wrap(Round(static_cast<float>(tx) * fMask.width / fTexture.width), fMask.width);
  const int32_t my = wrap(Round(static_cast<float>(ty) * fMask.height / fTexture.height), fMask.height);
  const uint8_t* m = fMaskRows[static_cast<size_t>(my)] + static_cast<long>(mx) * fMask.bytesPerPixel;
  const uint8_t red = fMask.bytesPerPixel >= 3 ? m[2] : m[0];
  return red >= 128;
}

void QK_Raster3D::FillSpan(int32_t row, const FixedEdge& left, const FixedEdge& right, uint8_t kind) {
  const int32_t bpp = fDest.bytesPerPixel;
  if ((bpp != 1 && bpp != 2 && bpp != 4) || fDepth.empty() || row < 0 || row >= fDepthHeight)
    return;
  const bool textured = kind >= 7;
  if (textured && (!fTexture.data || fTextureRows.empty() || fTexture.bytesPerPixel != (bpp == 4 ? 4 : bpp)))
    return;
  if (kind == 5 || kind == 6 || (kind >= 10 && kind <= 14) || kind > 17)
    return;
  int32_t first, last;
  int64_t val[10], step[10];
  if (!SpanSetup(left, right, &first, &last, val, step))
    return;
  const bool fifteen = fDest.Bits() == 15;
  int32_t* depth = &fDepth[static_cast<size_t>(row) * fDepthWidth];
  uint8_t* p = fDest.At(first, row);
  for (int32_t x = first; x <= last; ++x, p += bpp) {
    const int32_t z = static_cast<int32_t>(std::clamp<int64_t>(val[eZ], INT32_MIN, INT32_MAX));
    auto advance = [&] {
      for (int a = 0; a < 10; ++a)
        val[a] += step[a];
    };
    if (x >= fDepthWidth || depth[x] >= z) {
      advance();
      continue;
    }
    auto byte = [&](int a) { return static_cast<uint32_t>(std::clamp<int64_t>(val[a] >> 16, 0, 255)); };
    const uint32_t intensity = byte(eI), r = byte(eR), g = byte(eG), b = byte(eB);
    int32_t tx = static_cast<int32_t>(val[eU] >> 16), ty = static_cast<int32_t>(val[eV] >> 16);
    bool draw = true;
    uint32_t word = 0;  // 32-bit pixel 0xAARRGGBB to write
    if (kind == RASTER3D_PERSPECTIVE || kind == RASTER3D_PERSPECTIVE_BILINEAR) {
      const float q = static_cast<float>(val[eW]) / 65536.0f;
      const float u = q != 0.0f ? static_cast<float>(val[eU]) / 65536.0f / q : 0.0f;
      const float v = q != 0.0f ? static_cast<float>(val[eV]) / 65536.0f / q : 0.0f;
      const float maxU = fTexture.width - 1.0f, maxV = fTexture.height - 1.0f;
      if (kind == RASTER3D_PERSPECTIVE_BILINEAR) {
        const uint32_t t = QK_Pixels::SampleBilinear(fTexture, std::clamp(u, 0.0f, maxU), std::clamp(v, 0.0f, maxV), false);
        word = 0xFF000000u | (t & 0xFFFFFF);
      } else {
        tx = std::clamp(Round(std::clamp(u, -1e6f, 1e6f)), 0, fTexture.width - 1);
        ty = std::clamp(Round(std::clamp(v, -1e6f, 1e6f)), 0, fTexture.height - 1);
        const uint8_t* t = fTextureRows[static_cast<size_t>(ty)] + static_cast<long>(tx) * bpp;
        if (bpp != 4) {
          std::memcpy(p, t, static_cast<size_t>(bpp));
          depth[x] = z;
          advance();
          continue;
        }
        std::memcpy(&word, t, 4);
      }
    } else if (textured) {
      if (!TexelAt(tx, ty) || !MaskAllows(tx, ty)) {
        advance();
        continue;
      }
      const uint8_t* t = fTextureRows[static_cast<size_t>(ty)] + static_cast<long>(tx) * fTexture.bytesPerPixel;
      if (bpp != 4) {
        if (kind == RASTER3D_TEXTURE_SHADED) {
          draw = false;
        } else {
          std::memcpy(p, t, static_cast<size_t>(bpp));
          depth[x] = z;
          advance();
          continue;
        }
      } else if (kind == RASTER3D_TEXTURE_BILINEAR_TESTED) {
        rgb_color c;
        SampleBilinear(static_cast<int32_t>(val[eU]), static_cast<int32_t>(val[eV]), &c);
        draw = c.a >= 129;
        word = 0xFF000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
      } else {
        const uint32_t tb = t[0], tg = t[1], tr = t[2], ta = t[3];
        if (kind == RASTER3D_TEXTURE_SHADED)
          word = (ta << 24) | (uint32_t(QK_Mul(intensity, tr)) << 16) | (uint32_t(QK_Mul(intensity, tg)) << 8) | QK_Mul(intensity, tb);
        else if (kind == RASTER3D_TEXTURE_BANDED)
          word = (ta << 24) | (band(tr, intensity) << 16) | (band(tg, intensity) << 8) | band(tb, intensity);
        else
          word = (ta << 24) | (tr << 16) | (tg << 8) | tb;
      }
    } else if (bpp == 4) {
      switch (kind) {
        case RASTER_FLAT: word = fColor32; break;
        case RASTER_SHADED:
          word = 0xFF000000u | (uint32_t(QK_Mul(intensity, fColor.r)) << 16) | (uint32_t(QK_Mul(intensity, fColor.g)) << 8) |
                 QK_Mul(intensity, fColor.b);
          break;
        case RASTER3D_BANDED:
          word = 0xFF000000u | (band(fColor.r, intensity) << 16) | (band(fColor.g, intensity) << 8) | band(fColor.b, intensity);
          break;
        default: word = 0xFF000000u | (r << 16) | (g << 8) | b; break;  // Gouraud 2 and 3
      }
    } else {
      const uint16_t g555 = static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
      const uint16_t g565 = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
      const uint8_t gIndex = fPaletteLookup ? fPaletteLookup[g555] : 0;
      switch (kind) {
        case RASTER_FLAT: WriteForm(p, 0, fifteen ? fColor555 : fColor565, fColorIndex); break;
        case RASTER_SHADED:
        case RASTER3D_BANDED: WriteForm(p, 0, Shade16(fColorIndex, intensity), Shade8(fColorIndex, intensity)); break;
        default: WriteForm(p, 0, fifteen ? g555 : g565, gIndex); break;
      }
      depth[x] = z;
      advance();
      continue;
    }
    if (draw) {
      std::memcpy(p, &word, 4);
      depth[x] = z;
    }
    advance();
  }
}

void QK_Raster3D::DrawLine(const QK_RasterPolygon& poly) {
  if (fDest.bytesPerPixel != 4 || fDepth.empty())
    return;
  float fx[2], fy[2], pz[2];
  for (int i = 0; i < 2; ++i) {
    const float* v = poly.vertices[i];
    const float q = v[P::kW] != 0.0f ? 1.0f / v[P::kW] : 1e6f;
    fx[i] = v[P::kX] * q * fHalfHeight + fHalfWidth;
    fy[i] = fHalfHeight - v[P::kY] * q * fHalfHeight;
    pz[i] = std::clamp(v[P::kZ] * q * 32768.0f, -32768.0f, 32768.0f);
    if (!(std::fabs(fx[i]) < 1e30f && std::fabs(fy[i]) < 1e30f))
      return;
  }
  // Ends far outside the destination are first brought within a margin of it (Liang-Barsky,
  // depth along), so that a wild line costs no more than a long one.
  const float margin = 1024.0f;
  const float lo[2] = {-margin, -margin}, hi[2] = {fDest.width + margin, fDest.height + margin};
  float t0 = 0.0f, t1 = 1.0f;
  const float d[2] = {fx[1] - fx[0], fy[1] - fy[0]}, o[2] = {fx[0], fy[0]};
  for (int axis = 0; axis < 2; ++axis) {
    if (d[axis] == 0.0f) {
      if (o[axis] < lo[axis] || o[axis] > hi[axis])
        return;
      continue;
    }
    float ta = (lo[axis] - o[axis]) / d[axis], tb = (hi[axis] - o[axis]) / d[axis];
    if (ta > tb)
      std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
  }
  if (t0 > t1)
    return;
  if (t0 > 0.0f || t1 < 1.0f) {
    const float z0 = pz[0] + (pz[1] - pz[0]) * t0, z1 = pz[0] + (pz[1] - pz[0]) * t1;
    const float x0 = o[0] + d[0] * t0, y0 = o[1] + d[1] * t0, x1 = o[0] + d[0] * t1, y1 = o[1] + d[1] * t1;
    fx[0] = x0;
    fy[0] = y0;
    fx[1] = x1;
    fy[1] = y1;
    pz[0] = z0;
    pz[1] = z1;
  }
  int32_t px[2], py[2];
  for (int i = 0; i < 2; ++i) {
    px[i] = Round(fx[i]);
    py[i] = Round(fy[i]);
  }
  const int32_t dx = std::abs(px[1] - px[0]), dy = std::abs(py[1] - py[0]);
  const int32_t major = std::max(dx, dy);
  const int64_t zStep = major > 0 ? static_cast<int64_t>((pz[1] - pz[0]) / major * 65536.0f) : 0;
  int64_t z = static_cast<int64_t>(pz[0] * 65536.0f);
  const int64_t bias = 20 * 65536;
  qk_graphics::bresenham_walk(px[0], py[0], px[1], py[1], false, [&](int32_t x, int32_t y) {
    if (x >= 0 && y >= 0 && x < fDest.width && y < fDest.height) {
      int32_t& stored = fDepth[static_cast<size_t>(y) * fDepthWidth + x];
      if (stored < z + bias) {
        stored = static_cast<int32_t>(z);
        if (fLineWidth < 2) {
          std::memcpy(fDest.At(x, y), &fColor32, 4);
        } else {
          const int32_t h = fLineWidth / 2;
          QK_Pixels::FillRect(fDest, QK_Rect(x - h, y - h, x - h + fLineWidth - 1, y - h + fLineWidth - 1), fColor);
        }
      }
    }
    z += zStep;
  });
}
