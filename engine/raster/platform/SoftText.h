// Fonts and text on the software device context, in the shape of the GDI calls. Faces are found
// by family name through fontconfig and drawn anti-aliased with FreeType in the text colour.
#pragma once

#include <cstdint>

#include "engine/raster/platform/SoftGdi.h"

enum : int32_t { kCPB_FW_NORMAL = 400, kCPB_FIXED_PITCH = 1, kCPB_VARIABLE_PITCH = 2 };
// DrawText flags.
enum : uint32_t {
  kCPB_DT_CENTER = 0x1, kCPB_DT_RIGHT = 0x2, kCPB_DT_VCENTER = 0x4, kCPB_DT_BOTTOM = 0x8,
  kCPB_DT_WORDBREAK = 0x10, kCPB_DT_SINGLELINE = 0x20, kCPB_DT_NOCLIP = 0x100,
  kCPB_DT_NOPREFIX = 0x800, kCPB_DT_END_ELLIPSIS = 0x8000
};
// Text alignment for ExtTextOut.
enum : uint32_t {
  kCPB_TA_LEFT = 0, kCPB_TA_RIGHT = 2, kCPB_TA_CENTER = 6, kCPB_TA_TOP = 0, kCPB_TA_BOTTOM = 8,
  kCPB_TA_BASELINE = 24
};
constexpr uint32_t kCPB_ETO_CLIPPED = 4;

struct CPB_Size {
  int32_t cx, cy;
};

// height < 0: the character height in pixels; > 0: the cell height; 0: a default. Null when
// no face can be found or opened.
SoftGdiObject* CPB_CreateFont(int32_t height, int32_t width, int32_t escapement, int32_t weight,
                              bool italic, bool underline, bool strikeout, int32_t pitch,
                              const char* faceName);
// The stock system font (null when the system has no fonts at all).
SoftGdiObject* CPB_SystemFont();
// Pixels per logical inch of a context: 96.
int32_t CPB_LogPixelsY(const SoftDC* dc);

// The extent of count characters in the selected font, and how many of them fit within
// maxExtent (fit may be null). False without a context or font.
bool CPB_GetTextExtentExPoint(SoftDC* dc, const char16_t* text, int32_t count, int32_t maxExtent,
                              int32_t* fit, CPB_Size* size);
// Draws one line of text in rect by the DT flags; returns the text's height, 0 on failure.
int32_t CPB_DrawText(SoftDC* dc, const char16_t* text, int32_t count, const CPB_Rect* rect,
                     uint32_t flags);
uint32_t CPB_SetTextAlign(SoftDC* dc, uint32_t align);
// Draws at (x, y) by the context's text alignment, clipped to rect with kCPB_ETO_CLIPPED.
bool CPB_ExtTextOut(SoftDC* dc, int32_t x, int32_t y, uint32_t options, const CPB_Rect* rect,
                    const char16_t* text, int32_t count);
