#include "graphics/XGraphics.h"

#include "graphics/QK_GraphicsUtil_p.h"
#include "graphics/images/QK_BaseImage.h"
#include "graphics/pixels/QK_BlendTables.h"
#include "graphics/pixels/QK_PixelOps.h"
#include "graphics/raster/QK_Raster3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int32_t QK_GridStyle = 0;

namespace {

enum { eX = 0, eU = 2, eV = 3 };

uint8_t mul(uint32_t a, uint32_t c) { return QK_MulTable[a & 255][c & 255]; }

// Source-over of colour (b, g, r) at alpha a onto p; the alpha grows by a.
void blend_over(uint8_t* p, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  const uint8_t inv = uint8_t(255 - a);
  p[0] = uint8_t(mul(a, b) + mul(inv, p[0]));
  p[1] = uint8_t(mul(a, g) + mul(inv, p[1]));
  p[2] = uint8_t(mul(a, r) + mul(inv, p[2]));
  p[3] = uint8_t(std::min(255, p[3] + a));
}

}  // namespace

// The span stage of XGraphics' textured fills: the generic rasteriser prepares, rejects and
// walks the polygon; these spans apply the context's opacity, tint, stippling and masks.
class XTextureRaster : public QK_Raster {
public:
  explicit XTextureRaster(XGraphics* owner) : fOwner(owner) {}

  void FillSpan(int32_t row, const FixedEdge& left, const FixedEdge& right, uint8_t kind) override;
  void ScanSpan(int32_t row, const FloatEdge& left, const FloatEdge& right, uint8_t kind) override;

private:
  // The texel at (tx, ty) after the wrap mode (every address lands in the source), or false.
  bool Texel(int32_t tx, int32_t ty, uint8_t out[4]) const;
  bool Opaque(const uint8_t t[4]) const;
  void Tint(uint8_t t[4]) const;
  // Writes texel t over p at the texel's alpha times the colour's (tinted first).
  void WithOpacity(uint8_t* p, uint8_t t[4]) const;
  void TexturedPixel(uint8_t* p, const uint8_t t[4], uint8_t kind, int32_t x, int32_t row,
                     int64_t u, int64_t v) const;

  XGraphics* fOwner;
};

bool XTextureRaster::Texel(int32_t tx, int32_t ty, uint8_t out[4]) const {
  if (!TexelAt(tx, ty)) return false;
  const uint8_t* p = fTexture.At(tx, ty);
  std::memset(out, 0, 4);
  switch (fTexture.bytesPerPixel) {
    case 4: std::memcpy(out, p, 4); break;
    case 2: { uint16_t w; std::memcpy(&w, p, 2); out[3] = w & 0x8000 ? 255 : 0; break; }
    case 1: out[3] = *p ? 255 : 0; out[0] = out[1] = out[2] = *p; break;
    default: return false;
  }
  return true;
}

bool XTextureRaster::Opaque(const uint8_t t[4]) const { return t[3] >= 128; }

void XTextureRaster::Tint(uint8_t t[4]) const {
  if (!fOwner->fTint) return;
  const uint8_t g = uint8_t((t[0] + t[1] + t[2]) / 3);
  const rgb_color c = fOwner->fTintColor;
  const uint8_t a = c.a, inv = uint8_t(255 - a);
  t[0] = uint8_t(mul(a, c.b) + mul(inv, g));
  t[1] = uint8_t(mul(a, c.g) + mul(inv, g));
  t[2] = uint8_t(mul(a, c.r) + mul(inv, g));
}

void XTextureRaster::WithOpacity(uint8_t* p, uint8_t t[4]) const {
  // Opacity is the texel's alpha times the current colour's; half is a plain average.
  const uint8_t a = mul(t[3], fOwner->fColor.a);
  if (a == 0) return;
  Tint(t);
  if (a == 255) {
    std::memcpy(p, t, 4);
  } else if (a == 128) {
    const uint8_t alpha = t[3];
    for (int k = 0; k < 4; ++k) p[k] = uint8_t((t[k] >> 1) + (p[k] >> 1));
    p[3] = uint8_t(std::min(255, p[3] + alpha));
  } else {
    blend_over(p, t[0], t[1], t[2], a);
  }
}

