// Fonts: built-in bitmap fonts, FreeType faces (DejaVu, measured against Pillow), wrapping, the
// catalogue and the text operations of the context. Text pixels are checked by position and
// extent, never exactly.
#include "graphics/QK_DragImage.h"
#include "graphics/QK_Font.h"
#include "graphics/QK_Graphics.h"
#include "graphics/images/QK_BaseImage.h"
#include "graphics/pixels/QK_PixelOps.h"

#include "TestImage_p.h"

#include <catch2/catch.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Inked rows and columns of a 4-byte image (alpha above 0).
QK_Rect ink(const TestImage& img) {
  QK_Rect r(9999, 9999, -1, -1);
  for (int y = 0; y < img.buf.height; ++y)
    for (int x = 0; x < img.buf.width; ++x)
      if (img.Get(x, y).a) {
        r.left = std::min<int32_t>(r.left, x);
        r.top = std::min<int32_t>(r.top, y);
        r.right = std::max<int32_t>(r.right, x);
        r.bottom = std::max<int32_t>(r.bottom, y);
      }
  return r;
}

std::string python_output(const std::string& program) {
  std::string out;
  if (FILE* p = popen(("/usr/bin/python3 -c \"" + program + "\"").c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

}  // namespace

TEST_CASE("built-in bitmap fonts measure and draw", "[graphics][fonts]") {
  struct Case { int number, lineHeight, ascent; };
  for (const Case& c : {Case{0, 15, 11}, Case{1, 15, 11}, Case{3, 18, 13}, Case{9, 15, 11}}) {
    std::unique_ptr<QK_Font> font(QK_CreateBuiltinFont(c.number));
    CHECK(font->LineHeight() == c.lineHeight);
    CHECK(font->Ascent() == c.ascent);
  }
  std::unique_ptr<QK_Font> font(QK_CreateBuiltinFont(1));
  CHECK(font->TextWidth("\t") == 4 * font->TextWidth(" "));
  CHECK(font->TextWidth("AB") == 2 * font->TextWidth("A"));
  CHECK(font->MaxLineWidth("A\nABC\nAB") == font->TextWidth("ABC"));
  CHECK(std::string(font->Name().Buffer()) == "Bitmap Font");

  TestImage img(60, 30);
  font->RenderString(img.buf, "HI", 10, 20, rgb_color{255, 0, 0, 255});
  const QK_Rect r = ink(img);
  CHECK(r.left == 10);
  CHECK(r.bottom == 19);  // glyphs sit on the row above the baseline
  CHECK(r.right < 10 + font->TextWidth("HI"));

  // 8-bit targets store the colour's palette index at full coverage.
  TestImage grey(20, 20, 1);
  font->RenderString(grey.buf, "H", 2, 15, rgb_color{255, 0, 0, 255});
  const QK_Pixels::QK_PaletteView pal = QK_Pixels::DefaultPalette();
  CHECK(grey.buf.At(2, 10)[0] == QK_Pixels::PaletteIndex(pal, 255, 0, 0));
}

TEST_CASE("FreeType faces measure like Pillow and draw on the baseline", "[graphics][fonts]") {
  std::unique_ptr<QK_Font> font(QK_LoadFontFile(kDejaVu));
  REQUIRE(font);
  CHECK(font->Kind() == QK_Font::kFreeType);
  CHECK(std::string(font->Name().Buffer()) == "DejaVu Sans Book");
  font->SetPixelSize(20);
  const std::string text = "Hello, world";
  const std::string expected = python_output(
      "from PIL import ImageFont; f = ImageFont.truetype('" + std::string(kDejaVu) +
      "', 20, layout_engine=ImageFont.Layout.BASIC); print(int(f.getlength('" + text + "')))");
  REQUIRE(!expected.empty());
  CHECK(std::abs(font->TextWidth(text.c_str()) - std::stoi(expected)) <= 2);
  CHECK(font->TextWidth("\xC3\x28") == 0);  // invalid UTF-8
  CHECK(font->Ascent() > 14);
  CHECK(font->LineHeight() >= font->Ascent());

  TestImage img(200, 50);
  font->RenderString(img.buf, "Hxg\xC3\xA9", 5, 30, rgb_color{0, 0, 255, 255});
  const QK_Rect r = ink(img);
  CHECK(r.left >= 5);
  CHECK(r.left <= 7);
  CHECK(r.top >= 30 - font->Ascent() - 1);
  CHECK(r.bottom > 30);  // the descender of g
  CHECK(r.right <= 5 + font->TextWidth("Hxg\xC3\xA9"));
  TestImage none(50, 20);
  font->RenderString(none.buf, "\xFF\xFE", 2, 15, rgb_color{0, 0, 0, 255});
  CHECK(ink(none).right == -1);

  // Damaged font files give null, as does a missing one.
  char tmpl[] = "/tmp/kivo-font-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/junk.ttf") << "not a font at all";
  std::ofstream(dir + "/empty.ttf");
  CHECK(QK_LoadFontFile((dir + "/junk.ttf").c_str()) == nullptr);
  CHECK(QK_LoadFontFile((dir + "/empty.ttf").c_str()) == nullptr);
  CHECK(QK_LoadFontFile((dir + "/missing.ttf").c_str()) == nullptr);

  // The catalogue takes capital extensions and leaves out files that do not load.
  REQUIRE(std::system(("cp " + std::string(kDejaVu) + " " + dir + "/Sans.TTF").c_str()) == 0);
  QK_SetFontFolder(dir.c_str());
  CHECK(QK_FontNames().size() == 1);
  CHECK(QK_FontExists("DejaVu Sans Book"));
  CHECK_FALSE(QK_FontExists("Nope"));
  std::unique_ptr<QK_Font> found(QK_FindFont("DejaVu Sans Book"));
  CHECK(found);
  CHECK(QK_FindFont("Nope") == nullptr);
  QK_SetFontFolder(nullptr);
  (void)!std::system(("rm -rf '" + dir + "'").c_str());
}

TEST_CASE("system fonts come through fontconfig with a double-size variant", "[graphics][fonts]") {
  std::unique_ptr<QK_Font> font(QK_CreateSystemFont("DejaVu Sans", 12, 0, true));
  REQUIRE(font);
  REQUIRE(font->DoubleSize());
  const int32_t doubled = font->DoubleSize()->TextWidth("Timeline");
  CHECK(font->TextWidth("Timeline", true) == doubled / 2);
  std::unique_ptr<QK_Font> bold(QK_CreateSystemFont("DejaVu Sans", 12, 1, false));
  REQUIRE(bold);
  CHECK(std::string(bold->Name().Buffer()).find("Bold") != std::string::npos);
}

TEST_CASE("wrapping breaks after spaces, before overflowing characters", "[graphics][fonts]") {
  std::unique_ptr<QK_Font> font(QK_CreateBuiltinFont(1));  // 6 pixels a character
  auto measure = [&](const char* s, int32_t n) {
    return font->TextWidth(std::string(s, size_t(n)).c_str());
  };
  auto lines_of = [&](const char* text, int32_t width) {
    std::vector<std::string> out;
    for (const QK_TextLine& l : QK_WrapText(text, width, measure))
      out.push_back(std::string(text + l.start, size_t(l.length)) + (l.lower ? "|" : "") +
                    std::string(size_t(l.emptyAfter), '~'));
    return out;
  };
  using V = std::vector<std::string>;
  CHECK(lines_of("ab cd", 20) == V{"ab|", "cd"});
  CHECK(lines_of("abcdef", 20) == V{"abc|", "def"});
  CHECK(lines_of("ab\n\ncd", 100) == V{"ab|~", "cd"});
  CHECK(lines_of("abc", 3) == V{"a", "b", "c"});  // each alone, at the same height
  CHECK(font->TextHeight("ab cd", 20) == 2 * 15);
  CHECK(font->TextHeight("ab", 100) == 15);
}

TEST_CASE("the context places text by justification and alignment", "[graphics][fonts]") {
  std::unique_ptr<QK_Font> font(QK_CreateBuiltinFont(1));
  TestImage img(120, 140);
  QK_Graphics g(img.buf);
  g.BeginDraw();
  g.fFont = font.get();
  g.SetColor(rgb_color{0, 0, 0, 255});
  g.MoveTo(10, 100);
  g.DrawText("H", 1, 3);  // pen at the top: baseline 100 + 11 - 1
  CHECK(ink(img).bottom == 109);
  TestImage right(120, 40);
  QK_Graphics gr(right.buf);
  gr.BeginDraw();
  gr.fFont = font.get();
  gr.MoveTo(100, 20);
  gr.DrawText("HH", 0, 0);  // ends at the pen
  CHECK(ink(right).right < 100);
  CHECK(ink(right).left >= 100 - 12);

  TestImage wrapped(120, 60);
  QK_Graphics gw(wrapped.buf);
  gw.BeginDraw();
  gw.fFont = font.get();
  gw.DrawTextInRect("ab cd", QK_Rect(0, 0, 20, 50), 5, 0);
  const QK_Rect r = ink(wrapped);
  CHECK(r.right < 12);             // neither line holds both words
  CHECK(r.bottom > 15);            // the second line is lower

  TestImage halo(120, 40);
  QK_Graphics gh(halo.buf);
  gh.BeginDraw();
  gh.fFont = font.get();
  gh.SetColor(rgb_color{255, 255, 255, 255});
  gh.MoveTo(20, 20);
  gh.DrawHaloText(3, 255, "HI", 1, 0);
  const QK_Rect hr = ink(halo);
  CHECK(hr.left < 20);  // the halo spreads beyond the glyphs
  CHECK(hr.right > 20 + 5);
}

TEST_CASE("threads share one FreeType font", "[graphics][fonts]") {
  std::unique_ptr<QK_Font> font(QK_LoadFontFile(kDejaVu));
  REQUIRE(font);
  std::vector<std::thread> threads;
  std::vector<int32_t> widths(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      TestImage img(100, 30);
      for (int i = 0; i < 20; ++i) {
        font->RenderString(img.buf, "Kivo", 2, 20, rgb_color{0, 0, 0, 255});
        widths[size_t(t)] = font->TextWidth("Kivo");
      }
    });
  for (std::thread& t : threads) t.join();
  for (int32_t w : widths) CHECK(w == widths[0]);
}

