// Pictures drawn through the context: position, scaling, high-resolution variants, clipping.
#include "graphics/QK_Graphics.h"

#include "TestImage_p.h"

#include <catch2/catch.hpp>

namespace {

const rgb_color kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};

// Bounding box of pixels with alpha, as left, top, right, bottom.
QK_Rect drawn(const TestImage& img) {
  QK_Rect r(999, 999, -1, -1);
  for (int y = 0; y < img.buf.height; ++y)
    for (int x = 0; x < img.buf.width; ++x)
      if (img.Get(x, y).a) {
        r.left = std::min(r.left, int32_t(x));
        r.top = std::min(r.top, int32_t(y));
        r.right = std::max(r.right, int32_t(x));
        r.bottom = std::max(r.bottom, int32_t(y));
      }
  return r;
}

}  // namespace

TEST_CASE("pictures land at the mapped point, scaled by the pixel scaling", "[graphics][images]") {
  TestImage icon(16, 16);
  icon.FillAll(kRed);
  TestImage twin(32, 32);
  twin.FillAll(kGreen);
  twin.Set(0, 0, kRed);

  for (int scaling : {1, 2}) {
    for (bool withTwin : {false, true}) {
      INFO("scaling " << scaling << " twin " << withTwin);
      icon.buf.hiRes = withTwin ? &twin.buf : nullptr;
      TestImage img(48, 48);
      QK_Graphics g(img.buf);
      g.SetViewPixelScaling(float(scaling));
      g.BeginDraw();
      g.DrawImage(icon.buf, 2, 2);
      const QK_Rect r = drawn(img);
      CHECK(r.left == 2 * scaling);
      CHECK(r.right - r.left + 1 == 16 * scaling);
      CHECK(r.bottom - r.top + 1 == 16 * scaling);
      const bool green = scaling == 2 && withTwin;
      CHECK(img.Get(r.left + 5, r.top + 5) == (green ? kGreen : kRed));
      if (green) CHECK(img.Get(r.left, r.top) == kRed);  // the twin's own pixels, unscaled
    }
  }
  icon.buf.hiRes = nullptr;
}

TEST_CASE("scaled pictures fill the mapped rect; nothing behind the eye", "[graphics][images]") {
  TestImage icon(5, 5);
  icon.FillAll(kRed);
  TestImage img(40, 40);
  QK_Graphics g(img.buf);
  g.BeginDraw();
  g.Scale(2, 2);
  g.DrawImageScaled(icon.buf, 1, 1, 10, 10, false);
  const QK_Rect r = drawn(img);
  CHECK(r.left == 2);
  CHECK(r.right == 20);  // corners (1, 1) and (10, 10) map to (2, 2) and (20, 20)
  CHECK(r.bottom == 20);

  TestImage clipped(40, 40);
  QK_Graphics c(clipped.buf);
  c.BeginDraw();
  c.SetClipRect(QK_Rect(10, 10, 19, 19));
  c.DrawImageAlpha(icon.buf, 8, 8, true);
  const QK_Rect cr = drawn(clipped);
  CHECK(cr.left == 10);
  CHECK(cr.right == 12);

  TestImage behind(20, 20);
  QK_Graphics b(behind.buf);
  b.BeginDraw();
  QK_Matrix flip;
  flip.Identity();
  flip.m[15] = -1.0f;  // w = -1 for every point
  b.ApplyMatrix(flip);
  b.DrawImage(icon.buf, 1, 1);
  b.DrawImageAlpha(icon.buf, 1, 1, false);
  b.DrawImageScaled(icon.buf, 1, 1, 5, 5, true);
  b.DrawImageMinAlpha(icon.buf, 1, 1);
  CHECK(drawn(behind).right == -1);
}
