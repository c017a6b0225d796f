#include "engine/raster/platform/CPB_Draw.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "base/CXPString.h"
#include "engine/raster/platform/CPB_Windows.h"

namespace {

std::atomic<bool> g_gdiPlusText{false};

}  // namespace

void CPB_SetUseGdiPlusText(bool flag) { g_gdiPlusText = flag; }

char16_t* CPB_Utf8ToWide(const char* text) {
  if (!text) return nullptr;
  if (!*text) return new char16_t[1]{};
  CXPSysRepStr wide(text);
  if (!wide.Get()) return nullptr;
  const std::u16string copy(wide.Get());
  auto* out = new char16_t[copy.size() + 1];
  std::copy(copy.begin(), copy.end(), out);
  out[copy.size()] = 0;
  return out;
}

namespace {

// The font for the size in points at the context's resolution, weight 100 + 800 × boldness.
SoftGdiObject* make_font(SoftDC* dc, const char* name, int32_t size, float boldness, int32_t width,
                         int32_t escapement, bool italic, bool underline, bool strikeout) {
  const int32_t height = -static_cast<int32_t>(
      (static_cast<int64_t>(size) * CPB_LogPixelsY(dc) + 36) / 72);
  const int32_t weight = 100 + static_cast<int32_t>(800.0f * std::clamp(boldness, 0.0f, 1.0f));
  return CPB_CreateFont(height, width, 10 * escapement, weight, italic, underline, strikeout,
                        kCPB_VARIABLE_PITCH, name);
}

}  // namespace

// A font that cannot be made falls back to the system font, which is not selected.
CPB_DrawInitFont::CPB_DrawInitFont(SoftDC* dc, const char* name, int32_t size, float boldness,
                                   int32_t width, int32_t escapement, bool italic, bool underline,
                                   bool strikeout)
    : CPB_DrawInitFont(dc, make_font(dc, name, size, boldness, width, escapement, italic,
                                     underline, strikeout)) {}

CPB_DrawSelected::CPB_DrawSelected(SoftDC* context, SoftGdiObject* made, bool select)
    : dc(context), object(made) {
  if (dc && select) previous = CPB_SelectObject(dc, object);
  valid = dc != nullptr || !select;
}

CPB_DrawSelected::~CPB_DrawSelected() {
  if (dc && previous) CPB_SelectObject(dc, previous);
  // A font selected over the system font has no previous object to put back.
  if (dc && dc->font == object && !previous) dc->font = nullptr;
  CPB_DeleteObject(object);
}

namespace {

SoftGdiObject* or_stock(SoftGdiObject* made, int32_t stock) {
  return made ? made : CPB_GetStockObject(stock);
}

int32_t pen_style(int32_t style) {
  return style == 1 ? kCPB_PS_DASH : style == 2 ? kCPB_PS_DOT : kCPB_PS_SOLID;
}

}  // namespace

CPB_DrawInitPen::CPB_DrawInitPen(SoftDC* dc, int32_t style, int32_t width, uint32_t colour)
    : CPB_DrawSelected(dc, or_stock(CPB_CreatePen(pen_style(style), width, colour), kCPB_BLACK_PEN),
                       true) {}

CPB_DrawInitBrush::CPB_DrawInitBrush(SoftDC* dc, uint32_t colour)
    : CPB_DrawSelected(dc, or_stock(CPB_CreateSolidBrush(colour), kCPB_BLACK_BRUSH), true) {}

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
  font.reset();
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

bool CPB_Draw::SetFont(const char* name, int32_t size, float boldness, int32_t width,
                       int32_t escapement, bool isItalic, bool underline, bool strikeout,
                       int32_t) {
  italic = isItalic;
  font.reset();
  font.reset(new CPB_DrawInitFont(dc, name, size, boldness, width, escapement, isItalic,
                                  underline, strikeout));
  return font->IsValid();
}

