#include "graphics/images/QK_ColorOps.h"

#include "foundation/QK_Math.h"

#include <algorithm>
#include <cmath>

namespace {

inline uint8_t to_byte(float f) { return static_cast<uint8_t>(std::clamp(Round(f), 0, 255)); }

}  // namespace

namespace QK_ColorOps {

void Rgb2Hsv(uint8_t r, uint8_t g, uint8_t b, uint8_t* h, uint8_t* s, uint8_t* v) {
  const uint8_t mx = std::max({r, g, b});
  *v = mx;
  *h = 0;
  *s = 0;
  if (mx == 0)
    return;
  const float R = r * 0.003921569f, G = g * 0.003921569f, B = b * 0.003921569f;
  const float fmax = std::max({R, G, B}), fmin = std::min({R, G, B});
  const float d = fmax - fmin;
  if (d == 0.0f)
    return;
  *s = to_byte(d / fmax * 255.0f);
  float u;
  if (r == mx)
    u = (G - B) / d;
  else if (g == mx)
    u = (B - R) / d + 2.0f;
  else
    u = (R - G) / d + 4.0f;
  float degrees = 60.0f * u;
  if (degrees < 0.0f)
    degrees += 360.0f;
  *h = to_byte(degrees * 255.0f / 360.0f);
}

hsv_color Rgb2Hsv(rgb_color c) {
  hsv_color out;
  Rgb2Hsv(c.r, c.g, c.b, &out.h, &out.s, &out.v);
  out.a = c.a;
  return out;
}

void Hsv2RgbComponents(uint8_t h, uint8_t s, uint8_t v, uint8_t* r, uint8_t* g, uint8_t* b) {
  const float p = h / 255.0f * 360.0f / 60.0f;
  const int sector = static_cast<int>(std::floor(p));
  const float f = p - static_cast<float>(sector);
  const float S = s / 255.0f, V = v / 255.0f;
  const float a = (1.0f - S) * V, q = (1.0f - S * f) * V, t = (1.0f - S * (1.0f - f)) * V;
  float rr, gg, bb;
  switch (sector) {
    case 0: rr = V; gg = t; bb = a; break;
    case 1: rr = q; gg = V; bb = a; break;
    case 2: rr = a; gg = V; bb = t; break;
    case 3: rr = a; gg = q; bb = V; break;
    case 4: rr = t; gg = a; bb = V; break;
    default: rr = V; gg = a; bb = q; break;
  }
  *r = to_byte(rr * 255.0f);
  *g = to_byte(gg * 255.0f);
  *b = to_byte(bb * 255.0f);
}

rgb_color Hsv2Rgb(hsv_color c) {
  rgb_color out{c.v, c.v, c.v, c.a};
  if (c.s != 0)
    Hsv2RgbComponents(c.h, c.s, c.v, &out.r, &out.g, &out.b);
  return out;
}

void RgbToHueChromaLuma(uint8_t r, uint8_t g, uint8_t b, uint8_t* h, uint8_t* c, uint8_t* y) {
  const uint8_t mx = std::max({r, g, b}), mn = std::min({r, g, b});
  *c = static_cast<uint8_t>(mx - mn);
  *y = to_byte(0.3f * r + 0.59f * g + 0.11f * b);
  *h = 0;
  if (mx == mn)
    return;
  const float rp = r / 255.0f, gp = g / 255.0f, bp = b / 255.0f, cp = *c / 255.0f;
  float u;
  if (r == mx)
    u = std::fmod((gp - bp) / cp, 6.0f);
  else if (g == mx)
    u = (bp - rp) / cp + 2.0f;
  else
    u = (rp - gp) / cp + 4.0f;
  float x = u * 60.0f / 360.0f;
  if (x < 0.0f)
    x += 1.0f;
  *h = to_byte(x * 255.0f);
}

void HueChromaLumaToRgb(uint8_t h, uint8_t c, uint8_t y, uint8_t* r, uint8_t* g, uint8_t* b) {
  const float p = h / 255.0f * 360.0f / 60.0f;
  const int sector = static_cast<int>(std::floor(p));
  const float cp = c / 255.0f;
  const float x = (1.0f - std::fabs(std::fmod(p, 2.0f) - 1.0f)) * cp;
  float r1, g1, b1;
  switch (sector) {
    case 0: r1 = cp; g1 = x; b1 = 0; break;
    case 1: r1 = x; g1 = cp; b1 = 0; break;
    case 2: r1 = 0; g1 = cp; b1 = x; break;
    case 3: r1 = 0; g1 = x; b1 = cp; break;
    case 4: r1 = x; g1 = 0; b1 = cp; break;
    default: r1 = cp; g1 = 0; b1 = x; break;
  }
  const float m = y / 255.0f - (0.3f * r1 + 0.59f * g1 + 0.11f * b1);
  *r = to_byte((r1 + m) * 255.0f);
  *g = to_byte((g1 + m) * 255.0f);
  *b = to_byte((b1 + m) * 255.0f);
}

rgb_color BlendColors(float t, rgb_color c1, rgb_color c2) {
  auto mix = [t](uint8_t a, uint8_t b) { return to_byte((a / 255.0f * (1.0f - t) + b / 255.0f * t) * 255.0f); };
  return rgb_color{mix(c1.r, c2.r), mix(c1.g, c2.g), mix(c1.b, c2.b), to_byte(c1.a / 255.0f * 255.0f)};
}

}  // namespace QK_ColorOps

