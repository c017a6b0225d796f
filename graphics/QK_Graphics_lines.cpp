// QK_Graphics - lines and strokes: world lines and curves, aliased (Bresenham) and anti-aliased
// pixel lines, thick lines and stroked bands.

#include "graphics/QK_Graphics.h"

#include "graphics/QK_GraphicsUtil_p.h"
#include "graphics/pixels/QK_BlendTables.h"
#include "graphics/pixels/QK_Coverage.h"

#include "foundation/QK_Math.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int32_t kOne = 1 << 20;  // 1.0 in 12.20 fixed point

inline int32_t fixed(float v) { return static_cast<int32_t>(v * 1048576.0f); }

QK_Vector2 bezier(const QK_Vector2 p[4], float u) {
  const float v = 1.0f - u;
  return p[0] * (v * v * v) + p[1] * (3.0f * u * v * v) + p[2] * (3.0f * u * u * v) + p[3] * (u * u * u);
}

QK_Vector2 tangent(const QK_Vector2 p[4], float t) {
  const float curve[8] = {p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y};
  return QK_BezierTangent(t, curve);
}

// The box of four control points.
void control_box(const QK_Vector2 p[4], float* minX, float* minY, float* maxX, float* maxY) {
  *minX = *maxX = p[0].x;
  *minY = *maxY = p[0].y;
  for (int i = 1; i < 4; ++i) {
    *minX = std::min(*minX, p[i].x);
    *maxX = std::max(*maxX, p[i].x);
    *minY = std::min(*minY, p[i].y);
    *maxY = std::max(*maxY, p[i].y);
  }
}

QK_Vector2 unit_normal(const QK_Vector2& d) {
  const float len = d.Mag();
  if (len < 1e-6f)
    return QK_Vector2(0.0f, 1.0f);
  return QK_Vector2(-d.y / len, d.x / len);
}

}  // namespace

// =================================================================================================
// World-space lines and curves
// =================================================================================================

void QK_Graphics::DrawLine(float x0, float y0, float x1, float y1) {
  const float a[4] = {x0, y0, 0.0f, 1.0f}, b[4] = {x1, y1, 0.0f, 1.0f};
  float A[4], B[4];
  Matrix().TransformVector4(a, A);
  Matrix().TransformVector4(b, B);
  if (A[3] >= 0.0f && B[3] >= 0.0f && A[3] != 0.0f && B[3] != 0.0f) {
    DrawScreenLine(A[0] / A[3], A[1] / A[3], B[0] / B[3], B[1] / B[3], -1.0f, -1.0f);
    return;
  }
  const float c0 = A[3] - A[2], c1 = B[3] - B[2];
  if (c0 * c1 >= 0.0f)
    return;
  const float f = c0 / (c0 - c1);
  float X[4];
  for (int i = 0; i < 4; ++i)
    X[i] = A[i] + (B[i] - A[i]) * f;
  const float* vis = c0 >= 0.0f ? A : B;
  DrawScreenLine(vis[0] / vis[3], vis[1] / vis[3], X[0] / X[3], X[1] / X[3], -1.0f, -1.0f);
}

void QK_Graphics::LineTo(float x, float y) {
  DrawLine(fPenX, fPenY, x, y);
  fPenX = x;
  fPenY = y;
}

void QK_Graphics::DrawFatLine(float width, float x0, float y0, float x1, float y1) {
  DrawFatLine2(width, width, x0, y0, x1, y1);
}

void QK_Graphics::DrawFatLine2(float w0, float w1, float x0, float y0, float x1, float y1) {
  const QK_Vector2 p0(x0, y0), p1(x1, y1);
  const QK_Vector2 c[4] = {p0, (p0 * 3.0f + p1) / 4.0f, (p0 + p1 * 3.0f) / 4.0f, p1};
  DrawFatBezier(c, w0, w1, -1.0f, 2.0f);
}

void QK_Graphics::DrawBezier(const QK_Vector2 p[4]) {
  if (fPenWidth > 1) {
    DrawFatBezier(p, static_cast<float>(fPenWidth), static_cast<float>(fPenWidth), -1.0f, 2.0f);
    return;
  }
  float P[4][4];
  if (Homogeneous(p, P) == 0) {
    QK_Vector2 q[4];
    ProjectPoints(P, fPenWidth * 0.5f + (fJitter ? fJitterAmplitude : 0.0f), q);
    DrawSegment(q);
    return;
  }
  const bool precise = fPreciseSmoothing;
  fPreciseSmoothing = false;
  qk_graphics::visible_pieces(P, std::max(1, fMaxCurveSteps), 0.0f,
                              [&](int32_t, float x0, float y0, float x1, float y1, bool) {
                                GrowBounds(x0, y0, 0.0f);
                                GrowBounds(x1, y1, 0.0f);
                                DrawScreenLine(x0, y0, x1, y1, -1.0f, -1.0f);
                              });
  fPreciseSmoothing = precise;
}

