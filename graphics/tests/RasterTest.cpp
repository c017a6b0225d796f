#include "graphics/raster/QK_Raster.h"

#include "TestImage_p.h"

#include <catch2/catch.hpp>

namespace {

// A polygon given in pixel coordinates of a w x h destination (converted to the normalised
// coordinates the rasteriser takes).
QK_RasterPolygon pixel_polygon(uint8_t kind, std::initializer_list<std::pair<float, float>> pts, int w, int h) {
  QK_RasterPolygon p;
  p.kind = kind;
  for (const auto& [x, y] : pts) {
    float* v = p.vertices[p.count++];
    v[QK_RasterPolygon::kX] = (x - w * 0.5f) / (h * 0.5f);
    v[QK_RasterPolygon::kY] = (h * 0.5f - y) / (h * 0.5f);
    v[QK_RasterPolygon::kI] = 128.0f / 255.0f;
    v[QK_RasterPolygon::kA] = 1.0f;
  }
  return p;
}

std::vector<int> rows_drawn(const TestImage& img) {
  std::vector<int> rows;
  for (int y = 0; y < img.buf.height; ++y)
    for (int x = 0; x < img.buf.width; ++x)
      if (img.Get(x, y).a) {
        rows.push_back(y);
        break;
      }
  return rows;
}

}  // namespace

TEST_CASE("pixel centres decide which rows and columns a polygon covers", "[graphics][raster]") {
  TestImage img(16, 16);
  QK_Raster r;
  r.SetPixelBuffer(img.buf, nullptr);
  r.SetColor(255, 0, 0);
  // Top at y' = 2.5 (a centre: not drawn), bottom at 6.5 (drawn); left x' = 3.5 excluded, right 7.5 included.
  QK_RasterPolygon p = pixel_polygon(RASTER_FLAT, {{3.5f, 2.5f}, {7.5f, 2.5f}, {7.5f, 6.5f}, {3.5f, 6.5f}}, 16, 16);
  CHECK(r.FillPolygon(&p));
  CHECK(rows_drawn(img) == std::vector<int>{3, 4, 5, 6});
  CHECK(img.Get(3, 4).a == 0);
  CHECK(img.Get(4, 4) == rgb_color{255, 0, 0, 255});
  CHECK(img.Get(7, 4) == rgb_color{255, 0, 0, 255});
  CHECK(img.Get(8, 4).a == 0);
  CHECK(r.fTouched[0] == 3.5f);
  CHECK(r.fTouched[4] == 6.5f);
}

TEST_CASE("rejected polygons draw nothing and leave the touched bounds", "[graphics][raster]") {
  TestImage img(8, 8);
  QK_Raster r;
  r.SetPixelBuffer(img.buf, nullptr);
  QK_RasterPolygon left = pixel_polygon(RASTER_FLAT, {{-5, 1}, {-1, 1}, {-1, 5}}, 8, 8);
  QK_RasterPolygon below = pixel_polygon(RASTER_FLAT, {{1, 8}, {5, 8}, {5, 12}}, 8, 8);
  QK_RasterPolygon two = pixel_polygon(RASTER_FLAT, {{1, 1}, {5, 5}}, 8, 8);
  QK_RasterPolygon none;
  CHECK_FALSE(r.FillPolygon(&left));
  CHECK_FALSE(r.FillPolygon(&below));
  CHECK_FALSE(r.FillPolygon(&none));
  CHECK(r.fTouched[0] == 1000000.0f);
  (void)r.FillPolygon(&two);
  for (uint8_t b : img.bytes)
    REQUIRE(b == 0);
}

