// The program's drawing context: textured fills with opacity, stippling, masks and wrap modes,
// brush levels, the depth probe, mirroring, the grid, and tessellated contours in OpenGL.
#include "graphics/QK_GLContext.h"
#include "graphics/XGraphics.h"
#include "graphics/images/QK_BaseImage.h"
#include "graphics/pixels/QK_PixelOps.h"
#include "graphics/raster/QK_Raster3D.h"

#include "TestImage_p.h"

#include <catch2/catch.hpp>

namespace {

const rgb_color kTexel{200, 100, 40, 255}, kGrey{60, 60, 60, 255};

// A quad covering buffer pixels [x0, x1) x [y0, y1) of a w x h buffer, texture 0..1.
QK_RasterPolygon quad(float x0, float y0, float x1, float y1, int w, int h, uint8_t kind) {
  QK_RasterPolygon p;
  p.kind = kind;
  p.count = 4;
  const float hw = w / 2.0f, hh = h / 2.0f;
  const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, us[4] = {0, 1, 1, 0},
              vs[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    p.vertices[i][QK_RasterPolygon::kX] = (xs[i] - hw) / hh;
    p.vertices[i][QK_RasterPolygon::kY] = (hh - ys[i]) / hh;
    p.vertices[i][QK_RasterPolygon::kU] = us[i];
    p.vertices[i][QK_RasterPolygon::kV] = vs[i];
    p.vertices[i][QK_RasterPolygon::kI] = 1;
  }
  return p;
}

}  // namespace

TEST_CASE("textured fills apply opacity, stippling and wrap modes", "[graphics][xgraphics]") {
  TestImage texture(8, 8);
  texture.FillAll(kTexel);
  for (uint8_t alpha : {uint8_t(255), uint8_t(128)}) {
    TestImage img(16, 16);
    img.FillAll(kGrey);
    XGraphics g(img.buf);
    g.BeginDraw();
    g.SetSourcePixels(&texture.buf);
    g.SetColor(rgb_color{0, 0, 0, alpha});
    QK_RasterPolygon p = quad(0, 0, 16, 16, 16, 16, RASTER_TEXTURE_BILINEAR);
    REQUIRE(g.FillPolygon(&p, true));
    const rgb_color c = img.Get(8, 8);
    if (alpha == 255) CHECK(c == kTexel);
    else CHECK(c == (rgb_color{200 / 2 + 60 / 2, 100 / 2 + 60 / 2, 40 / 2 + 60 / 2, 255}));
  }
  {
    TestImage img(16, 16);
    XGraphics g(img.buf);
    g.BeginDraw();
    g.SetSourcePixels(&texture.buf);
    g.SetMaskingMode(2);
    QK_RasterPolygon p = quad(0, 0, 16, 16, 16, 16, RASTER_TEXTURE_BILINEAR);
    REQUIRE(g.FillPolygon(&p, true));
    CHECK(img.Get(0, 0) == kTexel);
    CHECK(img.Get(5, 5) == kTexel);
    CHECK(img.Get(4, 0).a == 0);
    CHECK(img.Get(0, 4).a == 0);
  }
  {
    // Texture coordinates beyond the source: transparent in wrap mode 2, never read outside.
    TestImage img(16, 16);
    img.FillAll(kGrey);
    XGraphics g(img.buf);
    g.BeginDraw();
    g.SetSourcePixels(&texture.buf);
    g.fWrapMode = 2;
    QK_RasterPolygon p = quad(0, 0, 16, 16, 16, 16, RASTER_TEXTURE_BILINEAR);
    for (int i = 0; i < 4; ++i) {
      p.vertices[i][QK_RasterPolygon::kU] = p.vertices[i][QK_RasterPolygon::kU] * 3 - 1;
      p.vertices[i][QK_RasterPolygon::kV] = p.vertices[i][QK_RasterPolygon::kV] * 3 - 1;
    }
    REQUIRE(g.FillPolygon(&p, true));
    CHECK(img.Get(1, 1) == kGrey);
    CHECK(img.Get(8, 8) == kTexel);
    CHECK(img.Get(15, 8) == kGrey);
    g.fWrapMode = 0;  // clamped: every pixel takes an edge texel
    QK_RasterPolygon q = quad(0, 0, 16, 16, 16, 16, RASTER_TEXTURE_BILINEAR);
    for (int i = 0; i < 4; ++i) {
      q.vertices[i][QK_RasterPolygon::kU] = q.vertices[i][QK_RasterPolygon::kU] * 3 - 1;
      q.vertices[i][QK_RasterPolygon::kV] = q.vertices[i][QK_RasterPolygon::kV] * 3 - 1;
    }
    REQUIRE(g.FillPolygon(&q, true));
    CHECK(img.Get(1, 1) == kTexel);
  }
}