void QK_Graphics::DrawFatBezier(const QK_Vector2 curve[4], float w0, float w1, float t0, float t1) {
  if (!fPreciseSmoothing) {
    if (!fSmoothing) {
      if (w0 < 1.5f && w1 < 1.5f) {
        DrawFatBezier(curve, 1.5f, 1.5f, t0, t1);
        return;
      }
    } else {
      w0 = std::max(0.0f, w0 - 1.0f);
      w1 = std::max(0.0f, w1 - 1.0f);
    }
  }
  float P[4][4];
  const int32_t behind = Homogeneous(curve, P);
  if (behind == 4)
    return;
  if (behind == 0) {
    QK_Vector2 q[4];
    ProjectPoints(P, std::max(w0, w1) / 2.0f + (fJitter ? fJitterAmplitude : 0.0f), q);
    DrawFatSegment(q, w0, w1, t0, t1);
    return;
  }
  // The curve passes behind the eye: one shape of the visible, clipped pieces.
  const bool precise = fPreciseSmoothing, smoothing = fSmoothing;
  if (precise)
    fSmoothing = true;
  fPreciseSmoothing = false;
  BeginShape();
  w0 = std::max(0.0f, w0 - 2.0f);
  w1 = std::max(0.0f, w1 - 2.0f);
  const int32_t n = std::max(2, fMaxCurveSteps);
  auto at = [&](float u, float out[4]) { qk_graphics::homogeneous_bezier(P, u, out); };
  float prev[4];
  at(0.0f, prev);
  bool started = false;
  QK_Vector2 lastL, lastR;
  for (int32_t i = 0; i < n; ++i) {
    float cur[4];
    at(static_cast<float>(i + 1) / n, cur);
    const float c0 = prev[3] - prev[2], c1 = cur[3] - cur[2];
    float a[4], b[4];
    bool keep = false;
    if (c0 >= 0.0f && c1 >= 0.0f) {
      std::copy(prev, prev + 4, a);
      std::copy(cur, cur + 4, b);
      keep = true;
    } else if (c0 * c1 < 0.0f) {
      const float f = c0 / (c0 - c1);
      for (int k = 0; k < 4; ++k) {
        const float x = prev[k] + (cur[k] - prev[k]) * f;
        if (c0 >= 0.0f) {
          a[k] = prev[k];
          b[k] = x;
        } else {
          a[k] = x;
          b[k] = cur[k];
        }
      }
      keep = true;
    }
    std::copy(cur, cur + 4, prev);
    if (!keep || a[3] == 0.0f || b[3] == 0.0f)
      continue;
    const QK_Vector2 pa(a[0] / a[3], a[1] / a[3]), pb(b[0] / b[3], b[1] / b[3]);
    GrowBounds(pa.x, pa.y, 0.0f);
    GrowBounds(pb.x, pb.y, 0.0f);
    const float s = static_cast<float>(i) / static_cast<float>(n - 1);
    const float h = w0 / 2.0f + (w1 / 2.0f - w0 / 2.0f) * (3.0f * s * s - 2.0f * s * s * s);
    const QK_Vector2 nrm = unit_normal(pb - pa) * h;
    const QK_Vector2 la = pa + nrm, ra = pa - nrm, lb = pb + nrm, rb = pb - nrm;
    if (!started) {
      AddShapeVertex(la.x, la.y, ra.x, ra.y, -1.0f, -1.0f);
      started = true;
    }
    AddShapeVertex(la.x, la.y, lb.x, lb.y, -1.0f, -1.0f);
    AddShapeVertex(ra.x, ra.y, rb.x, rb.y, -1.0f, -1.0f);
    lastL = lb;
    lastR = rb;
  }
  if (started)
    AddShapeVertex(lastL.x, lastL.y, lastR.x, lastR.y, -1.0f, -1.0f);
  (void)EndShape();
  fPreciseSmoothing = precise;
  fSmoothing = smoothing;
}

// =================================================================================================
// Pixel-space lines
// =================================================================================================

