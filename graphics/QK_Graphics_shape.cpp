// QK_Graphics - shapes: projection onto the row crossing table, even-odd fills, masks and the
// precise (Anti-Grain Geometry) fill.

#include "graphics/QK_Graphics.h"

#include "graphics/QK_GraphicsUtil_p.h"
#include "graphics/QK_PreciseRasterizer_p.h"
#include "graphics/pixels/QK_Coverage.h"

#include "foundation/QK_Math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const uint8_t kPreciseCoverageTable[256] = {
    0,   0,   1,   1,   2,   2,   3,   4,   4,   5,   5,   6,   7,   7,   8,   8,
    9,   10,  10,  11,  11,  12,  13,  13,  14,  14,  15,  16,  16,  17,  18,  18,
    19,  19,  20,  21,  21,  22,  22,  23,  24,  24,  25,  25,  26,  27,  27,  28,
    29,  29,  30,  30,  31,  32,  32,  33,  34,  34,  35,  36,  36,  37,  37,  38,
    39,  39,  40,  41,  41,  42,  43,  43,  44,  45,  45,  46,  47,  47,  48,  49,
    49,  50,  51,  51,  52,  53,  53,  54,  55,  55,  56,  57,  57,  58,  59,  60,
    60,  61,  62,  62,  63,  64,  65,  65,  66,  67,  68,  68,  69,  70,  71,  71,
    72,  73,  74,  74,  75,  76,  77,  78,  78,  79,  80,  81,  82,  83,  83,  84,
    85,  86,  87,  88,  89,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,
    100, 101, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 114, 115,
    116, 117, 118, 119, 120, 121, 122, 123, 124, 126, 127, 128, 129, 130, 131, 132,
    134, 135, 136, 137, 139, 140, 141, 142, 144, 145, 146, 147, 149, 150, 151, 153,
    154, 155, 157, 158, 159, 161, 162, 164, 165, 166, 168, 169, 171, 172, 174, 175,
    177, 178, 180, 181, 183, 184, 186, 188, 189, 191, 192, 194, 195, 197, 199, 200,
    202, 204, 205, 207, 209, 210, 212, 214, 215, 217, 219, 220, 222, 224, 225, 227,
    229, 230, 232, 234, 236, 237, 239, 241, 242, 244, 246, 248, 249, 251, 253, 255};

namespace {

struct CoverageGamma {
  double operator()(double x) const {
    const int i = std::clamp(static_cast<int>(x * 255.0 + 0.5), 0, 255);
    return kPreciseCoverageTable[i] / 255.0;
  }
};

constexpr float kMaxCoordinate = 2147483520.0f;

}  // namespace

QK_PreciseRasterizer::QK_PreciseRasterizer() {
  rasterizer.filling_rule(agg::fill_even_odd);
  rasterizer.gamma(CoverageGamma());
}

// =================================================================================================
// Building the shape
// =================================================================================================

void QK_Graphics::BeginShape() {
  if (fRows.size() < static_cast<size_t>(std::max(0, fBuffer.height)))
    fRows.assign(static_cast<size_t>(fBuffer.height), CrossingRow());
  for (CrossingRow& row : fRows)
    row.items.clear();
  fNearCount = 0;
  fShapeTop = fBuffer.height;
  fShapeBottom = -1;
  fShapeClipped = false;
  fCurves.clear();
  if (fPreciseSmoothing) {
    fCollectingCurves = true;
    fLastPrecise.Set(-1234.0f, -1234.0f);
    if (fPrecise)
      fPrecise->rasterizer.reset();
  }
}

