#include "engine/raster/platform/CPB_Draw.h"

#include "engine/raster/platform/CPB_Windows.h"

CPB_DrawInitPen::CPB_DrawInitPen(SoftDC* context, int32_t style, int32_t width, uint32_t colour)
    : dc(context) {
  const int32_t gdiStyle = style == 1 ? kCPB_PS_DASH : style == 2 ? kCPB_PS_DOT : kCPB_PS_SOLID;
  object = CPB_CreatePen(gdiStyle, width, colour);
  if (!object) object = CPB_GetStockObject(kCPB_BLACK_PEN);
  if (dc) {
    previous = CPB_SelectObject(dc, object);
    valid = true;
  }
}

CPB_DrawInitPen::~CPB_DrawInitPen() {
  if (dc && previous) CPB_SelectObject(dc, previous);
  CPB_DeleteObject(object);
}

CPB_DrawInitBrush::CPB_DrawInitBrush(SoftDC* context, uint32_t colour) : dc(context) {
  object = CPB_CreateSolidBrush(colour);
  if (!object) object = CPB_GetStockObject(kCPB_BLACK_BRUSH);
  if (dc) {
    previous = CPB_SelectObject(dc, object);
    valid = true;
  }
}

CPB_DrawInitBrush::~CPB_DrawInitBrush() {
  if (dc && previous) CPB_SelectObject(dc, previous);
  CPB_DeleteObject(object);
}

CPB_DrawInitClip::CPB_DrawInitClip(SoftDC* context, const CPB_Rect* rect, int32_t mode) {
  if (!context || !rect) return;
  dc = context;
  saved.reset(new SoftRegion);
  if (CPB_GetClipRgn(dc, saved.get()) != 1) {
    saved.reset();
    mode = 0;
  }
  std::unique_ptr<SoftRegion> box(CPB_CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom));
  SoftRegion combined;
  switch (mode) {
    case 1: CPB_CombineRgn(&combined, box.get(), saved.get(), kCPB_RGN_DIFF); break;
    case 2: CPB_CombineRgn(&combined, saved.get(), box.get(), kCPB_RGN_DIFF); break;
    case 3: break;
    default: combined.rects = box->rects;
  }
  CPB_SelectClipRgn(dc, mode == 3 ? nullptr : &combined);
  valid = true;
}

CPB_DrawInitClip::~CPB_DrawInitClip() {
  if (valid) CPB_SelectClipRgn(dc, saved.get());
}

CPB_Draw::CPB_Draw(SoftDC* context) : borrowedDC(true), dc(context) {
  if (dc) {
    valid = true;
    SetColor(0, 0, 0);
  }
}

CPB_Draw::CPB_Draw(void* w, bool) : borrowedDC(false), window(w) {
  // No window has a device context to give.
}

CPB_Draw::~CPB_Draw() {
  brush.reset();
  pen.reset();
  clip.reset();
  valid = false;
}

bool CPB_Draw::SetColor(uint8_t r, uint8_t g, uint8_t b) {
  red = r;
  green = g;
  blue = b;
  if (!dc) return false;
  CPB_SetBkMode(dc, kCPB_TRANSPARENT);
  CPB_SetTextColor(dc, Colour());
  brush.reset();
  brush.reset(new CPB_DrawInitBrush(dc, Colour()));
  if (!brush->IsValid()) brush.reset();
  ReplacePen();
  return brush && pen;
}

void CPB_Draw::ReplacePen() {
  pen.reset();
  if (!dc) return;
  pen.reset(new CPB_DrawInitPen(dc, penStyle, penWidth, Colour()));
  if (!pen->IsValid()) pen.reset();
}

bool CPB_Draw::SetColorBGR(const uint8_t* bytes) {
  return bytes && SetColor(bytes[2], bytes[1], bytes[0]);
}

bool CPB_Draw::SetAlpha(uint8_t a) {
  alpha = a;
  return true;
}
bool CPB_Draw::SetTextAlign(int32_t h) {
  textAlign = h;
  return true;
}
bool CPB_Draw::SetTextVAlign(int32_t v) {
  textVAlign = v;
  return true;
}
bool CPB_Draw::SetTextFit(int32_t mode) {
  textFit = mode;
  return true;
}

bool CPB_Draw::SetPenStyle(int32_t style) {
  penStyle = style;
  ReplacePen();
  return pen != nullptr;
}

bool CPB_Draw::SetPenWidth(int32_t width) {
  penWidth = width;
  ReplacePen();
  return brush && pen;
}

bool CPB_Draw::SetClip(const CPB_Rect* rect, int32_t mode) {
  clip.reset();
  clip.reset(new CPB_DrawInitClip(dc, rect, mode));
  if (!clip->IsValid()) clip.reset();
  return clip != nullptr;
}

bool CPB_Draw::FillRect(const CPB_Rect* rect) {
  if (!rect || !brush) return false;
  return CPB_FillRect(dc, rect, brush->GetHandle());
}

bool CPB_Draw::FillEllipse(const CPB_Rect* rect) {
  return rect && CPB_Ellipse(dc, rect->left, rect->top, rect->right, rect->bottom);
}

bool CPB_Draw::FrameEllipse(const CPB_Rect* rect) {
  if (!rect || !dc) return false;
  SoftGdiObject* previous = CPB_SelectObject(dc, CPB_GetStockObject(kCPB_NULL_BRUSH));
  const bool ok = CPB_Ellipse(dc, rect->left, rect->top, rect->right, rect->bottom);
  CPB_SelectObject(dc, previous);
  return ok;
}

bool CPB_Draw::FrameRect(const CPB_Rect* rect) {
  if (!rect) return false;
  MoveTo(rect->left, rect->top);
  LineTo(rect->right - 1, rect->top);
  LineTo(rect->right - 1, rect->bottom - 1);
  LineTo(rect->left, rect->bottom - 1);
  return LineTo(rect->left, rect->top);
}

bool CPB_Draw::MoveTo(int32_t x, int32_t y) { return CPB_MoveToEx(dc, x, y, nullptr); }
bool CPB_Draw::LineTo(int32_t x, int32_t y) { return CPB_LineTo(dc, x, y); }

bool CPB_Draw::Polyline(const CPB_Point* points, int32_t count) {
  if (!points || count < 1) return false;
  MoveTo(points[0].x, points[0].y);
  bool ok = true;
  for (int32_t i = 1; i < count; ++i) ok = LineTo(points[i].x, points[i].y) && ok;
  return ok;
}

bool CPB_StretchCopy(SoftDC* dstDC, const CPB_Rect* dstRect, const SoftDC* srcDC,
                     const CPB_Rect* srcRect) {
  return CPB_StretchBlt(dstDC, srcDC, dstRect, srcRect);
}