void QK_Graphics::DrawScreenLine(float x0, float y0, float x1, float y1, float t0, float t1) {
  if (fJitter) {
    const QK_Vector2 a = JitterOffset(QK_Vector2(x0, y0), t0), b = JitterOffset(QK_Vector2(x1, y1), t1);
    x0 = a.x;
    y0 = a.y;
    x1 = b.x;
    y1 = b.y;
  }
  const float l = fClipRect.left - 16.0f, r = fClipRect.right + 16.0f;
  const float t = fClipRect.top - 16.0f, b = fClipRect.bottom + 16.0f;
  if ((x0 < l && x1 < l) || (x0 > r && x1 > r) || (y0 < t && y1 < t) || (y0 > b && y1 > b))
    return;
  if (!(std::fabs(x0) < 1e9f && std::fabs(y0) < 1e9f && std::fabs(x1) < 1e9f && std::fabs(y1) < 1e9f))
    return;  // far beyond any buffer; no integer pixel would hold them
  if (fSmoothing) {
    PixelLine(x0, y0, x1, y1);
    return;
  }
  fPixelPenX = Round(x0);
  fPixelPenY = Round(y0);
  PixelLineTo(Round(x1), Round(y1));
}

void QK_Graphics::Bresenham(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t stamp) {
  const int32_t h = stamp / 2;
  qk_graphics::bresenham_walk(x0, y0, x1, y1, true, [&](int32_t x, int32_t y) {
    if (stamp <= 1) {
      Plot(x, y);
      return;
    }
    // The outline of a stamp x stamp square with its top-left at (x - h, y - h).
    const int32_t left = x - h, top = y - h, right = left + stamp - 1, bottom = top + stamp - 1;
    for (int32_t k = 0; k < stamp; ++k) {
      Plot(left + k, top);
      Plot(right, top + k);
      Plot(right - k, bottom);
      Plot(left, bottom - k);
    }
  });
}

void QK_Graphics::PixelLineTo(int32_t x, int32_t y) {
  const int32_t px = fPixelPenX, py = fPixelPenY;
  fPixelPenX = x;
  fPixelPenY = y;
  if (!HasPixels())
    return;
  if (fSmoothing) {
    if (fPenWidth > 1)
      FatSmoothLine(static_cast<float>(px), static_cast<float>(py), static_cast<float>(x), static_cast<float>(y));
    else
      PixelLine(static_cast<float>(px), static_cast<float>(py), static_cast<float>(x), static_cast<float>(y));
    return;
  }
  if (fPenWidth > 1) {
    FatPixelLine(px, py, x, y);
    return;
  }
  if (fBuffer.bytesPerPixel == 3)
    return;
  QK_Point a(px, py), b(x, y);
  if (!fClipRect.ClipLine(a, b))
    return;
  if (!fClipRect.Contains(a) || !fClipRect.Contains(b))
    return;
  if (a.y == b.y)
    HorizontalLine(a.x, b.x, a.y);
  else if (a.x == b.x)
    VerticalLine(a.y, b.y, a.x);
  else
    Bresenham(a.x, a.y, b.x, b.y, 1);
}

void QK_Graphics::FatPixelLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!HasPixels() || fBuffer.bytesPerPixel == 3)
    return;
  const int32_t w = fPenWidth, h = w / 2;
  const QK_Rect inner(fClipRect.left + h, fClipRect.top + h, fClipRect.right + h - w + 1, fClipRect.bottom + h - w + 1);
  if (inner.right < inner.left || inner.bottom < inner.top)
    return;
  QK_Point a(x0, y0), b(x1, y1);
  if (!inner.ClipLine(a, b) || !inner.Contains(a) || !inner.Contains(b))
    return;
  if (a == b) {
    Plot(a.x, a.y);
    return;
  }
  Bresenham(a.x, a.y, b.x, b.y, w);
}