void QK_Graphics::AddLine(float x0, float y0, float x1, float y1, float t0, float t1) {
  const float a[4] = {x0, y0, 0.0f, 1.0f}, b[4] = {x1, y1, 0.0f, 1.0f};
  float A[4], B[4];
  Matrix().TransformVector4(a, A);
  Matrix().TransformVector4(b, B);
  const float c0 = A[3] - A[2], c1 = B[3] - B[2];
  const float margin = fPenWidth * 0.5f + (fJitter ? fJitterAmplitude : 0.0f);
  if (c0 >= 0.0f && c1 >= 0.0f) {
    const float px0 = A[0] / A[3], py0 = A[1] / A[3], px1 = B[0] / B[3], py1 = B[1] / B[3];
    GrowBounds(px0, py0, margin);
    GrowBounds(px1, py1, margin);
    AddShapeVertex(px0, py0, px1, py1, t0, t1);
    return;
  }
  fShapeClipped = true;
  if (c0 * c1 >= 0.0f)
    return;
  const float f = c0 / (c0 - c1);
  const float X = A[0] + (B[0] - A[0]) * f, Y = A[1] + (B[1] - A[1]) * f, W = A[3] + (B[3] - A[3]) * f;
  const float* vis = c0 >= 0.0f ? A : B;
  const float px0 = vis[0] / vis[3], py0 = vis[1] / vis[3], px1 = X / W, py1 = Y / W;
  GrowBounds(px0, py0, margin);
  GrowBounds(px1, py1, margin);
  AddShapeVertex(px0, py0, px1, py1, t0, t1);
}

void QK_Graphics::AddBezier(const QK_Vector2 p[4]) {
  if (fCollectingCurves) {
    CollectedCurve c;
    std::copy(p, p + 4, c.points);
    if (fJitter && fJitterAlongCurve)
      std::copy(fJitterCurve, fJitterCurve + 4, c.jitter);
    fCurves.push_back(c);
    return;
  }
  float P[4][4];
  if (Homogeneous(p, P) == 0) {
    QK_Vector2 q[4];
    ProjectPoints(P, fPenWidth * 0.5f + (fJitter ? fJitterAmplitude : 0.0f), q);
    AddShapeBezier(q);
    return;
  }
  // The curve passes behind the eye: sample it homogeneously and keep the visible pieces.
  fShapeClipped = true;
  const int32_t L = std::max(1, fMaxCurveSteps);
  int32_t edges = 0, crossings = 0, crossingPiece = -1, lastVisiblePiece = -1;
  qk_graphics::visible_pieces(P, L, 1e-6f, [&](int32_t k, float x0, float y0, float x1, float y1, bool crossing) {
    if (crossing) {
      if (fNearCount < 32)
        fNearPoints[fNearCount++].Set(x1, y1);
      ++crossings;
      crossingPiece = k;
    } else {
      lastVisiblePiece = k;
    }
    GrowBounds(x0, y0, 0.0f);
    GrowBounds(x1, y1, 0.0f);
    AddShapeVertex(x0, y0, x1, y1, static_cast<float>(k - 1) / L, static_cast<float>(k) / L);
    ++edges;
  });
  auto appendEnd = [&](int i) {
    if (fNearCount < 32 && P[i][3] > 0.0f)
      fNearPoints[fNearCount++].Set(P[i][0] / P[i][3], P[i][1] / P[i][3]);
  };
  if (edges == 0) {
    if (P[0][3] > 0.0f)
      appendEnd(0);
    else
      appendEnd(3);
  } else if (crossings == 1) {
    if (lastVisiblePiece < 0 || crossingPiece < lastVisiblePiece)
      appendEnd(0);
    else
      appendEnd(3);
  }
}

void QK_Graphics::AddShapeBezier(const QK_Vector2 p[4]) {
  if (!fPreciseSmoothing) {
    const float top = static_cast<float>(fClipRect.top), bottom = static_cast<float>(fClipRect.bottom);
    if ((p[0].y < top && p[1].y < top && p[2].y < top && p[3].y < top) ||
        (p[0].y > bottom && p[1].y > bottom && p[2].y > bottom && p[3].y > bottom))
      return;
  }
  const int32_t n = CurveSteps(p);
  QK_Vector2 prev = p[0];
  for (int32_t i = 0; i < n; ++i) {
    const float u = static_cast<float>(i + 1) / n, v = 1.0f - u;
    const QK_Vector2 q = p[0] * (v * v * v) + p[1] * (3.0f * u * v * v) + p[2] * (3.0f * u * u * v) + p[3] * (u * u * u);
    AddShapeVertex(prev.x, prev.y, q.x, q.y, static_cast<float>(i) / n, u);
    prev = q;
  }
}

