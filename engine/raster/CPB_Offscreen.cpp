#include "engine/raster/CPB_Offscreen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/CPB_File.h"

// ==== CPB_Offscreen ====

void* CPB_Offscreen::operator new(size_t bytes) {
  void* block = CPB_MemAlloc(bytes, true);
  if (!block) throw std::bad_alloc();
  return block;
}

void CPB_Offscreen::operator delete(void* block) { CPB_MemFree(block); }

CPB_Offscreen::CPB_Offscreen(int32_t width, int32_t height, int32_t depth, bool topDown,
                             bool dibSection) {
  Create(width, height, depth, topDown, dibSection);
}

CPB_Offscreen::~CPB_Offscreen() { FreePixels(); }

bool CPB_Offscreen::Create(int32_t width, int32_t height, int32_t depth, bool topDown, bool) {
  FreePixels();
  if (width <= 0) width = 1;
  if (height <= 0) height = 1;
  fBytesPerPixel = depth == 24 ? 3 : 4;
  const int64_t rowBytes = (static_cast<int64_t>(width) * fBytesPerPixel + 3) & ~int64_t(3);
  const int64_t bytes = rowBytes * height;
  if (rowBytes > INT32_MAX || bytes > (int64_t(1) << 34)) return false;
  fData = static_cast<uint8_t*>(CPB_MemAlloc(static_cast<size_t>(bytes), true));
  if (!fData) return false;
  fWidth = width;
  fHeight = height;
  fRowBytes = static_cast<int32_t>(rowBytes);
  fTopDown = topDown;
  fDesc.Init(fData, fRowBytes, width, height, fBytesPerPixel * 8, fBytesPerPixel, topDown, 0);
  fValid = 1;
  return true;
}

void CPB_Offscreen::FreePixels() {
  CPB_MemFree(fData);
  fData = nullptr;
  fDesc.Clear();
  fValid = 0;
}

CPB_Surface* CPB_Offscreen::GetDC() {
  if (!fValid) return nullptr;
  ++fDCCount;
  fSurface.pixels = fDesc;
  return &fSurface;
}

void CPB_Offscreen::ReleaseDC() {
  if (fDCCount > 0) --fDCCount;
}

bool CPB_Offscreen::DrawTo(CPB_Surface* surface, const CPB_Rect* destination,
                           const CPB_Rect* source) const {
  if (!fValid || !surface || !surface->pixels.pixels) return false;
  const CPB_PixelBuffer& dst = surface->pixels;
  const CPB_Rect src = source ? *source : CPB_Rect{0, 0, fWidth, fHeight};
  const CPB_Rect to = destination ? *destination : CPB_Rect{0, 0, dst.width, dst.height};
  const int32_t sw = src.right - src.left, sh = src.bottom - src.top;
  const int32_t dw = to.right - to.left, dh = to.bottom - to.top;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return true;
  const int32_t dstBpp = dst.bytesPerPixel;
  for (int32_t y = std::max(0, to.top); y < std::min(dst.height, to.bottom); ++y) {
    const int32_t sy = src.top + static_cast<int32_t>(static_cast<int64_t>(y - to.top) * sh / dh);
    if (sy < 0 || sy >= fHeight) continue;
    for (int32_t x = std::max(0, to.left); x < std::min(dst.width, to.right); ++x) {
      const int32_t sx =
          src.left + static_cast<int32_t>(static_cast<int64_t>(x - to.left) * sw / dw);
      if (sx < 0 || sx >= fWidth) continue;
      uint8_t px[4];
      GetPixel(sx, sy, px);
      std::memcpy(dst.PixelAt(x, y), px,
                  static_cast<size_t>(std::min(dstBpp, 4)));
    }
  }
  return true;
}

bool CPB_Offscreen::CopyTo(CPB_Offscreen* other, const CPB_Rect* destination,
                           const CPB_Rect* source) {
  if (!other) return false;
  CPB_Surface* surface = other->GetDC();
  const bool ok = DrawTo(surface, destination, source);
  if (surface) other->ReleaseDC();
  return ok;
}

void CPB_Offscreen::GetPixel(int32_t x, int32_t y, uint8_t out[4]) const {
  if (!fData || x < 0 || y < 0 || x >= fWidth || y >= fHeight) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  const int32_t row = fTopDown ? y : fHeight - 1 - y;
  const uint8_t* p = fData + static_cast<int64_t>(row) * fRowBytes + x * fBytesPerPixel;
  out[0] = p[0];
  out[1] = p[1];
  out[2] = p[2];
  out[3] = fBytesPerPixel == 4 ? p[3] : 255;
}

bool CPB_Offscreen::GetBounds(CPB_Rect* out) const {
  if (!out) return false;
  *out = CPB_Rect{0, 0, fWidth, fHeight};
  return true;
}

// ==== CPB_Context3d ====

CPB_Context3d::~CPB_Context3d() { std::free(fDepth); }

void CPB_Context3d::SetTarget(const CPB_PixelBuffer* target) {
  if (target)
    fTarget = *target;
  else
    fTarget.Clear();
}

bool CPB_Context3d::PrepareFrame() {
  const int64_t n = static_cast<int64_t>(fTarget.width) * fTarget.height;
  if (n <= 0) return false;
  if (n != fDepthSize) {
    auto* depth =
        static_cast<float*>(std::realloc(fDepth, static_cast<size_t>(n) * sizeof(float)));
    if (!depth) return false;
    fDepth = depth;
    fDepthSize = static_cast<int32_t>(n);
  }
  std::fill(fDepth, fDepth + n, 1e30f);
  return true;
}

void CPB_Context3d::SetState(int32_t state, int32_t value) {
  if (state == 16)
    fRoutine = value ? 1 : 0;
  else if (state == 14)
    fMode = value;
}

void CPB_Context3d::SetViewport(const CPB_Rect* rect) {
  if (!rect) return;
  fViewport.left = std::max(0, rect->left);
  fViewport.top = std::max(0, rect->top);
  fViewport.right = std::min(fTarget.width, rect->right);
  fViewport.bottom = std::min(fTarget.height, rect->bottom);
}

void CPB_Context3d::RefreshScanner(int32_t index) {
  if (index >= 0 && index < 4) ++fRefreshes[index];
}
