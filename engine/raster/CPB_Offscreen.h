// The rasteriser's offscreen bitmap and 3D drawing context, as far as the engine base library
// uses them. On this platform a bitmap is a plain 32-bit buffer and a "device context" is a
// CPB_Surface describing pixels to draw into.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/raster/common/CPB_PixelBuffer.h"

// What drawing operations draw into (the platform's counterpart of a device context).
struct CPB_Surface {
  CPB_PixelBuffer pixels;
};

class CPB_Offscreen {
 public:
  // A 0 size is made 1; valid tells whether the pixels were made.
  CPB_Offscreen(int32_t width, int32_t height, int32_t depth, bool topDown, bool dibSection);
  virtual ~CPB_Offscreen();
  CPB_Offscreen(const CPB_Offscreen&) = delete;
  CPB_Offscreen& operator=(const CPB_Offscreen&) = delete;
  // Allocated from the rasteriser's counted memory.
  static void* operator new(size_t bytes);
  static void operator delete(void* block);

  bool Create(int32_t width, int32_t height, int32_t depth, bool topDown, bool dibSection);
  void FreePixels();
  // Counted: the surface stays until as many ReleaseDC calls.
  CPB_Surface* GetDC();
  void ReleaseDC();
  int32_t DCCount() const { return fDCCount; }
  // Stretches (nearest pixel) the source rectangle into the destination rectangle of the
  // surface; null rectangles mean the whole bitmap or surface. False when invalid.
  bool DrawTo(CPB_Surface* surface, const CPB_Rect* destination, const CPB_Rect* source) const;
  bool CopyTo(CPB_Offscreen* other, const CPB_Rect* destination, const CPB_Rect* source);
  // The pixel's bytes in memory order (alpha 255 for 3-byte pixels); zeros for a point outside
  // the bitmap or without pixels.
  void GetPixel(int32_t x, int32_t y, uint8_t out[4]) const;
  bool GetBounds(CPB_Rect* out) const;

  uint8_t fValid = 0;
  CPB_PixelBuffer fDesc{};
  uint8_t* fData = nullptr;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fRowBytes = 0;
  int32_t fBytesPerPixel = 4;
  bool fTopDown = true;

 private:
  CPB_Surface fSurface{};
  int32_t fDCCount = 0;
};

// The software 3D context: the least the engine base library drives (target, frame, states,
// viewport, span scanners).
class CPB_Context3d {
 public:
  CPB_Context3d() = default;
  virtual ~CPB_Context3d();
  CPB_Context3d(const CPB_Context3d&) = delete;
  CPB_Context3d& operator=(const CPB_Context3d&) = delete;

  virtual void SetTarget(const CPB_PixelBuffer* target);
  // Makes the depth buffer for the target's size.
  virtual bool PrepareFrame();
  virtual void SetState(int32_t state, int32_t value);
  // Clipped to the target.
  virtual void SetViewport(const CPB_Rect* rect);
  virtual void RefreshScanner(int32_t index);

  const CPB_PixelBuffer& Target() const { return fTarget; }
  const CPB_Rect& Viewport() const { return fViewport; }
  int32_t Routine() const { return fRoutine; }
  int32_t Mode() const { return fMode; }
  int32_t ScannerRefreshes(int32_t index) const {
    return index >= 0 && index < 4 ? fRefreshes[index] : 0;
  }
  const float* DepthBuffer() const { return fDepth; }

 private:
  CPB_PixelBuffer fTarget{};
  CPB_Rect fViewport{};
  int32_t fRoutine = 0;
  int32_t fMode = 0;
  int32_t fRefreshes[4] = {0, 0, 0, 0};
  float* fDepth = nullptr;
  int32_t fDepthSize = 0;
};