void QK_Graphics::FatSmoothLine(float x0, float y0, float x1, float y1) {
  const float l = fClipRect.left - 16.0f, r = fClipRect.right + 16.0f;
  const float t = fClipRect.top - 16.0f, b = fClipRect.bottom + 16.0f;
  if ((x0 < l && x1 < l) || (x0 > r && x1 > r) || (y0 < t && y1 < t) || (y0 > b && y1 > b))
    return;
  const float h = fPenWidth * 0.5f;
  float xl = x0, yl = y0, xr = x1, yr = y1;
  if (xr < xl) {
    std::swap(xl, xr);
    std::swap(yl, yr);
  }
  QK_Vector2 c[6];
  if (yr - yl <= 0.0f) {
    c[0].Set(xl - h, yl - h);
    c[1].Set(xr - h, yr - h);
    c[2].Set(xr + h - 1, yr - h);
    c[3].Set(xr + h - 1, yr + h - 1);
    c[4].Set(xl + h - 1, yl + h - 1);
    c[5].Set(xl - h, yl + h - 1);
  } else {
    c[0].Set(xl - h, yl - h);
    c[1].Set(xl + h - 1, yl - h);
    c[2].Set(xr + h - 1, yr - h);
    c[3].Set(xr + h - 1, yr + h - 1);
    c[4].Set(xr - h, yr + h - 1);
    c[5].Set(xl - h, yl + h - 1);
  }
  BeginShape();
  for (int i = 0; i < 6; ++i)
    AddShapeVertex(c[i].x, c[i].y, c[(i + 1) % 6].x, c[(i + 1) % 6].y, -1.0f, -1.0f);
  (void)EndShape();
}

void QK_Graphics::PixelLine(float x0, float y0, float x1, float y1) {
  if (!HasPixels())
    return;
  const float l = fClipRect.left - 16.0f, r = fClipRect.right + 16.0f;
  const float t = fClipRect.top - 16.0f, b = fClipRect.bottom + 16.0f;
  if ((x0 < l && x1 < l) || (x0 > r && x1 > r) || (y0 < t && y1 < t) || (y0 > b && y1 > b))
    return;
  if (fPenWidth > 1) {
    FatSmoothLine(x0, y0, x1, y1);
    return;
  }
  if (!fClipRect.ClipLineF(x0, y0, x1, y1))
    return;
  if (!(std::fabs(x0) < 1e6f && std::fabs(y0) < 1e6f && std::fabs(x1) < 1e6f && std::fabs(y1) < 1e6f))
    return;
  const float dx = x0 - x1, dy = y0 - y1;
  QK_PixelLineSetup s;
  s.xMajor = std::fabs(dx) > std::fabs(dy);
  s.towardsPositive = s.xMajor ? x0 < x1 : y0 < y1;
  s.startX = static_cast<int32_t>(x0);
  s.startY = static_cast<int32_t>(y0);
  const float sx = x0 - s.startX, sy = y0 - s.startY, ex = x1 - s.startX, ey = y1 - s.startY;
  const float startMinor = s.xMajor ? sy : sx, startMajor = s.xMajor ? sx : sy;
  const float endMinor = s.xMajor ? ey : ex, endMajor = s.xMajor ? ex : ey;
  s.endMinor = fixed(endMinor);
  s.endMajor = fixed(endMajor);
  s.startMajor = fixed(startMajor);
  const float run = std::fabs(startMajor - endMajor);
  s.slope = run > 0.0f ? fixed((startMinor - endMinor) / run) : 0;
  DrawPixelLineAA(s);
}

