// QK_Graphics - the matrix stack, the view mapping, world/view conversions and picking.

#include "graphics/QK_Graphics.h"

#include "graphics/QK_GraphicsUtil_p.h"
#include "graphics/pixels/QK_PixelOps.h"

#include "foundation/QK_Math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void QK_Graphics::Push() {
  if (fMatrixDepth >= 31)
    return;
  ++fMatrixDepth;
  fMatrices[fMatrixDepth] = fMatrices[fMatrixDepth - 1];
}

void QK_Graphics::Pop() {
  if (fMatrixDepth > 0)
    --fMatrixDepth;
}

QK_Matrix* QK_Graphics::CurrentTransform() const { return new QK_Matrix(fMatrices[fMatrixDepth]); }

void QK_Graphics::Translate(float x, float y) { fMatrices[fMatrixDepth].Translate(x, y, 0.0f); }
void QK_Graphics::Scale(float x, float y) { fMatrices[fMatrixDepth].Scale(x, y, 1.0f); }

void QK_Graphics::Rotate(float radians) {
  fAxisAligned = false;
  fMatrices[fMatrixDepth].Rotate(Z_AXIS, radians);
}

void QK_Graphics::ApplyMatrix(const QK_Matrix& m) {
  fAxisAligned = false;
  fMatrices[fMatrixDepth].Multiply(m);
}

void QK_Graphics::ResetViewTransform() {
  QK_Matrix& m = fMatrices[fMatrixDepth];
  m.Identity();
  const float w = static_cast<float>(fBuffer.width), h = static_cast<float>(fBuffer.height);
  const int32_t s = fPixelScaling, v = fViewPixelScaling;
  if (fViewMode == VIEW_MODE_VECTOR) {
    if (v == s || v == 0) {
      m.Translate(w / 2.0f, h / 2.0f, 0.0f);
      m.Scale(h / 2.0f, -h / 2.0f, 1.0f);
    } else {
      const float fv = static_cast<float>(v);
      m.Translate(w / (2.0f * fv), h / (2.0f * fv), 0.0f);
      m.Scale(h / (2.0f * fv), -h / (2.0f * fv), 1.0f);
    }
  }
  if (std::fabs(fViewRotation) > 1e-6f) {
    m.Rotate(Z_AXIS, fViewRotation);
    fAxisAligned = false;
  }
  if (fViewMode != VIEW_MODE_VECTOR)
    m.Scale(static_cast<float>(s), static_cast<float>(s), 1.0f);
  m.Scale(fViewZoom, fViewZoom, 1.0f);
  m.Translate(fViewOffset.x, fViewOffset.y, 0.0f);
}

float QK_Graphics::CurrentScale(bool withoutZoom, const QK_Vector2& point) const {
  const float d = 0.00707107f;
  const float a[4] = {point.x + d, point.y + d, 0.0f, 1.0f}, b[4] = {point.x - d, point.y - d, 0.0f, 1.0f};
  float A[4], B[4];
  Matrix().TransformVector4(a, A);
  Matrix().TransformVector4(b, B);
  const float limit = (A[3] - A[2] < 0.0f || B[3] - B[2] < 0.0f) ? 10.0f : 1e6f;
  auto project = [](float* P) {
    const float f = std::fabs(P[3]) < 1e-6f ? 10.0f : 1.0f / P[3];
    P[0] *= f;
    P[1] *= f;
    P[2] *= f;
  };
  project(A);
  project(B);
  const float dx = A[0] - B[0], dy = A[1] - B[1], dz = A[2] - B[2];
  float scale = std::sqrt(dx * dx + dy * dy + dz * dz) / (static_cast<float>(fBuffer.height) / 100.0f);
  scale = std::min(scale, limit);
  if (withoutZoom)
    scale /= fViewZoom;
  return scale;
}

void QK_Graphics::SetClipRect(const QK_Rect& world) {
  QK_Vector2 a(static_cast<float>(world.left), static_cast<float>(world.top));
  QK_Vector2 b(static_cast<float>(world.right), static_cast<float>(world.bottom));
  Matrix().Transform(a);
  Matrix().Transform(b);
  auto fix = [](float v, int32_t max) { return std::clamp(qk_graphics::round_px(v), 0, std::max(0, max)); };
  QK_Rect r(fix(a.x, fBuffer.width - 1), fix(a.y, fBuffer.height - 1), fix(b.x, fBuffer.width - 1),
            fix(b.y, fBuffer.height - 1));
  r.Normalize();
  fClipRect = r;
  fClipBuffer = fBuffer;
  if (fBuffer.data)
    fClipBuffer.data = fBuffer.At(r.left, r.top);
  fClipBuffer.width = r.Width();
  fClipBuffer.height = r.Height();
}

namespace {

// The inverse of m as the view conversions use it: the adjugate, divided by the determinant unless
// that is below 1e-16.
QK_Matrix inverse_of(const QK_Matrix& m) {
  QK_Matrix inv = m;
  const float det = m.Determinant();
  inv.Adjugate();
  if (std::fabs(det) >= 1e-16f)
    for (float& e : inv.m)
      e /= det;
  return inv;
}

}  // namespace

