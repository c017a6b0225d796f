// Drawing objects of the software device context, in the shape of the GDI calls: pens, solid
// brushes, rectangle regions and the clip, lines, rectangle and ellipse fills. Colours are
// 0x00BBGGRR; 32-bit pixels get alpha 0, as GDI leaves them. 8-bit contexts are not drawn on.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/raster/platform/SoftDC.h"

enum class SoftGdiKind { Pen, Brush, Font, Region };

struct SoftGdiObject {
  explicit SoftGdiObject(SoftGdiKind k) : kind(k) {}
  virtual ~SoftGdiObject() = default;
  SoftGdiKind kind;
  bool stock = false;  // stock objects are never deleted
};

enum : int32_t { kCPB_PS_SOLID = 0, kCPB_PS_DASH = 1, kCPB_PS_DOT = 2, kCPB_PS_NULL = 5 };

struct SoftPen : SoftGdiObject {
  SoftPen(int32_t s, int32_t w, uint32_t c) : SoftGdiObject(SoftGdiKind::Pen), style(s), width(w), colour(c) {}
  int32_t style;
  int32_t width;
  uint32_t colour;
};

struct SoftBrush : SoftGdiObject {
  SoftBrush(uint32_t c, bool h) : SoftGdiObject(SoftGdiKind::Brush), colour(c), hollow(h) {}
  uint32_t colour;
  bool hollow;  // the null brush: fills nothing
};

struct SoftRegion : SoftGdiObject {
  SoftRegion() : SoftGdiObject(SoftGdiKind::Region) {}
  std::vector<CPB_Rect> rects;  // disjoint, none empty
};

enum : int32_t { kCPB_BLACK_BRUSH = 4, kCPB_NULL_BRUSH = 5, kCPB_BLACK_PEN = 7, kCPB_SYSTEM_FONT = 13 };
enum : int32_t { kCPB_RGN_AND = 1, kCPB_RGN_DIFF = 4, kCPB_RGN_COPY = 5 };
enum : int32_t { kCPB_TRANSPARENT = 1, kCPB_OPAQUE = 2 };

inline uint32_t CPB_RGB(uint8_t r, uint8_t g, uint8_t b) {
  return r | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

// Null for an unknown style; a width below 1 draws one pixel wide.
SoftPen* CPB_CreatePen(int32_t style, int32_t width, uint32_t colour);
SoftBrush* CPB_CreateSolidBrush(uint32_t colour);
SoftRegion* CPB_CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
SoftGdiObject* CPB_GetStockObject(int32_t which);
// Selects a pen, brush or font and returns the one it replaces (null on failure).
SoftGdiObject* CPB_SelectObject(SoftDC* dc, SoftGdiObject* object);
// Deletes a made object; stock objects and null give false.
bool CPB_DeleteObject(SoftGdiObject* object);
// 1 and a copy of the clip in region when the context has one, 0 when none, -1 on error.
int32_t CPB_GetClipRgn(const SoftDC* dc, SoftRegion* region);
// Selects a copy of region as the clip; null removes clipping.
bool CPB_SelectClipRgn(SoftDC* dc, const SoftRegion* region);
// target = a combined with b (and: intersection, diff: a less b, copy: a).
bool CPB_CombineRgn(SoftRegion* target, const SoftRegion* a, const SoftRegion* b, int32_t mode);

int32_t CPB_SetBkMode(SoftDC* dc, int32_t mode);
uint32_t CPB_SetTextColor(SoftDC* dc, uint32_t colour);
bool CPB_MoveToEx(SoftDC* dc, int32_t x, int32_t y, CPB_Point* previous);
// Draws with the selected pen from the current position up to, not including, (x, y).
bool CPB_LineTo(SoftDC* dc, int32_t x, int32_t y);
bool CPB_FillRect(SoftDC* dc, const CPB_Rect* rect, const SoftGdiObject* brush);
// Fills with the selected brush and outlines with the selected pen, inside the rectangle.
bool CPB_Ellipse(SoftDC* dc, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Paints one pixel in the colour when it lies inside the context and its clip.
void CPB_SoftPaint(SoftDC* dc, int32_t x, int32_t y, uint32_t colour);
