#include "graphics/QK_Font.h"

#include "graphics/QK_FontGlyphs_p.h"
#include "graphics/pixels/QK_BlendTables.h"
#include "graphics/pixels/QK_PixelOps.h"

#include "foundation/QK_Unicode.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// The process-wide FreeType library. Opening and closing faces is serialised here; each face's
// own calls run under its font's lock.
std::mutex gLibraryMutex;
FT_Library gLibrary = nullptr;

FT_Library library() {
  if (!gLibrary && FT_Init_FreeType(&gLibrary) != 0) gLibrary = nullptr;
  return gLibrary;
}

// Loads fontconfig's configuration once; it is released at process exit. Called under
// gLibraryMutex.
bool fontconfig_ready() {
  static bool ready = false;
  if (!ready && FcInit()) {
    ready = true;
    std::atexit([] { FcFini(); });
  }
  return ready;
}

FT_Face face_of(void* f) { return static_cast<FT_Face>(f); }

// Decodes at most kMaxTextBytes of UTF-8; false for invalid text.
bool decode(const char* text, std::u32string* out) {
  const size_t n = std::min(std::strlen(text), size_t(QK_Font::kMaxTextBytes));
  out->assign(n, U'\0');
  const char* source = text;
  char32_t* target = out->data();
  const QK_ConversionResult result =
      QK_ConvertUtf8ToUtf32(source, text + n, target, out->data() + n);
  // A character cut by the length limit ends the text; anything else is invalid.
  if (result != kConversionOK &&
      !(result == kSourceExhausted && n == size_t(QK_Font::kMaxTextBytes)))
    return false;
  out->resize(size_t(target - out->data()));
  return true;
}

// Blends one coverage value of colour into the pixel at p of a target of bits per pixel.
void blend(uint8_t* p, int32_t bits, uint8_t c, rgb_color colour) {
  if (c == 0) return;
  const uint8_t inv = uint8_t(255 - c);
  switch (bits) {
    case 32:
      if (c == 255) {
        p[0] = colour.b; p[1] = colour.g; p[2] = colour.r; p[3] = 255;
      } else {
        p[0] = uint8_t(QK_Mul(c, colour.b) + QK_Mul(inv, p[0]));
        p[1] = uint8_t(QK_Mul(c, colour.g) + QK_Mul(inv, p[1]));
        p[2] = uint8_t(QK_Mul(c, colour.r) + QK_Mul(inv, p[2]));
        p[3] = c;
      }
      return;
    case 15:
    case 16: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      const bool six = bits == 16;
      uint32_t r = six ? (v >> 11) << 3 : ((v >> 10) & 31) << 3;
      uint32_t g = six ? ((v >> 5) & 63) << 2 : ((v >> 5) & 31) << 3;
      uint32_t b = (v & 31) << 3;
      r = QK_Mul(c, colour.r) + QK_Mul(inv, r);
      g = QK_Mul(c, colour.g) + QK_Mul(inv, g);
      b = QK_Mul(c, colour.b) + QK_Mul(inv, b);
      v = six ? uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
              : uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
      std::memcpy(p, &v, 2);
      return;
    }
    case 8: {
      const QK_Pixels::QK_PaletteView pal = QK_Pixels::DefaultPalette();
      if (!pal.entries) return;
      const uint32_t e = pal.entries[*p];
      const uint8_t r = uint8_t(QK_Mul(c, colour.r) + QK_Mul(inv, (e >> 16) & 255));
      const uint8_t g = uint8_t(QK_Mul(c, colour.g) + QK_Mul(inv, (e >> 8) & 255));
      const uint8_t b = uint8_t(QK_Mul(c, colour.b) + QK_Mul(inv, e & 255));
      *p = QK_Pixels::PaletteIndex(pal, r, g, b);
      return;
    }
    default:
      return;
  }
}

// Draws a coverage bitmap (8-bit, or 1-bit when mono) with its top-left at (x, y), clipped.
void draw_glyph(const QK_PixelBuffer& t, const uint8_t* rows, int32_t pitch, int32_t width,
                int32_t height, bool mono, int32_t x, int32_t y, rgb_color colour) {
  const int32_t bits = t.Bits();
  if (mono && bits != 32) return;
  for (int32_t j = 0; j < height; ++j) {
    const int32_t ty = y + j;
    if (ty < 0 || ty >= t.height) continue;
    const uint8_t* row = rows + int64_t(j) * pitch;
    for (int32_t i = 0; i < width; ++i) {
      const int32_t tx = x + i;
      if (tx < 0 || tx >= t.width) continue;
      const uint8_t c = mono ? ((row[i >> 3] >> (7 - (i & 7))) & 1 ? 255 : 0) : row[i];
      blend(t.At(tx, ty), bits, c, colour);
    }
  }
}

}  // namespace

