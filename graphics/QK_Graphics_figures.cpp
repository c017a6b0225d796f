// QK_Graphics - rects, the selection frame, ovals, circles, rounded rects and polygons.

#include "graphics/QK_Graphics.h"

#include "graphics/QK_GraphicsUtil_p.h"
#include "graphics/pixels/QK_PixelOps.h"
#include "graphics/raster/QK_Raster.h"

#include "foundation/QK_Math.h"

#include <algorithm>
#include <cstring>

namespace {

using qk_graphics::FlagScope;


void invert_pixel(uint8_t* p, int32_t bpp) {
  switch (bpp) {
    case 1: *p = static_cast<uint8_t>(~*p); return;
    case 2: p[0] = static_cast<uint8_t>(~p[0]); p[1] = static_cast<uint8_t>(~p[1]); return;
    case 4: p[0] = static_cast<uint8_t>(255 - p[0]); p[1] = static_cast<uint8_t>(255 - p[1]);
            p[2] = static_cast<uint8_t>(255 - p[2]); return;
    default: return;
  }
}

}  // namespace

void QK_Graphics::CircleArcs(float cx, float cy, float rx, float ry, QK_Vector2 arcs[4][4]) const {
  const float kx = rx * 9.0f / 16.0f, ky = ry * 9.0f / 16.0f;
  const QK_Vector2 a[4][4] = {
      {{cx - rx, cy}, {cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry}},
      {{cx, cy - ry}, {cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy}},
      {{cx + rx, cy}, {cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry}},
      {{cx, cy + ry}, {cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy}}};
  for (int i = 0; i < 4; ++i)
    std::copy(a[i], a[i] + 4, arcs[i]);
}

// =================================================================================================
// Rects
// =================================================================================================

void QK_Graphics::FrameRect(QK_Rect r) {
  const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
  const float rt = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
  DrawLine(l, t, rt, t);
  DrawLine(l, b, rt, b);
  DrawLine(l, t, l, b);
  DrawLine(rt, t, rt, b);
}

void QK_Graphics::FillRect(QK_Rect r) {
  if (fColor.a == 0 || !HasPixels() || fBuffer.bytesPerPixel == 3)
    return;
  if (fAxisAligned && fColor.a == 255 && fMaskLevels == 0) {
    QK_Vector2 a(static_cast<float>(r.left), static_cast<float>(r.top));
    QK_Vector2 b(static_cast<float>(r.right), static_cast<float>(r.bottom));
    Matrix().Transform(a);
    Matrix().Transform(b);
    QK_Rect px(qk_graphics::round_px(a.x), qk_graphics::round_px(a.y), qk_graphics::round_px(b.x),
               qk_graphics::round_px(b.y));
    if (!fClipRect.Intersect(px))
      return;
    QK_PixelBuffer part;
    if (QK_Pixels::SubBuffer(fBuffer, px, &part, false) == 0)
      QK_Pixels::Fill(part, fColor);
    return;
  }
  const float l = r.left - 1.0f, t = static_cast<float>(r.top);
  const float rt = static_cast<float>(r.right), b = r.bottom + 1.0f;
  BeginShape();
  AddLine(l, t, rt, t);
  AddLine(rt, t, rt, b);
  AddLine(rt, b, l, b);
  AddLine(l, b, l, t);
  (void)EndShape();
}

void QK_Graphics::DimRect(QK_Rect rect) {
  if (!HasPixels() || fBuffer.Bits() != 32)
    return;
  QK_PixelBuffer part;
  if (QK_Pixels::SubBuffer(fBuffer, rect, &part, false) != 0)
    return;
  for (int32_t y = 0; y < part.height; ++y) {
    uint8_t* p = part.At(0, y);
    for (int32_t x = 0; x < part.width; ++x, p += 4) {
      p[0] >>= 3;
      p[1] >>= 3;
      p[2] >>= 3;
      p[3] = 255;
    }
  }
}

void QK_Graphics::SelectionRect(QK_Rect r, bool invertInside) {
  if (!HasPixels())
    return;
  r = ScaledViewRect(r);
  if (invertInside && fBuffer.bytesPerPixel == 4) {
    QK_PixelBuffer part;
    if (QK_Pixels::SubBuffer(fBuffer, r, &part, false) == 0)
      for (int32_t y = 0; y < part.height; ++y) {
        uint8_t* p = part.At(0, y);
        for (int32_t x = 0; x < part.width; ++x, p += 4)
          invert_pixel(p, 4);
      }
  }
  DottedInvertHLine(r.left, r.right, r.top);
  DottedInvertHLine(r.left, r.right, r.bottom);
  DottedInvertVLine(r.top, r.bottom, r.left);
  DottedInvertVLine(r.top, r.bottom, r.right);
}

