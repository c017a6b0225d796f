// QK_Graphics - discs, markers, the gradient rect and the flood fills.

#include "graphics/QK_Graphics.h"

#include "graphics/QK_GraphicsUtil_p.h"
#include "graphics/images/QK_BaseImage.h"
#include "graphics/pixels/QK_PixelOps.h"

#include "foundation/QK_Math.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

using qk_graphics::FlagScope;
using qk_graphics::round_px;

namespace {

QK_Vector2 bezier_at(const QK_Vector2 p[4], float t) {
  const float u = 1.0f - t;
  const float a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
  return QK_Vector2(a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
                    a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y);
}

// Rounds into int32, values beyond its range becoming its lowest value.
int32_t round_or_lowest(float v) {
  if (!(v == v) || v >= 2147483520.0f || v <= -2147483520.0f) return INT32_MIN;
  return static_cast<int32_t>(v > 0.0f ? v + 0.5f : v - 0.5f);
}

// Pixel value access in the buffer's own form (1, 2 or 4 bytes).
uint32_t read_form(const uint8_t* p, int32_t bpp) {
  switch (bpp) {
    case 1: return *p;
    case 2: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    default: { uint32_t v; std::memcpy(&v, p, 4); return v; }
  }
}
void write_form(uint8_t* p, int32_t bpp, uint32_t v) {
  switch (bpp) {
    case 1: *p = uint8_t(v); break;
    case 2: { const uint16_t w = uint16_t(v); std::memcpy(p, &w, 2); break; }
    default: std::memcpy(p, &v, 4); break;
  }
}

// The projection of (x, y, z); false when w <= 0.
bool project(const QK_Matrix& m, float x, float y, float z, float* px, float* py) {
  const float v[4] = {x, y, z, 1.0f};
  float h[4];
  m.TransformVector4(v, h);
  if (!(h[3] > 0.0f)) return false;
  *px = h[0] / h[3];
  *py = h[1] / h[3];
  return true;
}

// Lowers the budget for one worker level and raises it again on leaving.
struct BudgetLevel {
  int32_t& budget;
  explicit BudgetLevel(int32_t& b) : budget(b) { --budget; }
  ~BudgetLevel() { ++budget; }
  BudgetLevel(const BudgetLevel&) = delete;
  BudgetLevel& operator=(const BudgetLevel&) = delete;
  bool Exhausted() const { return budget <= 0; }
};

rgb_color pixel32(const uint8_t* p) { return rgb_color{p[2], p[1], p[0], p[3]}; }

}  // namespace

// =================================================================================================
// Discs and markers
// =================================================================================================

void QK_Graphics::FillQuadOval(const QK_Vector2 curve[4], float t, float diameter) {
  float P[4][4];
  if (Homogeneous(curve, P) > 0) return;
  QK_Vector2 q[4];
  for (int i = 0; i < 4; ++i) q[i].Set(P[i][0] / P[i][3], P[i][1] / P[i][3]);
  QK_Vector2 centre = bezier_at(q, t);
  if (fJitter && fJitterAlongCurve) {
    const QK_Vector2 uv = bezier_at(fJitterCurve, t);
    const float a = fJitterAmplitude, z = fJitterSeed * 1.3f * fJitterScale;
    const float scale = 1.0f / fJitterScale;
    centre.x += QK_FractalNoise(QK_Vector3(uv.x, uv.y, z), a, scale) - a / 2;
    centre.y += QK_FractalNoise(QK_Vector3(uv.x + 16, uv.y, z), a, scale) - a / 2;
  }
  FlagScope noJitter(fJitter, false);
  QK_Vector2 arcs[4][4];
  CircleArcs(centre.x, centre.y, diameter / 2, diameter / 2, arcs);
  BeginShape();
  for (auto& arc : arcs) AddShapeBezier(arc);
  (void)EndShape();
}