// ==== Creation ===================================================================================

QK_Font::QK_Font() = default;

QK_Font::~QK_Font() {
  if (fFace) {
    std::lock_guard<std::mutex> hold(gLibraryMutex);
    FT_Done_Face(face_of(fFace));
  }
}

QK_Font* QK_CreateBuiltinFont(int32_t number) {
  struct Size { uint32_t strip; int32_t lineHeight, ascent; };
  static const Size kSizes[6] = {{1522, 15, 11}, {1689, 15, 11}, {1768, 15, 11},
                                 {1820, 18, 13}, {2011, 18, 13}, {2048, 18, 13}};
  const Size& s = kSizes[number >= 1 && number <= 5 ? number : 0];
  auto font = std::make_unique<QK_Font>();
  font->fKind = QK_Font::kBitmap;
  font->fStripWidth = s.strip;
  font->fLineHeight = s.lineHeight;
  font->fAscent = s.ascent;
  font->fStrip.assign(size_t(s.strip) * size_t(s.lineHeight), 0);
  // Seven glyph rows end on the row above the baseline; larger fonts double the columns' gaps.
  const int32_t advance = number >= 3 && number <= 5 ? 7 : 6;
  const int32_t top = s.ascent - 7;
  for (int32_t c = 0x20; c <= 0x7E; ++c) {
    const int32_t column = (c - 0x20) * 5;
    font->fOffsets[c] = column;
    font->fWidths[c] = 5;
    font->fAdvances[c] = uint32_t(advance);
    font->fBearings[c] = 0;
    for (int32_t i = 0; i < 5; ++i)
      for (int32_t j = 0; j < 7; ++j)
        if (kQK_FontGlyphs5x7[c - 0x20][i] >> j & 1)
          font->fStrip[size_t(top + j) * s.strip + size_t(column + i)] = 255;
  }
  return font.release();
}

QK_Font* QK_LoadFontFile(const char* path) {
  if (!path) return nullptr;
  FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  struct stat st;
  std::vector<uint8_t> bytes;
  bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            st.st_size < (int64_t(1) << 30);
  if (ok) {
    bytes.resize(size_t(st.st_size));
    ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  }
  std::fclose(f);
  if (!ok) return nullptr;
  auto font = std::make_unique<QK_Font>();
  font->fFile = std::move(bytes);
  FT_Face face = nullptr;
  {
    std::lock_guard<std::mutex> hold(gLibraryMutex);
    FT_Library lib = library();
    if (!lib || FT_New_Memory_Face(lib, font->fFile.data(), FT_Long(font->fFile.size()), 0, &face))
      return nullptr;
  }
  font->fFace = face;
  font->fKind = QK_Font::kFreeType;
  if (!face->charmap && face->num_charmaps > 0) {
    FT_CharMap chosen = face->charmaps[0];
    for (int i = 0; i < face->num_charmaps; ++i)
      if (face->charmaps[i]->encoding == FT_ENCODING_UNICODE) chosen = face->charmaps[i];
    FT_Set_Charmap(face, chosen);
  }
  font->SetPixelSize(12);
  return font.release();
}

