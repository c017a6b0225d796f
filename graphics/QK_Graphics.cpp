#include "graphics/QK_Graphics.h"

#include "graphics/QK_PreciseRasterizer_p.h"
#include "graphics/images/QK_BaseImage.h"
#include "graphics/pixels/QK_Coverage.h"
#include "graphics/pixels/QK_PixelOps.h"
#include "graphics/raster/QK_Raster.h"

#include "foundation/QK_Math.h"

#include <algorithm>
#include <cstring>

bool& QK_OpenShapeFlag() {
  thread_local bool flag = false;
  return flag;
}

// =================================================================================================
// QK_Graphics - construction and state
// =================================================================================================

QK_Graphics::QK_Graphics() {
  QK_InitLineTables();
  ResetState();
}

QK_Graphics::QK_Graphics(const QK_PixelBuffer& buffer) : QK_Graphics() {
  (void)SetPixelBuffer(&buffer);
}

QK_Graphics::~QK_Graphics() = default;

int32_t QK_Graphics::SetPixelBuffer(const QK_PixelBuffer* buffer) {
  fMask.clear();
  fMask.shrink_to_fit();
  if (!buffer || !buffer->data) {
    fBuffer.data = nullptr;
    fClipBuffer.data = nullptr;
    return -3;
  }
  fBuffer = QK_Pixels::Packed(*buffer);
  fClipBuffer = fBuffer;
  fClipRect.Set(0, 0, fBuffer.width - 1, fBuffer.height - 1);
  return 0;
}

void QK_Graphics::SetColorRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  SetColor(rgb_color{r, g, b, a});
}

void QK_Graphics::SetColor(const rgb_color& c) {
  fColor = c;
  fColorIndex = QK_Pixels::PaletteIndex(QK_Pixels::DefaultPalette(), c.r, c.g, c.b);
  fColor15 = static_cast<uint16_t>(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
  fColor16 = static_cast<uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
  fColor32 = (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
}

void QK_Graphics::SetPenWidth(int32_t width) { fPenWidth = width; }
void QK_Graphics::SetSmoothing(bool on) { fSmoothing = on; }

void QK_Graphics::SetMaskingMode(int32_t mode) {
  if (fMaskLevels == 0) {
    mode &= 3;
    if (mode == 0)
      mode = 1;
  }
  fMaskingMode = mode;
}

void QK_Graphics::SetPreciseSmoothing(bool on) {
  fPreciseSmoothing = on;
  fPrecise.reset();
  if (on)
    fPrecise = std::make_unique<QK_PreciseRasterizer>();
}

void QK_Graphics::BeginDraw() {
  fAxisAligned = true;
  fMatrixDepth = 0;
  ResetViewTransform();
  fMaskLevels = 0;
  if (fRaster)
    fRaster->SetPixelBuffer(fBuffer, nullptr);
  fHalfWidth = fBuffer.width * 0.5f;
  fHalfHeight = fBuffer.height * 0.5f;
}

void QK_Graphics::EndDraw() {
  fAxisAligned = true;
  fMatrixDepth = 0;
}

void QK_Graphics::Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { ClearToColor(rgb_color{r, g, b, a}); }

void QK_Graphics::ClearToColor(const rgb_color& colour) { QK_Pixels::Fill(fBuffer, colour); }

void QK_Graphics::ResetState() {
  SetColor(rgb_color{0, 0, 0, 255});
  SetPenWidth(1);
  fFont = nullptr;
  fClipRect.Set(0, 0, fBuffer.width - 1, fBuffer.height - 1);
  fClipBuffer = fBuffer;
  SetSmoothing(false);
  SetMaskingMode(1);
  fCurveTolerance = 5.0f;
  fMaxCurveSteps = 128;
  fJitter = false;
  fJitterAlongCurve = false;
  SetPreciseSmoothing(false);
  fJitterAmplitude = 8.0f;
  fJitterScale = 32.0f;
  fJitterSeed = 0;
}

uint32_t QK_Graphics::ColorForm() const {
  switch (fBuffer.bytesPerPixel) {
    case 1: return fColorIndex;
    case 2: return fBuffer.Bits() == 15 ? fColor15 : fColor16;
    case 4: return fColor32;
    default: return 0;
  }
}

void QK_Graphics::WritePixelForm(uint8_t* p) const {
  switch (fBuffer.bytesPerPixel) {
    case 1: *p = fColorIndex; return;
    case 2: {
      const uint16_t v = fBuffer.Bits() == 15 ? fColor15 : fColor16;
      std::memcpy(p, &v, 2);
      return;
    }
    case 4: std::memcpy(p, &fColor32, 4); return;
    default: return;
  }
}

void QK_Graphics::BlendPixel(uint8_t* p, uint8_t coverage) const {
  const uint32_t colour = fColor.r | (uint32_t(fColor.g) << 8) | (uint32_t(fColor.b) << 16) | (uint32_t(coverage) << 24);
  switch (fBuffer.Bits()) {
    case 8: QK_BlendPixel8(p, colour); return;
    case 15: QK_BlendPixel15(p, colour); return;
    case 16: QK_BlendPixel16(p, colour); return;
    case 32: QK_BlendPixel32(p, colour); return;
    default: return;
  }
}

rgb_color QK_Graphics::GetPixel(int32_t x, int32_t y, bool raw) const {
  if (!HasPixels())
    return rgb_color{0, 0, 0, 0};
  if (!raw) {
    x *= fPixelScaling;
    y *= fPixelScaling;
  }
  if (x < 0 || y < 0 || x >= fBuffer.width || y >= fBuffer.height)
    x = y = 0;
  const uint8_t* p = fBuffer.At(x, y);
  uint16_t v;
  switch (fBuffer.Bits()) {
    case 8: {
      const QK_Pixels::QK_PaletteView pal = QK_Pixels::DefaultPalette();
      const uint32_t e = pal.entries ? pal.entries[*p] : 0;
      return rgb_color{uint8_t(e >> 16), uint8_t(e >> 8), uint8_t(e), 255};
    }
    case 15:
      std::memcpy(&v, p, 2);
      return rgb_color{uint8_t((v >> 7) & 0xf8), uint8_t((v >> 2) & 0xf8), uint8_t((v << 3) & 0xff), 255};
    case 16:
      std::memcpy(&v, p, 2);
      return rgb_color{uint8_t((v >> 8) & 0xf8), uint8_t((v >> 3) & 0xfc), uint8_t((v << 3) & 0xff), 255};
    case 32:
      return rgb_color{p[2], p[1], p[0], p[3]};
    default:
      return rgb_color{0, 0, 0, 0};
  }
}

int32_t QK_Graphics::GetPixelBuffer(QK_PixelBuffer* out, QK_Rect rect) const {
  *out = fBuffer;
  rect = ScaledViewRect(rect);
  const QK_Rect bounds(0, 0, fBuffer.width - 1, fBuffer.height - 1);
  if (!bounds.Intersect(rect))
    return QK_Pixels::kBadRect;
  if (!fBuffer.data)
    return QK_Pixels::kNoPixels;
  out->data = fBuffer.At(rect.left, rect.top);
  out->width = rect.Width();
  out->height = rect.Height();
  return 0;
}

QK_Rect QK_Graphics::ScaledViewRect(const QK_Rect& r) const {
  const int64_t s = fPixelScaling;
  if (s <= 1)
    return r;
  // In 64 bits and clamped, so that no rect overflows on its way to the buffer.
  auto fit = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -1000000000, 1000000000)); };
  return QK_Rect(fit(r.left * s), fit(r.top * s), fit(s * (int64_t(r.right) + 1) - 1),
                 fit(r.top * s + (int64_t(r.bottom) - r.top + 1) * s - 1));
}

