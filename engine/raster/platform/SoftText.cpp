#include "engine/raster/platform/SoftText.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The FreeType library, opened once for the process; faces are used under the same lock.
std::mutex g_ftLock;
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// The file of the best face fontconfig offers for the family; empty when there is none.
std::string find_face(const char* family, bool bold, bool italic, bool fixed) {
  std::string path;
  // fontconfig's own configuration, loaded once and freed when the process ends.
  static const bool ready = [] {
    if (!FcInit()) return false;
    std::atexit([] { FcFini(); });
    return true;
  }();
  if (!ready) return path;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return path;
  FcPatternAddString(pattern, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(family && *family ? family : "sans-serif"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (fixed) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return path;
}

struct SoftFont : SoftGdiObject {
  SoftFont() : SoftGdiObject(SoftGdiKind::Font) {}
  ~SoftFont() override {
    std::lock_guard<std::mutex> hold(g_ftLock);
    if (face) FT_Done_Face(face);
  }
  FT_Face face = nullptr;
  bool underline = false, strikeout = false;
  int32_t ascent = 0, descent = 0;  // pixels
};

SoftFont* open_font(int32_t height, int32_t width, int32_t weight, bool italic, bool underline,
                    bool strikeout, bool fixed, const char* faceName) {
  const std::string path = find_face(faceName, weight >= 600, italic, fixed);
  std::lock_guard<std::mutex> hold(g_ftLock);
  if (path.empty() || !library()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library(), path.c_str(), 0, &face) != 0) return nullptr;
  // A negative height is the character (em) height; a positive one the cell, ascent + descent.
  int32_t px = height == 0 ? 16 : std::min(std::abs(height), 4096);
  if (height > 0 && face->units_per_EM && face->ascender - face->descender > 0)
    px = std::max<int32_t>(1, px * face->units_per_EM / (face->ascender - face->descender));
  if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(std::clamp(width, 0, 4096)),
                         static_cast<FT_UInt>(px)) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto* font = new SoftFont;
  font->face = face;
  font->underline = underline;
  font->strikeout = strikeout;
  font->ascent = static_cast<int32_t>(face->size->metrics.ascender >> 6);
  font->descent = static_cast<int32_t>(-(face->size->metrics.descender >> 6));
  return font;
}

SoftFont* font_of(const SoftDC* dc) {
  if (dc && dc->font) return static_cast<SoftFont*>(dc->font);
  return static_cast<SoftFont*>(CPB_SystemFont());
}

// Advance of each character in pixels (face under the lock).
std::vector<int32_t> advances(SoftFont* font, const char16_t* text, int32_t count) {
  std::vector<int32_t> out;
  out.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const FT_UInt glyph = FT_Get_Char_Index(font->face, text[i]);
    int32_t a = 0;
    if (FT_Load_Glyph(font->face, glyph, FT_LOAD_DEFAULT) == 0)
      a = static_cast<int32_t>((font->face->glyph->advance.x + 32) >> 6);
    out.push_back(a);
  }
  return out;
}

bool in_rect(const CPB_Rect* clip, int32_t x, int32_t y) {
  return !clip || (x >= clip->left && x < clip->right && y >= clip->top && y < clip->bottom);
}

// Blends the text colour into one pixel by coverage.
void blend(SoftDC* dc, const CPB_Rect* clip, int32_t x, int32_t y, uint32_t coverage) {
  const CPB_PixelBuffer& px = dc->pixels;
  if (coverage == 0 || !in_rect(clip, x, y) || x < 0 || y < 0 || x >= px.width ||
      y >= px.height || px.depth < 16)
    return;
  const uint32_t c = dc->textColour;
  if (coverage >= 255) {
    CPB_SoftPaint(dc, x, y, c);
    return;
  }
  const uint32_t under = CPB_ReadPixelArgb(px.PixelAt(x, y), px.depth);
  const auto mix = [coverage](uint32_t a, uint32_t b) { return (a * (255 - coverage) + b * coverage + 127) / 255; };
  const uint32_t r = mix((under >> 16) & 0xFF, c & 0xFF), g = mix((under >> 8) & 0xFF, (c >> 8) & 0xFF),
                 b = mix(under & 0xFF, (c >> 16) & 0xFF);
  CPB_SoftPaint(dc, x, y, r | (g << 8) | (b << 16));
}

// Draws the characters with the first one's origin at (x, baseline).
void draw_run(SoftDC* dc, SoftFont* font, const char16_t* text, int32_t count, int32_t x,
              int32_t baseline, const CPB_Rect* clip) {
  int32_t pen = x;
  for (int32_t i = 0; i < count; ++i) {
    const FT_UInt glyph = FT_Get_Char_Index(font->face, text[i]);
    if (FT_Load_Glyph(font->face, glyph, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = font->face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY || bm.pixel_mode == FT_PIXEL_MODE_MONO)
      for (uint32_t row = 0; row < bm.rows; ++row)
        for (uint32_t col = 0; col < bm.width; ++col) {
          const uint8_t* line = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
          const uint32_t cov = bm.pixel_mode == FT_PIXEL_MODE_GRAY
                                   ? line[col]
                                   : ((line[col >> 3] >> (7 - (col & 7))) & 1) * 255u;
          blend(dc, clip, pen + slot->bitmap_left + static_cast<int32_t>(col),
                baseline - slot->bitmap_top + static_cast<int32_t>(row), cov);
        }
    pen += static_cast<int32_t>((slot->advance.x + 32) >> 6);
  }
  const int32_t thick = std::max(1, (font->ascent + font->descent) / 14);
  for (int32_t line : {font->underline ? baseline + 1 : INT32_MIN,
                       font->strikeout ? baseline - font->ascent / 3 : INT32_MIN}) {
    if (line == INT32_MIN) continue;
    for (int32_t yy = line; yy < line + thick; ++yy)
      for (int32_t xx = x; xx < pen; ++xx) blend(dc, clip, xx, yy, 255);
  }
}

}  // namespace