void QK_Graphics::DottedInvertHLine(int32_t x0, int32_t x1, int32_t y) {
  if (!HasPixels() || !qk_graphics::clip_run(x0, x1, y, fClipRect.top, fClipRect.bottom, fClipRect.left, fClipRect.right))
    return;
  for (int32_t x = x0; x <= x1; x += 2)
    invert_pixel(fBuffer.At(x, y), fBuffer.bytesPerPixel);
}

void QK_Graphics::DottedInvertVLine(int32_t y0, int32_t y1, int32_t x) {
  if (!HasPixels() || !qk_graphics::clip_run(y0, y1, x, fClipRect.left, fClipRect.right, fClipRect.top, fClipRect.bottom))
    return;
  for (int32_t y = y0; y <= y1; y += 2)
    invert_pixel(fBuffer.At(x, y), fBuffer.bytesPerPixel);
}

// =================================================================================================
// Ovals and circles
// =================================================================================================

void QK_Graphics::FrameOval(QK_Rect r) {
  FlagScope noJitter(fJitter, false);
  QK_Vector2 arcs[4][4];
  CircleArcs(r.left + (r.right - r.left) / 2.0f, r.top + (r.bottom - r.top) / 2.0f, (r.right - r.left) / 2.0f,
             (r.bottom - r.top) / 2.0f, arcs);
  for (auto& arc : arcs)
    DrawBezier(arc);
}

void QK_Graphics::FillOval(QK_Rect r) {
  FlagScope noJitter(fJitter, false);
  QK_Vector2 arcs[4][4];
  CircleArcs(r.left + (r.right - r.left) / 2.0f, r.top + (r.bottom - r.top) / 2.0f, (r.right - r.left) / 2.0f,
             (r.bottom - r.top) / 2.0f, arcs);
  BeginShape();
  for (auto& arc : arcs)
    AddBezier(arc);
  (void)EndShape();
}

void QK_Graphics::FrameCircle(const QK_Vector2& c, float radius) {
  FlagScope noJitter(fJitter, false);
  QK_Vector2 arcs[4][4];
  CircleArcs(c.x, c.y, radius, radius, arcs);
  for (auto& arc : arcs)
    DrawBezier(arc);
}

void QK_Graphics::FillCircle(const QK_Vector2& c, float radius) {
  FlagScope noJitter(fJitter, false);
  BeginShape();
  AddCircle(c, radius);
  (void)EndShape();
}

void QK_Graphics::AddCircle(const QK_Vector2& c, float radius) {
  QK_Vector2 arcs[4][4];
  CircleArcs(c.x, c.y, radius, radius, arcs);
  for (auto& arc : arcs)
    AddBezier(arc);
}

bool QK_Graphics::PixelCircleArcs(const QK_Vector2& c, int32_t radius, QK_Vector2 arcs[4][4]) const {
  const float in[4] = {c.x, c.y, 0.0f, 1.0f};
  float out[4];
  Matrix().TransformVector4(in, out);
  if (out[3] < 1e-6f)
    return false;
  CircleArcs(out[0] / out[3], out[1] / out[3], static_cast<float>(radius), static_cast<float>(radius), arcs);
  return true;
}

void QK_Graphics::FrameCirclePixelRadius(const QK_Vector2& c, int32_t radius) {
  QK_Vector2 arcs[4][4];
  if (!PixelCircleArcs(c, radius, arcs))
    return;
  FlagScope noJitter(fJitter, false);
  for (auto& arc : arcs)
    DrawSegment(arc);
}

void QK_Graphics::FillCirclePixelRadius(const QK_Vector2& c, int32_t radius) {
  QK_Vector2 arcs[4][4];
  if (!PixelCircleArcs(c, radius, arcs))
    return;
  FlagScope noJitter(fJitter, false);
  BeginShape();
  for (auto& arc : arcs)
    AddShapeBezier(arc);
  (void)EndShape();
}

// =================================================================================================
// Rounded rects
// =================================================================================================