void XTextureRaster::FillSpan(int32_t row, const FixedEdge& left, const FixedEdge& right,
                              uint8_t kind) {
  if (kind != RASTER_TEXTURE_CUTOUT && kind != RASTER_TEXTURE_BILINEAR) return;
  if (!fTexture.data) return;
  int32_t first, last;
  int64_t val[10], step[10];
  if (!SpanSetup(left, right, &first, &last, val, step)) return;
  const int32_t mode = fOwner->fMaskingMode;
  const bool textured = mode == 1 || mode == 2 || mode == 12 || mode == 17 ||
                        !(mode == 4 || mode == 8 || mode == 16 || mode == 20);
  const bool insideMask = mode == 4 || mode == 20;
  const bool maskSpan = mode == 8 || mode == 12 || mode == 16 || mode == 17 || mode == 20;
  const bool setBit = (mode & 8) != 0;
  std::vector<uint8_t>& mask = fOwner->fMask;
  const bool hasMask = mask.size() == size_t(fDest.width) * size_t(fDest.height);
  const int32_t bpp = fDest.bytesPerPixel;
  for (int32_t x = first; x <= last; ++x) {
    const int64_t u = val[eU], v = val[eV];
    for (int a = 0; a < 10; ++a) val[a] += step[a];
    uint8_t* p = fDest.At(x, row);
    uint8_t* m = hasMask ? &mask[size_t(row) * size_t(fDest.width) + size_t(x)] : nullptr;
    uint8_t t[4];
    const bool have = Texel(int32_t(u >> 16), int32_t(v >> 16), t);
    if (insideMask) {
      if (m && (*m & fOwner->fActiveMaskBits) == fOwner->fActiveMaskBits && have) {
        if (kind == RASTER_TEXTURE_BILINEAR && bpp == 4) {
          const uint8_t a = mul(t[3], fOwner->fColor.a);
          if (a > 0) blend_over(p, t[0], t[1], t[2], a);
        } else if (Opaque(t)) {
          WriteForm(p, uint32_t(t[3]) << 24 | uint32_t(t[2]) << 16 | uint32_t(t[1]) << 8 | t[0],
                    0, t[0]);
        }
      }
    } else if (textured) {
      TexturedPixel(p, t, have ? kind : 0, x, row, u, v);
    }
    if (maskSpan && m && have && Opaque(t))
      *m = setBit ? uint8_t(*m | fOwner->fMaskBit) : uint8_t(*m & fOwner->fMaskBitInverted);
  }
}

void XTextureRaster::TexturedPixel(uint8_t* p, const uint8_t t0[4], uint8_t kind, int32_t x,
                                   int32_t row, int64_t u, int64_t v) const {
  if (kind == 0) return;
  uint8_t t[4] = {t0[0], t0[1], t0[2], t0[3]};
  const int32_t bpp = fDest.bytesPerPixel;
  if (kind == RASTER_TEXTURE_BILINEAR && bpp == 4) {
    if (fOwner->fDirectCompositing) {
      // Bilinear, neighbours taken inside the source.
      const float su = float(u) / 65536.0f, sv = float(v) / 65536.0f;
      const uint32_t s = QK_Pixels::SampleBilinear(fTexture, su, sv, true);
      const uint8_t a = uint8_t(s >> 24), r = uint8_t(s >> 16), g = uint8_t(s >> 8), b = uint8_t(s);
      if (a == 0) return;
      if (a == 255) {
        p[0] = b; p[1] = g; p[2] = r; p[3] = 255;
      } else if (p[3] == 0) {
        p[0] = b; p[1] = g; p[2] = r; p[3] = a;
      } else {
        blend_over(p, b, g, r, a);
      }
      return;
    }
    if (fOwner->fMaskingMode == 2) {
      if ((row & 4) != (x & 4) || t[3] == 0) return;
      if (t[3] == 255) std::memcpy(p, t, 4);
      else blend_over(p, t[0], t[1], t[2], t[3]);
      return;
    }
    WithOpacity(p, t);
    return;
  }
  // Cut-out: the nearest texel where it counts as opaque.
  if (!Opaque(t)) return;
  if (bpp == 4) Tint(t);
  const uint32_t word = uint32_t(t[3]) << 24 | uint32_t(t[2]) << 16 | uint32_t(t[1]) << 8 | t[0];
  const uint16_t w16 = uint16_t(((t[2] >> 3) << 11) | ((t[1] >> 2) << 5) | (t[0] >> 3));
  WriteForm(p, word, w16, QK_Pixels::PaletteIndex(QK_Pixels::DefaultPalette(), t[2], t[1], t[0]));
}