void QK_Graphics::AddShapeVertex(float x0, float y0, float x1, float y1, float t0, float t1) {
  if (!HasPixels())
    return;
  if (fJitter) {
    const QK_Vector2 a = JitterOffset(QK_Vector2(x0, y0), t0), b = JitterOffset(QK_Vector2(x1, y1), t1);
    x0 = a.x;
    y0 = a.y;
    x1 = b.x;
    y1 = b.y;
  }
  // An edge with a NaN end has no place: it adds nothing anywhere.
  if (std::isnan(x0) || std::isnan(x1) || std::isnan(y0) || std::isnan(y1))
    return;
  if (!fPreciseSmoothing) {
    const float top = fClipRect.top - 1.0f, bottom = fClipRect.bottom + 1.0f;
    if ((y0 < top && y1 < top) || (y0 > bottom && y1 > bottom))
      return;
  }
  if (fPreciseSmoothing && fPrecise) {
    auto clampP = [](float v) { return std::clamp(v, -23000.0f, 23000.0f); };
    const float px0 = clampP(x0), py0 = clampP(y0), px1 = clampP(x1), py1 = clampP(y1);
    if (std::fabs(px0 - fLastPrecise.x) > 1e-6f || std::fabs(py0 - fLastPrecise.y) > 1e-6f)
      fPrecise->rasterizer.move_to(static_cast<int>(px0 * 256.0f), static_cast<int>(py0 * 256.0f));
    fPrecise->rasterizer.line_to(static_cast<int>(px1 * 256.0f), static_cast<int>(py1 * 256.0f));
    fLastPrecise.Set(px1, py1);
  } else if (fSmoothing && (fMaskingMode & 1)) {
    const int32_t pen = fPenWidth;
    fPenWidth = 1;
    PixelLine(x0, y0, x1, y1);
    PixelLine(x0, y0, x1, y1);
    fPenWidth = pen;
  }

  // The row crossing table.
  x0 = std::clamp(x0, -kMaxCoordinate, kMaxCoordinate);
  x1 = std::clamp(x1, -kMaxCoordinate, kMaxCoordinate);
  y0 = std::clamp(y0, -kMaxCoordinate, kMaxCoordinate);
  y1 = std::clamp(y1, -kMaxCoordinate, kMaxCoordinate);
  const bool down = y0 <= y1;
  const float ylo = down ? y0 : y1, yhi = down ? y1 : y0;
  const float xl = down ? x0 : x1, xh = down ? x1 : x0;
  const float dy = yhi - ylo;
  const float xmin = std::min(x0, x1), xmax = std::max(x0, x1);
  const double first = std::floor(static_cast<double>(ylo) - 0.5) + 1.0;
  const double last = std::floor(static_cast<double>(yhi) - 0.5);
  const int32_t rowFirst = static_cast<int32_t>(std::max<double>({first, fClipRect.top - 1.0, 0.0}));
  const int32_t rowLast = static_cast<int32_t>(std::min<double>({last, static_cast<double>(fClipRect.bottom),
                                                                 static_cast<double>(fBuffer.height - 1)}));
  const bool smooth = fSmoothing && std::fabs(dy) > 1e-6f;
  auto xAt = [&](float y) { return xl + (y - ylo) / dy * (xh - xl); };
  for (int32_t i = rowFirst; i <= rowLast; ++i) {
    fShapeTop = std::min(fShapeTop, i);
    fShapeBottom = std::max(fShapeBottom, i);
    const float fi = static_cast<float>(i);
    const float cx = std::fabs(dy) < 1.0f ? (xl + xh) * 0.5f : xAt(fi);
    Crossing c;
    c.centre = Round(cx + 0.5f);
    c.left = c.right = c.centre;
    if (smooth) {
      const int32_t a = Round(std::clamp(xAt(fi - 0.5f), xmin, xmax) + 0.5f);
      const int32_t b = Round(std::clamp(xAt(fi + 0.5f), xmin, xmax) + 0.5f);
      c.left = std::min(a, b);
      c.right = std::max(a, b);
    }
    std::vector<Crossing>& items = fRows[static_cast<size_t>(i)].items;
    const auto pos = std::lower_bound(items.begin(), items.end(), c.centre,
                                      [](const Crossing& e, int32_t v) { return e.centre < v; });
    items.insert(pos, c);
  }
}