SoftGdiObject* CPB_CreateFont(int32_t height, int32_t width, int32_t, int32_t weight, bool italic,
                              bool underline, bool strikeout, int32_t pitch,
                              const char* faceName) {
  return open_font(height, width, weight, italic, underline, strikeout,
                   pitch == kCPB_FIXED_PITCH, faceName);
}

SoftGdiObject* CPB_SystemFont() {
  static SoftFont* font = [] {
    SoftFont* f = open_font(-13, 0, kCPB_FW_NORMAL, false, false, false, false, "sans-serif");
    if (f) f->stock = true;
    return f;
  }();
  return font;
}

int32_t CPB_LogPixelsY(const SoftDC*) { return 96; }

bool CPB_GetTextExtentExPoint(SoftDC* dc, const char16_t* text, int32_t count, int32_t maxExtent,
                              int32_t* fit, CPB_Size* size) {
  SoftFont* font = font_of(dc);
  if (!dc || !font || !text || count < 0) return false;
  std::lock_guard<std::mutex> hold(g_ftLock);
  const std::vector<int32_t> a = advances(font, text, count);
  int32_t total = 0, fits = 0;
  for (int32_t w : a) {
    total += w;
    if (total <= maxExtent) ++fits;
  }
  if (fit) *fit = fits;
  if (size) *size = CPB_Size{total, font->ascent + font->descent};
  return true;
}

int32_t CPB_DrawText(SoftDC* dc, const char16_t* text, int32_t count, const CPB_Rect* rect,
                     uint32_t flags) {
  SoftFont* font = font_of(dc);
  if (!dc || !font || !text || !rect || count < 0) return 0;
  std::lock_guard<std::mutex> hold(g_ftLock);
  std::u16string line(text, static_cast<size_t>(count));
  std::vector<int32_t> a = advances(font, line.data(), count);
  int32_t width = 0;
  for (int32_t w : a) width += w;
  if ((flags & kCPB_DT_END_ELLIPSIS) && width > rect->Width()) {
    // Cut characters until the text and three dots fit.
    const int32_t dots = advances(font, u"...", 3)[0] * 3;
    while (!line.empty() && width + dots > rect->Width()) {
      width -= a.back();
      a.pop_back();
      line.pop_back();
    }
    line += u"...";
    width += dots;
  }
  const int32_t height = font->ascent + font->descent;
  int32_t x = rect->left, y = rect->top;
  if (flags & kCPB_DT_RIGHT)
    x = rect->right - width;
  else if (flags & kCPB_DT_CENTER)
    x = rect->left + (rect->Width() - width) / 2;
  if (flags & kCPB_DT_SINGLELINE) {
    if (flags & kCPB_DT_BOTTOM)
      y = rect->bottom - height;
    else if (flags & kCPB_DT_VCENTER)
      y = rect->top + (rect->Height() - height) / 2;
  }
  draw_run(dc, font, line.data(), static_cast<int32_t>(line.size()), x, y + font->ascent,
           (flags & kCPB_DT_NOCLIP) ? nullptr : rect);
  return height;
}

uint32_t CPB_SetTextAlign(SoftDC* dc, uint32_t align) {
  if (!dc) return 0xFFFFFFFF;
  const uint32_t previous = static_cast<uint32_t>(dc->textAlign);
  dc->textAlign = static_cast<int32_t>(align);
  return previous;
}

bool CPB_ExtTextOut(SoftDC* dc, int32_t x, int32_t y, uint32_t options, const CPB_Rect* rect,
                    const char16_t* text, int32_t count) {
  SoftFont* font = font_of(dc);
  if (!dc || !font || !text || count < 0) return false;
  std::lock_guard<std::mutex> hold(g_ftLock);
  int32_t width = 0;
  for (int32_t w : advances(font, text, count)) width += w;
  const uint32_t align = static_cast<uint32_t>(dc->textAlign);
  if ((align & kCPB_TA_CENTER) == kCPB_TA_CENTER)
    x -= width / 2;
  else if (align & kCPB_TA_RIGHT)
    x -= width;
  int32_t baseline = y + font->ascent;
  if ((align & kCPB_TA_BASELINE) == kCPB_TA_BASELINE)
    baseline = y;
  else if (align & kCPB_TA_BOTTOM)
    baseline = y - font->descent;
  draw_run(dc, font, text, count, x, baseline, (options & kCPB_ETO_CLIPPED) ? rect : nullptr);
  return true;
}