TEST_CASE("textured fills write and honour masks", "[graphics][xgraphics]") {
  TestImage texture(4, 4);
  texture.FillAll(kTexel);
  TestImage img(16, 16);
  img.FillAll(kGrey);
  XGraphics g(img.buf);
  g.BeginDraw();
  g.SetSourcePixels(&texture.buf);
  g.PushMask(false);
  g.SetMaskingMode(8);  // mask only, no colour
  QK_RasterPolygon left = quad(0, 0, 8, 16, 16, 16, RASTER_TEXTURE_CUTOUT);
  REQUIRE(g.FillPolygon(&left, true));
  CHECK(img.Get(4, 4) == kGrey);
  g.SetMaskingMode(4);  // inside the mask only
  QK_RasterPolygon all = quad(0, 0, 16, 16, 16, 16, RASTER_TEXTURE_BILINEAR);
  REQUIRE(g.FillPolygon(&all, true));
  CHECK(img.Get(4, 4) == kTexel);
  CHECK(img.Get(12, 4) == kGrey);
  g.SetMaskingMode(16);  // clear the mask again
  QK_RasterPolygon again = quad(0, 0, 8, 16, 16, 16, RASTER_TEXTURE_CUTOUT);
  REQUIRE(g.FillPolygon(&again, true));
  img.FillAll(kGrey);
  g.SetMaskingMode(4);
  QK_RasterPolygon none = quad(0, 0, 16, 16, 16, 16, RASTER_TEXTURE_BILINEAR);
  REQUIRE(g.FillPolygon(&none, true));
  CHECK(img.Get(4, 4) == kGrey);
}

TEST_CASE("brush levels are chosen by stamp size in the floating-point fill", "[graphics][xgraphics]") {
  QK_BaseImage levels[3];
  const int sizes[3] = {100, 50, 25};
  const rgb_color colours[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  for (int i = 0; i < 3; ++i) {
    REQUIRE(levels[i].Allocate(sizes[i], sizes[i], 32) == 0);
    QK_Pixels::Fill(levels[i].PixelBuffer(), colours[i]);
  }
  XBrushImageSet set;
  set.count = 3;
  set.images = levels;
  struct Case { int stamp; bool floating; rgb_color expected; };
  for (const Case& c : {Case{30, true, colours[1]}, Case{20, true, colours[2]},
                        Case{30, false, colours[0]}, Case{20, false, colours[0]}}) {
    TestImage img(64, 64);
    XGraphics g(img.buf);
    g.BeginDraw();
    g.SetBrushImageSet(&set);
    QK_RasterPolygon p = quad(2, 2, 2.0f + c.stamp, 2.0f + c.stamp, 64, 64, RASTER_TEXTURE_BILINEAR);
    REQUIRE((c.floating ? g.ScanPolygon(&p) : g.FillPolygon(&p, true)));
    CHECK(img.Get(10, 10) == c.expected);
  }
}

TEST_CASE("depth probe, mirroring and the grid", "[graphics][xgraphics]") {
  TestImage img(32, 32);
  XGraphics g(img.buf);
  g.BeginDraw();
  QK_Raster3D* raster = g.Get3DRaster();
  REQUIRE(raster);
  g.SetDepthProbe(QK_Point(-1, 5), 2);
  CHECK_FALSE(g.DepthProbeChanged());
  g.SetDepthProbe(QK_Point(10, 10), 2);
  CHECK_FALSE(g.DepthProbeChanged());
  QK_RasterPolygon tri;
  tri.kind = RASTER_FLAT;
  tri.count = 3;
  const float pts[3][2] = {{-1, -1}, {1, -1}, {0, 1}};
  for (int i = 0; i < 3; ++i) {
    tri.vertices[i][QK_RasterPolygon::kX] = pts[i][0];
    tri.vertices[i][QK_RasterPolygon::kY] = pts[i][1];
    tri.vertices[i][QK_RasterPolygon::kZ] = 0.5f;
    tri.vertices[i][QK_RasterPolygon::kW] = 1;
  }
  raster->FillPolygon(&tri);
  CHECK(g.DepthProbeChanged());
  CHECK_FALSE(g.DepthProbeChanged());

  CHECK(g.IsMirrored());  // pixel space has y down
  g.Scale(1, -1);
  CHECK_FALSE(g.IsMirrored());

  TestImage grid(100, 100);
  XGraphics gg(grid.buf);
  gg.BeginDraw();
  gg.Translate(50, 50);
  gg.Scale(2, 2);
  gg.SetColor(rgb_color{0, 0, 0, 255});
  QK_GridStyle = 0;
  gg.DrawGrid(10);
  for (int x : {10, 30, 50, 70, 90}) CHECK(grid.Get(x, 5).a == 255);
  for (int x : {20, 40, 60}) CHECK(grid.Get(x, 5).a == 0);
}

TEST_CASE("separate outlines become separate tessellation contours", "[graphics][xgraphics][opengl]") {
  std::unique_ptr<QK_GLOffscreen> context = QK_GLOffscreen::Create(64, 32);
  REQUIRE(context);
  TestImage out(64, 32);
  XGraphics g(out.buf);
  g.SetOpenGLMode(true);
  g.SetTessellation(true);
  g.BeginDraw();
  g.SetColor(rgb_color{255, 0, 0, 255});
  g.BeginShape();
  g.AddCircle(QK_Vector2(16, 16), 10);
  g.AddCircle(QK_Vector2(48, 16), 10);
  (void)g.EndShape();
  g.EndDraw();
  context->ReadPixels(out.buf);
  CHECK(out.Get(16, 16).r == 255);
  CHECK(out.Get(48, 16).r == 255);
  CHECK(out.Get(32, 16).a == 0);
}