QK_Font* QK_CreateSystemFont(const char* name, int32_t pixelSize, int32_t style,
                             bool withDoubleSize) {
  if (!name || pixelSize < 1) return nullptr;
  std::string file;
  {
    std::lock_guard<std::mutex> hold(gLibraryMutex);
    if (!fontconfig_ready()) return nullptr;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    if (!pattern) return nullptr;
    if (style == 1) FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    if (style == 2) FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
      file = reinterpret_cast<const char*>(path);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
  QK_Font* font = file.empty() ? nullptr : QK_LoadFontFile(file.c_str());
  if (!font) return nullptr;
  font->SetPixelSize(pixelSize);
  if (withDoubleSize)
    font->SetDoubleSize(std::unique_ptr<QK_Font>(QK_CreateSystemFont(name, 2 * pixelSize, style, false)));
  return font;
}

void QK_Font::SetPixelSize(int32_t pixels) {
  if (fKind != kFreeType || pixels < 1) return;
  QK_LockHolder hold(fLock);
  FT_Set_Pixel_Sizes(face_of(fFace), 0, FT_UInt(pixels));
}

// ==== Metrics ====================================================================================

int32_t QK_Font::FaceMetric(bool ascent) {
  QK_LockHolder hold(fLock);
  FT_Face face = face_of(fFace);
  if (!FT_IS_SCALABLE(face)) return 12;
  const FT_Short units = ascent ? face->ascender : face->height;
  return int32_t(FT_MulFix(units, face->size->metrics.y_scale) >> 6) + fExtraSpacing;
}

int32_t QK_Font::Ascent() {
  return fKind == kBitmap ? fAscent : fKind == kFreeType ? FaceMetric(true) : 1;
}

int32_t QK_Font::LineHeight() {
  return fKind == kBitmap ? fLineHeight : fKind == kFreeType ? FaceMetric(false) : 1;
}

QK_String QK_Font::Name() {
  if (fKind == kBitmap) return QK_String("Bitmap Font");
  if (fKind != kFreeType) return QK_String("<Unknown Font>");
  QK_LockHolder hold(fLock);
  FT_Face face = face_of(fFace);
  QK_String name(face->family_name ? face->family_name : "");
  if (face->style_name && *face->style_name) {
    name += " ";
    name += face->style_name;
  }
  return name;
}

int32_t QK_Font::TextWidth(const char* text, bool useDouble) {
  if (!text) return 0;
  if (useDouble && fDouble) return fDouble->TextWidth(text, false) / 2;
  if (fKind == kBitmap) {
    const size_t n = std::min(std::strlen(text), size_t(kMaxTextBytes));
    int64_t w = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t c = uint8_t(text[i]);
      w += c == '\t' ? 4 * fAdvances[uint8_t(' ')] : fAdvances[c];
    }
    return int32_t(w);
  }
  if (fKind != kFreeType) return 1;
  std::u32string codes;
  if (!decode(text, &codes)) return 0;
  QK_LockHolder hold(fLock);
  FT_Face face = face_of(fFace);
  int64_t w = 0;
  FT_UInt previous = 0;
  for (char32_t code : codes) {
    const FT_UInt glyph = face->charmap ? FT_Get_Char_Index(face, code) : 0;
    if (FT_HAS_KERNING(face) && previous && glyph) {
      FT_Vector k;
      if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &k) == 0) w += k.x >> 6;
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0) {
      w += face->glyph->advance.x >> 6;
      previous = glyph;
    }
  }
  return int32_t(w);
}

int32_t QK_Font::MaxLineWidth(const char* text) {
  if (!text) return 0;
  int32_t widest = 0;
  const std::string all(text);
  size_t start = 0;
  for (;;) {
    const size_t end = all.find('\n', start);
    widest = std::max(widest, TextWidth(all.substr(start, end - start).c_str()));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return widest;
}

int32_t QK_Font::TextHeight(const char* text, int32_t width) {
  const int32_t line = LineHeight();
  if (!text || !*text) return line;
  const std::vector<QK_TextLine> lines = QK_WrapText(
      text, width, [this](const char* s, int32_t n) { return TextWidth(std::string(s, size_t(n)).c_str()); });
  int32_t count = 0;
  for (const QK_TextLine& l : lines) count += (l.lower ? 1 : 0) + l.emptyAfter;
  if (!lines.empty() && !lines.back().lower) ++count;
  return line * std::max(1, count);
}

// ==== Drawing ====================================================================================

void QK_Font::RenderString(const QK_PixelBuffer& target, const char* text, int32_t x, int32_t y,
                           rgb_color colour) {
  if (!text || !target.data || target.width <= 0 || target.height <= 0) return;
  y += fBaselineOffset;
  if (fKind == kBitmap) {
    const int32_t top = y - fAscent;
    if (x >= target.width || top + fLineHeight < 0 || top >= target.height) return;
    const size_t n = std::min(std::strlen(text), size_t(kMaxTextBytes));
    for (size_t i = 0; i < n; ++i) {
      const uint8_t c = uint8_t(text[i]);
      if (c == '\t') {
        x += int32_t(4 * fAdvances[uint8_t(' ')]);
        continue;
      }
      if (x + fBearings[c] < target.width && fWidths[c] > 0)
        draw_glyph(target, fStrip.data() + fOffsets[c], int32_t(fStripWidth), fWidths[c],
                   fLineHeight, false, x + fBearings[c], top, colour);
      x += int32_t(fAdvances[c]);
    }
    return;
  }
  if (fKind != kFreeType) return;
  std::u32string codes;
  if (!decode(text, &codes)) return;
  QK_LockHolder hold(fLock);
  FT_Face face = face_of(fFace);
  FT_UInt previous = 0;
  for (char32_t code : codes) {
    const FT_UInt glyph = face->charmap ? FT_Get_Char_Index(face, code) : 0;
    if (FT_HAS_KERNING(face) && previous && glyph) {
      FT_Vector k;
      if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &k) == 0) x += int32_t(k.x >> 6);
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& b = g->bitmap;
    if (b.rows && b.width && b.buffer && x + g->bitmap_left < target.width)
      draw_glyph(target, b.buffer, b.pitch, int32_t(b.width), int32_t(b.rows),
                 b.pixel_mode == FT_PIXEL_MODE_MONO, x + g->bitmap_left, y - g->bitmap_top, colour);
    x += int32_t(g->advance.x >> 6);
    previous = glyph;
  }
}

