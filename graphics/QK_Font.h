#pragma once
// QK_Font: the fonts every text of the interface is measured and drawn with. A font is a
// built-in bitmap font compiled into the program or a FreeType face loaded from a font file;
// system fonts are found by name through fontconfig and are FreeType faces too. Text is UTF-8.
//
// Fonts are shared by the interface and render threads: every FreeType call on a face runs
// under the font's own (recursive) mutex. Bitmap fonts take no lock.

#include "foundation/QK_Color.h"
#include "foundation/QK_Locker.h"
#include "foundation/QK_PixelBuffer.h"
#include "foundation/QK_String.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QK_Font {
public:
  enum Kind : int32_t { kOther = 0, kBitmap = 1, kFreeType = 2 };
  // Texts are measured and drawn cut to this many bytes.
  static constexpr int32_t kMaxTextBytes = 4095;

  QK_Font();
  ~QK_Font();
  QK_Font(const QK_Font&) = delete;
  QK_Font& operator=(const QK_Font&) = delete;

  int32_t Kind() const { return fKind; }
  // FreeType faces only.
  void SetPixelSize(int32_t pixels);
  // Width of text in pixels; with useDouble and a double-size variant, half the variant's.
  // Invalid UTF-8 measures 0.
  int32_t TextWidth(const char* text, bool useDouble = false);
  // The width of the widest line (lines split at line feeds).
  int32_t MaxLineWidth(const char* text);
  // Height of text wrapped to width (at least one line height).
  int32_t TextHeight(const char* text, int32_t width);
  int32_t Ascent();
  int32_t LineHeight();
  QK_String Name();
  // Draws text with its baseline on row y (plus the baseline offset) from column x, blended into
  // target (8, 15, 16 or 32 bits) in colour. Invalid UTF-8 draws nothing.
  void RenderString(const QK_PixelBuffer& target, const char* text, int32_t x, int32_t y,
                    rgb_color colour);

  QK_Font* DoubleSize() const { return fDouble.get(); }
  void SetDoubleSize(std::unique_ptr<QK_Font> variant) { fDouble = std::move(variant); }

  int32_t fExtraSpacing = 0;   // added to the FreeType ascent and line height
  int32_t fBaselineOffset = 0; // added to the baseline row by RenderString

private:
  friend QK_Font* QK_CreateBuiltinFont(int32_t number);
  // The face's scaled ascender or height plus the extra spacing (12 for unscalable faces).
  int32_t FaceMetric(bool ascent);
  friend QK_Font* QK_LoadFontFile(const char* path);

  int32_t fKind = kOther;
  std::unique_ptr<QK_Font> fDouble;
  // Bitmap fonts: glyphs side by side in an 8-bit coverage strip.
  uint32_t fStripWidth = 0;
  int32_t fLineHeight = 0;
  int32_t fAscent = 0;
  int32_t fOffsets[256] = {};
  int32_t fWidths[256] = {};
  uint32_t fAdvances[256] = {};
  int32_t fBearings[256] = {};
  std::vector<uint8_t> fStrip;
  // FreeType faces.
  void* fFace = nullptr;  // FT_Face
  QK_Locker fLock;
  std::vector<uint8_t> fFile;
};

// Built-in bitmap fonts 1 to 5 (any other number: the default one). Caller owns.
QK_Font* QK_CreateBuiltinFont(int32_t number);
// A FreeType font at pixel size 12 from a font file, or null. Caller owns.
QK_Font* QK_LoadFontFile(const char* path);
// The installed font best matching a family name (through fontconfig) at a pixel size; style 1
// bold, 2 italic, other regular; with a double-size variant when asked. Null when none loads.
QK_Font* QK_CreateSystemFont(const char* name, int32_t pixelSize, int32_t style,
                             bool withDoubleSize);

// The font catalogue: the usable font files of the font folder (the "FontDir" setting, set with
// QK_SetFontFolder) or, without one, of the system's fonts as fontconfig lists them.
void QK_SetFontFolder(const char* folder);
// Fills the catalogue once per process.
void QK_ScanFontFolder();
// A font loaded from the catalogued file with that display name, or null. Caller owns.
QK_Font* QK_FindFont(const char* name);
bool QK_FontExists(const char* name);
// The catalogue's display names in order.
std::vector<QK_String> QK_FontNames();

// One line of wrapped text: bytes [start, start + length) with trailing white space removed;
// lower is false for the last line and for a lone character wider than the width (the next line
// then starts at the same height); emptyAfter counts the empty lines that follow.
struct QK_TextLine {
  int32_t start = 0;
  int32_t length = 0;
  bool lower = false;
  int32_t emptyAfter = 0;
};
// Breaks text into lines no wider than width by measure(bytes, count) where it can.
std::vector<QK_TextLine> QK_WrapText(const char* text, int32_t width,
                                     const std::function<int32_t(const char*, int32_t)>& measure);