void QK_Graphics::FillDisc(const QK_Vector2& centre, float diameter) {
  const float v[4] = {centre.x, centre.y, 0.0f, 1.0f};
  float h[4];
  Matrix().TransformVector4(v, h);
  if (!(h[3] > 0.0f)) return;
  QK_Vector2 arcs[4][4];
  CircleArcs(h[0] / h[3], h[1] / h[3], diameter / 2, diameter / 2, arcs);
  BeginShape();
  for (auto& arc : arcs) AddShapeBezier(arc);
  (void)EndShape();
}

void QK_Graphics::DrawMarker3D(float x, float y, float z) {
  float qx, qy;
  if (!project(Matrix(), x, y, z, &qx, &qy)) return;
  const int32_t px = round_px(qx), py = round_px(qy), f = 2 * fPixelScaling;
  if (!(fClipRect.left - 2 < px && px < fClipRect.right + 2 && fClipRect.top - 2 < py &&
        py < fClipRect.bottom + 2))
    return;
  HorizontalLine(px - f, px + f, py - f);
  HorizontalLine(px - f, px + f, py + f);
  VerticalLine(py - f, py + f, px - f);
  VerticalLine(py - f, py + f, px + f);
}

void QK_Graphics::DrawMarker(float x, float y) { DrawMarker3D(x, y, 0.0f); }

void QK_Graphics::DrawFatMarker3D(float x, float y, float z, float size) {
  float qx, qy;
  if (!project(Matrix(), x, y, z, &qx, &qy)) return;
  BeginShape();
  AddShapeVertex(qx - size, qy + size, qx + size, qy + size, -1, -1);
  AddShapeVertex(qx - size, qy - size, qx + size, qy - size, -1, -1);
  AddShapeVertex(qx - size, qy + size, qx - size, qy - size, -1, -1);
  AddShapeVertex(qx + size, qy + size, qx + size, qy - size, -1, -1);
  (void)EndShape();
}

void QK_Graphics::DrawFatMarker(float x, float y, float size) {
  float qx, qy;
  if (!project(Matrix(), x, y, 0.0f, &qx, &qy)) return;
  const int32_t h = round_px(size), px = round_px(qx), py = round_px(qy);
  for (int32_t row = py - h; row <= py + h - 1; ++row) HorizontalLine(px - h, px + h - 1, row);
}

void QK_Graphics::DrawSquareMarker(float x, float y, float size) {
  float qx, qy;
  if (!project(Matrix(), x, y, 0.0f, &qx, &qy)) return;
  const float l = qx - size, r = qx + size, b = qy + size, t = qy - size;
  BeginShape();
  AddShapeVertex(l, b, r, b, -1, -1);
  AddShapeVertex(r, b, r, t, -1, -1);
  AddShapeVertex(r, t, l, t, -1, -1);
  AddShapeVertex(l, t, l, b, -1, -1);
  (void)EndShape();
}

void QK_Graphics::DrawDiamondMarker(float x, float y, float z, float size) {
  float qx, qy;
  if (!project(Matrix(), x, y, z, &qx, &qy)) return;
  BeginShape();
  AddShapeVertex(qx, qy + size, qx + size, qy, -1, -1);
  AddShapeVertex(qx + size, qy, qx, qy - size, -1, -1);
  AddShapeVertex(qx, qy - size, qx - size, qy, -1, -1);
  AddShapeVertex(qx - size, qy, qx, qy + size, -1, -1);
  (void)EndShape();
}

// =================================================================================================
// Gradient rect
// =================================================================================================