void XTextureRaster::ScanSpan(int32_t row, const FloatEdge& left, const FloatEdge& right,
                              uint8_t kind) {
  if (fDest.bytesPerPixel != 4 || !fTexture.data || fTexture.bytesPerPixel != 4) return;
  if (kind != RASTER_TEXTURE_CUTOUT && kind != RASTER_TEXTURE_BILINEAR) return;
  const int32_t mode = fOwner->fMaskingMode;
  if (!(mode == 1 || mode == 2 || (mode & 1) || ((mode & 4) && (mode & 8)))) return;
  const float lx = left.v[eX], rx = right.v[eX];
  if (!(std::fabs(lx) < 1e8f && std::fabs(rx) < 1e8f)) return;
  int32_t first = int32_t(std::floor(lx)) + 1, last = int32_t(std::floor(rx));
  if (last < first || first >= fDest.width || last < 0) return;
  const float span = rx - lx;
  const float du = span != 0 ? (right.v[eU] - left.v[eU]) / span : 0.0f;
  const float dv = span != 0 ? (right.v[eV] - left.v[eV]) / span : 0.0f;
  first = std::max(first, 0);
  last = std::min(last, fDest.width - 1);
  for (int32_t x = first; x <= last; ++x) {
    const float u = left.v[eU] + (float(x) - lx) * du, v = left.v[eV] + (float(x) - lx) * dv;
    uint8_t* p = fDest.At(x, row);
    if (kind == RASTER_TEXTURE_CUTOUT) {
      uint8_t t[4];
      if (!Texel(qk_graphics::round_px(u), qk_graphics::round_px(v), t) || t[3] < 128) continue;
      Tint(t);
      std::memcpy(p, t, 4);
      continue;
    }
    const uint32_t s = QK_Pixels::SampleBilinear(fTexture, u, v, false);
    uint8_t t[4] = {uint8_t(s), uint8_t(s >> 8), uint8_t(s >> 16), uint8_t(s >> 24)};
    if (fOwner->fDirectCompositing) {
      const uint8_t a = t[3];
      if (a == 0) continue;
      if (a == 255) {
        std::memcpy(p, t, 4);
        continue;
      }
      const uint8_t inv = uint8_t(255 - a);
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(mul(a, t[k]) + mul(inv, p[k]));
      p[3] = uint8_t(std::min(255, p[3] + mul(a, uint8_t(255 - p[3]))));
      continue;
    }
    WithOpacity(p, t);
  }
}

// ==== XGraphics ==================================================================================

XGraphics::XGraphics() : fTextureRaster(std::make_unique<XTextureRaster>(this)) {}
XGraphics::XGraphics(const QK_PixelBuffer& buffer)
    : QK_Graphics_OpenGL_Fixed(buffer), fTextureRaster(std::make_unique<XTextureRaster>(this)) {
  fXHalfWidth = buffer.width * 0.5f;
  fXHalfHeight = buffer.height * 0.5f;
}
XGraphics::~XGraphics() = default;

int32_t XGraphics::SetPixelBuffer(const QK_PixelBuffer* buffer) {
  const int32_t result = QK_Graphics_OpenGL_Fixed::SetPixelBuffer(buffer);
  if (result == 0) {
    fXHalfWidth = buffer->width * 0.5f;
    fXHalfHeight = buffer->height * 0.5f;
  }
  return result;
}

void XGraphics::BeginDraw() {
  QK_Graphics_OpenGL_Fixed::BeginDraw();
  if (fRaster3D) {
    fRaster3D->fClearOnAttach = !OpenGLMode();
    fRaster3D->SetPixelBuffer(fBuffer, nullptr);
    if (!OpenGLMode()) fRaster3D->ClearDepth();
  }
}

QK_Raster3D* XGraphics::Get3DRaster() {
  const bool fresh = !fRaster3D;
  if (fresh) fRaster3D = std::make_unique<QK_Raster3D>();
  fRaster3D->fClearOnAttach = !OpenGLMode();
  fRaster3D->SetPixelBuffer(fBuffer, nullptr);
  if (fresh && !OpenGLMode()) fRaster3D->ClearDepth();
  return fRaster3D.get();
}

QK_Matrix& XGraphics::Get3DMatrix(QK_Matrix* out, bool withView) const {
  out->Identity();
  const float w = float(fBuffer.width), h = float(fBuffer.height);
  out->Translate(w / 2, h / 2, 0);
  out->Scale(h / 2, -h / 2, 1);
  if (withView) {
    out->Scale(fViewZoom, fViewZoom, 1);
    out->Translate(fViewOffset.x, fViewOffset.y, 0);
  }
  out->Invert();
  out->Multiply(Matrix());
  return *out;
}

