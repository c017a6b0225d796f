// BOffscreenBitmap - the engine's holder of a 32-bit offscreen picture, optionally with a
// software 3D context that renders into it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class CPB_Context3d;
class CPB_Offscreen;
struct CPB_PixelBuffer;
struct CPB_Rect;
struct SoftDC;

class BOffscreenBitmap {
 public:
  BOffscreenBitmap() = default;
  ~BOffscreenBitmap() { Destroy(); }
  BOffscreenBitmap(const BOffscreenBitmap&) = delete;
  BOffscreenBitmap& operator=(const BOffscreenBitmap&) = delete;

  // Once, on a fresh holder. A 0 size makes no offscreen (and no context); contextSwitch -1
  // asks for a 3D context.
  void Create(int32_t width, int32_t height, int32_t unused, int16_t contextSwitch);
  // Makes the pixels again at the new size; 0, or -1 without a valid offscreen afterwards.
  int Resize(int32_t width, int32_t height);
  void Destroy();
  // Rectangles are left, top, right, bottom with right and bottom exclusive.
  void GetBounds(CPB_Rect* out) const;
  // Prepares the 3D context (unless a render is in progress or drawing is switched off), makes
  // it current, takes the offscreen's surface and adds one to the draw depth.
  void BeginDraw();
  void EndDraw();
  // The pixel descriptor, or null without an offscreen; valid until UnlockPixels, Resize or
  // Destroy.
  CPB_PixelBuffer* LockPixels();
  void UnlockPixels() { fPixels = nullptr; }
  // The pixel's bytes (blue, green, red, alpha), row 0 at the top; 1, or 0 without an
  // offscreen or for a point outside the bitmap (out is then left alone).
  int GetPixel(int32_t x, int32_t y, uint8_t out[4]) const;
  uint8_t* GetBits() const;
  int32_t GetRowBytes() const;
  bool IsValid() const;
  int32_t GetDepth() const { return 32; }
  int32_t ConstantQuery() const { return 0; }
  bool DrawTo(SoftDC* surface, const CPB_Rect* source, const CPB_Rect* destination) const;
  bool CopyTo(BOffscreenBitmap* other, const CPB_Rect* source, const CPB_Rect* destination) const;

  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  int32_t DrawDepth() const { return fDrawDepth; }
  CPB_Context3d* Context() const { return fContext; }
  CPB_Offscreen* Offscreen() const { return fOffscreen; }

 private:
  CPB_Offscreen* fOffscreen = nullptr;
  int16_t fWidth = 0;
  int16_t fHeight = 0;
  CPB_Context3d* fContext = nullptr;
  CPB_PixelBuffer* fPixels = nullptr;
  int32_t fDrawDepth = 0;
};

// The context the scene's actor drawing draws into: set by BeginDraw, cleared by EndDraw and
// Destroy while it names that bitmap's context.
CPB_Context3d* BGetCurrentContext3d();
// Switches the preparation of 3D contexts in BeginDraw off (true) or on.
void BSetOffscreenDrawingOff(bool off);

// The rasteriser's counted memory, for its objects.
void* BMalloc(size_t bytes);
void* BCallocArray(size_t count, size_t size);
void* BReallocArray(void* block, size_t count, size_t size);
void BFree(void* block);
