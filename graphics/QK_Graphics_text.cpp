// QK_Graphics - text in the current font.

#include "graphics/QK_Graphics.h"

#include "graphics/QK_Font.h"
#include "graphics/QK_GraphicsUtil_p.h"
#include "graphics/images/QK_BaseImage.h"
#include "graphics/pixels/QK_Composite.h"
#include "graphics/pixels/QK_Filters.h"
#include "graphics/pixels/QK_PixelOps.h"

#include <string>

using qk_graphics::round_px;

namespace {

// How far left of the pen text starts: all of its width ending at the pen (0), half centred (4).
int32_t JustifyOffset(QK_Font* font, const char* text, int32_t justification) {
  return justification == 0 ? font->TextWidth(text)
         : justification == 4 ? font->TextWidth(text) / 2
                              : 0;
}

// The font to draw with: the double-size variant at a pixel scaling above 1.
QK_Font* drawing_font(QK_Font* font, int32_t scaling) {
  return font && scaling > 1 && font->DoubleSize() ? font->DoubleSize() : font;
}

}  // namespace

void QK_Graphics::DrawWrappedText(QK_Font* font, const char* text, const QK_Rect& rect,
                                  int32_t step) {
  auto measure = [font](const char* s, int32_t n) {
    return font->TextWidth(std::string(s, size_t(n)).c_str());
  };
  float y = float(rect.top);
  for (const QK_TextLine& line : QK_WrapText(text, rect.right - rect.left, measure)) {
    MoveTo(float(rect.left), y);
    DrawText(std::string(text + line.start, size_t(line.length)).c_str(), 1, 3);
    y += float(step * ((line.lower ? 1 : 0) + line.emptyAfter));
  }
}

bool QK_Graphics::TextPen(QK_Font* font, int32_t vertical, int32_t* x, int32_t* y) const {
  const float v[4] = {fPenX, fPenY, 0.0f, 1.0f};
  float h[4];
  Matrix().TransformVector4(v, h);
  if (!(h[3] > 0.0f)) return false;
  int32_t py = round_px(h[1] / h[3]);
  const int32_t ascent = font->Ascent();
  if (vertical == 3) py += ascent - ascent / 8;
  else if (vertical == 4) py += ascent / 2 - ascent / 8;
  const int32_t line = font->LineHeight();
  if (py < -line || py > fBuffer.height + line) return false;
  *x = round_px(h[0] / h[3]);
  *y = py;
  return true;
}

void QK_Graphics::DrawText(const char* text, int32_t justification, int32_t vertical) {
  QK_Font* font = drawing_font(fFont, fPixelScaling);
  if (!font || !text || !HasPixels()) return;
  int32_t x, y;
  if (!TextPen(font, vertical, &x, &y)) return;
  x -= JustifyOffset(font, text, justification);
  font->RenderString(fClipBuffer, text, x - fClipRect.left, y - fClipRect.top, fColor);
}

void QK_Graphics::DrawTextInRect(const char* text, QK_Rect rect, int32_t justification,
                                 int32_t vertical) {
  QK_Font* font = drawing_font(fFont, fPixelScaling);
  if (!font || !text) return;
  const float left = float(rect.left), top = float(rect.top);
  if (justification == 5) {
    const int32_t width = rect.right - rect.left;
    const bool breaks = std::string(text).find_first_of("\r\n") != std::string::npos;
    if (breaks || font->TextWidth(text) > width) {
      DrawWrappedText(font, text, rect, font->LineHeight() / std::max(1, fPixelScaling));
      return;
    }
    justification = 0;
  }
  float px = left, py = top;
  int32_t j = 1, v = 3;
  if (justification == 1) {
    px = float(rect.right);
    j = 0;
  } else if (justification == 4) {
    px = left + float(rect.right - rect.left) / 2;
    j = 4;
  }
  if (vertical == 3) {
    py = float(rect.bottom);
    v = 2;
  } else if (vertical == 4) {
    py = top + float(rect.bottom - rect.top) / 2;
    v = 4;
  }
  MoveTo(px, py);
  DrawText(text, j, v);
}

void QK_Graphics::DrawHaloAt(QK_Font* font, int32_t radius, int32_t opacity, const char* text,
                             int32_t x, int32_t y) {
  const int32_t width = font->TextWidth(text), line = font->LineHeight(),
                ascent = font->Ascent();
  if (!fTextImage) fTextImage = std::make_unique<QK_BaseImage>();
  const int32_t w = width + 4 * radius, h = line + 4 * radius;
  const QK_PixelBuffer& old = fTextImage->PixelBuffer();
  if (!fTextImage->HasPixels() || old.width < w || old.height < h) {
    if (fTextImage->Allocate(std::max(w, 1), std::max(h, 1), 32) != 0) return;
  }
  const QK_PixelBuffer& image = fTextImage->PixelBuffer();
  QK_Pixels::Fill(image, rgb_color{0, 0, 0, 0});
  font->RenderString(image, text, 2 * radius, 2 * radius + ascent, rgb_color{0, 0, 0, 255});
  QK_Pixels::GaussianBlur(image, float(radius));
  if (opacity < 255) QK_Pixels::RemapAlpha(image, 0, 255, opacity);
  QK_Pixels::CompositeNormal(image, fClipBuffer, x - fClipRect.left - 2 * radius,
                             y - fClipRect.top - 2 * radius - ascent, true);
  font->RenderString(fClipBuffer, text, x - fClipRect.left, y - fClipRect.top, fColor);
}

void QK_Graphics::DrawHaloText(int32_t radius, int32_t opacity, const char* text,
                               int32_t justification, int32_t vertical) {
  if (radius < 1 || opacity < 1) {
    DrawText(text, justification, vertical);
    return;
  }
  QK_Font* font = drawing_font(fFont, fPixelScaling);
  if (!font || !text || !HasPixels()) return;
  int32_t x, y;
  if (!TextPen(font, vertical, &x, &y)) return;
  x -= JustifyOffset(font, text, justification);
  DrawHaloAt(font, radius, std::min(opacity, 255), text, x, y);
}

void QK_Graphics::DrawHaloTextInRect(int32_t radius, int32_t opacity, const char* text,
                                     QK_Rect rect, int32_t justification, int32_t vertical) {
  if (radius < 1 || opacity < 1) {
    DrawTextInRect(text, rect, justification, vertical);
    return;
  }
  QK_Font* font = drawing_font(fFont, fPixelScaling);
  if (!font || !text || !HasPixels()) return;
  const int32_t width = rect.right - rect.left;
  if (justification == 5 && font->TextWidth(text) > width) {
    // Wrapped text draws no halo.
    DrawWrappedText(font, text, rect, font->LineHeight());
    return;
  }
  float px = float(rect.left), py = float(rect.top);
  int32_t j = 1, v = 0;
  if (justification == 1) {
    px = float(rect.right);
    j = 0;
  } else if (justification == 4) {
    px = float(rect.left) + float(width) / 2;
    j = 4;
  }
  if (vertical == 2) v = 3;
  else if (vertical == 3) py = float(rect.bottom);
  else if (vertical == 4) {
    py = float(rect.top) + float(rect.bottom - rect.top) / 2;
    v = 4;
  }
  MoveTo(px, py);
  int32_t x, y;
  if (!TextPen(font, v, &x, &y)) return;
  x -= JustifyOffset(font, text, j);
  DrawHaloAt(font, radius, std::min(opacity, 255), text, x, y);
}