void XGraphics::SetDepthProbe(const QK_Point& point, int32_t radius) {
  fProbePoint = point;
  if (point.x < 0 || point.y < 0 || point.x > fBuffer.width - 1 || point.y > fBuffer.height - 1) {
    fProbePoint = QK_Point(-1, -1);
    return;
  }
  fProbeSquare[0] = std::max(0, point.x - radius);
  fProbeSquare[1] = std::min(fBuffer.width - 1, point.x + radius);
  fProbeSquare[2] = std::max(0, point.y - radius);
  fProbeSquare[3] = std::min(fBuffer.height - 1, point.y + radius);
  fProbeDepth = fRaster3D ? fRaster3D->DepthAt(fProbeSquare[0], fProbeSquare[2])
                          : QK_Raster3D::kFarDepth;
}

bool XGraphics::DepthProbeChanged() {
  if (fProbePoint.x < 0 || !fRaster3D) return false;
  bool changed = false;
  for (int32_t y = fProbeSquare[2]; y <= fProbeSquare[3]; ++y)
    for (int32_t x = fProbeSquare[0]; x <= fProbeSquare[1]; ++x) {
      const int32_t d = fRaster3D->DepthAt(x, y);
      if (d == fProbeDepth) continue;
      fProbeDepth = d;
      for (int32_t j = fProbeSquare[2]; j <= fProbeSquare[3]; ++j)
        for (int32_t i = fProbeSquare[0]; i <= fProbeSquare[1]; ++i) fRaster3D->SetDepthAt(i, j, d);
      changed = true;
    }
  return changed;
}

bool XGraphics::IsMirrored() const {
  QK_Vector2 X(1, 0), Y(0, 1), O(0, 0);
  Matrix().Transform(X);
  Matrix().Transform(Y);
  Matrix().Transform(O);
  return (X.x - O.x) * (Y.y - O.y) - (X.y - O.y) * (Y.x - O.x) >= 0;
}

void XGraphics::DrawOriginArrows(float x, float y) {
  DrawLine(x - 0.1f, y, x + 0.1f, y);
  DrawLine(x + 0.1f, y, x + 0.08f, y + 0.02f);
  DrawLine(x + 0.1f, y, x + 0.08f, y - 0.02f);
  DrawLine(x, y - 0.1f, x, y + 0.1f);
  DrawLine(x, y + 0.1f, x + 0.02f, y + 0.08f);
  DrawLine(x, y + 0.1f, x - 0.02f, y + 0.08f);
}

void XGraphics::DrawGrid(float s) {
  if (!(s > 1e-4f)) return;
  const int32_t k0 = int32_t(std::floor(-25.0f / s)), k1 = int32_t(25.0f / s) + 1;
  const float end = float(k1) * s;
  if (QK_GridStyle == 1) {
    for (int32_t k = 1; float(k) * s < end; ++k) FrameCircle(QK_Vector2(0, 0), float(k) * s);
    for (float a = 0; a < 6.2821856f; a += 0.2617994f)
      DrawLine(0, 0, end * std::cos(a), end * std::sin(a));
    return;
  }
  for (int32_t k = k0; float(k) * s < end; ++k) DrawLine(float(k) * s, -25, float(k) * s, 25);
  if (QK_GridStyle == 0) {
    for (int32_t k = k0; float(k) * s < end; ++k) DrawLine(-25, float(k) * s, 25, float(k) * s);
    return;
  }
  const float c120 = std::cos(2.0943951f), s120 = std::sin(2.0943951f);
  const float c30 = std::cos(0.5235988f), s30 = std::sin(0.5235988f);
  for (int32_t k = k0; float(k) * s < end; ++k) {
    const float d = float(k) * s;
    DrawLine(d * c120 - 25 * c30, d * s120 - 25 * s30, d * c120 + 25 * c30, d * s120 + 25 * s30);
    DrawLine(d * c120 - 25 * c30, -d * s120 + 25 * s30, d * c120 + 25 * c30, -d * s120 - 25 * s30);
  }
}

void XGraphics::SetSourcePixels(const QK_PixelBuffer* buffer) {
  if (buffer && fSource.data && buffer->data == fSource.data && buffer->width == fSource.width &&
      buffer->height == fSource.height)
    return;
  if (!buffer || !buffer->data) {
    fSource = QK_PixelBuffer();
    fSourceRows.clear();
    fSourceRows.shrink_to_fit();
    return;
  }
  fSource = QK_Pixels::Packed(*buffer);
  if (fSourceRows.size() < size_t(fSource.height)) fSourceRows.resize(size_t(fSource.height));
  for (int32_t y = 0; y < fSource.height; ++y) fSourceRows[size_t(y)] = fSource.At(0, y);
}