void QK_Graphics::ScreenToWorld(const QK_Point& view, QK_Vector2* world) const {
  const QK_Matrix inv = inverse_of(Matrix());
  const float in[4] = {static_cast<float>(view.x * fPixelScaling), static_cast<float>(view.y * fPixelScaling), 0.0f, 1.0f};
  float out[4];
  inv.TransformVector4(in, out);
  const float f = out[3] < 1e-6f ? 1e6f : 1.0f / out[3];
  world->Set(std::clamp(out[0] * f, -1e30f, 1e30f), std::clamp(out[1] * f, -1e30f, 1e30f));
}

void QK_Graphics::ScreenToWorld(const QK_Point& view, QK_Vector3* world) const {
  const QK_Matrix inv = inverse_of(Matrix());
  const float in[4] = {static_cast<float>(view.x * fPixelScaling), static_cast<float>(view.y * fPixelScaling), 0.0f, 1.0f};
  float out[4];
  inv.TransformVector4(in, out);
  world->Set(out[0], out[1], out[2]);
}

bool QK_Graphics::WorldToScreen(const QK_Vector2& world, QK_Point* view) const {
  return WorldToScreen(world, view, 0.0f, 0.0f, 1.0f);
}

bool QK_Graphics::WorldToScreen(const QK_Vector2& world, QK_Point* view, float dx, float dy, float scale) const {
  const float in[4] = {world.x, world.y, 0.0f, 1.0f};
  float out[4];
  Matrix().TransformVector4(in, out);
  if (out[3] <= 0.0f) {
    view->Set(-10, -10);
    return false;
  }
  const int32_t s = std::max(1, fPixelScaling);
  view->Set(qk_graphics::round_px((out[0] / out[3] + dx) * scale) / s,
            qk_graphics::round_px((out[1] / out[3] + dy) * scale) / s);
  return true;
}

bool QK_Graphics::WorldToScreen(const QK_Vector2& world, QK_Vector2* normalised) const {
  const float in[4] = {world.x, world.y, 0.0f, 1.0f};
  float out[4];
  Matrix().TransformVector4(in, out);
  if (out[3] <= 0.0f) {
    normalised->Set(-2.0f, 1.1f);
    return false;
  }
  const float hw = fBuffer.width / 2.0f, hh = fBuffer.height / 2.0f;
  normalised->Set((out[0] / out[3] - hw) / hh, (hh - out[1] / out[3]) / hh);
  return true;
}

// =================================================================================================
// Picking
// =================================================================================================

namespace {

uint32_t read_value(const uint8_t* p, int32_t bpp) {
  uint32_t v = 0;
  if (bpp == 1 || bpp == 2 || bpp == 4)
    std::memcpy(&v, p, static_cast<size_t>(bpp));
  return v;
}

}  // namespace

void QK_Graphics::BeginPicking(const QK_Point& view, int32_t radius) {
  const int32_t s = fPixelScaling;
  const int32_t x = view.x * s, y = view.y * s;
  if (!HasPixels() || x < 0 || y < 0 || x >= fBuffer.width || y >= fBuffer.height) {
    fPickPoint.Set(-1, -1);
    return;
  }
  fPickPoint.Set(x, y);
  const int32_t r = radius * s;
  fPickSquare[0] = std::clamp(x - r, 0, fBuffer.width - 1);
  fPickSquare[1] = std::clamp(x + r, 0, fBuffer.width - 1);
  fPickSquare[2] = std::clamp(y - r, 0, fBuffer.height - 1);
  fPickSquare[3] = std::clamp(y + r, 0, fBuffer.height - 1);
  fPickValue = read_value(fBuffer.At(fPickSquare[0], fPickSquare[2]), fBuffer.bytesPerPixel);
}

bool QK_Graphics::Pick() {
  if (fPickPoint.x < 0 || fPickPoint.y < 0 || !HasPixels())
    return false;
  const int32_t bpp = fBuffer.bytesPerPixel;
  if (bpp != 1 && bpp != 2 && bpp != 4)
    return false;
  bool hit = false;
  for (int32_t y = fPickSquare[2]; y <= fPickSquare[3]; ++y)
    for (int32_t x = fPickSquare[0]; x <= fPickSquare[1]; ++x) {
      uint8_t* p = fBuffer.At(x, y);
      if (read_value(p, bpp) != fPickValue) {
        std::memcpy(p, &fPickValue, static_cast<size_t>(bpp));
        hit = true;
      }
    }
  return hit;
}

bool QK_Graphics::IsFullWhite(const QK_Point& view) const {
  const int32_t x = view.x * fPixelScaling, y = view.y * fPixelScaling;
  if (!HasPixels() || x < 0 || y < 0 || x >= fBuffer.width || y >= fBuffer.height)
    return false;
  rgb_color c = GetPixel(x, y, true);
  const int32_t bits = fBuffer.Bits();
  if (bits == 15 || bits == 16) {
    c.r |= 7;
    c.g |= 7;
    c.b |= 7;
  }
  return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
}
