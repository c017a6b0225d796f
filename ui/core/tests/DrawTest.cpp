#include "ui/core/QK_Layer.h"
#include "ui/core/QK_LayoutView.h"
#include "ui/core/QK_Wnd.h"

#include "graphics/QK_Graphics.h"
#include "graphics/pixels/QK_PixelOps.h"

#include <catch2/catch.hpp>

#include <cstring>

namespace {

// A pad that fills itself with one colour, then lets its children draw.
struct ColorPad : QK_LayoutView {
  rgb_color color;
  int32_t refreshesPerClick = 0;
  ColorPad(rgb_color c, int32_t w, int32_t h) : QK_LayoutView(0, 2, QK_Point(3, 3)), color(c) {
    SetPreferredSize(w, h);
  }
  // Fills its visible pixels, so the picture at each scale is exact.
  void Draw() override {
    if (QK_PixelBuffer* pixels = VisiblePixelBuffer()) QK_Pixels::Fill(*pixels, color);
    QK_View::Draw();
  }
  void MouseDown(QK_Point, int32_t, int32_t, QK_Message*) override {
    for (int32_t i = 0; i < refreshesPerClick; ++i) Refresh();
  }
};

// Nested rows of coloured pads in a layer off the window origin.
struct Scene {
  QK_Wnd window;
  QK_Layer* layer = new QK_Layer(QK_Rect(5, 7, 84, 66));
  ColorPad* outer = new ColorPad({200, 40, 40, 255}, 10, 10);
  ColorPad* inner = nullptr;
  explicit Scene(int32_t scale) {
    window.SetBackingScale(scale);
    window.SetClientSize(100, 80);
    outer->AddChild(new ColorPad({40, 200, 40, 255}, 20, 30));
    outer->PushH(ALIGN_LEFT, 1, QK_Point(2, 2));
    inner = new ColorPad({40, 40, 200, 255}, 9, 7);
    outer->AddChild(inner);
    outer->AddChild(new ColorPad({240, 240, 0, 255}, 5, 11));
    outer->Pop();
    outer->Layout();
    layer->AddView(outer);
    window.AddLayer(layer);
  }
};

uint32_t pixel(const QK_PixelBuffer& b, int32_t x, int32_t y) {
  uint32_t v;
  std::memcpy(&v, b.At(x, y), 4);
  return v;
}

}  // namespace

TEST_CASE("at backing scale 2 the window is the scale-1 picture doubled", "[ui][draw]") {
  Scene one(1), two(2);
  const QK_PixelBuffer& a = one.window.Compose();
  const QK_PixelBuffer& b = two.window.Compose();
  REQUIRE(a.width == 100);
  REQUIRE(b.width == 200);
  REQUIRE(b.height == 160);
  // The pads did draw: the inner pad's colour is where its frame says.
  const QK_Point at = one.inner->ConvertToWindow(QK_Point(1, 1));
  CHECK(pixel(a, at.x, at.y) != pixel(a, 0, 0));
  int32_t mismatches = 0;
  for (int32_t y = 0; y < b.height; ++y) {
    for (int32_t x = 0; x < b.width; ++x) {
      if (pixel(b, x, y) != pixel(a, x / 2, y / 2)) ++mismatches;
    }
  }
  CHECK(mismatches == 0);
}

TEST_CASE("fifty refreshes in one event make one repaint", "[ui][draw]") {
  Scene s(1);
  s.inner->refreshesPerClick = 50;
  const int32_t before = s.window.RepaintCount();
  const QK_Point p = s.inner->ConvertToWindow(QK_Point(1, 1));
  s.window.MouseDown(p, 1, 0);
  CHECK(s.window.RepaintCount() == before + 1);
  s.inner->Refresh();  // outside an event: at once
  CHECK(s.window.RepaintCount() == before + 2);
}

TEST_CASE("a view's graphics draws at its place and not outside it", "[ui][draw]") {
  Scene s(2);
  QK_Graphics* g = s.inner->BeginGraphics();
  REQUIRE(g != nullptr);
  g->SetColor(rgb_color{1, 2, 3, 255});
  g->FillRect(QK_Rect(-50, -50, 500, 500));  // clipped to the view
  g->EndDraw();
  const QK_PixelBuffer& image = s.layer->Image();
  const QK_Rect f = s.inner->FrameInLayerInPixels();
  auto at = [&](int32_t x, int32_t y) { return pixel(image, x, y); };
  CHECK(at(f.left, f.top) == 0xff010203u);
  CHECK(at(f.right, f.bottom) == 0xff010203u);
  CHECK(at(f.left - 1, f.top) != 0xff010203u);
  CHECK(at(f.right + 1, f.bottom) != 0xff010203u);
  CHECK(at(f.right, f.bottom + 1) != 0xff010203u);
}

TEST_CASE("a view scrolled out of its parent gets no graphics", "[ui][draw]") {
  Scene s(1);
  s.inner->MoveTo(500, 500);
  CHECK(s.inner->BeginGraphics() == nullptr);
  CHECK(s.inner->VisiblePixelBuffer() == nullptr);
}