void QK_Graphics::FillGradientRect(QK_Rect rect, int32_t radius, bool vertical, rgb_color first,
                                   rgb_color second) {
  const bool smoothing = fSmoothing;
  const rgb_color colour = fColor;
  SetSmoothing(false);
  SetColor(rgb_color{0, 0, 0, 255});
  if (radius != 0) FillRoundedRect(rect, radius);
  else FillRect(rect);
  QK_Vector2 a(float(rect.left), float(rect.top)), b(float(rect.right), float(rect.bottom));
  Matrix().Transform(a);
  Matrix().Transform(b);
  QK_Rect px(round_or_lowest(a.x), round_or_lowest(a.y), round_or_lowest(b.x), round_or_lowest(b.y));
  QK_PixelBuffer part;
  if (fBuffer.bytesPerPixel == 4 && HasPixels() &&
      QK_Pixels::SubBuffer(fBuffer, px, &part, false) == 0) {
    const int32_t n = vertical ? part.height : part.width;
    const int32_t m = vertical ? part.width : part.height;
    for (int32_t i = 0; i < n; ++i) {
      // One row (column) has no second end: it takes the first colour.
      const float s = n > 1 ? float(i) / float(n - 1) : 0.0f;
      auto mix = [s](uint8_t c1, uint8_t c2) {
        const float v = (c1 / 255.0f * (1 - s) + c2 / 255.0f * s) * 255.0f;
        return uint8_t(std::clamp(int32_t(std::lround(v)), 0, 255));
      };
      const uint8_t c[4] = {mix(first.b, second.b), mix(first.g, second.g),
                            mix(first.r, second.r), 255};
      for (int32_t j = 0; j < m; ++j) {
        uint8_t* p = vertical ? part.At(j, i) : part.At(i, j);
        if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255) std::memcpy(p, c, 4);
      }
    }
  }
  SetSmoothing(smoothing);
  SetColor(colour);
}

// =================================================================================================
// Flood fills
// =================================================================================================

bool QK_ColorWithinTolerance(rgb_color reference, rgb_color pixel, int32_t tolerance,
                             bool contiguous) {
  if (contiguous ? pixel.a == 255 : pixel.a == 0) return false;
  return std::abs(int32_t(pixel.r) - reference.r) <= tolerance &&
         std::abs(int32_t(pixel.g) - reference.g) <= tolerance &&
         std::abs(int32_t(pixel.b) - reference.b) <= tolerance;
}

bool QK_Graphics::FloodFillRun(int32_t x, int32_t y, rgb_color ref) {
  BudgetLevel level(fFillBudget);
  if (level.Exhausted() || !HasPixels()) return false;
  const int32_t bpp = fBuffer.bytesPerPixel;
  if (bpp == 3 || x < 0 || y < 0 || x >= fBuffer.width || y >= fBuffer.height) return false;
  uint32_t target;
  switch (bpp) {
    case 1:
      target = QK_Pixels::PaletteIndex(QK_Pixels::DefaultPalette(), ref.r, ref.g, ref.b);
      break;
    case 2:
      target = fBuffer.Bits() == 16
                   ? uint32_t(((ref.r >> 3) << 11) | ((ref.g >> 2) << 5) | (ref.b >> 3))
                   : uint32_t(((ref.r >> 3) << 10) | ((ref.g >> 3) << 5) | (ref.b >> 3));
      break;
    default:
      target = uint32_t(ref.a) << 24 | uint32_t(ref.r) << 16 | uint32_t(ref.g) << 8 | ref.b;
  }
  const uint32_t fill = ColorForm();
  // Filled pixels would still match and the run would never end.
  if (fill == target) return false;
  const int32_t w = fBuffer.width;
  write_form(fBuffer.At(x, y), bpp, fill);
  int32_t end = x, start = x;
  for (int32_t i = x + 1; i < w && read_form(fBuffer.At(i, y), bpp) == target; ++i) {
    write_form(fBuffer.At(i, y), bpp, fill);
    end = i;
  }
  for (int32_t i = x - 1; i >= 0 && read_form(fBuffer.At(i, y), bpp) == target; --i) {
    write_form(fBuffer.At(i, y), bpp, fill);
    start = i;
  }
  bool result = true;
  for (int32_t row : {y - 1, y + 1}) {
    if (row < 0 || row >= fBuffer.height) continue;
    for (int32_t i = start; i <= end; ++i)
      if (read_form(fBuffer.At(i, row), bpp) == target) result = FloodFillRun(i, row, ref) && result;
  }
  return start != 0 && end < w - 1 && result;
}

