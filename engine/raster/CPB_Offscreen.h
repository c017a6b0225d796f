// The rasteriser's offscreen bitmap: one device-independent bitmap (header, colour masks or
// palette, padded rows) either in one counted block or as a "section" (rows in their own
// counted block, drawn into through a SoftDC), and the 3D drawing context as far as the engine
// base library uses it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/raster/common/CPB_PixelBuffer.h"
#include "engine/raster/platform/SoftDC.h"

// Hands out a DIB for a resource id: its header, its rows (null: right after the colour table)
// and the bytes readable: from the header on, or at the rows when they are handed out apart.
// Returns 0 on success.
using CPB_DibLoader = int32_t (*)(int32_t id, const CPB_BitmapInfoHeader** header,
                                  const void** bits, size_t* bytes);
using CPB_DibRelease = void (*)();

// The compiled-in "FDIB" resources: whole BMP files by module and id. Empty until a caller adds
// one; the data must outlive its use.
bool CPB_AddDibResource(const void* module, int32_t id, const void* file, size_t bytes);
void CPB_ClearDibResources();

// Places rect (size kept) so that the point lies at the anchor 0..8 (rows top, middle, bottom;
// columns left, centre, right); another anchor keeps left and top.
void CPB_AnchorRect(CPB_Rect* rect, const CPB_Point* point, int32_t anchor);

class CPB_Offscreen {
 public:
  CPB_Offscreen() = default;
  // A 0 size is made 1; fValid tells whether the pixels were made.
  CPB_Offscreen(int32_t width, int32_t height, int32_t depth, bool topDown, bool useSection);
  CPB_Offscreen(const CPB_Offscreen& source);
  virtual ~CPB_Offscreen();
  CPB_Offscreen& operator=(const CPB_Offscreen&) = delete;
  // Allocated from the rasteriser's counted memory.
  static void* operator new(size_t bytes);
  static void operator delete(void* block);

  // Depth 0 is the screen's (32 here).
  bool Create(int32_t width, int32_t height, int32_t depth, bool topDown, bool useSection);
  // There is no screen to capture: these leave the offscreen invalid (true unless rect is null,
  // as callers test fValid).
  bool CreateFromDC(SoftDC* dc, const CPB_Rect* rect, int32_t depth, bool topDown,
                    bool useSection);
  bool CreateFromWindow(void* window, const CPB_Rect* rect, int32_t depth, bool topDown,
                        bool useSection, bool wholeWindow);
  // depth -1 and topDown -1 take the DIB's own. With both loader and release the loader hands
  // out the DIB; otherwise the "FDIB" table (fileImage: a whole BMP file) is searched.
  bool CreateFromResource(const void* module, int32_t id, int32_t depth, int32_t topDown,
                          bool useSection, bool fileImage, CPB_DibLoader loader,
                          CPB_DibRelease release);
  bool CreateCopy(const CPB_Offscreen& source);
  // A packed DIB of `bytes` bytes (header, colour table, rows).
  bool CreateFromPackedDib(const void* dib, size_t bytes, int32_t depth, int32_t topDown,
                           bool useSection);
  void Free();

  // Counted: the same context until as many UnlockDC calls. Null without a section.
  SoftDC* LockDC();
  bool UnlockDC();
  int32_t DCLocks() const { return fDCLocks; }

  // Stretches the source rectangle into the destination rectangle (null: the whole bitmap).
  bool Draw(SoftDC* dc, const CPB_Rect* destination, const CPB_Rect* source) const;
  bool DrawToRect(SoftDC* dc, const CPB_Rect* destination) const;
  bool DrawWhole(SoftDC* dc) const;
  bool DrawAnchored(SoftDC* dc, const CPB_Point* point, int32_t anchor) const;
  bool CopyTo(CPB_Offscreen* target) const;
  bool CopyRectTo(CPB_Offscreen* target, const CPB_Rect* destination,
                  const CPB_Rect* source) const;
  bool CopyToRect(CPB_Offscreen* target, const CPB_Rect* destination) const;
  bool CopyAnchored(CPB_Offscreen* target, const CPB_Point* point, int32_t anchor) const;
  // Mode 1 (DrawDib) has no service here and is refused.
  bool SetDrawMode(uint32_t mode);
  uint32_t DrawMode() const { return fDrawMode; }
  // Reverses the rows in place of a one-block bitmap; fDesc is not refreshed.
  bool SetRowOrder(bool topDown);

  // Coordinates clamped into the bitmap. Bytes in memory order; alpha 255 below 32 bits.
  void GetPixel(int32_t x, int32_t y, uint8_t out[4]) const;
  void GetPixelUnchecked(int32_t x, int32_t y, uint8_t out[4]) const;
  void SetPixel(int32_t x, int32_t y, const uint8_t in[4]);
  void SetPixelUnchecked(int32_t x, int32_t y, const uint8_t in[4]);
  CPB_Rect GetBounds() const { return CPB_Rect{0, 0, fWidth, fHeight}; }
  bool GetBounds(CPB_Rect* out) const;

  int32_t GetWidth() const { return fHeader ? fHeader->biWidth : 0; }
  int32_t GetHeight() const;
  int32_t GetDepth() const { return fHeader ? fHeader->biBitCount : 0; }
  int32_t GetBytesPerPixel() const { return GetDepth() >> 3; }
  int32_t GetRowBytes() const { return fHeader ? CPB_DibRowBytes(GetWidth(), GetDepth()) : 0; }
  int32_t GetRowPad() const;
  int32_t GetPaletteSize() const;
  int32_t GetImageSize() const;
  bool IsTopDown() const { return fHeader && fHeader->biHeight <= 0; }
  uint8_t* GetBits() const { return fData; }
  const CPB_BitmapInfoHeader* GetHeader() const { return fHeader; }
  const uint32_t* GetPalette() const { return fPalette; }
  bool HasSection() const { return fSection != nullptr; }

  static void SetUseGdiPlus(bool on);
  static bool UsesGdiPlus() { return false; }
  static int32_t LiveCount();
  static int32_t RowBytesFor(int32_t width, int32_t depth) { return CPB_DibRowBytes(width, depth); }

  uint8_t fValid = 0;
  uint32_t fDrawMode = 0;
  CPB_PixelBuffer fDesc{};
  uint32_t fFormat = 0;
  uint8_t* fData = nullptr;  // first byte of the pixel rows (lowest address)
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fDepth = 0;
  int32_t fRowBytes = 0;
  int32_t fRowPad = 0;
  int32_t fBytesPerPixel = 4;
  bool fTopDown = true;

 private:
  void BeginCreate();
  bool Allocate(int32_t width, int32_t height, int32_t depth, bool topDown, bool useSection);
  void RefreshBuffer();
  bool LoadDib(const CPB_BitmapInfoHeader* header, const void* bits, size_t bytes,
               int32_t depth, int32_t topDown, bool useSection, bool checkFormat);

  uint8_t* fBlock = nullptr;  // header, masks or palette, and the rows of the one-block form
  CPB_BitmapInfoHeader* fHeader = nullptr;
  uint32_t* fPalette = nullptr;
  uint8_t* fSection = nullptr;  // the section's rows, counted apart
  int64_t fSectionBytes = 0;
  SoftDC fDC{};
  int32_t fDCLocks = 0;
  bool fCounted = false;  // this attempt is in the live count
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
