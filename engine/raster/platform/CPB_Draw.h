// A small drawing object over a software device context: colour, pen width and style,
// rectangle and ellipse fills, lines, clipping to a rectangle. Every object it selects is held
// by a scoped object that puts the previous one back, so the context ends as it was found.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/raster/platform/SoftGdi.h"
#include "engine/raster/platform/SoftText.h"

// Holds one object selected into a context: puts the previous one back and deletes its own
// (stock objects are kept) when it goes. Valid when it has a context (or, for a font that
// fell back to the system font, always).
class CPB_DrawSelected {
 public:
  virtual ~CPB_DrawSelected();
  CPB_DrawSelected(const CPB_DrawSelected&) = delete;
  CPB_DrawSelected& operator=(const CPB_DrawSelected&) = delete;
  bool IsValid() const { return valid; }
  SoftGdiObject* GetHandle() const { return object; }

 protected:
  CPB_DrawSelected(SoftDC* dc, SoftGdiObject* object, bool select);

 private:
  bool valid = false;
  SoftDC* dc;
  SoftGdiObject* object;
  SoftGdiObject* previous = nullptr;
};

// Dashed for style 1, dotted for 2, else solid; the stock black pen when it cannot be made.
class CPB_DrawInitPen : public CPB_DrawSelected {
 public:
  CPB_DrawInitPen(SoftDC* dc, int32_t style, int32_t width, uint32_t colour);
};

// A solid brush; the stock black brush when it cannot be made.
class CPB_DrawInitBrush : public CPB_DrawSelected {
 public:
  CPB_DrawInitBrush(SoftDC* dc, uint32_t colour);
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

// Makes the font (size in points at the context's resolution, boldness 0..1, escapement in
// degrees) and selects it; a font that cannot be made falls back to the system font, not
// selected.
class CPB_DrawInitFont : public CPB_DrawSelected {
 public:
  CPB_DrawInitFont(SoftDC* dc, const char* name, int32_t size, float boldness, int32_t width,
                   int32_t escapement, bool italic, bool underline, bool strikeout);

 private:
  CPB_DrawInitFont(SoftDC* dc, SoftGdiObject* made)
      : CPB_DrawSelected(dc, made ? made : CPB_SystemFont(), made != nullptr) {}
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

  bool SetFont(const char* name, int32_t size, float boldness, int32_t width, int32_t escapement,
               bool italic, bool underline, bool strikeout, int32_t charset);
  // 0 "Arial", 1 "Helvetica", 2 "Courier", 3 "Times"; other indices take "Arial".
  bool SetStandardFont(int32_t index, int32_t size, float boldness, int32_t width,
                       int32_t escapement, bool italic, bool underline, bool strikeout);
  // One line of UTF-8 text in rect by the alignment and fit settings; false for null text,
  // failed measurement or no character fitting. Empty text: true, nothing drawn.
  bool DrawTextInRect(const CPB_Rect* rect, const char* text);
  // At the rectangle's top-left corner by the alignment, clipped to it; 0 for empty text.
  int32_t DrawTextAt(const CPB_Rect* rect, const char16_t* text);
  int32_t TextHeight(const char* text);
  int32_t TextWidth(const char* text);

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
  std::unique_ptr<CPB_DrawInitFont> font;
};

// StretchBlt with a plain copy between two contexts.
bool CPB_StretchCopy(SoftDC* dstDC, const CPB_Rect* dstRect, const SoftDC* srcDC,
                     const CPB_Rect* srcRect);

// A new UTF-16 copy of UTF-8 text, freed by the caller with delete[]; null for null text or a
// failed conversion.
char16_t* CPB_Utf8ToWide(const char* text);
// The process-wide choice of the smoothed text path: whole texts trimmed with an ellipsis in
// place of the characters that fit. Off unless set.
void CPB_SetUseGdiPlusText(bool flag);
