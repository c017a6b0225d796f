// Wild geometry and arguments: every operation must finish quickly without touching memory
// outside its buffers (the sanitized build checks the latter).
#include "graphics/QK_Graphics.h"
#include "graphics/pixels/QK_Composite.h"
#include "graphics/pixels/QK_Filters.h"
#include "graphics/pixels/QK_PixelOps.h"
#include "graphics/raster/QK_Raster3D.h"

#include "TestImage_p.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <limits>

TEST_CASE("wild coordinates draw nothing outside the buffer", "[graphics][hostile]") {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float wild[] = {0.0f, 5.0f, -1e30f, 1e30f, 3e9f, -3e9f, inf, -inf, nan, 1e-30f};
  TestImage img(16, 12, 4, true);
  QK_Graphics g(img.buf);
  g.BeginDraw();
  g.SetColorRGBA(255, 0, 0, 200);
  for (bool smooth : {false, true})
    for (bool precise : {false, true}) {
      g.SetSmoothing(smooth);
      g.SetPreciseSmoothing(precise);
      for (float a : wild)
        for (float b : wild) {
          g.SetPenWidth(smooth ? 3 : 1);
          g.DrawLine(a, b, b, a);
          g.DrawLine(2, 2, a, b);
          g.PixelLine(a, 3, 7, b);
          g.FillRect(QK_Rect(-2000000000, -5, 2000000000, 5));
          g.FillCircle(QK_Vector2(a, b), 3.0f);
          g.FillCirclePixelRadius(QK_Vector2(a, 4), 1000000);
          const QK_Vector2 c[4] = {{a, b}, {b, a}, {3, 3}, {a, 1}};
          g.DrawBezier(c);
          g.DrawFatBezier(c, a, b, -1.0f, 2.0f);
          g.BeginShape();
          g.AddBezier(c);
          g.AddLine(a, b, 1, 1);
          (void)g.EndShape();
          g.DrawFatSegment(c, 4.0f, 4.0f, 0.25f, 0.75f);
        }
    }
  g.SetViewPixelScaling(3);
  QK_PixelBuffer part;
  (void)g.GetPixelBuffer(&part, QK_Rect(-2000000000, -2000000000, 2000000000, 2000000000));
  g.SelectionRect(QK_Rect(2000000000, 0, -2000000000, 5), true);
  g.SetClipRect(QK_Rect(-2000000000, 0, 2000000000, 5));
  CHECK(g.ClipRect().right == 15);
}

TEST_CASE("wild polygons and placements", "[graphics][hostile]") {
  TestImage img(16, 12), src(8, 8);
  src.FillAll(rgb_color{1, 2, 3, 128});
  for (int32_t x : {-2147483647, -9, 0, 9, 2147483647}) {
    QK_Pixels::CompositeNormal(src.buf, img.buf, x, x, true);
    QK_Pixels::CopyTo(src.buf, img.buf, x, -x);
    QK_Pixels::CopyScaledTo(src.buf, img.buf, x, 0, 2147483647, 3, true);
    QK_Pixels::CompositeScaled(src.buf, img.buf, x, 0, 1 << 20, 1 << 20, true, true);
  }
  QK_Raster3D r;
  r.SetPixelBuffer(img.buf, nullptr);
  const float wild[] = {0.5f, -1e30f, 1e30f, 1e8f, -1e8f, std::numeric_limits<float>::quiet_NaN()};
  for (uint8_t kind : {uint8_t(0), uint8_t(2), uint8_t(14), uint8_t(16)})
    for (float a : wild)
      for (float b : wild) {
        QK_RasterPolygon p;
        p.kind = kind;
        p.count = 3;
        const float v[3][2] = {{a, b}, {b, -a}, {0.1f, 0.2f}};
        for (int i = 0; i < 3; ++i) {
          p.vertices[i][QK_RasterPolygon::kX] = v[i][0];
          p.vertices[i][QK_RasterPolygon::kY] = v[i][1];
          p.vertices[i][QK_RasterPolygon::kW] = 1.0f;
          p.vertices[i][QK_RasterPolygon::kU] = a;
        }
        QK_RasterPolygon q = p, line = p;
        line.count = 2;
        (void)r.QK_Raster::FillPolygon(&p);
        (void)r.FillPolygon(&q);
        (void)r.FillPolygon(&line);
        QK_RasterPolygon s = q;
        (void)r.ScanPolygon(&s);
      }
  QK_Pixels::GaussianBlur(img.buf, 1e9f);
  QK_Pixels::BoxBlur(img.buf, -5);
  QK_Pixels::MedianFilter(img.buf, img.buf, 100000);
  CHECK(img.buf.width == 16);
}
