#include "engine/raster/platform/SoftGdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/raster/platform/CPB_Utilities.h"

namespace {

SoftPen* stock_pen() {
  static SoftPen pen = [] {
    SoftPen p(kCPB_PS_SOLID, 1, 0);
    p.stock = true;
    return p;
  }();
  return &pen;
}

SoftBrush* stock_brush(bool hollow) {
  static SoftBrush black(0, false), none(0, true);
  black.stock = none.stock = true;
  return hollow ? &none : &black;
}

const SoftPen& pen_of(const SoftDC* dc) {
  return dc->pen ? *static_cast<const SoftPen*>(dc->pen) : *stock_pen();
}

const SoftBrush& brush_of(const SoftDC* dc) {
  return dc->brush ? *static_cast<const SoftBrush*>(dc->brush) : *stock_brush(false);
}

bool inside_clip(const SoftDC* dc, int32_t x, int32_t y) {
  if (!dc->clipped) return true;
  for (const CPB_Rect& r : dc->clip)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// a less b, appended to out as disjoint rectangles.
void subtract(const std::vector<CPB_Rect>& a, const std::vector<CPB_Rect>& b,
              std::vector<CPB_Rect>* out) {
  std::vector<CPB_Rect> rest = a;
  for (const CPB_Rect& cut : b) {
    std::vector<CPB_Rect> next;
    for (const CPB_Rect& r : rest) {
      CPB_Rect strips[4];
      const int32_t n = CPB_SubtractRect(&r, &cut, strips);
      next.insert(next.end(), strips, strips + n);
    }
    rest.swap(next);
  }
  out->insert(out->end(), rest.begin(), rest.end());
}

void span(SoftDC* dc, int32_t x0, int32_t x1, int32_t y, uint32_t colour) {
  for (int32_t x = x0; x < x1; ++x) CPB_SoftPaint(dc, x, y, colour);
}

}  // namespace

void CPB_SoftPaint(SoftDC* dc, int32_t x, int32_t y, uint32_t colour) {
  const CPB_PixelBuffer& px = dc->pixels;
  if (!px.pixels || x < 0 || y < 0 || x >= px.width || y >= px.height || px.depth < 16) return;
  if (!inside_clip(dc, x, y)) return;
  // 0x00BBGGRR to 0x00RRGGBB.
  const uint32_t argb = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  CPB_WritePixelArgb(px.PixelAt(x, y), px.depth, argb);
}

SoftPen* CPB_CreatePen(int32_t style, int32_t width, uint32_t colour) {
  if (style != kCPB_PS_SOLID && style != kCPB_PS_DASH && style != kCPB_PS_DOT &&
      style != kCPB_PS_NULL)
    return nullptr;
  return new SoftPen(style, std::max(1, width), colour & 0xFFFFFF);
}

SoftBrush* CPB_CreateSolidBrush(uint32_t colour) { return new SoftBrush(colour & 0xFFFFFF, false); }

SoftRegion* CPB_CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  auto* region = new SoftRegion;
  const CPB_Rect r{std::min(left, right), std::min(top, bottom), std::max(left, right),
                   std::max(top, bottom)};
  if (!r.IsEmpty()) region->rects.push_back(r);
  return region;
}

SoftGdiObject* CPB_GetStockObject(int32_t which) {
  switch (which) {
    case kCPB_BLACK_PEN: return stock_pen();
    case kCPB_BLACK_BRUSH: return stock_brush(false);
    case kCPB_NULL_BRUSH: return stock_brush(true);
    default: return nullptr;
  }
}

SoftGdiObject* CPB_SelectObject(SoftDC* dc, SoftGdiObject* object) {
  if (!dc || !object) return nullptr;
  SoftGdiObject** slot = object->kind == SoftGdiKind::Pen     ? &dc->pen
                         : object->kind == SoftGdiKind::Brush ? &dc->brush
                         : object->kind == SoftGdiKind::Font  ? &dc->font
                                                              : nullptr;
  if (!slot) return nullptr;
  SoftGdiObject* previous = *slot;
  if (!previous) previous = CPB_GetStockObject(object->kind == SoftGdiKind::Pen ? kCPB_BLACK_PEN
                                               : object->kind == SoftGdiKind::Brush
                                                   ? kCPB_BLACK_BRUSH
                                                   : kCPB_SYSTEM_FONT);
  *slot = object;
  return previous;
}

bool CPB_DeleteObject(SoftGdiObject* object) {
  if (!object || object->stock) return false;
  delete object;
  return true;
}

int32_t CPB_GetClipRgn(const SoftDC* dc, SoftRegion* region) {
  if (!dc || !region) return -1;
  if (!dc->clipped) return 0;
  region->rects = dc->clip;
  return 1;
}

bool CPB_SelectClipRgn(SoftDC* dc, const SoftRegion* region) {
  if (!dc) return false;
  dc->clipped = region != nullptr;
  dc->clip = region ? region->rects : std::vector<CPB_Rect>{};
  return true;
}

bool CPB_CombineRgn(SoftRegion* target, const SoftRegion* a, const SoftRegion* b, int32_t mode) {
  if (!target || !a || (!b && mode != kCPB_RGN_COPY)) return false;
  std::vector<CPB_Rect> out;
  switch (mode) {
    case kCPB_RGN_COPY: out = a->rects; break;
    case kCPB_RGN_DIFF: subtract(a->rects, b->rects, &out); break;
    case kCPB_RGN_AND:
      for (const CPB_Rect& ra : a->rects)
        for (const CPB_Rect& rb : b->rects) {
          CPB_Rect r;
          if (ra.Intersect(rb, &r)) out.push_back(r);
        }
      break;
    default: return false;
  }
  target->rects.swap(out);
  return true;
}