bool XGraphics::FillPolygon(QK_RasterPolygon* polygon, bool alreadyTransformed) {
  if (!polygon || polygon->count < 1) return false;
  if (!alreadyTransformed) {
    const float hw = fBuffer.width / 2.0f, hh = fBuffer.height / 2.0f;
    for (int32_t i = 0; i < polygon->count; ++i) {
      float* v = polygon->vertices[i];
      const float in[4] = {v[QK_RasterPolygon::kX], v[QK_RasterPolygon::kY], 0, 1};
      float out[4];
      Matrix().TransformVector4(in, out);
      if (!(out[3] > 0)) return false;
      v[QK_RasterPolygon::kX] = (out[0] / out[3] - hw) / hh;
      v[QK_RasterPolygon::kY] = (hh - out[1] / out[3]) / hh;
    }
  }
  if (OpenGLMode() && (polygon->count == 3 || polygon->count == 4))
    return QK_Graphics_OpenGL_Fixed::FillPolygon(polygon, true);
  return FillSoftware(polygon, false);
}

bool XGraphics::ScanPolygon(QK_RasterPolygon* polygon) {
  if (!polygon || polygon->count < 1) return false;
  if (OpenGLMode() && (polygon->count == 3 || polygon->count == 4))
    return QK_Graphics_OpenGL_Fixed::FillPolygon(polygon, true);
  return FillSoftware(polygon, true);
}

bool XGraphics::FillSoftware(QK_RasterPolygon* polygon, bool floating) {
  if (!HasPixels()) return false;
  if (polygon->kind >= 7 && fBrushSet) {
    int32_t level = 0;
    if (floating && fBrushSet->count > 1) {
      // The smallest level still larger than the stamp.
      float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
      for (int32_t i = 0; i < polygon->count; ++i) {
        const float x = polygon->vertices[i][QK_RasterPolygon::kX] * fXHalfHeight + fXHalfWidth;
        const float y = fXHalfHeight - polygon->vertices[i][QK_RasterPolygon::kY] * fXHalfHeight;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
      const int32_t w = int32_t(maxX - minX), h = int32_t(maxY - minY);
      for (int32_t i = fBrushSet->count - 1; i >= 1; --i) {
        const QK_BaseImage& image = fBrushSet->images[i];
        if (image.Width() > w && image.Height() > h) {
          level = i;
          break;
        }
      }
    }
    SetSourcePixels(fBrushSet->count > 0 ? &fBrushSet->images[level].PixelBuffer() : nullptr);
  }
  fTextureRaster->SetPixelBuffer(fBuffer, nullptr);
  fTextureRaster->SetTexture(fSource.data ? &fSource : nullptr);
  fTextureRaster->fWrapMode = fWrapMode == 2 ? RASTER_WRAP_TRANSPARENT : RASTER_WRAP_CLAMP;
  return floating ? fTextureRaster->ScanPolygon(polygon) : fTextureRaster->FillPolygon(polygon);
}

bool XGraphics::EndShape() {
  if (!fCollectingCurves) return QK_Graphics_OpenGL_Fixed::EndShape();
  // Chained as the base does, replayed with contour breaks.
  ChainCollectedCurves();
  fCollectingCurves = false;
  std::vector<CollectedCurve> curves;
  curves.swap(fCurves);
  const bool along = fJitter && fJitterAlongCurve;
  for (size_t i = 0; i < curves.size(); ++i) {
    const CollectedCurve& c = curves[i];
    if (i > 0 && (c.points[0] - curves[i - 1].points[3]).SquaredMag() > 1e-6f) NextContour();
    if (along) std::copy(c.jitter, c.jitter + 4, fJitterCurve);
    AddBezier(c.points);
  }
  if (fPreciseSmoothing && fNearCount > 1) {
    // Curves crossing the near plane: fill again through the row table, smoothed.
    const bool smoothing = fSmoothing;
    SetSmoothing(true);
    SetPreciseSmoothing(false);
    BeginShape();
    fCollectingCurves = false;
    for (const CollectedCurve& c : curves) {
      if (along) std::copy(c.jitter, c.jitter + 4, fJitterCurve);
      AddBezier(c.points);
    }
    const bool result = QK_Graphics_OpenGL_Fixed::EndShape();
    SetPreciseSmoothing(true);
    SetSmoothing(smoothing);
    return result;
  }
  curves.swap(fCurves);
  const bool result = QK_Graphics_OpenGL_Fixed::EndShape();
  return result;
}
