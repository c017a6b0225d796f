#include "graphics/images/QK_ColorOps.h"

#include <catch2/catch.hpp>

using namespace QK_ColorOps;

TEST_CASE("HSV conversions of primaries, greys and black", "[graphics][color]") {
  struct Row {
    rgb_color rgb;
    hsv_color hsv;
  };
  for (const Row& r : {Row{{255, 0, 0, 9}, {0, 255, 255, 9}}, Row{{0, 255, 0, 9}, {85, 255, 255, 9}},
                       Row{{0, 0, 255, 9}, {170, 255, 255, 9}}, Row{{128, 128, 128, 9}, {0, 0, 128, 9}},
                       Row{{0, 0, 0, 9}, {0, 0, 0, 9}}}) {
    const hsv_color h = Rgb2Hsv(r.rgb);
    CHECK(int(h.h) == r.hsv.h);
    CHECK(int(h.s) == r.hsv.s);
    CHECK(int(h.v) == r.hsv.v);
    CHECK(h.a == 9);
    CHECK(Hsv2Rgb(r.hsv) == r.rgb);
  }
  CHECK(Hsv2Rgb(hsv_color{77, 0, 200, 255}) == rgb_color{200, 200, 200, 255});
  CHECK(Hsv2Rgb(hsv_color{255, 255, 255, 255}).b >= 250);  // hue 255 falls back into sector 6
}

TEST_CASE("hue-chroma-luma round trips", "[graphics][color]") {
  uint8_t h, c, y, r, g, b;
  RgbToHueChromaLuma(255, 255, 255, &h, &c, &y);
  CHECK((int(h) == 0 && int(c) == 0 && int(y) == 255));
  RgbToHueChromaLuma(255, 0, 0, &h, &c, &y);
  CHECK((int(h) == 0 && int(c) == 255 && int(y) == 77));
  for (const rgb_color& in : {rgb_color{200, 40, 90, 0}, rgb_color{10, 240, 30, 0}, rgb_color{90, 90, 220, 0}}) {
    RgbToHueChromaLuma(in.r, in.g, in.b, &h, &c, &y);
    HueChromaLumaToRgb(h, c, y, &r, &g, &b);
    CHECK(std::abs(r - in.r) <= 3);
    CHECK(std::abs(g - in.g) <= 3);
    CHECK(std::abs(b - in.b) <= 3);
  }
}

TEST_CASE("BlendColors takes c1's alpha and does not clamp t", "[graphics][color]") {
  CHECK(BlendColors(0.5f, rgb_color{0, 0, 0, 255}, rgb_color{255, 255, 255, 0}) == rgb_color{128, 128, 128, 255});
  CHECK(BlendColors(2.0f, rgb_color{0, 0, 0, 255}, rgb_color{100, 100, 100, 255}).r == 200);
  CHECK(BlendColors(3.0f, rgb_color{0, 0, 0, 255}, rgb_color{100, 100, 100, 255}).r == 255);
}

TEST_CASE("theme presets and lightness", "[graphics][color]") {
  QK_ThemeColors& t = QK_Theme();
  CHECK(t.SelectedText == rgb_color{245, 248, 250, 255});
  QK_ApplyThemeLightness(0.25f);
  CHECK(t.WindowBackground == rgb_color{81, 81, 81, 255});
  CHECK(t.TextHighlight == t.DarkHighlight);
  QK_ApplyThemeLightness(0.5f);
  CHECK(t.WindowBackground == rgb_color{139, 139, 139, 255});
  const rgb_color tint = QK_ApplyThemeLightness(1.0f);
  CHECK(t.WindowBackground == rgb_color{255, 255, 255, 255});
  CHECK(t.ListSelectionText == rgb_color{255, 255, 255, 255});
  CHECK(tint == BlendColors(0.8f, t.HighlightColor, t.WindowBackground));
  QK_ApplyThemePreset(7);
  CHECK(t.WindowBackground == rgb_color{207, 207, 207, 255});
  CHECK(t.SelectedText == rgb_color{0, 0, 0, 255});
  CHECK(t.WindowShade1 == rgb_color{155, 155, 155, 255});
  CHECK(t.WindowShade2 == rgb_color{181, 181, 181, 255});
  QK_ApplyThemePreset(4);
  CHECK(t.HighlightColor == rgb_color{78, 118, 150, 255});
  QK_ApplyThemePreset(0);
}
