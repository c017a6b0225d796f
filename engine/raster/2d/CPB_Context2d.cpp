#include "engine/raster/2d/CPB_Context2d.h"

#include "engine/raster/CPB_Offscreen.h"
#include "engine/raster/platform/CPB_Windows.h"
#include "engine/raster/common/CPB_FixedPoint.h"
#include "engine/raster/common/CPB_Pixel16Layout.h"

#include "base/BVertexOps.h"

#include <cstring>
#include <new>

namespace {

// The largest colour component SetColor keeps: 255/256.
constexpr float kColourLimit = 0.99609375f;

}  // namespace

uint32_t CPB_ChannelByte(float f) {
  const int32_t n = CPB_ToFixed(f, 16);
  if (n < 0)
    return 0;
  if (n >= 65536)
    return 255;
  return static_cast<uint32_t>(n) >> 8;
}

uint32_t CPB_PackRGB(const float* rgb) {
  return CPB_ChannelByte(rgb[0]) << 16 | CPB_ChannelByte(rgb[1]) << 8 | CPB_ChannelByte(rgb[2]);
}

void CPB_UnpackRGB(uint32_t rgb, float* out) {
  const float unit = 0.003921569f;
  out[0] = static_cast<float>((rgb >> 16) & 0xFF) * unit;
  out[1] = static_cast<float>((rgb >> 8) & 0xFF) * unit;
  out[2] = static_cast<float>(rgb & 0xFF) * unit;
}

// ============================================================================================
// CPB_Context2d - construction and lifetime
// ============================================================================================

void* CPB_Context2d::operator new(size_t bytes) {
  void* block = CPB_MemAlloc(bytes, true);
  if (block == nullptr)
    throw std::bad_alloc();
  return block;
}

void CPB_Context2d::operator delete(void* block) {
  CPB_MemFree(block);
}

CPB_Context2d::CPB_Context2d() {
  segmentCounts.SetZeroFill(true);
  transform.SetIdentity();
  patternTransform.SetIdentity();
  patternMapping.SetIdentity();
  SetAntialias(8);
  ClampAbove3(color, color, kColourLimit);
  lineScanner.SetColorRGB(0);
  lineScanner.depthBuffer = nullptr;
  stroker.raster = &raster;
  // The segment counts start with room for 16 curves; the context is usable only with it.
  (void)segmentCounts.SetCount(0);
  const int32_t doubled = segmentCounts.Capacity() * 2;
  const bool reserved = segmentCounts.Reserve(doubled > 16 ? doubled : 16, false);
  segmentCounts.SetGrowStep(64);
  (void)segmentCounts.SetCount(0);
  valid = reserved ? 1 : 0;
}

CPB_Context2d::~CPB_Context2d() {
  FreeOffscreen();
}

int32_t CPB_Context2d::AddRef() {
  return ++refCount;
}

int32_t CPB_Context2d::Release() {
  if (refCount != 0)
    --refCount;
  const int32_t left = refCount;
  if (left == 0)
    delete this;
  return left;
}

int32_t CPB_Context2d::GetRefCount() {
  return refCount;
}

bool CPB_Context2d::BeginDraw() {
  ++drawNesting;
  return true;
}

void CPB_Context2d::EndDraw() {
  --drawNesting;
}

uint8_t CPB_Context2d::IsValid() {
  return valid;
}

// ============================================================================================
// Target, owned offscreen and presenting
// ============================================================================================

bool CPB_Context2d::SetBitmap(const CPB_PixelBuffer* buffer) {
  if (buffer == nullptr)
    return false;
  bitmap = *buffer;
  raster.target = &bitmap;
  lineScanner.target = &bitmap;
  blendRecord.target = bitmap;
  SetClipRect(CPB_Rect{0, 0, bitmap.width, bitmap.height});
  if (bitmap.depth == 16)
    CPB_Set16BitLayoutForFormat(bitmap.format);
  return true;
}

