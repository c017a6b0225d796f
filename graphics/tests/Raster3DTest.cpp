#include "graphics/raster/QK_Raster3D.h"

#include "TestImage_p.h"

#include <catch2/catch.hpp>

#include <array>

namespace {

// A homogeneous polygon (x, y, z, w per vertex) of the given kind.
QK_RasterPolygon poly(uint8_t kind, std::initializer_list<std::array<float, 4>> pts) {
  QK_RasterPolygon p;
  p.kind = kind;
  for (const auto& v : pts) {
    float* out = p.vertices[p.count++];
    out[QK_RasterPolygon::kX] = v[0];
    out[QK_RasterPolygon::kY] = v[1];
    out[QK_RasterPolygon::kZ] = v[2];
    out[QK_RasterPolygon::kW] = v[3];
    out[QK_RasterPolygon::kI] = 1.0f;
  }
  return p;
}

QK_RasterPolygon quad(uint8_t kind, float z, bool clockwise = true) {
  if (clockwise)  // clockwise on screen: counter-clockwise with y up
    return poly(kind, {{-0.5f, -0.5f, z, 1}, {0.5f, -0.5f, z, 1}, {0.5f, 0.5f, z, 1}, {-0.5f, 0.5f, z, 1}});
  return poly(kind, {{-0.5f, 0.5f, z, 1}, {0.5f, 0.5f, z, 1}, {0.5f, -0.5f, z, 1}, {-0.5f, -0.5f, z, 1}});
}

}  // namespace

TEST_CASE("depth testing: strictly nearer wins, lines get a bias", "[graphics][raster3d]") {
  TestImage img(20, 20);
  QK_Raster3D r;
  r.SetPixelBuffer(img.buf, nullptr);
  r.SetColor(255, 0, 0);
  QK_RasterPolygon a = quad(RASTER_FLAT, 0.1f);
  CHECK(r.FillPolygon(&a));
  r.SetColor(0, 255, 0);
  QK_RasterPolygon b = quad(RASTER_FLAT, 0.1f);
  (void)r.FillPolygon(&b);
  CHECK(img.Get(10, 10) == rgb_color{255, 0, 0, 255});  // equal depth does not replace
  QK_RasterPolygon c = quad(RASTER_FLAT, 0.2f);
  (void)r.FillPolygon(&c);
  CHECK(img.Get(10, 10) == rgb_color{0, 255, 0, 255});
  // A line at the face's depth shows; one far behind it does not.
  r.SetColor(0, 0, 255);
  QK_RasterPolygon on = poly(RASTER_FLAT, {{-0.4f, 0.0f, 0.2f, 1}, {0.4f, 0.0f, 0.2f, 1}});
  CHECK(r.FillPolygon(&on));
  CHECK(img.Get(10, 10) == rgb_color{0, 0, 255, 255});
  r.SetColor(255, 255, 255);
  QK_RasterPolygon behind = poly(RASTER_FLAT, {{-0.4f, -0.1f, 0.0f, 1}, {0.4f, -0.1f, 0.0f, 1}});
  (void)r.FillPolygon(&behind);
  CHECK(img.Get(10, 11) == rgb_color{0, 255, 0, 255});
}