// =================================================================================================
// Filling
// =================================================================================================

void QK_Graphics::ChainCollectedCurves() {
  // Chain order: each curve is followed by the one that starts (or, reversed, ends) where it ends.
  auto close = [](const QK_Vector2& a, const QK_Vector2& b) { return (a - b).SquaredMag() <= 1e-12f; };
  for (size_t n = 0; n + 1 < fCurves.size(); ++n) {
    const QK_Vector2 end = fCurves[n].points[3];
    for (size_t m = n + 1; m < fCurves.size(); ++m) {
      if (close(fCurves[m].points[0], end)) {
        std::swap(fCurves[m], fCurves[n + 1]);
        break;
      }
      if (close(fCurves[m].points[3], end)) {
        CollectedCurve& c = fCurves[m];
        std::swap(c.points[0], c.points[3]);
        std::swap(c.points[1], c.points[2]);
        std::swap(c.jitter[0], c.jitter[3]);
        std::swap(c.jitter[1], c.jitter[2]);
        std::swap(c.start, c.end);
        std::swap(fCurves[m], fCurves[n + 1]);
        break;
      }
    }
  }
}

void QK_Graphics::ChainAndReplayCurves() {
  ChainCollectedCurves();
  fCollectingCurves = false;
  const bool along = fJitter && fJitterAlongCurve;
  for (const CollectedCurve& c : fCurves) {
    if (along)
      std::copy(c.jitter, c.jitter + 4, fJitterCurve);
    AddBezier(c.points);
  }
}

bool QK_Graphics::EndShape() {
  if (fCollectingCurves) {
    ChainAndReplayCurves();
    const bool along = fJitter && fJitterAlongCurve;
    if (fPreciseSmoothing && fNearCount > 1) {
      // Curves crossing the near plane: redo the shape through the row table, smoothed.
      const bool smoothing = fSmoothing;
      SetSmoothing(true);
      std::vector<CollectedCurve> curves;
      curves.swap(fCurves);
      fPreciseSmoothing = false;
      BeginShape();
      for (const CollectedCurve& c : curves) {
        if (along)
          std::copy(c.jitter, c.jitter + 4, fJitterCurve);
        AddBezier(c.points);
      }
      const bool result = EndShape();
      fPreciseSmoothing = true;
      SetSmoothing(smoothing);
      curves.swap(fCurves);
      return result;
    }
  }
  if (fNearCount > 1) {
    for (int32_t i = 0; i + 1 < fNearCount; i += 2)
      AddShapeVertex(fNearPoints[i].x, fNearPoints[i].y, fNearPoints[i + 1].x, fNearPoints[i + 1].y, -1.0f, -1.0f);
    fShapeClipped = true;
  }
  bool result = true;
  if (!fShapeClipped && fShapeBottom >= fShapeTop) {
    const int32_t last = std::min(fShapeBottom, fBuffer.height - 2);
    for (int32_t row = fShapeTop; row <= last; ++row)
      if (fRows[static_cast<size_t>(row)].items.size() & 1)
        result = false;
  }
  if (!HasPixels())
    return result;
  const int32_t m = fMaskingMode;
  if (m == 1) {
    FillShapeSolid();
    if (fPreciseSmoothing && fOutlineCollectedCurves) {
      const bool along = fJitterAlongCurve;
      fJitterAlongCurve = true;
      const std::vector<CollectedCurve> curves = fCurves;
      for (const CollectedCurve& c : curves) {
        std::copy(c.jitter, c.jitter + 4, fJitterCurve);
        DrawFatBezier(c.points, 1.0f, 1.0f, -1.0f, 2.0f);
      }
      fJitterAlongCurve = along;
    }
  } else {
    if (m & 1)
      FillShapeSolid();
    if (m & 2)
      FillShapeStippled();
    if (m & 4) {
      if (m & 8)
        FillShapeSolid();
      else
        FillShapeMasked();
    }
    if (m & (8 | 16))
      WriteShapeToMask();
  }
  return result;
}