namespace {

// The four corner arcs of a rounded rect, clockwise from the top-left one.
void corner_arcs(const QK_Rect& rc, float r, QK_Vector2 arcs[4][4]) {
  const float k = r * 9.0f / 16.0f;
  const float l = static_cast<float>(rc.left), t = static_cast<float>(rc.top);
  const float rt = static_cast<float>(rc.right), b = static_cast<float>(rc.bottom);
  const QK_Vector2 a[4][4] = {
      {{l, t + r}, {l, t + r - k}, {l + r - k, t}, {l + r, t}},
      {{rt - r, t}, {rt - r + k, t}, {rt, t + r - k}, {rt, t + r}},
      {{rt, b - r}, {rt, b - r + k}, {rt - r + k, b}, {rt - r, b}},
      {{l + r, b}, {l + r - k, b}, {l, b - r + k}, {l, b - r}}};
  for (int i = 0; i < 4; ++i)
    std::copy(a[i], a[i] + 4, arcs[i]);
}

}  // namespace

// Runs draw with smoothing switched off through the setter (so variants see it), then restores it.
template <class F>
static void without_smoothing(QK_Graphics& g, F draw) {
  const bool smoothing = g.Smoothing();
  g.SetSmoothing(false);
  draw();
  g.SetSmoothing(smoothing);
}

void QK_Graphics::FrameRoundedRect(QK_Rect rc, int32_t radius) {
  if (radius <= 0) {
    without_smoothing(*this, [&] { FrameRect(rc); });
    return;
  }
  FlagScope noJitter(fJitter, false);
  const float r = static_cast<float>(radius);
  QK_Vector2 arcs[4][4];
  corner_arcs(rc, r, arcs);
  for (auto& arc : arcs)
    DrawBezier(arc);
  const float l = static_cast<float>(rc.left), t = static_cast<float>(rc.top);
  const float rt = static_cast<float>(rc.right), b = static_cast<float>(rc.bottom);
  without_smoothing(*this, [&] {
    DrawLine(l + r, t, rt - r, t);
    DrawLine(l + r, b, rt - r, b);
    DrawLine(l, t + r, l, b - r);
    DrawLine(rt, t + r, rt, b - r);
  });
}

void QK_Graphics::FillRoundedRect(QK_Rect rc, int32_t radius) {
  if (radius <= 0) {
    without_smoothing(*this, [&] { FillRect(rc); });
    return;
  }
  FlagScope noJitter(fJitter, false);
  const float r = static_cast<float>(radius);
  QK_Vector2 arcs[4][4];
  corner_arcs(rc, r, arcs);
  const float l = static_cast<float>(rc.left), t = static_cast<float>(rc.top);
  const float rt = static_cast<float>(rc.right), b = static_cast<float>(rc.bottom);
  BeginShape();
  for (auto& arc : arcs)
    AddBezier(arc);
  AddLine(l + r, t, rt - r, t);
  AddLine(l + r, b, rt - r, b);
  AddLine(l, t + r, l, b - r);
  AddLine(rt, t + r, rt, b - r);
  (void)EndShape();
}

// =================================================================================================
// Polygons
// =================================================================================================

bool QK_Graphics::FillPolygon(QK_RasterPolygon* polygon, bool alreadyTransformed) {
  if (!polygon || !HasPixels())
    return false;
  if (!fRaster)
    fRaster = std::make_unique<QK_Raster>();
  // Follows a buffer attached since the last drawing pass began.
  const QK_PixelBuffer& d = fRaster->Destination();
  if (d.data != fBuffer.data || d.width != fBuffer.width || d.height != fBuffer.height || d.rowBytes != fBuffer.rowBytes)
    fRaster->SetPixelBuffer(fBuffer, nullptr);
  fRaster->SetColor(fColor.r, fColor.g, fColor.b);
  if (!alreadyTransformed) {
    const float hw = fBuffer.width / 2.0f, hh = fBuffer.height / 2.0f;
    for (int32_t i = 0; i < std::min(polygon->count, QK_RasterPolygon::kMaxVertices); ++i) {
      float* v = polygon->vertices[i];
      const float in[4] = {v[QK_RasterPolygon::kX], v[QK_RasterPolygon::kY], 0.0f, 1.0f};
      float out[4];
      Matrix().TransformVector4(in, out);
      if (out[3] <= 0.0f)
        return false;
      v[QK_RasterPolygon::kX] = (out[0] / out[3] - hw) / hh;
      v[QK_RasterPolygon::kY] = (hh - out[1] / out[3]) / hh;
    }
  }
  return fRaster->FillPolygon(polygon);
}