TEST_CASE("drag images carry a count badge when it fits", "[graphics][fonts]") {
  TestImage tiny(10, 10);
  std::unique_ptr<QK_BaseImage> plain = QK_MakeDragImage(5, tiny.buf, 1);
  REQUIRE(plain);
  CHECK(plain->Width() == 10);
  for (int i = 0; i < 10 * 10 * 4; i += 4) CHECK(plain->PixelBuffer().data[i + 3] == 0);

  TestImage picture(200, 100);
  std::unique_ptr<QK_BaseImage> badged = QK_MakeDragImage(5, picture.buf, 1);
  REQUIRE(badged);
  const QK_PixelBuffer& b = badged->PixelBuffer();
  // The badge square ends 4 pixels from the right and bottom edges.
  CHECK(b.At(196, 96)[3] == 255);
  CHECK(b.At(197, 96)[3] == 0);
  CHECK(b.At(196, 97)[3] == 0);
  int red = 0, white = 0;
  for (int y = 70; y <= 96; ++y)
    for (int x = 170; x <= 196; ++x) {
      const uint8_t* p = b.At(x, y);
      red += p[2] > 200 && p[1] < 60;
      white += p[2] > 200 && p[1] > 200 && p[0] > 200;
    }
  CHECK(red > 50);
  CHECK(white > 3);
}
