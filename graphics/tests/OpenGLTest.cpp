// The OpenGL drawing context on a headless Mesa context, compared with the software context on
// the same scene: solid interiors, stencil masks and pixel blits exact, edges within 10%.
#include "graphics/QK_GLContext.h"
#include "graphics/QK_Graphics_OpenGL_Fixed.h"
#include "graphics/QK_TextureCache.h"
#include "graphics/XGraphics.h"
#include "graphics/raster/QK_Raster.h"

#include "TestImage_p.h"

#include <GL/gl.h>
#include <catch2/catch.hpp>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// llvmpipe without worker threads: the leak checker of the sanitized build stops every thread at
// exit, and Mesa's idle workers sometimes make that fail.
const int gSingleThreadedMesa = setenv("LP_NUM_THREADS", "0", 0);

constexpr int kSize = 64;
const rgb_color kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};

// The scene drawn once through OpenGL (read back) and once in software.
struct Pair {
  TestImage gl{kSize, kSize}, soft{kSize, kSize};
};

bool draw_both(const std::function<void(QK_Graphics_OpenGL_Fixed&)>& scene, Pair* out) {
  std::unique_ptr<QK_GLOffscreen> context = QK_GLOffscreen::Create(kSize, kSize);
  if (!context) return false;
  QK_Graphics_OpenGL_Fixed gl(out->gl.buf);
  gl.SetOpenGLMode(true);
  gl.BeginDraw();
  scene(gl);
  gl.EndDraw();
  context->ReadPixels(out->gl.buf);
  QK_Graphics_OpenGL_Fixed soft(out->soft.buf);
  soft.BeginDraw();
  scene(soft);
  soft.EndDraw();
  return true;
}

// Pixels (of either picture) that are opaque red; and how many of them differ between the two.
void compare(const Pair& p, int* shape, int* differing) {
  *shape = *differing = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool a = p.gl.Get(x, y).r > 127 && p.gl.Get(x, y).a > 0;
      const bool b = p.soft.Get(x, y).r > 127 && p.soft.Get(x, y).a > 0;
      *shape += a || b;
      *differing += a != b;
    }
}

}  // namespace

TEST_CASE("OpenGL shapes and lines match the software context", "[graphics][opengl]") {
  Pair p;
  const bool drawn = draw_both([](QK_Graphics_OpenGL_Fixed& g) {
    g.SetColor(kRed);
    g.FillCircle(QK_Vector2(20, 20), 12);
    g.BeginShape();
    g.AddLine(36, 10, 60, 30);
    g.AddLine(60, 30, 36, 50);
    g.AddLine(36, 50, 36, 10);
    (void)g.EndShape();
    g.HorizontalLine(2, 60, 58);
    g.VerticalLine(36, 60, 4);
    g.DrawFatMarker(50, 50, 3);
  }, &p);
  REQUIRE(drawn);
  int shape = 0, differing = 0;
  compare(p, &shape, &differing);
  CHECK(shape > 700);
  CHECK(differing * 10 <= shape);
  // Interiors and the axis-aligned pieces agree exactly.
  for (auto xy : {std::pair<int, int>{20, 20}, {12, 20}, {40, 30}, {30, 58}, {4, 45}, {50, 50}})
    CHECK(p.gl.Get(xy.first, xy.second) == p.soft.Get(xy.first, xy.second));
  CHECK(p.gl.Get(20, 20) == kRed);
  CHECK(p.gl.Get(2, 2).a == 0);
}

TEST_CASE("OpenGL stencil masks, tessellated holes and pixel blits", "[graphics][opengl]") {
  Pair masked;
  REQUIRE(draw_both([](QK_Graphics_OpenGL_Fixed& g) {
    g.PushMask(false);
    g.SetMaskingMode(8);  // add to the mask, draw nothing
    g.SetColor(kBlue);
    g.FillCircle(QK_Vector2(32, 32), 16);
    g.SetMaskingMode(4);  // draw inside the mask only
    g.SetColor(kRed);
    g.BeginShape();
    g.AddLine(0, 0, 32, 0);
    g.AddLine(32, 0, 32, 63);
    g.AddLine(32, 63, 0, 63);
    g.AddLine(0, 63, 0, 0);
    (void)g.EndShape();
    g.PopMask();
  }, &masked));
  CHECK(masked.gl.Get(25, 32) == kRed);   // rect and circle
  CHECK(masked.gl.Get(40, 32).a == 0);    // circle only: masked out of the rect, never drawn
  CHECK(masked.gl.Get(5, 5).a == 0);      // rect only
  CHECK(masked.gl.Get(25, 32) == masked.soft.Get(25, 32));
  CHECK(masked.gl.Get(5, 5) == masked.soft.Get(5, 5));

  // A square with a square hole, and a polygon of 20,000 vertices: more than a fixed vertex
  // ring could hold while GLU still points into it.
  std::unique_ptr<QK_GLOffscreen> context = QK_GLOffscreen::Create(kSize, kSize);
  REQUIRE(context);
  TestImage out(kSize, kSize);
  QK_Graphics_OpenGL_Fixed g(out.buf);
  g.SetOpenGLMode(true);
  g.SetTessellation(true);
  g.BeginDraw();
  g.SetColor(kRed);
  g.BeginShape();
  const float outer[5][2] = {{4, 4}, {28, 4}, {28, 28}, {4, 28}, {4, 4}};
  const float inner[5][2] = {{10, 10}, {22, 10}, {22, 22}, {10, 22}, {10, 10}};
  for (int i = 0; i < 4; ++i) g.AddShapeVertex(0, 0, outer[i + 1][0], outer[i + 1][1], -1, -1);
  for (int i = 0; i < 4; ++i) g.AddShapeVertex(0, 0, inner[i + 1][0], inner[i + 1][1], -1, -1);
  (void)g.EndShape();
  g.SetColor(kBlue);
  g.BeginShape();
  const int n = 20000;
  for (int i = 1; i <= n; ++i) {
    const double a = 2 * M_PI * i / n;
    g.AddShapeVertex(0, 0, float(46 + 14 * std::cos(a)), float(46 + 14 * std::sin(a)), -1, -1);
  }
  (void)g.EndShape();
  TestImage icon(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) icon.Set(x, y, rgb_color{uint8_t(x * 40), uint8_t(y * 60), 7, 255});
  g.DrawImage(icon.buf, 40, 2);
  g.EndDraw();
  context->ReadPixels(out.buf);
  CHECK(out.Get(6, 16) == kRed);      // the ring
  CHECK(out.Get(16, 16).a == 0);      // the hole
  CHECK(out.Get(46, 46) == kBlue);    // the centre of the big polygon
  CHECK(out.Get(46, 33) == kBlue);
  CHECK(out.Get(62, 62).a == 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) CHECK(out.Get(40 + x, 2 + y) == icon.Get(x, y));
}