TEST_CASE("fill kinds: shading, Gouraud and textures", "[graphics][raster]") {
  TestImage img(16, 16);
  QK_Raster r;
  r.SetPixelBuffer(img.buf, nullptr);
  const auto square = [](uint8_t kind) {
    return pixel_polygon(kind, {{0, 0}, {16, 0}, {16, 16}, {0, 16}}, 16, 16);
  };
  SECTION("intensity 128 shades to the palette colour, 0 to black, 1 to white") {
    r.SetColor(255, 255, 255);
    for (auto [intensity, expect] : {std::pair{0.0f, 0}, {1.0f, 255}, {128.0f / 255.0f, 255}}) {
      QK_RasterPolygon p = square(RASTER_SHADED);
      for (int i = 0; i < 4; ++i)
        p.vertices[i][QK_RasterPolygon::kI] = intensity;
      (void)r.FillPolygon(&p);
      CHECK(int(img.Get(8, 8).g) == expect);
    }
  }
  SECTION("Gouraud colours interpolate across the span") {
    QK_RasterPolygon p = square(RASTER_GOURAUD_ALPHA);
    for (int i = 0; i < 4; ++i) {
      const bool right = p.vertices[i][QK_RasterPolygon::kX] > 0;
      p.vertices[i][QK_RasterPolygon::kR] = right ? 1.0f : 0.0f;
      p.vertices[i][QK_RasterPolygon::kA] = 0.5f;
    }
    CHECK(r.FillPolygon(&p));
    CHECK(img.Get(0, 5).r < 20);
    CHECK(img.Get(15, 5).r > 235);
    CHECK(std::abs(img.Get(8, 5).r - 128) < 12);
    CHECK(img.Get(8, 5).a == 127);
  }
  SECTION("textured kinds read inside the texture whatever the wrap mode") {
    TestImage tex(2, 2);
    tex.Set(0, 0, rgb_color{255, 0, 0, 255});
    tex.Set(1, 0, rgb_color{0, 255, 0, 1});
    tex.Set(0, 1, rgb_color{0, 0, 255, 255});
    tex.Set(1, 1, rgb_color{0, 0, 0, 0});
    r.SetTexture(&tex.buf);
    for (int wrap : {RASTER_WRAP_CLAMP, RASTER_WRAP_REPEAT, RASTER_WRAP_TRANSPARENT})
      for (uint8_t kind : {RASTER_TEXTURE_COPY, RASTER_TEXTURE_CUTOUT, RASTER_TEXTURE_BLEND, RASTER_TEXTURE_BILINEAR}) {
        r.fWrapMode = wrap;
        QK_RasterPolygon p = square(kind);
        for (int i = 0; i < 4; ++i) {  // u, v from -3 to 4: far outside the texture
          p.vertices[i][QK_RasterPolygon::kU] = p.vertices[i][QK_RasterPolygon::kX] > 0 ? 4.0f : -3.0f;
          p.vertices[i][QK_RasterPolygon::kV] = p.vertices[i][QK_RasterPolygon::kY] > 0 ? -3.0f : 4.0f;
        }
        QK_RasterPolygon q = p;
        (void)r.FillPolygon(&p);
        (void)r.ScanPolygon(&q);
      }
    // Cut-out: the fixed path writes alpha 1, the floating path needs 128.
    img.FillAll(rgb_color{0, 0, 0, 0});
    r.fWrapMode = RASTER_WRAP_CLAMP;
    QK_RasterPolygon p = square(RASTER_TEXTURE_CUTOUT);
    for (int i = 0; i < 4; ++i) {
      p.vertices[i][QK_RasterPolygon::kU] = 0.75f;
      p.vertices[i][QK_RasterPolygon::kV] = 0.25f;
    }
    QK_RasterPolygon q = p;
    (void)r.FillPolygon(&p);
    CHECK(img.Get(8, 8) == rgb_color{0, 255, 0, 1});
    img.FillAll(rgb_color{0, 0, 0, 0});
    (void)r.ScanPolygon(&q);
    CHECK(img.Get(8, 8).a == 0);
  }
  SECTION("bilinear sampling keeps the colour of the visible texel") {
    TestImage tex(2, 1);
    tex.Set(0, 0, rgb_color{255, 0, 0, 255});
    r.SetTexture(&tex.buf);
    rgb_color c;
    r.SampleBilinear(32768, 0, &c);
    CHECK(c == rgb_color{255, 0, 0, 128});
    r.fWrapMode = RASTER_WRAP_TRANSPARENT;
    r.SampleBilinear(-65536, 0, &c);
    CHECK(c == rgb_color{0, 0, 0, 0});
  }
  SECTION("colour callbacks") {
    r.fCallback = [](float u, float, void*) -> uint32_t { return u < 0.5f ? 0xff0000ffu : 0x800000ffu; };
    QK_RasterPolygon p = square(RASTER_CALLBACK);
    for (int i = 0; i < 4; ++i)
      p.vertices[i][QK_RasterPolygon::kU] = p.vertices[i][QK_RasterPolygon::kX] > 0 ? 1.0f : 0.0f;
    (void)r.ScanPolygon(&p);
    CHECK(img.Get(2, 2) == rgb_color{255, 0, 0, 255});
    CHECK(img.Get(13, 2) == rgb_color{255, 0, 0, 128});
  }
}