bool QK_Graphics::ToleranceFillRun(int32_t x, int32_t y, int32_t tolerance, rgb_color ref,
                                   bool contiguous) {
  BudgetLevel level(fFillBudget);
  if (!HasPixels() || fBuffer.bytesPerPixel != 4 || x < 0 || y < 0 || x >= fBuffer.width ||
      y >= fBuffer.height || level.Exhausted())
    return false;
  auto matches = [&](int32_t i, int32_t row, int32_t tol) {
    return QK_ColorWithinTolerance(ref, pixel32(fBuffer.At(i, row)), tol, contiguous);
  };
  if (!matches(x, y, tolerance)) return false;
  const uint8_t mark = contiguous ? 255 : 0;
  const int32_t w = fBuffer.width;
  const bool record = fRecordBoundary && fBoundary && fBoundary->HasPixels() &&
                      fBoundary->Width() == w && fBoundary->Height() == fBuffer.height;
  auto note_boundary = [&](int32_t i) {
    if (record && matches(i, y, 2 * tolerance)) fBoundary->PixelBuffer().At(i, y)[0] = 255;
  };
  fBuffer.At(x, y)[3] = mark;
  int32_t end = x, start = x;
  for (int32_t i = x + 1; i < w; ++i) {
    if (!matches(i, y, tolerance)) {
      note_boundary(i);
      break;
    }
    fBuffer.At(i, y)[3] = mark;
    end = i;
  }
  for (int32_t i = x - 1; i >= 0; --i) {
    if (!matches(i, y, tolerance)) {
      note_boundary(i);
      break;
    }
    fBuffer.At(i, y)[3] = mark;
    start = i;
  }
  bool result = true;
  for (int32_t row : {y - 1, y + 1}) {
    if (row < 0 || row >= fBuffer.height) continue;
    for (int32_t i = start; i <= end; ++i)
      if (matches(i, row, tolerance))
        result = ToleranceFillRun(i, row, tolerance, ref, contiguous) && result;
  }
  return start > 0 && end < w - 1 && result;
}

int32_t QK_Graphics::FloodFill(int32_t x, int32_t y) {
  const int32_t bx = x * fPixelScaling, by = y * fPixelScaling;
  if (!HasPixels() || bx < 0 || by < 0 || bx >= fBuffer.width || by >= fBuffer.height) return 0;
  fFillBudget = 1024;
  const bool result = FloodFillRun(bx, by, GetPixel(x, y, false));
  fFillBudget = 1024;
  return result ? 1 : 0;
}

bool QK_Graphics::FloodFillSelection(int32_t x, int32_t y, int32_t tolerance, bool contiguous) {
  const int32_t bx = x * fPixelScaling, by = y * fPixelScaling;
  if (!HasPixels() || fBuffer.bytesPerPixel != 4 || bx < 0 || by < 0 || bx >= fBuffer.width ||
      by >= fBuffer.height)
    return false;
  if (!fBoundary) fBoundary = std::make_unique<QK_BaseImage>();
  if (fBoundary->Allocate(fBuffer.width, fBuffer.height, 8) != 0) return false;
  const QK_PixelBuffer& boundary = fBoundary->PixelBuffer();
  for (int32_t row = 0; row < boundary.height; ++row)
    std::memset(boundary.At(0, row), 0, size_t(boundary.width));
  fRecordBoundary = true;
  fFillBudget = 1024;
  const bool result = ToleranceFillRun(bx, by, tolerance, GetPixel(x, y, false), contiguous);
  fFillBudget = 1024;
  fRecordBoundary = false;
  if (contiguous) return result;
  for (int32_t i = 0; i < boundary.height; ++i)
    for (int32_t j = 0; j < boundary.width; ++j)
      if (boundary.At(j, i)[0] == 255)
        (void)ToleranceFillRun(j, i, tolerance / 2, GetPixel(j, i, true), false);
  return result;
}