bool CPB_Draw::SetStandardFont(int32_t index, int32_t size, float boldness, int32_t width,
                               int32_t escapement, bool isItalic, bool underline,
                               bool strikeout) {
  static const char* const kFaces[] = {"Arial", "Helvetica", "Courier", "Times"};
  const char* face = index >= 0 && index < 4 ? kFaces[index] : kFaces[0];
  return SetFont(face, size, boldness, width, escapement, isItalic, underline, strikeout, 0);
}

bool CPB_Draw::DrawTextInRect(const CPB_Rect* rect, const char* text) {
  if (!text) return false;
  if (!*text) return true;
  if (!rect || !dc) return false;
  CXPSysRepStr wide(text);
  if (!wide.Get()) return false;
  // At most 1024 characters are drawn.
  const std::u16string line = std::u16string(wide.Get()).substr(0, 1024);
  const int32_t length = static_cast<int32_t>(line.size());
  int32_t fit = 0;
  CPB_Size size{};
  if (!CPB_GetTextExtentExPoint(dc, line.data(), length, rect->Width(), &fit, &size) || fit < 1)
    return false;
  uint32_t flags = kCPB_DT_SINGLELINE | kCPB_DT_END_ELLIPSIS | kCPB_DT_NOPREFIX;
  if (textAlign == 1) flags |= kCPB_DT_CENTER;
  if (textAlign == 2) flags |= kCPB_DT_RIGHT;
  if (textVAlign == 1) flags |= kCPB_DT_VCENTER;
  if (textVAlign == 2) flags |= kCPB_DT_BOTTOM;
  if (g_gdiPlusText) {
    CPB_DrawText(dc, line.data(), length, rect, flags);
    return true;
  }
  const int32_t count = textFit == 0 || textFit == 2 ? fit : length;
  if (textFit == 2) flags |= kCPB_DT_WORDBREAK;
  if (textAlign == 2 && italic) flags |= kCPB_DT_NOCLIP;
  return CPB_DrawText(dc, line.data(), count, rect, flags) != 0;
}

int32_t CPB_Draw::DrawTextAt(const CPB_Rect* rect, const char16_t* text) {
  if (!rect || !text || !*text || !dc) return 0;
  const uint32_t h = textAlign == 1 ? kCPB_TA_CENTER : textAlign == 2 ? kCPB_TA_RIGHT : kCPB_TA_LEFT;
  const uint32_t v = textVAlign == 1 ? kCPB_TA_BASELINE : textVAlign == 2 ? kCPB_TA_BOTTOM : kCPB_TA_TOP;
  CPB_SetTextAlign(dc, h | v);
  const int32_t length = static_cast<int32_t>(std::char_traits<char16_t>::length(text));
  return CPB_ExtTextOut(dc, rect->left, rect->top, kCPB_ETO_CLIPPED, rect, text, length) ? 1 : 0;
}

namespace {

CPB_Size extent_of(SoftDC* dc, const char* text) {
  CPB_Size size{0, 0};
  if (!text || !*text) return size;
  CXPSysRepStr wide(text);
  if (!wide.Get()) return size;
  const int32_t length = static_cast<int32_t>(std::char_traits<char16_t>::length(wide.Get()));
  if (!CPB_GetTextExtentExPoint(dc, wide.Get(), length, 0, nullptr, &size)) size = CPB_Size{0, 0};
  return size;
}

}  // namespace

int32_t CPB_Draw::TextHeight(const char* text) { return extent_of(dc, text).cy; }

int32_t CPB_Draw::TextWidth(const char* text) {
  const int32_t width = extent_of(dc, text).cx;
  return g_gdiPlusText && font && width ? width + 14 : width;
}

bool CPB_StretchCopy(SoftDC* dstDC, const CPB_Rect* dstRect, const SoftDC* srcDC,
                     const CPB_Rect* srcRect) {
  return CPB_StretchBlt(dstDC, srcDC, dstRect, srcRect);
}
