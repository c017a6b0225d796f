// A small drawing object over a software device context: colour, pen width and style,
// rectangle and ellipse fills, lines, clipping to a rectangle. Every object it selects is held
// by a scoped object that puts the previous one back, so the context ends as it was found.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/raster/platform/SoftGdi.h"

class CPB_DrawInitPen {
 public:
  CPB_DrawInitPen(SoftDC* dc, int32_t style, int32_t width, uint32_t colour);
  virtual ~CPB_DrawInitPen();
  bool IsValid() const { return valid; }
  SoftGdiObject* GetHandle() const { return object; }

 private:
  bool valid = false;
  SoftDC* dc;
  SoftGdiObject* object;
  SoftGdiObject* previous = nullptr;
};

class CPB_DrawInitBrush {
 public:
  CPB_DrawInitBrush(SoftDC* dc, uint32_t colour);
  virtual ~CPB_DrawInitBrush();
  bool IsValid() const { return valid; }
  SoftGdiObject* GetHandle() const { return object; }

 private:
  bool valid = false;
  SoftDC* dc;
  SoftGdiObject* object;
  SoftGdiObject* previous = nullptr;
};

// Mode 0: the rectangle becomes the clip; 1: the rectangle less the old clip; 2: the old clip
// less the rectangle; 3: no clipping. Invalid without a context or rectangle.
class CPB_DrawInitClip {
 public:
  CPB_DrawInitClip(SoftDC* dc, const CPB_Rect* rect, int32_t mode);
  virtual ~CPB_DrawInitClip();
  bool IsValid() const { return valid; }
  SoftRegion* GetHandle() const { return saved.get(); }

 private:
  bool valid = false;
  SoftDC* dc = nullptr;
  std::unique_ptr<SoftRegion> saved;  // the clip before, null when there was none
};

class CPB_Draw {
 public:
  // Borrows the caller's context.
  explicit CPB_Draw(SoftDC* dc);
  // Takes the window's context; there are no windows here, so the object stays invalid.
  CPB_Draw(void* window, bool useWindowDC);
  virtual ~CPB_Draw();
  CPB_Draw(const CPB_Draw&) = delete;
  CPB_Draw& operator=(const CPB_Draw&) = delete;

  bool IsValid() const { return valid; }
  SoftDC* GetHandle() const { return dc; }

  bool SetColor(uint8_t r, uint8_t g, uint8_t b);
  // bytes[0] blue, [1] green, [2] red.
  bool SetColorBGR(const uint8_t* bytes);
  bool SetAlpha(uint8_t a);
  bool SetTextAlign(int32_t h);
  bool SetTextVAlign(int32_t v);
  bool SetTextFit(int32_t mode);
  bool SetPenStyle(int32_t style);
  bool SetPenWidth(int32_t width);
  bool SetClip(const CPB_Rect* rect, int32_t mode);

  bool FillRect(const CPB_Rect* rect);
  bool FillEllipse(const CPB_Rect* rect);
  bool FrameEllipse(const CPB_Rect* rect);
  bool FrameRect(const CPB_Rect* rect);
  bool MoveTo(int32_t x, int32_t y);
  bool LineTo(int32_t x, int32_t y);
  bool Polyline(const CPB_Point* points, int32_t count);

 private:
  uint32_t Colour() const { return CPB_RGB(red, green, blue); }
  void ReplacePen();

  bool valid = false;
  bool borrowedDC = true;
  void* window = nullptr;
  SoftDC* dc = nullptr;
  uint8_t red = 0, green = 0, blue = 0, alpha = 0;
  int32_t penWidth = 1;
  int32_t penStyle = 0;
  int32_t textAlign = 0;
  int32_t textVAlign = 0;
  int32_t textFit = 2;
  bool italic = false;
  std::unique_ptr<CPB_DrawInitBrush> brush;
  std::unique_ptr<CPB_DrawInitPen> pen;
  std::unique_ptr<CPB_DrawInitClip> clip;
};

// StretchBlt with a plain copy between two contexts.
bool CPB_StretchCopy(SoftDC* dstDC, const CPB_Rect* dstRect, const SoftDC* srcDC,
                     const CPB_Rect* srcRect);