// ==== Wrapping ===================================================================================

std::vector<QK_TextLine> QK_WrapText(const char* text, int32_t width,
                                     const std::function<int32_t(const char*, int32_t)>& measure) {
  std::vector<QK_TextLine> lines;
  if (!text) return lines;
  const int32_t n = int32_t(std::min(std::strlen(text), size_t(QK_Font::kMaxTextBytes)));
  auto char_length = [&](int32_t at) {
    const uint8_t c = uint8_t(text[at]);
    const int32_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return std::min(len, n - at);
  };
  auto is_break = [](char c) { return c == '\n' || c == '\r'; };
  auto trimmed = [&](int32_t start, int32_t end) {
    while (end > start && std::isspace(uint8_t(text[end - 1]))) --end;
    return end;
  };
  int32_t pos = 0;
  while (pos < n) {
    QK_TextLine line;
    line.start = pos;
    int32_t end = pos + char_length(pos);
    bool lower = false, lone = false;
    if (is_break(text[pos])) {
      lower = true;
    } else if (measure(text + pos, trimmed(pos, end) - pos) > width) {
      lone = true;  // even the first character does not fit
    } else {
      int32_t lastBreak = -1;
      while (end < n) {
        if (is_break(text[end])) {
          ++end;
          lower = true;
          break;
        }
        const int32_t next = end + char_length(end);
        const bool space = std::isspace(uint8_t(text[end])) != 0;
        if (space) lastBreak = next;
        if (measure(text + pos, trimmed(pos, next) - pos) > width) {
          if (lastBreak >= 0 && !space) end = lastBreak;
          else if (space) end = next;
          lower = true;
          break;
        }
        end = next;
      }
    }
    line.length = trimmed(pos, end) - pos;
    line.lower = lower && !lone;
    pos = end;
    while (pos < n && is_break(text[pos])) {
      ++line.emptyAfter;
      ++pos;
    }
    lines.push_back(line);
  }
  return lines;
}

// ==== Catalogue ==================================================================================

namespace {

std::mutex gCatalogueMutex;
bool gScanned = false;
std::string gFontFolder;
std::vector<std::string> gFiles;  // full paths
std::vector<QK_String> gNames;

bool usable_extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(uint8_t(c)));
  return ext == "ttf" || ext == "ttc" || ext == "otf";
}

void add_file(const std::string& path) {
  if (!usable_extension(path)) return;
  std::unique_ptr<QK_Font> font(QK_LoadFontFile(path.c_str()));
  if (!font) return;
  gFiles.push_back(path);
  gNames.push_back(font->Name());
}

}  // namespace

void QK_SetFontFolder(const char* folder) {
  std::lock_guard<std::mutex> hold(gCatalogueMutex);
  gFontFolder = folder ? folder : "";
  gScanned = false;
  gFiles.clear();
  gNames.clear();
}

void QK_ScanFontFolder() {
  std::lock_guard<std::mutex> hold(gCatalogueMutex);
  if (gScanned) return;
  gScanned = true;
  if (!gFontFolder.empty()) {
    if (DIR* dir = opendir(gFontFolder.c_str())) {
      std::vector<std::string> names;
      while (dirent* e = readdir(dir)) names.emplace_back(e->d_name);
      closedir(dir);
      std::sort(names.begin(), names.end());
      const bool slash = gFontFolder.back() == '/';
      for (const std::string& name : names) add_file(gFontFolder + (slash ? "" : "/") + name);
    }
    return;
  }
  std::vector<std::string> files;
  {
    std::lock_guard<std::mutex> lib(gLibraryMutex);
    if (!fontconfig_ready()) return;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    for (int i = 0; set && i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
        files.emplace_back(reinterpret_cast<const char*>(file));
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  for (const std::string& file : files) add_file(file);
}

QK_Font* QK_FindFont(const char* name) {
  if (!name) return nullptr;
  QK_ScanFontFolder();
  std::string file;
  {
    std::lock_guard<std::mutex> hold(gCatalogueMutex);
    for (size_t i = 0; i < gNames.size() && file.empty(); ++i)
      if (gNames[i].Equals(name)) file = gFiles[i];
  }
  return file.empty() ? nullptr : QK_LoadFontFile(file.c_str());
}

bool QK_FontExists(const char* name) {
  if (!name) return false;
  QK_ScanFontFolder();
  std::lock_guard<std::mutex> hold(gCatalogueMutex);
  for (const QK_String& n : gNames)
    if (n.Equals(name)) return true;
  return false;
}

std::vector<QK_String> QK_FontNames() {
  QK_ScanFontFolder();
  std::lock_guard<std::mutex> hold(gCatalogueMutex);
  return gNames;
}