// =================================================================================================
// Interface colour theme
// =================================================================================================

namespace {

constexpr int kThemeCount = 31;  // the stored colours of the preset table, in its order

rgb_color* theme_slot(QK_ThemeColors& t, int i) {
  rgb_color* slots[kThemeCount] = {
      &t.WindowBackground, &t.Text, &t.DisabledText, &t.EditableText, &t.SelectedText,
      &t.TextHighlight, &t.WidgetOutline, &t.WidgetFill, &t.WidgetHighlight, &t.WidgetShadow,
      &t.WidgetMark, &t.ButtonGradient1, &t.ButtonGradient2, &t.TextBackground,
      &t.DisabledTextBackground, &t.Selection, &t.BoxOutline, &t.BoxGradient1, &t.BoxGradient2,
      &t.TabBackground, &t.TabGradient1, &t.TabGradient2, &t.ToolTipBackground,
      &t.ProgressBackground1, &t.ProgressBackground2, &t.ProgressGradient1, &t.ProgressGradient2,
      &t.ThumbGradient1, &t.ThumbGradient2, &t.HighlightColor, &t.ListSelectionText};
  return slots[i];
}

// Red, green, blue of each stored colour (table order) in presets 0..4.
const uint8_t kPresets[kThemeCount][5][3] = {
    {{207, 207, 207}, {37, 37, 37}, {183, 194, 197}, {234, 243, 213}, {78, 78, 78}},
    {{0, 0, 0}, {185, 185, 185}, {0, 0, 0}, {0, 0, 0}, {219, 219, 219}},
    {{137, 137, 137}, {96, 96, 96}, {255, 255, 255}, {130, 153, 85}, {60, 60, 60}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {{181, 213, 255}, {181, 213, 255}, {181, 213, 255}, {181, 213, 255}, {112, 152, 182}},
    {{123, 123, 123}, {14, 14, 14}, {133, 152, 159}, {130, 153, 85}, {40, 40, 40}},
    {{204, 204, 204}, {70, 70, 70}, {202, 211, 214}, {219, 229, 205}, {83, 83, 83}},
    {{228, 228, 228}, {83, 83, 83}, {246, 247, 248}, {226, 230, 218}, {100, 100, 100}},
    {{163, 163, 163}, {43, 43, 43}, {154, 174, 180}, {152, 168, 120}, {70, 70, 70}},
    {{79, 79, 79}, {158, 158, 158}, {46, 55, 58}, {47, 71, 1}, {40, 40, 40}},
    {{223, 223, 223}, {70, 70, 70}, {241, 242, 243}, {181, 198, 148}, {100, 100, 100}},
    {{170, 170, 170}, {56, 56, 56}, {132, 153, 158}, {236, 241, 225}, {70, 70, 70}},
    {{215, 214, 197}, {158, 158, 158}, {215, 221, 223}, {240, 244, 232}, {192, 192, 192}},
    {{176, 176, 176}, {70, 70, 70}, {88, 105, 110}, {142, 164, 98}, {83, 83, 83}},
    {{114, 121, 184}, {158, 125, 34}, {140, 166, 174}, {99, 124, 50}, {78, 118, 150}},
    {{150, 150, 150}, {37, 37, 37}, {117, 149, 159}, {203, 219, 171}, {60, 60, 60}},
    {{207, 207, 207}, {56, 56, 56}, {211, 220, 223}, {218, 231, 193}, {83, 83, 83}},
    {{186, 186, 186}, {52, 52, 52}, {131, 160, 171}, {240, 245, 231}, {78, 78, 78}},
    {{197, 197, 197}, {56, 56, 56}, {215, 221, 221}, {240, 247, 225}, {83, 83, 83}},
    {{216, 216, 216}, {56, 56, 56}, {238, 242, 244}, {181, 198, 148}, {83, 83, 83}},
    {{144, 144, 144}, {30, 30, 30}, {136, 152, 158}, {236, 241, 225}, {70, 70, 70}},
    {{238, 238, 186}, {238, 238, 186}, {85, 166, 193}, {187, 220, 124}, {238, 238, 186}},
    {{241, 245, 247}, {70, 70, 70}, {196, 206, 210}, {232, 240, 216}, {100, 100, 100}},
    {{234, 204, 204}, {56, 56, 56}, {177, 195, 201}, {188, 232, 102}, {70, 70, 70}},
    {{239, 243, 245}, {205, 150, 0}, {158, 184, 192}, {235, 247, 213}, {78, 118, 150}},
    {{161, 184, 201}, {158, 125, 34}, {119, 185, 207}, {249, 252, 242}, {32, 44, 54}},
    {{203, 205, 225}, {70, 70, 70}, {205, 212, 215}, {182, 198, 150}, {78, 118, 150}},
    {{101, 126, 145}, {56, 56, 56}, {165, 190, 199}, {48, 52, 40}, {32, 44, 54}},
    {{255, 0, 0}, {205, 150, 0}, {255, 0, 0}, {255, 0, 0}, {78, 118, 150}},
    {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
};

// The lightness rules: grey levels of dark start, dark end, light start, light end; a negative
// level -1 stands for DarkHighlight in the dark columns and LightHighlight in the light ones. The
// three-channel entries (ToolTipBackground, ProgressBackground1) are listed apart.
struct LightRule {
  int index;
  int16_t level[4];
};
const LightRule kLightRules[] = {
    {0, {33, 129, 139, 255}},   {1, {218, 218, 0, 14}},     {2, {110, 160, 96, 137}},
    {3, {0, 0, 0, 14}},         {4, {0, 0, 0, 14}},         {5, {-1, -1, -1, -1}},
    {13, {231, 231, 241, 255}}, {14, {70, 142, 120, 192}},  {6, {11, 64, 85, 128}},
    {7, {11, 117, 132, 235}},   {8, {11, 117, 132, 235}},   {9, {11, 117, 132, 235}},
    {11, {11, 117, 132, 235}},  {12, {11, 117, 132, 235}},  {10, {96, 168, 96, 128}},
    {15, {-1, -1, -1, -1}},     {16, {11, 64, 85, 128}},    {17, {33, 129, 139, 255}},
    {18, {33, 129, 139, 255}},  {19, {33, 129, 139, 255}},  {20, {33, 129, 139, 255}},
    {21, {33, 129, 139, 255}},  {24, {11, 64, 4, 64}},      {25, {33, 83, 28, 83}},
    {26, {33, 83, 28, 83}},     {27, {33, 129, 139, 235}},  {28, {33, 129, 139, 235}},
    {29, {-1, -1, -1, -1}},     {30, {0, 0, 255, 255}},
};

QK_ThemeColors make_initial_theme() {
  QK_ThemeColors t{};
  for (int i = 0; i < kThemeCount; ++i)
    *theme_slot(t, i) = rgb_color{kPresets[i][0][0], kPresets[i][0][1], kPresets[i][0][2], 255};
  t.SelectedText = {245, 248, 250, 255};
  t.WidgetMark = {179, 5, 5, 255};
  t.DarkHighlight = {197, 143, 39, 255};
  t.LightHighlight = {34, 124, 175, 255};
  t.WindowShade1 = t.HighlightTint = {128, 128, 128, 255};
  t.WindowShade2 = {64, 64, 64, 255};
  return t;
}

}  // namespace

QK_ThemeColors& QK_Theme() {
  static QK_ThemeColors theme = make_initial_theme();
  return theme;
}

void QK_ApplyThemePreset(int32_t preset) {
  if (preset < 1 || preset > 4)
    preset = 0;
  QK_ThemeColors& t = QK_Theme();
  for (int i = 0; i < kThemeCount; ++i)
    *theme_slot(t, i) = rgb_color{kPresets[i][preset][0], kPresets[i][preset][1], kPresets[i][preset][2], 255};
  QK_UpdateWindowShades();
}

rgb_color QK_ApplyThemeLightness(float x) {
  QK_ThemeColors& t = QK_Theme();
  const bool dark = x < 0.5f;
  const float f = dark ? 2.0f * x : 2.0f * (x - 0.5f);
  const int first = dark ? 0 : 2;
  const rgb_color highlight = dark ? t.DarkHighlight : t.LightHighlight;
  auto grey = [](int16_t v) { return rgb_color{uint8_t(v), uint8_t(v), uint8_t(v), 255}; };
  for (const LightRule& rule : kLightRules) {
    rgb_color* slot = theme_slot(t, rule.index);
    if (rule.level[first] < 0)
      *slot = highlight;
    else
      *slot = QK_ColorOps::BlendColors(f, grey(rule.level[first]), grey(rule.level[first + 1]));
  }
  t.ToolTipBackground = {238, 238, 186, 255};
  t.ProgressBackground1 = QK_ColorOps::BlendColors(f, rgb_color{241, 245, 247, 255},
                                                  dark ? rgb_color{241, 245, 247, 255} : rgb_color{255, 255, 255, 255});
  t.HighlightTint = QK_ColorOps::BlendColors(0.8f, t.HighlightColor, t.WindowBackground);
  return t.HighlightTint;
}

void QK_UpdateWindowShades() {
  QK_ThemeColors& t = QK_Theme();
  const rgb_color w = t.WindowBackground;
  auto ch = [](uint8_t c) { return (0.0f + 3.0f * (c / 255.0f)) / 4.0f; };
  const float s1[3] = {ch(w.r), ch(w.g), ch(w.b)};
  t.WindowShade1 = {to_byte(s1[0] * 255.0f), to_byte(s1[1] * 255.0f), to_byte(s1[2] * 255.0f), 255};
  t.WindowShade2 = {to_byte((s1[0] + w.r / 255.0f) / 2.0f * 255.0f),
                    to_byte((s1[1] + w.g / 255.0f) / 2.0f * 255.0f),
                    to_byte((s1[2] + w.b / 255.0f) / 2.0f * 255.0f), 255};
}