// The owned offscreen: a section the context makes itself, drawn onto device contexts.
bool CPB_Context2d::SetSize(uint32_t width, uint32_t height, int32_t depth) {
  if (depth == 0) depth = CPB_GetScreenDepth();
  // 16 bits ask for the screen's own depth and layout; everything else is drawn at 32.
  const int32_t asked = depth == 16 ? 0 : 32;
  const int32_t effective = depth == 16 ? CPB_GetScreenDepth() : 32;
  width = width < 2 ? 2 : width;
  height = height < 2 ? 2 : height;
  if (width > 0x8000 || height > 0x8000) return false;
  if (offscreen != nullptr && !UsesExternalSurface() &&
      width == static_cast<uint32_t>(GetWidth()) && height == static_cast<uint32_t>(GetHeight()) &&
      effective == GetDepth())
    return true;
  FreeOffscreen();
  try {
    offscreen = new CPB_Offscreen(static_cast<int32_t>(width), static_cast<int32_t>(height), asked,
                                  effective == 16, true);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!offscreen->fValid) return false;
  const CPB_PixelBuffer made = offscreen->fDesc;
  return SetBitmap(&made);
}

// Also forgets the bitmap when it was the offscreen's: drawing must not reach freed pixels.
void CPB_Context2d::FreeOffscreen() {
  if (offscreen == nullptr)
    return;
  while (dcLocks > 0)
    ReleaseDC();
  if (bitmap.pixels == offscreen->fDesc.pixels)
    bitmap.Clear();
  delete offscreen;
  offscreen = nullptr;
}

SoftDC* CPB_Context2d::GetDC() {
  if (dcLocks == 0 && offscreen != nullptr)
    lockedDC = offscreen->LockDC();
  if (lockedDC != nullptr)
    ++dcLocks;
  return lockedDC;
}

void CPB_Context2d::ReleaseDC() {
  if (dcLocks <= 0)
    return;
  if (--dcLocks == 0 && lockedDC != nullptr) {
    if (offscreen != nullptr)
      offscreen->UnlockDC();
    lockedDC = nullptr;
  }
}

CPB_PixelBuffer* CPB_Context2d::GetBitmap() {
  return &bitmap;
}

CPB_Offscreen* CPB_Context2d::GetOffscreen() {
  return offscreen;
}

bool CPB_Context2d::UsesExternalSurface() {
  return false;
}

int32_t CPB_Context2d::GetWidth() {
  return bitmap.width;
}

int32_t CPB_Context2d::GetHeight() {
  return bitmap.height;
}

int32_t CPB_Context2d::GetDepth() {
  return bitmap.depth;
}

CPB_Rect* CPB_Context2d::GetBounds(CPB_Rect* out) {
  *out = CPB_Rect{0, 0, bitmap.width, bitmap.height};
  return out;
}

bool CPB_Context2d::IsDrawDibMode() {
  return offscreen != nullptr && offscreen->DrawMode() == 1;
}

bool CPB_Context2d::SetDrawDibMode(bool on) {
  if (offscreen == nullptr)
    return false;
  if (bitmap.depth != 16)
    offscreen->SetDrawMode(on ? 1 : 0);
  return true;
}

void CPB_Context2d::SetOrigin(int32_t x, int32_t y) {
  originX = x;
  originY = y;
}

bool CPB_Context2d::Present(SoftDC* surface) {
  if (offscreen == nullptr)
    return UsesExternalSurface();
  CPB_Rect destination = clip;
  destination.Offset(originX, originY);
  if (clip.IsEmpty() || destination.IsEmpty())
    return true;
  if (bitmap.depth == 16)
    offscreen->SetDrawMode(0);
  offscreen->Draw(surface, &destination, &clip);
  return true;
}

// No window gives a device context on this platform.
bool CPB_Context2d::PresentToWindow(void* window, bool) {
  CPB_Rect bounds;
  if (offscreen == nullptr || !CPB_GetWindowBounds(window, false, &bounds))
    return false;
  return false;
}

// ============================================================================================
// Settings
// ============================================================================================

float* CPB_Context2d::GetColor() {
  return color;
}