int32_t CPB_SetBkMode(SoftDC* dc, int32_t mode) {
  if (!dc) return 0;
  const int32_t previous = dc->backgroundMode;
  dc->backgroundMode = mode;
  return previous;
}

uint32_t CPB_SetTextColor(SoftDC* dc, uint32_t colour) {
  if (!dc) return 0xFFFFFFFF;
  const uint32_t previous = dc->textColour;
  dc->textColour = colour & 0xFFFFFF;
  return previous;
}

bool CPB_MoveToEx(SoftDC* dc, int32_t x, int32_t y, CPB_Point* previous) {
  if (!dc) return false;
  if (previous) *previous = dc->position;
  dc->position = CPB_Point{x, y};
  return true;
}

bool CPB_LineTo(SoftDC* dc, int32_t x, int32_t y) {
  if (!dc) return false;
  const SoftPen& pen = pen_of(dc);
  const int64_t x0 = dc->position.x, y0 = dc->position.y;
  dc->position = CPB_Point{x, y};
  if (pen.style == kCPB_PS_NULL) return true;
  // Dashes and dots apply to one-pixel pens only; wider pens draw solid squares.
  const int32_t on = pen.style == kCPB_PS_DASH ? 18 : 3, period = pen.style == kCPB_PS_DASH ? 24 : 6;
  const bool styled = pen.width == 1 && pen.style != kCPB_PS_SOLID;
  const int64_t dx = x - x0, dy = y - y0;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const int64_t n = std::max(std::llabs(dx), std::llabs(dy));  // the end point is left out
  const int64_t lo = -(pen.width - 1) / 2, hi = pen.width / 2;
  const int64_t width = dc->pixels.width, height = dc->pixels.height;
  // Only the steps whose major coordinate can reach the pixels are walked, so a far-off line
  // costs no more than one across the context.
  const int64_t major0 = xMajor ? x0 : y0, majorSize = xMajor ? width : height;
  const int64_t dir = (xMajor ? dx : dy) < 0 ? -1 : 1;
  int64_t first = 0, last = n;  // steps [first, last)
  if (n > 0) {
    const int64_t a = (-hi - major0) * dir, b = (majorSize - lo - major0) * dir;
    first = std::max<int64_t>(0, std::min(a, b));
    last = std::min<int64_t>(n, std::max(a, b) + 1);
  }
  // num / den to the nearest, in 128 bits: a step times a span can pass 63 bits.
  __extension__ typedef __int128 wide;
  const auto round_div = [](wide num, int64_t den) {
    return static_cast<int64_t>(num >= 0 ? (2 * num + den) / (2 * wide(den))
                                         : -((-2 * num + den) / (2 * wide(den))));
  };
  for (int64_t i = first; i < last; ++i) {
    if (styled && i % period >= on) continue;
    const int64_t px = xMajor ? x0 + dir * i : x0 + round_div(wide(i) * dx, n);
    const int64_t py = xMajor ? y0 + round_div(wide(i) * dy, n) : y0 + dir * i;
    const int64_t ya = std::max<int64_t>(py + lo, 0), yb = std::min<int64_t>(py + hi, height - 1);
    const int64_t xa = std::max<int64_t>(px + lo, 0), xb = std::min<int64_t>(px + hi, width - 1);
    for (int64_t yy = ya; yy <= yb; ++yy)
      for (int64_t xx = xa; xx <= xb; ++xx)
        CPB_SoftPaint(dc, static_cast<int32_t>(xx), static_cast<int32_t>(yy), pen.colour);
  }
  return true;
}

bool CPB_FillRect(SoftDC* dc, const CPB_Rect* rect, const SoftGdiObject* brush) {
  if (!dc || !rect || !brush || brush->kind != SoftGdiKind::Brush) return false;
  const auto& b = *static_cast<const SoftBrush*>(brush);
  if (b.hollow) return true;
  const int32_t y0 = std::max(rect->top, 0), y1 = std::min(rect->bottom, dc->pixels.height);
  const int32_t x0 = std::max(rect->left, 0), x1 = std::min(rect->right, dc->pixels.width);
  for (int32_t y = y0; y < y1; ++y) span(dc, x0, x1, y, b.colour);
  return true;
}

bool CPB_Ellipse(SoftDC* dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!dc) return false;
  const CPB_Rect box{std::min(left, right), std::min(top, bottom), std::max(left, right),
                     std::max(top, bottom)};
  if (box.IsEmpty()) return true;
  const SoftPen& pen = pen_of(dc);
  const SoftBrush& brush = brush_of(dc);
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  const double rx = box.Width() / 2.0, ry = box.Height() / 2.0;
  const int32_t w = pen.style == kCPB_PS_NULL ? 0 : pen.width;
  const double ix = rx - w, iy = ry - w;  // the interior left inside the outline
  const auto in = [](double x, double y, double a, double b) {
    return a > 0 && b > 0 && (x * x) / (a * a) + (y * y) / (b * b) <= 1.0;
  };
  const int32_t y0 = std::max(box.top, 0), y1 = std::min(box.bottom, dc->pixels.height);
  const int32_t x0 = std::max(box.left, 0), x1 = std::min(box.right, dc->pixels.width);
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      const double px = x + 0.5 - cx, py = y + 0.5 - cy;
      if (!in(px, py, rx, ry)) continue;
      if (!in(px, py, ix, iy))
        CPB_SoftPaint(dc, x, y, pen.colour);
      else if (!brush.hollow)
        CPB_SoftPaint(dc, x, y, brush.colour);
    }
  return true;
}