TEST_CASE("OpenGL markers clip one pixel beyond the clip rect", "[graphics][opengl]") {
  for (int outside : {1, 2}) {
    std::unique_ptr<QK_GLOffscreen> context = QK_GLOffscreen::Create(kSize, kSize);
    REQUIRE(context);
    TestImage out(kSize, kSize);
    QK_Graphics_OpenGL_Fixed g(out.buf);
    g.SetOpenGLMode(true);
    g.BeginDraw();
    g.SetClipRect(QK_Rect(10, 10, 40, 40));
    g.SetColor(kRed);
    g.DrawMarker(float(40 + outside), 20);
    g.EndDraw();
    context->ReadPixels(out.buf);
    CHECK((out.Get(40 + outside, 20) == kRed) == (outside == 1));
  }
}

TEST_CASE("the texture cache shares, sizes and draws textures", "[graphics][opengl]") {
  std::unique_ptr<QK_GLOffscreen> context = QK_GLOffscreen::Create(kSize, kSize);
  REQUIRE(context);
  CHECK(QK_HasGLExtension("GL_A GL_ARB_texture_non_power_of_two GL_B", "GL_ARB_texture_non_power_of_two"));
  CHECK_FALSE(QK_HasGLExtension("GL_ARB_texture_non_power_of_two_x", "GL_ARB_texture_non_power_of_two"));
  CHECK_FALSE(QK_HasGLExtension(nullptr, "GL_A"));
  QK_TextureCache& cache = QK_TextureCache::Shared();
  struct Case { int w, h; bool pow2; int tw, th; };
  for (const Case& c : {Case{300, 200, true, 256, 256}, Case{12, 12, true, 8, 8},
                        Case{4000, 1000, false, 2048, 512}, Case{30, 20, false, 30, 20}}) {
    TestImage img(c.w, c.h);
    cache.SetRoundToPowersOfTwo(c.pow2);
    QK_CachedTexture* t = cache.Acquire(&img.buf, true, false, false);
    REQUIRE(t);
    CHECK(t->width == c.tw);
    CHECK(t->height == c.th);
    cache.Release(t);
  }
  CHECK(cache.Count() == 0);

  TestImage texture(4, 4);
  texture.FillAll(kBlue);
  QK_CachedTexture* t = cache.Acquire(&texture.buf, false, true, false);
  REQUIRE(t);
  CHECK(cache.Acquire(&texture.buf, true, false, true) == t);
  CHECK(cache.Count() == 1);
  // Drawn as a textured quad, then changed and uploaded again.
  TestImage out(kSize, kSize);
  XGraphics g(out.buf);
  g.SetOpenGLMode(true);
  g.BeginDraw();
  g.SetColor(rgb_color{255, 255, 255, 255});
  glEnable(GL_TEXTURE_2D);
  cache.Bind(t);
  QK_RasterPolygon quad;
  quad.kind = RASTER_TEXTURE_BILINEAR;
  quad.count = 4;
  const float xs[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, ys[4] = {0.5f, 0.5f, -0.5f, -0.5f};
  for (int i = 0; i < 4; ++i) {
    quad.vertices[i][QK_RasterPolygon::kX] = xs[i];
    quad.vertices[i][QK_RasterPolygon::kY] = ys[i];
    quad.vertices[i][QK_RasterPolygon::kU] = xs[i] + 0.5f;
    quad.vertices[i][QK_RasterPolygon::kV] = 0.5f - ys[i];
  }
  CHECK(g.FillPolygon(&quad, true));
  context->ReadPixels(out.buf);
  CHECK(out.Get(32, 32) == kBlue);
  CHECK(out.Get(2, 2).a == 0);
  texture.FillAll(kRed);
  cache.Upload(t);
  QK_RasterPolygon again = quad;
  CHECK(g.FillPolygon(&again, true));
  context->ReadPixels(out.buf);
  CHECK(out.Get(32, 32) == kRed);
  glDisable(GL_TEXTURE_2D);
  g.EndDraw();
  cache.Release(t);
  CHECK(cache.Count() == 1);
  cache.Release(t);
  CHECK(cache.Count() == 0);
}