TEST_CASE("clipping, culling and attaching", "[graphics][raster3d]") {
  TestImage img(20, 20);
  QK_Raster3D r;
  r.SetPixelBuffer(img.buf, nullptr);
  r.SetColor(255, 0, 0);
  SECTION("near-plane clipping keeps the visible part; y-plane rejects return true") {
    QK_RasterPolygon p = poly(RASTER_FLAT, {{-0.5f, -0.5f, 0.0f, 1}, {0.5f, -0.5f, 0.0f, 1}, {0.0f, 0.5f, -3.0f, 1}});
    CHECK(r.FillPolygon(&p));
    CHECK(p.count == 4);
    CHECK(img.Get(10, 14).a == 255);
    QK_RasterPolygon above = poly(RASTER_FLAT, {{0, 2, 0, 1}, {1, 3, 0, 1}, {-1, 3, 0, 1}});
    CHECK(r.FillPolygon(&above));
  }
  SECTION("back faces are culled, and flip winding swaps the sides") {
    r.fCullBackFaces = true;
    QK_RasterPolygon front = quad(RASTER_FLAT, 0.0f, true), back = quad(RASTER_FLAT, 0.0f, false);
    CHECK(r.FillPolygon(&front));
    CHECK_FALSE(r.FillPolygon(&back));
    CHECK(back.vertices[0][QK_RasterPolygon::kI] == 255.0f);
    r.fFlipWinding = true;
    r.ClearDepth();
    QK_RasterPolygon front2 = quad(RASTER_FLAT, 0.0f, true), back2 = quad(RASTER_FLAT, 0.0f, false);
    CHECK_FALSE(r.FillPolygon(&front2));
    CHECK(r.FillPolygon(&back2));
  }
  SECTION("the depth buffer survives a same-size attach and is cleared when resized") {
    QK_RasterPolygon p = quad(RASTER_FLAT, 0.5f);
    (void)r.FillPolygon(&p);
    const int32_t depth = r.DepthAt(10, 10);
    CHECK(depth != QK_Raster3D::kFarDepth);
    r.SetPixelBuffer(img.buf, nullptr);
    CHECK(r.DepthAt(10, 10) == depth);
    TestImage big(30, 30);
    r.SetPixelBuffer(big.buf, nullptr);
    CHECK(r.DepthAt(10, 10) == QK_Raster3D::kFarDepth);
  }
}

TEST_CASE("textured depth kinds: masks and 16-bit fallbacks", "[graphics][raster3d]") {
  TestImage tex(2, 2);
  tex.FillAll(rgb_color{10, 20, 30, 255});
  SECTION("a dark mask texel leaves colour and depth alone") {
    TestImage img(10, 10), mask(2, 2);
    mask.FillAll(rgb_color{127, 0, 0, 255});
    QK_Raster3D r;
    r.SetPixelBuffer(img.buf, nullptr);
    r.SetTexture(&tex.buf);
    r.SetMaskImage(&mask.buf);
    QK_RasterPolygon p = quad(RASTER3D_TEXTURE_MASKED, 0.0f);
    (void)r.FillPolygon(&p);
    CHECK(img.Get(5, 5).a == 0);
    CHECK(r.DepthAt(5, 5) == QK_Raster3D::kFarDepth);
    mask.FillAll(rgb_color{128, 0, 0, 255});
    QK_RasterPolygon q = quad(RASTER3D_TEXTURE_MASKED, 0.0f);
    (void)r.FillPolygon(&q);
    CHECK(img.Get(5, 5) == rgb_color{10, 20, 30, 255});
  }
  SECTION("kind 15 on a 16-bit destination draws as kind 9") {
    TestImage img(10, 10, 2), tex16(2, 2, 2);
    for (size_t i = 0; i < 8; i += 2) {
      tex16.bytes[i] = 0x34;
      tex16.bytes[i + 1] = 0x12;
    }
    QK_Raster3D r;
    r.SetPixelBuffer(img.buf, nullptr);
    r.SetTexture(&tex16.buf);
    QK_RasterPolygon p = quad(RASTER3D_TEXTURE_BILINEAR_TESTED, 0.0f);
    (void)r.FillPolygon(&p);
    CHECK(p.kind == RASTER3D_TEXTURE_MASKED);
    CHECK(img.Get16(5, 5) == 0x1234);
  }
  SECTION("perspective kinds stay inside the texture") {
    TestImage img(10, 10);
    QK_Raster3D r;
    r.SetPixelBuffer(img.buf, nullptr);
    r.SetTexture(&tex.buf);
    for (uint8_t kind : {RASTER3D_PERSPECTIVE, RASTER3D_PERSPECTIVE_BILINEAR}) {
      QK_RasterPolygon p = quad(kind, 0.0f);
      for (int i = 0; i < 4; ++i) {
        p.vertices[i][QK_RasterPolygon::kU] = i % 2 ? 9.0f : -9.0f;
        p.vertices[i][QK_RasterPolygon::kV] = i < 2 ? -9.0f : 9.0f;
      }
      r.ClearDepth();
      (void)r.FillPolygon(&p);
      CHECK(img.Get(5, 5) == rgb_color{10, 20, 30, 255});
    }
  }
}
