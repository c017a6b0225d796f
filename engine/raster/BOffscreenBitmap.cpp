#include "engine/raster/BOffscreenBitmap.h"

#include <cstring>
#include <new>

#include "base/CPB_File.h"
#include "engine/raster/HERenderBridge.h"
#include "engine/raster/CPB_Offscreen.h"

namespace {
std::atomic<CPB_Context3d*> gCurrentContext{nullptr};
std::atomic<bool> gDrawingOff{false};

void clear_current(CPB_Context3d* context) {
  CPB_Context3d* expected = context;
  if (context) gCurrentContext.compare_exchange_strong(expected, nullptr);
}
}  // namespace

CPB_Context3d* BGetCurrentContext3d() { return gCurrentContext.load(); }

void BSetOffscreenDrawingOff(bool off) { gDrawingOff.store(off); }

void BOffscreenBitmap::Create(int32_t width, int32_t height, int32_t, int16_t contextSwitch) {
  fDrawDepth = 0;
  fContext = nullptr;
  fPixels = nullptr;
  fWidth = static_cast<int16_t>(width);
  fHeight = static_cast<int16_t>(height);
  if (fWidth == 0 || fHeight == 0) return;
  try {
    fOffscreen = new CPB_Offscreen(fWidth, fHeight, 32, true, true);
  } catch (const std::bad_alloc&) {
    fOffscreen = nullptr;
  }
  if (fOffscreen && contextSwitch == -1) {
    fContext = new (std::nothrow) CPB_Context3d();
    if (fContext) {
      fContext->SetState(16, 1);
      fContext->SetState(14, 12);
    }
  }
}

int BOffscreenBitmap::Resize(int32_t width, int32_t height) {
  fWidth = static_cast<int16_t>(width);
  fHeight = static_cast<int16_t>(height);
  if (!fOffscreen) return -1;
  fPixels = nullptr;  // the old pixels go
  fOffscreen->Free();
  fOffscreen->Create(fWidth, fHeight, 32, true, true);
  return fOffscreen->fValid ? 0 : -1;
}

void BOffscreenBitmap::Destroy() {
  delete fOffscreen;
  fOffscreen = nullptr;
  clear_current(fContext);
  delete fContext;
  fContext = nullptr;
  fPixels = nullptr;
  fDrawDepth = 0;
}

void BOffscreenBitmap::GetBounds(CPB_Rect* out) const {
  if (out && fOffscreen) *out = CPB_Rect{0, 0, fOffscreen->fWidth, fOffscreen->fHeight};
}

void BOffscreenBitmap::BeginDraw() {
  if (fContext && fOffscreen && gRenderInProgress.load() == 0 && !gDrawingOff.load()) {
    fContext->SetTarget(&fOffscreen->fDesc);
    fContext->PrepareFrame();
    const CPB_Rect all{0, 0, fWidth, fHeight};
    fContext->SetViewport(&all);
    for (int32_t i = 0; i < 4; ++i) fContext->RefreshScanner(i);
    gCurrentContext.store(fContext);
  }
  if (fOffscreen) fOffscreen->LockDC();
  ++fDrawDepth;
}

void BOffscreenBitmap::EndDraw() {
  if (fDrawDepth <= 0) return;
  --fDrawDepth;
  if (fOffscreen) fOffscreen->UnlockDC();
  clear_current(fContext);
}

CPB_PixelBuffer* BOffscreenBitmap::LockPixels() {
  if (!fOffscreen) return nullptr;
  if (!fPixels) fPixels = &fOffscreen->fDesc;
  return fPixels;
}

int BOffscreenBitmap::GetPixel(int32_t x, int32_t y, uint8_t out[4]) const {
  if (!fOffscreen || !fOffscreen->fValid || !out) return 0;
  if (x < 0 || y < 0 || x >= fOffscreen->fWidth || y >= fOffscreen->fHeight) return 0;
  fOffscreen->GetPixel(x, y, out);
  return 1;
}

uint8_t* BOffscreenBitmap::GetBits() const { return fOffscreen ? fOffscreen->fData : nullptr; }

int32_t BOffscreenBitmap::GetRowBytes() const { return fOffscreen ? fOffscreen->fRowBytes : 0; }

bool BOffscreenBitmap::IsValid() const { return fOffscreen && fOffscreen->fValid; }

bool BOffscreenBitmap::DrawTo(SoftDC* surface, const CPB_Rect* source,
                              const CPB_Rect* destination) const {
  return fOffscreen && fOffscreen->Draw(surface, destination, source);
}

bool BOffscreenBitmap::CopyTo(BOffscreenBitmap* other, const CPB_Rect* source,
                              const CPB_Rect* destination) const {
  if (!fOffscreen || !other || !other->fOffscreen) return false;
  return fOffscreen->CopyRectTo(other->fOffscreen, destination, source);
}

void* BMalloc(size_t bytes) { return CPB_MemAlloc(bytes, false); }

void* BCallocArray(size_t count, size_t size) {
  if (size && count > SIZE_MAX / size) return nullptr;
  return CPB_MemAlloc(count * size, false);
}

void* BReallocArray(void* block, size_t count, size_t size) {
  if (size && count > SIZE_MAX / size) return nullptr;
  return block ? CPB_MemRealloc(block, count * size, false) : CPB_MemAlloc(count * size, false);
}

void BFree(void* block) { CPB_MemFree(block); }