void CPB_Context2d::SetColor(const float* rgb) {
  ClampAbove3(rgb, color, kColourLimit);
}

void CPB_Context2d::OnAntialiasChanged(bool) {}

void CPB_Context2d::SetPatternSmoothing(int32_t smoothing) {
  patternSmoothing = smoothing;
  raster.coverage.smooth = smoothing != 0;
}

void CPB_Context2d::SetAntialias(int32_t level) {
  antialias = level == 0 ? 0 : level == 2 ? 2 : level == 8 ? 8 : 4;
  const bool on = aliasedOnly == 0 && antialias != 0;
  raster.level = on ? static_cast<float>(antialias) : 1.0f;
  lineScanner.SetAntialias(on ? 1 : 0);
  OnAntialiasChanged(on);
}

void CPB_Context2d::SetOpacity(uint32_t value) {
  const uint32_t o = value < 256 ? value : 256;
  lineScanner.SetOpacity(static_cast<int32_t>(o));
  raster.SetOpacity(static_cast<int32_t>(o));
  opacity = static_cast<int32_t>(o);
}

void CPB_Context2d::SetBlendCallback(CPB_BlendCallback callback) {
  blendCallback = callback;
  raster.SetBlend(callback);
  if (callback == nullptr) {
    blendRecord.callback = nullptr;
    lineScanner.plotCallback = nullptr;
    lineScanner.plotData = 0;
    return;
  }
  blendRecord.colour = strokeColorRGB;
  blendRecord.callback = callback;
  blendRecord.owner = this;
  blendRecord.target = bitmap;
  lineScanner.plotData = reinterpret_cast<intptr_t>(&blendRecord);
  lineScanner.plotCallback = &CPB_Context2d::PlotBlended;
}

void CPB_Context2d::SetSnapToPixels(uint8_t on) {
  snapToPixels = on;
}

void CPB_Context2d::SetAliasedOnly(uint8_t on) {
  aliasedOnly = on;
  SetAntialias(antialias);
}

void CPB_Context2d::SetScaleWidth(uint8_t on) {
  scaleWidth = on;
}

int32_t CPB_Context2d::GetAntialias() {
  return antialias;
}

int32_t CPB_Context2d::GetPatternSmoothing() {
  return patternSmoothing;
}

int32_t CPB_Context2d::GetOpacity() {
  return opacity;
}

CPB_BlendCallback CPB_Context2d::GetBlendCallback() {
  return blendCallback;
}

uint8_t CPB_Context2d::GetSnapToPixels() {
  return snapToPixels;
}

uint8_t CPB_Context2d::GetAliasedOnly() {
  return aliasedOnly;
}

uint8_t CPB_Context2d::GetScaleWidth() {
  return scaleWidth;
}

void CPB_Context2d::SetPenHalfWidth(float halfWidth) {
  penHalfWidth = halfWidth;
}

void CPB_Context2d::SetLineJoin(int32_t join) {
  lineJoin = join;
}

void CPB_Context2d::SetLineCap(int32_t cap) {
  lineCap = cap;
}

void CPB_Context2d::SetEvenOdd(int32_t value) {
  evenOdd = value;
}

void CPB_Context2d::SetFillColor(const float* rgb) {
  std::memcpy(fillColor, rgb, sizeof fillColor);
  fillColorRGB = CPB_PackRGB(rgb);
}

void CPB_Context2d::SetFillColorRGB(uint32_t rgb) {
  fillColorRGB = rgb;
  CPB_UnpackRGB(rgb, fillColor);
}

void CPB_Context2d::SetStrokeColor(const float* rgb) {
  std::memcpy(strokeColor, rgb, sizeof strokeColor);
  strokeColorRGB = CPB_PackRGB(rgb);
}

void CPB_Context2d::SetStrokeColorRGB(uint32_t rgb) {
  strokeColorRGB = rgb;
  CPB_UnpackRGB(rgb, strokeColor);
}

float CPB_Context2d::GetPenHalfWidth() {
  return penHalfWidth;
}