template <class F>
void QK_Graphics::ForEachSpan(bool centres, F span) {
  const int32_t top = std::max(fShapeTop, fClipRect.top);
  const int32_t bottom = std::min({fShapeBottom, fClipRect.bottom, fBuffer.height - 1});
  for (int32_t row = std::max(0, top); row <= bottom; ++row) {
    const std::vector<Crossing>& items = fRows[static_cast<size_t>(row)].items;
    const size_t n = items.size();
    if (n < 2)
      continue;
    bool inside = false;
    int32_t cx = fClipRect.left;
    for (size_t k = 0; k < n; ++k) {
      const Crossing& c = items[k];
      const bool leaving = inside || ((n & 1) && k == n - 1);
      if (!leaving) {
        const int32_t start = centres ? c.centre : c.left;
        if (start >= fClipRect.left)
          cx = start;
        inside = true;
      } else {
        const int32_t end = std::min(centres ? c.centre : c.right, fClipRect.right + 1);
        if (end > cx)
          span(cx, end, row);
        cx = std::max(cx, end);
        inside = false;
      }
      if (cx > fClipRect.right)
        break;
    }
  }
}

void QK_Graphics::FillShapeSolid() {
  if (fBuffer.bytesPerPixel == 3)
    return;
  if (fPreciseSmoothing && fPrecise && fBuffer.bytesPerPixel == 4) {
    FillShapePrecise();
    return;
  }
  const int32_t bpp = fBuffer.bytesPerPixel;
  if (fColor.a == 255) {
    ForEachSpan(false, [&](int32_t x0, int32_t x1, int32_t y) {
      uint8_t* p = fBuffer.At(x0, y);
      for (int32_t x = x0; x < x1; ++x, p += bpp)
        WritePixelForm(p);
    });
  } else {
    ForEachSpan(false, [&](int32_t x0, int32_t x1, int32_t y) {
      uint8_t* p = fBuffer.At(x0, y);
      for (int32_t x = x0; x < x1; ++x, p += bpp)
        BlendPixel(p, fColor.a);
    });
  }
}

void QK_Graphics::FillShapeMasked() {
  if (fBuffer.bytesPerPixel == 3 || fMask.empty())
    return;
  const int32_t bpp = fBuffer.bytesPerPixel;
  const uint8_t active = fActiveMaskBits;
  ForEachSpan(false, [&](int32_t x0, int32_t x1, int32_t y) {
    uint8_t* p = fBuffer.At(x0, y);
    const uint8_t* m = fMask.data() + static_cast<size_t>(y) * fBuffer.width + x0;
    for (int32_t x = x0; x < x1; ++x, p += bpp, ++m) {
      if ((*m & active) != active)
        continue;
      if (fColor.a == 255)
        WritePixelForm(p);
      else
        BlendPixel(p, fColor.a);
    }
  });
}

void QK_Graphics::FillShapeStippled() {
  const int32_t top = std::max(fShapeTop, fClipRect.top);
  const int32_t bottom = std::min({fShapeBottom, fClipRect.bottom, fBuffer.height - 1});
  if (top > bottom)
    return;
  const int32_t last = std::min(fShapeBottom, fBuffer.height - 2);
  for (int32_t row = std::max(0, fShapeTop); row <= last; ++row)
    if (fRows[static_cast<size_t>(row)].items.size() & 1) {
      QK_OpenShapeFlag() = true;
      return;
    }
  if (fShapeBottom >= fBuffer.height - 1 && (fRows[static_cast<size_t>(fBuffer.height - 1)].items.size() & 1)) {
    QK_OpenShapeFlag() = true;
    return;
  }
  if (fBuffer.bytesPerPixel == 3)
    return;
  const int32_t bpp = fBuffer.bytesPerPixel;
  for (int32_t row = std::max(0, top); row <= bottom; ++row) {
    const std::vector<Crossing>& items = fRows[static_cast<size_t>(row)].items;
    for (size_t k = 0; k + 1 < items.size(); k += 2) {
      const int32_t x0 = std::max(items[k].centre, fClipRect.left);
      const int32_t x1 = std::min(items[k + 1].centre, fClipRect.right + 1);
      for (int32_t x = x0; x < x1; ++x)
        if (((x & 4) != 0) == ((row & 4) != 0))
          WritePixelForm(fBuffer.At(0, row) + static_cast<long>(x) * bpp);
    }
  }
}