void QK_Graphics::DrawPixelLineAA(const QK_PixelLineSetup& s) {
  if (!HasPixels())
    return;
  const int32_t bits = fBuffer.Bits();
  if (bits != 8 && bits != 15 && bits != 16 && bits != 32)
    return;
  const int32_t* S = QK_LineSlopeTable();
  const int32_t* P = QK_LineProfileTable();
  const int32_t E = s.endMajor, St = s.startMajor;
  const bool towards = s.towardsPositive != 0;
  const int32_t b0 = towards ? E + kOne : E;   // where the walk begins
  const int32_t b1 = towards ? St : St + kOne;  // where it ends
  const int32_t upper = std::max(b0, b1) >> 20, lower = std::min(b0, b1) >> 20;
  if (upper < lower)
    return;
  const int32_t count = upper - lower + 1;
  const int32_t step = towards ? -1 : 1;
  const int32_t fracE = E & (kOne - 1);
  const int32_t g = towards ? fracE - kOne : -fracE;
  int64_t minor = static_cast<int64_t>(s.endMinor) + kOne / 2 + ((static_cast<int64_t>(s.slope) * g) >> 20);
  int32_t major = b0 >> 20;
  int32_t i = (s.slope >> 15) & 63;
  if (s.slope < 0)
    i ^= 63;
  const int32_t k = i >= 32 ? 256 : S[i];
  const int32_t fe = 8 * ((E & (kOne - 1)) >> 16);
  const int32_t fs = 8 * ((St & (kOne - 1)) >> 16);
  const uint8_t alpha = fColor.a;
  for (int32_t done = 0; done < count; ++done, major += step, minor += s.slope) {
    const int32_t before = std::min(done, 2), after = std::min(count - 1 - done, 2);
    int32_t w;
    if (count == 1)
      w = 0;
    else if (count == 2)
      w = (towards ? ((fe - fs) & 120) : ((fs - fe) & 120)) | 4;
    else if (before == 0)
      w = (towards ? fe : 120 - fe) | 4;
    else if (count == 3 && before == 1)
      w = (towards ? fe - fs + 128 : fs - fe + 128) | 4;
    else if (before == 1)
      w = (towards ? fe + 128 : 248 - fe) | 4;
    else if (after == 1)
      w = (towards ? 248 - fs : fs + 128) | 4;
    else if (after == 0)
      w = (towards ? 120 - fs : fs) | 4;
    else
      w = 256;
    const int32_t weight = (w * k) & 0x1FF00;
    const int32_t f = static_cast<int32_t>((minor & (kOne - 1)) >> 15);
    const int32_t base = static_cast<int32_t>(minor >> 20);
    const int32_t dist[3] = {f + 16, f >= 16 ? f - 16 : 15 - f, 47 - f};
    for (int j = 0; j < 3; ++j) {
      int32_t c = std::min(255, (P[dist[j]] * weight) >> 16);
      if (alpha < 255)
        c = QK_Mul(alpha, static_cast<uint32_t>(c));
      if (c == 0)
        continue;
      int32_t px = s.xMajor ? major : base - 1 + j;
      int32_t py = s.xMajor ? base - 1 + j : major;
      px = std::clamp(px + s.startX, fClipRect.left, fClipRect.right);
      py = std::clamp(py + s.startY, fClipRect.top, fClipRect.bottom);
      if (px < 0 || py < 0 || px >= fBuffer.width || py >= fBuffer.height)
        continue;
      BlendPixel(fBuffer.At(px, py), static_cast<uint8_t>(c));
    }
  }
}

void QK_Graphics::HorizontalLine(int32_t x0, int32_t x1, int32_t y) {
  if (!HasPixels() || fBuffer.bytesPerPixel == 3 ||
      !qk_graphics::clip_run(x0, x1, y, fClipRect.top, fClipRect.bottom, fClipRect.left, fClipRect.right))
    return;
  for (int32_t x = x0; x <= x1; ++x)
    Plot(x, y);
}

void QK_Graphics::VerticalLine(int32_t y0, int32_t y1, int32_t x) {
  if (!HasPixels() || fBuffer.bytesPerPixel == 3 ||
      !qk_graphics::clip_run(y0, y1, x, fClipRect.left, fClipRect.right, fClipRect.top, fClipRect.bottom))
    return;
  for (int32_t y = y0; y <= y1; ++y)
    Plot(x, y);
}

// =================================================================================================
// Curves and bands
// =================================================================================================

void QK_Graphics::DrawSegment(const QK_Vector2 p[4]) {
  if (fPenWidth >= 2) {
    DrawFatSegment(p, static_cast<float>(fPenWidth), static_cast<float>(fPenWidth), -1.0f, 2.0f);
    return;
  }
  float minX, minY, maxX, maxY;
  control_box(p, &minX, &minY, &maxX, &maxY);
  if (!(std::fabs(minX) < 1e9f && std::fabs(maxX) < 1e9f && std::fabs(minY) < 1e9f && std::fabs(maxY) < 1e9f))
    return;
  auto lo = [](float v) { int32_t i = static_cast<int32_t>(v); return v < 0 ? i - 1 : i; };
  auto hi = [](float v) { int32_t i = static_cast<int32_t>(v); return v >= 0 ? i + 1 : i; };
  QK_Rect box(lo(minX), lo(minY), hi(maxX), hi(maxY));
  if (!fClipRect.Intersect(box))
    return;
  const int32_t n = CurveSteps(p);
  QK_Vector2 prev = p[0];
  for (int32_t i = 1; i <= n; ++i) {
    const QK_Vector2 q = bezier(p, static_cast<float>(i) / n);
    DrawScreenLine(prev.x, prev.y, q.x, q.y, -1.0f, -1.0f);
    prev = q;
  }
}