// =================================================================================================
// QK_Graphics - jitter and bounds
// =================================================================================================

QK_Vector2 QK_Graphics::JitterOffset(const QK_Vector2& p, float t) const {
  QK_Vector2 q = p;
  if (fJitterAlongCurve && t > -1e-6f) {
    const float u = 1.0f - t;
    const QK_Vector2* c = fJitterCurve;
    q = c[0] * (u * u * u) + c[1] * (3.0f * t * u * u) + c[2] * (3.0f * t * t * u) + c[3] * (t * t * t);
  }
  return p + QK_NoiseVector2(q, fJitterAmplitude, 1.0f / fJitterScale, fJitterSeed);
}

void QK_Graphics::GrowBounds(float x, float y, float margin) {
  if (!fTrackBounds)
    return;
  fBounds[0] = std::min(fBounds[0], x - margin);
  fBounds[1] = std::min(fBounds[1], y - margin);
  fBounds[2] = std::max(fBounds[2], x + margin);
  fBounds[3] = std::max(fBounds[3], y + margin);
}

int32_t QK_Graphics::CurveSteps(const QK_Vector2 p[4]) const {
  const QK_Vector2 m = (p[1] + p[2]) * 0.5f;
  const float len = (p[0] - m).Mag() + (p[3] - m).Mag();
  const float f = len / fCurveTolerance;
  // A zero, negative or non-finite ratio gives the minimum, as an out-of-range conversion would.
  int32_t n = (f > 0.0f && f < 2147483520.0f) ? static_cast<int32_t>(f) : 0;
  if (n & 1)
    ++n;
  n = std::max(n, 2);
  return std::max(2, std::min(n, fMaxCurveSteps));
}

int32_t QK_Graphics::Homogeneous(const QK_Vector2 p[4], float P[4][4]) const {
  int32_t behind = 0;
  for (int i = 0; i < 4; ++i) {
    const float v[4] = {p[i].x, p[i].y, 0.0f, 1.0f};
    Matrix().TransformVector4(v, P[i]);
    if (P[i][3] < 1e-6f)
      ++behind;
  }
  return behind;
}

void QK_Graphics::ProjectPoints(const float P[4][4], float margin, QK_Vector2 q[4]) {
  for (int i = 0; i < 4; ++i) {
    q[i].Set(P[i][0] / P[i][3], P[i][1] / P[i][3]);
    GrowBounds(q[i].x, q[i].y, margin);
  }
}