void QK_Graphics::WriteShapeToMask() {
  if (fMask.empty())
    return;
  const bool set = (fMaskingMode & 8) != 0;
  ForEachSpan(true, [&](int32_t x0, int32_t x1, int32_t y) {
    uint8_t* m = fMask.data() + static_cast<size_t>(y) * fBuffer.width;
    for (int32_t x = x0; x < x1; ++x)
      m[x] = set ? static_cast<uint8_t>(m[x] | fMaskBit) : static_cast<uint8_t>(m[x] & fMaskBitInverted);
  });
}

void QK_Graphics::FillShapePrecise() {
  agg::rasterizer_scanline_aa<>& ras = fPrecise->rasterizer;
  agg::scanline_u8& sl = fPrecise->scanline;
  if (!ras.rewind_scanlines())
    return;
  sl.reset(ras.min_x(), ras.max_x());
  while (ras.sweep_scanline(sl)) {
    const int y = sl.y();
    if (y < 0 || y >= fBuffer.height)
      continue;
    uint8_t* row = fBuffer.At(0, y);
    unsigned spans = sl.num_spans();
    for (auto span = sl.begin(); spans > 0; --spans, ++span) {
      int x = span->x, len = span->len;
      const uint8_t* covers = span->covers;
      if (x < 0) {
        len += x;
        covers -= x;
        x = 0;
      }
      if (x + len > fBuffer.width)
        len = fBuffer.width - x;
      if (len > 0)
        QK_BlendSolidSpan(row, x, len, fColor.r, fColor.g, fColor.b, fColor.a, covers);
    }
  }
}

// =================================================================================================
// Masks
// =================================================================================================

void QK_Graphics::PushMask(bool full) {
  if (fMaskLevels >= 8 || !HasPixels())
    return;
  const size_t size = static_cast<size_t>(fBuffer.width) * fBuffer.height;
  if (fMask.size() != size)
    fMask.assign(size, 0);
  const int32_t index = fMaskLevels++;
  fMaskBit = static_cast<uint8_t>(1u << index);
  fMaskBitInverted = static_cast<uint8_t>(~fMaskBit);
  fActiveMaskBits = static_cast<uint8_t>((1u << fMaskLevels) - 1);
  if (index == 0)
    std::memset(fMask.data(), full ? 0xff : 0, size);
  else
    for (uint8_t& b : fMask)
      b = full ? static_cast<uint8_t>(b | fMaskBit) : static_cast<uint8_t>(b & fMaskBitInverted);
}

void QK_Graphics::PopMask() {
  if (fMaskLevels == 0)
    return;
  --fMaskLevels;
  if (fMaskLevels == 0) {
    fMaskBit = fMaskBitInverted = fActiveMaskBits = 0;
    fMaskingMode &= 3;
    if (fMaskingMode == 0)
      fMaskingMode = 1;
    return;
  }
  fMaskBit = static_cast<uint8_t>(1u << (fMaskLevels - 1));
  fMaskBitInverted = static_cast<uint8_t>(~fMaskBit);
  fActiveMaskBits = static_cast<uint8_t>((1u << fMaskLevels) - 1);
}

void QK_Graphics::ClearMask() {
  if (fMaskLevels == 0 || fMask.empty())
    return;
  if (fMaskLevels == 1)
    std::memset(fMask.data(), 0, fMask.size());
  else
    for (uint8_t& b : fMask)
      b &= fMaskBitInverted;
}