int32_t CPB_Context2d::GetLineJoin() {
  return lineJoin;
}

int32_t CPB_Context2d::GetLineCap() {
  return lineCap;
}

int32_t CPB_Context2d::GetEvenOdd() {
  return evenOdd;
}

float* CPB_Context2d::GetFillColor() {
  return fillColor;
}

float* CPB_Context2d::GetStrokeColor() {
  return strokeColor;
}

// ============================================================================================
// Clip, mask and the rectangle fill
// ============================================================================================

void CPB_Context2d::SetClipRect(const CPB_Rect& r) {
  if (bitmap.valid) {
    clip.left = r.left > 0 ? r.left : 0;
    clip.top = r.top > 0 ? r.top : 0;
    clip.right = r.right < bitmap.width ? r.right : bitmap.width;
    clip.bottom = r.bottom < bitmap.height ? r.bottom : bitmap.height;
  }
  raster.clipLeft = lineScanner.clipLeft = clip.left;
  raster.clipTop = lineScanner.clipTop = clip.top;
  raster.clipRight = lineScanner.clipRight = clip.right;
  raster.clipBottom = lineScanner.clipBottom = clip.bottom;
}

void CPB_Context2d::SetClip(const CPB_Rect* rect) {
  const CPB_Rect r = rect != nullptr ? *rect : CPB_Rect{0, 0, bitmap.width, bitmap.height};
  SetClipRect(r);
}

CPB_Rect* CPB_Context2d::GetClipRect(CPB_Rect* out) {
  *out = clip;
  return out;
}

bool CPB_Context2d::SetMask(const CPB_PixelBuffer* m) {
  if (m == nullptr || !m->valid) {
    std::memset(&mask, 0, sizeof mask);
    return raster.SetMask(nullptr);
  }
  const int32_t rowBytes = m->rowBytes;
  mask.Init(m->pixels, rowBytes, m->width, m->height, m->depth, m->pixelBits, m->bytesPerPixel,
            m->topDown != 0, m->format);
  return raster.SetMask(m);
}

CPB_PixelBuffer* CPB_Context2d::GetMask() {
  return mask.valid ? &mask : nullptr;
}

void CPB_Context2d::FillRect(const CPB_Rect* rect) {
  if (bitmap.pixels == nullptr || !bitmap.valid)
    return;
  CPB_Rect r = rect != nullptr ? *rect : CPB_Rect{0, 0, bitmap.width, bitmap.height};
  CPB_Rect inside;
  if (!r.Intersect(clip, &inside))
    return;
  const uint32_t red = CPB_ChannelByte(color[0]), green = CPB_ChannelByte(color[1]),
                 blue = CPB_ChannelByte(color[2]);
  for (int32_t y = inside.top; y < inside.bottom; ++y) {
    uint8_t* row = bitmap.Row(y);
    if (bitmap.depth == 32) {
      const uint32_t value = red << 16 | green << 8 | blue;
      for (int32_t x = inside.left; x < inside.right; ++x)
        std::memcpy(row + x * 4, &value, 4);
    } else if (bitmap.depth == 16) {
      const CPB_Pixel16Layout& layout = CPB_Layout16();
      const uint16_t c16 = static_cast<uint16_t>((green >> 3) << layout.greenShift |
                                                 (red >> 3) << layout.redShift | (blue >> 3));
      int32_t x = inside.left;
      if (x & 1)
        std::memcpy(row + 2 * x++, &c16, 2);
      const uint32_t pair = static_cast<uint32_t>(c16) | static_cast<uint32_t>(c16) << 16;
      for (; x + 1 < inside.right; x += 2)
        std::memcpy(row + 2 * x, &pair, 4);
      if (x < inside.right)
        std::memcpy(row + 2 * x, &c16, 2);
    } else {
      const int32_t bytes = bitmap.depth / 8;
      std::memset(row + static_cast<intptr_t>(inside.left) * bitmap.bytesPerPixel, 0,
                  static_cast<size_t>(bytes) * static_cast<size_t>(inside.right - inside.left));
    }
  }
}
