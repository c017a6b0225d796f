// QK_Graphics - pictures put into the attached buffer at world points.

#include "graphics/QK_Graphics.h"

#include "graphics/QK_GraphicsUtil_p.h"
#include "graphics/pixels/QK_Composite.h"
#include "graphics/pixels/QK_PixelOps.h"

using qk_graphics::round_px;

namespace {

// The picture drawn at a pixel scaling above 1: the linked high-resolution variant, else itself.
const QK_PixelBuffer& scaled_source(const QK_PixelBuffer& image) {
  return image.hiRes && image.hiRes->data ? *image.hiRes : image;
}

}  // namespace

bool QK_Graphics::ImageOrigin(float x, float y, int32_t* px, int32_t* py) const {
  const float v[4] = {x, y, 0.0f, 1.0f};
  float h[4];
  Matrix().TransformVector4(v, h);
  if (!(h[3] > 0.0f)) return false;
  *px = round_px(h[0] / h[3]) - fClipRect.left;
  *py = round_px(h[1] / h[3]) - fClipRect.top;
  return true;
}

bool QK_Graphics::ImageRect(float x, float y, float width, float height, int32_t* px,
                            int32_t* py, int32_t* pw, int32_t* ph) const {
  if (!fAxisAligned) {
    if (!ImageOrigin(x, y, px, py)) return false;
    *pw = round_px(width);
    *ph = round_px(height);
    return true;
  }
  // Behind the eye draws nothing here too.
  if (!ImageOrigin(x, y, px, py)) return false;
  QK_Vector2 a(x, y), b(x + width - 1, y + height - 1);
  Matrix().Transform(a);
  Matrix().Transform(b);
  const int32_t ax = round_px(a.x), ay = round_px(a.y), bx = round_px(b.x), by = round_px(b.y);
  *px = ax - fClipRect.left;
  *py = ay - fClipRect.top;
  *pw = bx - ax + 1;
  *ph = by - ay + 1;
  return true;
}

void QK_Graphics::DrawImage(const QK_PixelBuffer& image, float x, float y) {
  int32_t px, py;
  if (!image.data || !HasPixels() || !ImageOrigin(x, y, &px, &py)) return;
  const int32_t s = fPixelScaling;
  if (s <= 1) QK_Pixels::CopyTo(image, fClipBuffer, px, py);
  else
    QK_Pixels::CopyScaledTo(scaled_source(image), fClipBuffer, px, py, s * image.width,
                            s * image.height, true);
}

void QK_Graphics::DrawImageScaled(const QK_PixelBuffer& image, float x, float y, float width,
                                  float height, bool smooth) {
  int32_t px, py, pw, ph;
  if (!image.data || !HasPixels() || !ImageRect(x, y, width, height, &px, &py, &pw, &ph)) return;
  QK_Pixels::CopyScaledTo(image, fClipBuffer, px, py, pw, ph, smooth);
}

void QK_Graphics::DrawImageAlpha(const QK_PixelBuffer& image, float x, float y, bool updateAlpha) {
  int32_t px, py;
  if (!image.data || !HasPixels() || !ImageOrigin(x, y, &px, &py)) return;
  const int32_t s = fPixelScaling;
  if (s <= 1) QK_Pixels::CompositeNormal(image, fClipBuffer, px, py, updateAlpha);
  else
    QK_Pixels::CompositeScaled(scaled_source(image), fClipBuffer, px, py, s * image.width,
                               s * image.height, false, updateAlpha);
}

void QK_Graphics::DrawImageScaledAlpha(const QK_PixelBuffer& image, float x, float y, float width,
                                       float height, bool smooth, bool updateAlpha) {
  int32_t px, py, pw, ph;
  if (!image.data || !HasPixels() || !ImageRect(x, y, width, height, &px, &py, &pw, &ph)) return;
  QK_Pixels::CompositeScaled(image, fClipBuffer, px, py, pw, ph, smooth, updateAlpha);
}

void QK_Graphics::DrawImageOffsetAlpha(const QK_PixelBuffer& image, float x, float y,
                                       int32_t alphaOffset) {
  int32_t px, py;
  if (!image.data || !HasPixels() || !ImageOrigin(x, y, &px, &py)) return;
  const int32_t s = fPixelScaling;
  if (s <= 1) QK_Pixels::CompositeAlphaOffset(image, fClipBuffer, px, py, alphaOffset);
  else
    QK_Pixels::CompositeAlphaOffsetScaled(scaled_source(image), fClipBuffer, px, py,
                                          s * image.width, s * image.height, alphaOffset);
}

void QK_Graphics::DrawImageMinAlpha(const QK_PixelBuffer& image, float x, float y) {
  int32_t px, py;
  if (!image.data || !HasPixels() || !ImageOrigin(x, y, &px, &py)) return;
  const int32_t s = fPixelScaling;
  if (s <= 1) QK_Pixels::CopyWithMinAlpha(image, fClipBuffer, px, py);
  else
    QK_Pixels::CopyWithMinAlphaScaled(scaled_source(image), fClipBuffer, px, py, s * image.width,
                                      s * image.height);
}