void QK_Graphics::DrawFatSegment(const QK_Vector2 p[4], float w0, float w1, float t0, float t1) {
  if (!HasPixels())
    return;
  float minX, minY, maxX, maxY;
  control_box(p, &minX, &minY, &maxX, &maxY);
  if (minX > fBuffer.width || minY > fBuffer.height || maxX < 0.0f || maxY < 0.0f)
    return;
  BeginShape();
  int32_t D = CurveSteps(p);
  if (t0 > 1e-6f || t1 < 0.999999f)
    D = 2 * std::max(1, fMaxCurveSteps);
  if (fRoundStartCap || fRoundEndCap)
    D = std::max(D, 10);
  if (!fPreciseSmoothing) {
    w0 -= 1.0f;
    w1 -= 1.0f;
  }
  w0 = std::max(0.0f, w0);
  w1 = std::max(0.0f, w1);
  const float h0 = w0 / 2.0f, h1 = w1 / 2.0f;
  QK_Vector2 dir0 = fStartTangentFromCurve ? tangent(p, 0.0f) : p[1] - p[0];
  const QK_Vector2 n0 = unit_normal(dir0) * h0;
  QK_Vector2 L0 = p[0] + n0, R0 = p[0] - n0;
  const QK_Vector2 capL0 = L0, capR0 = R0;
  if (fPreciseSmoothing) {
    QK_Vector2 u = dir0;
    u.NormMe();
    L0 -= u * 0.7f;
    R0 -= u * 0.7f;
  }
  std::vector<QK_Vector2> right(static_cast<size_t>(D) + 1);
  right[0] = R0;
  bool started = false, ended = false;
  int32_t startIndex = 0, endIndex = D;
  if (t0 <= 1e-6f) {
    AddShapeVertex(R0.x, R0.y, L0.x, L0.y, 0.0f, 0.0f);
    started = true;
  }
  QK_Vector2 prevL = L0, prevR = R0, endCapL, endCapR;
  bool endCapSet = false;
  for (int32_t k = 1; k <= D; ++k) {
    const float u = static_cast<float>(k) / D;
    const QK_Vector2 Q = bezier(p, u);
    const float h = h0 + (h1 - h0) * (3.0f * u * u - 2.0f * u * u * u);
    QK_Vector2 dir;
    if (k == D)
      dir = fEndTangentFromCurve ? tangent(p, 1.0f) : p[3] - p[2];
    else
      dir = bezier(p, static_cast<float>(k + 1) / D) - Q;
    const QK_Vector2 nrm = unit_normal(dir) * h;
    const QK_Vector2 Lk = Q + nrm, Rk = Q - nrm;
    right[static_cast<size_t>(k)] = Rk;
    const float uPrev = static_cast<float>(k - 1) / D;
    if (t0 <= u && u <= t1) {
      if (!started) {
        AddShapeVertex(prevL.x, prevL.y, prevR.x, prevR.y, uPrev, uPrev);
        started = true;
        startIndex = k - 1;
      }
      AddShapeVertex(prevL.x, prevL.y, Lk.x, Lk.y, uPrev, u);
    } else if (u > t1 && started && !ended) {
      AddShapeVertex(prevL.x, prevL.y, prevR.x, prevR.y, uPrev, uPrev);
      ended = true;
      endIndex = k - 1;
      endCapL = prevL;
      endCapR = prevR;
      endCapSet = true;
    }
    prevL = Lk;
    prevR = Rk;
  }
  if (started && !ended) {
    AddShapeVertex(prevL.x, prevL.y, prevR.x, prevR.y, 1.0f, 1.0f);
    endCapL = prevL;
    endCapR = prevR;
    endCapSet = true;
  }
  if (started)
    for (int32_t i = endIndex; i > startIndex; --i) {
      const QK_Vector2& a = right[static_cast<size_t>(i)];
      const QK_Vector2& b = right[static_cast<size_t>(i - 1)];
      AddShapeVertex(a.x, a.y, b.x, b.y, static_cast<float>(i) / D, static_cast<float>(i - 1) / D);
    }
  (void)EndShape();

  auto roundCap = [&](const QK_Vector2& a, const QK_Vector2& b) {
    const QK_Vector2 c = (a + b) * 0.5f;
    const float r = (a - b).Mag() * 0.5f;
    const bool jitter = fJitter;
    fJitter = false;
    QK_Vector2 arcs[4][4];
    CircleArcs(c.x, c.y, r, r, arcs);
    GrowBounds(c.x, c.y, r);
    BeginShape();
    for (auto& arc : arcs)
      AddShapeBezier(arc);
    (void)EndShape();
    fJitter = jitter;
  };
  if (fRoundStartCap && started)
    roundCap(capL0, capR0);
  if (fRoundEndCap && endCapSet)
    roundCap(endCapL, endCapR);
}
