// The affine blit beside Cairo drawing the same image under the same matrix, and its blending,
// coverage, mask, stamping and blend-mode rules.
#include <catch2/catch.hpp>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/raster/bitmap/CPB_AffineBlit.h"
#include "engine/raster/tests/BitmapFixture.h"

namespace {

// An opaque test picture with smooth and sharp detail.
Buf picture(int32_t w, int32_t h) {
  Buf img(w, h, 32);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t r = static_cast<uint32_t>((x * 255) / w), g = static_cast<uint32_t>((y * 255) / h);
      const uint32_t b = ((x / 4 + y / 4) & 1) ? 230u : 20u;
      img.set(x, y, 0xFF000000u | (r << 16) | (g << 8) | b);
    }
  return img;
}

CPB_Matrix rotation(float degrees, float tx, float ty, float scale = 1.0f) {
  const float a = degrees * 3.14159265f / 180.0f;
  CPB_Matrix m;
  m.SetIdentity();
  m.m[0] = std::cos(a) * scale;
  m.m[1] = std::sin(a) * scale;
  m.m[3] = -std::sin(a) * scale;
  m.m[4] = std::cos(a) * scale;
  m.m[9] = tx;
  m.m[10] = ty;
  return m;
}

// Cairo's drawing of the same: source over a transparent target with the same matrix.
Buf cairo_draw(const Buf& src, const CPB_Matrix& m, int32_t w, int32_t h, bool bilinear) {
  Buf out(w, h, 32);
  cairo_surface_t* target = cairo_image_surface_create_for_data(
      out.bytes.data(), CAIRO_FORMAT_ARGB32, w, h, out.b.rowBytes);
  cairo_surface_t* source = cairo_image_surface_create_for_data(
      const_cast<uint8_t*>(src.bytes.data()), CAIRO_FORMAT_ARGB32, src.b.width, src.b.height, src.b.rowBytes);
  cairo_t* cr = cairo_create(target);
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, m.m[0], m.m[1], m.m[3], m.m[4], m.m[9], m.m[10]);
  cairo_transform(cr, &cm);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr),
                           bilinear ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(source);
  cairo_surface_destroy(target);
  return out;
}

// True when the centre of pixel (x, y) maps within 1/500 of a pixel to a texel edge.
bool near_tie(const CPB_Matrix& m, int32_t x, int32_t y) {
  const double a = m.m[0], b = m.m[1], c = m.m[3], d = m.m[4];
  const double det = a * d - b * c;
  const double px = x + 0.5 - m.m[9], py = y + 0.5 - m.m[10];
  const double u = (px * d - py * c) / det, v = (py * a - px * b) / det;
  auto tie = [](double t) { return std::fabs(t - std::round(t)) < 0.002; };
  return tie(u) || tie(v);
}

}  // namespace

TEST_CASE("affine blits agree with Cairo, nearest and bilinear", "[raster]") {
  const Buf src = picture(37, 23);
  struct Case {
    float degrees, tx, ty, scale;
  };
  const Case cases[] = {{17, 30, 5, 1.0f}, {-40, 20, 40, 1.7f}, {90, 50, 3, 1.0f},
                        {3, 4, 6, 0.6f},   {0, 7.25f, 3.5f, 2.3f}};
  for (const Case& c : cases) {
    for (const bool bilinear : {false, true}) {
      INFO("angle " << c.degrees << " scale " << c.scale << (bilinear ? " bilinear" : " nearest"));
      const CPB_Matrix m = rotation(c.degrees, c.tx, c.ty, c.scale);
      Buf ours(80, 70, 32);
      CPB_AffineBlit blit;
      blit.SetSampling(bilinear ? 1 : 0);
      REQUIRE(blit.Blit(&ours.b, &src.b, m));
      const Buf theirs = cairo_draw(src, m, 80, 70, bilinear);
      int32_t compared = 0, exact = 0, worst = 0;
      for (int32_t y = 0; y < 70; ++y)
        for (int32_t x = 0; x < 80; ++x) {
          // Pixels Cairo covers wholly (its edges are anti-aliased, ours are not).
          if ((theirs.at(x, y) >> 24) != 255 || (ours.at(x, y) >> 24) != 255) continue;
          // Nearest sampling: skip rounding ties (the pixel centre maps onto a texel edge).
          if (!bilinear && near_tie(m, x, y)) continue;
          ++compared;
          int32_t diff = 0;
          for (int k = 0; k < 24; k += 8)
            diff = std::max(diff, std::abs(int32_t((ours.at(x, y) >> k) & 255) -
                                           int32_t((theirs.at(x, y) >> k) & 255)));
          worst = bilinear ? std::max(worst, diff) : worst;
          if (diff == 0) ++exact;
        }
      CHECK(compared > 200);
      if (bilinear)
        CHECK(worst <= 2);
      else
        CHECK(exact == compared);
    }
  }
}

TEST_CASE("blit blending, coverage sources and refusals", "[raster]") {
  CPB_Matrix identity;
  identity.SetIdentity();
  const uint32_t d = 0xFF204060u, s = 0x80C0A0E0u;
  Buf src(4, 4, 32, true, s);
  struct Case {
    uint8_t alphaMode, halfBlend;
    float opacity;
    uint32_t expect;
  };
  const Case cases[] = {
      {0, 0, 1.0f, s},
      {0, 1, 1.0f, ((d >> 1) & 0x7F7F7F7F) + ((s >> 1) & 0x7F7F7F7F)},
      {0, 0, 0.5f, ((d >> 1) & 0x7F7F7F7F) + ((s >> 1) & 0x7F7F7F7F)},
      {0, 0, 0.25f, CPB_LerpExact32(d, s, 64)},
      {1, 0, 1.0f, CPB_LerpExact32(d, s, 128)},
      {1, 0, 0.5f, CPB_LerpExact32(d, s, 64)},
  };
  for (const Case& c : cases) {
    Buf t(6, 6, 32, true, d);
    CPB_AffineBlit blit;
    blit.alphaMode = c.alphaMode;
    blit.halfBlend = c.halfBlend;
    blit.SetOpacity(c.opacity);
    REQUIRE(blit.Blit(&t.b, &src.b, identity));
    CHECK(t.at(1, 1) == c.expect);
    CHECK(t.at(4, 4) == d);  // outside the 4 x 4 image
  }
  // Coverage: 0 leaves the target; nearest adds one to the weight.
  Buf cov(2, 1, 8);
  cov.set(0, 0, 0);
  cov.set(1, 0, 255);
  Buf t(2, 1, 32, true, 0);
  CPB_AffineBlit blit;
  blit.colour = 0xFFFFFFFF;
  REQUIRE(blit.Blit(&t.b, &cov.b, identity));
  CHECK(t.at(0, 0) == 0u);
  CHECK(t.at(1, 0) == 0xFFFFFFFFu);
  // A per-pixel colour buffer paints in its colours; one smaller than the target is not read.
  Buf colours(2, 1, 32, true, 0xFF00FF00u), narrow(1, 1, 32, true, 0xFF00FF00u);
  Buf t2(2, 1, 32, true, 0), t3(2, 1, 32, true, 0);
  CPB_AffineBlit painted;
  painted.colour = 0xFFFFFFFF;
  painted.colourBuffer = &colours.b;
  REQUIRE(painted.Blit(&t2.b, &cov.b, identity));
  CHECK(t2.at(1, 0) == 0xFF00FF00u);
  painted.colourBuffer = &narrow.b;
  REQUIRE(painted.Blit(&t3.b, &cov.b, identity));
  CHECK(t3.at(1, 0) == 0xFFFFFFFFu);
  // An operator takes over: multiply.
  blit.operator32 = CPB_BlendOperatorFor(CPB_BlendModeFromName("Multiply"), 32);
  Buf m(1, 1, 32, true, 0x80808080u), one(1, 1, 32, true, 0xFF804020u);
  REQUIRE(blit.Blit(&m.b, &one.b, identity));
  CHECK(m.at(0, 0) == 0x7F402010u);  // every channel, alpha too: 128 × 255 >> 8
  // An 8-bit target takes the footprint.
  Buf foot(3, 3, 8);
  CPB_AffineBlit plain;
  REQUIRE(plain.Blit(&foot.b, &cov.b, identity));
  CHECK((foot.at(0, 0) == 255u && foot.at(1, 0) == 255u && foot.at(2, 0) == 0u));
  // Refusals: empty, too large, unreadable depths; a matrix that misses draws nothing.
  Buf big(2048, 1, 8), rgb(2, 2, 24), empty(0, 0, 32);
  CHECK_FALSE(plain.Blit(&t.b, &big.b, identity));
  CHECK_FALSE(plain.Blit(&t.b, &rgb.b, identity));
  CHECK_FALSE(plain.Blit(&rgb.b, &src.b, identity));
  CHECK_FALSE(plain.Blit(&t.b, &empty.b, identity));
  CHECK(plain.Blit(&t.b, &src.b, rotation(0, 500, 500)));
  // A mask of another size is refused; a mask keeps what it does not cover.
  Buf mask(6, 6, 8);
  for (int32_t x = 0; x < 6; ++x) mask.set(x, 0, 255);
  Buf masked(6, 6, 32, true, d);
  CPB_AffineBlit withMask;
  REQUIRE(withMask.SetMask(&mask.b));
  CHECK_FALSE(withMask.Blit(&t.b, &src.b, identity));
  REQUIRE(withMask.Blit(&masked.b, &src.b, identity));
  CHECK(masked.at(2, 0) == s);
  CHECK(masked.at(2, 1) == d);
  CHECK_FALSE(withMask.SetMask(&src.b));
}

TEST_CASE("stamping along segments and blits into rectangles", "[raster]") {
  Buf dot(1, 1, 8, true, 255);
  struct Case {
    float x0, y0, x1, y1, spacing;
    int stamps;
  };
  // A one-pixel brush at scale 4 covers 4 x 4 pixels; spacing 1 steps 4 pixels.
  const Case cases[] = {{10, 10, 10, 10, 1, 1}, {10, 10, 30, 10, 1, 6}, {30, 10, 10, 10, 1, 6},
                        {10, 5, 10, 25, 1, 6}};
  for (const Case& c : cases) {
    Buf t(48, 32, 32, true, 0);
    CPB_AffineBlit blit;
    blit.colour = 0xFFFFFFFF;
    blit.StampSegment(nullptr, &t.b, &dot.b, c.x0, c.y0, 4, c.x1, c.y1, 4, c.spacing, 1);
    int painted = 0;
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 48; ++x) painted += t.at(x, y) != 0;
    CHECK(painted == c.stamps * 16);
  }
  // Huge or shrinking steps end the walk.
  Buf t(8, 8, 32, true, 0);
  CPB_AffineBlit blit;
  blit.StampSegment(nullptr, &t.b, &dot.b, 0, 0, 50, 0.001f, 0, 0.0001f, 1, 1);
  blit.StampSegment(nullptr, &t.b, &dot.b, 1e9f, 0, 1, 2e9f, 0, 1, 1, 1);

  // A 2 x 2 image stretched onto a rectangle.
  Buf quad(2, 2, 32);
  quad.set(0, 0, 0xFF0000FFu);
  quad.set(1, 1, 0xFFFF0000u);
  Buf target(10, 10, 32, true, 0);
  const CPB_Rect r{2, 2, 6, 6};
  REQUIRE(blit.BlitToRect(&target.b, &quad.b, &r));
  CHECK(target.at(2, 2) == 0xFF0000FFu);
  CHECK(target.at(5, 5) == 0xFFFF0000u);
  CHECK(target.at(6, 6) == 0u);
  const CPB_Rect away{20, 20, 30, 30};
  CHECK(blit.BlitToRect(&target.b, &quad.b, &away));
}

TEST_CASE("blend modes by name and their operators", "[raster]") {
  CHECK(CPB_BlendModeFromName("GreyToAlpha") == 19);
  CHECK(CPB_BlendModeFromName("screen") == 0);
  CHECK(CPB_BlendModeFromName(nullptr) == 0);
  CHECK(CPB_BlendOperatorFor(5, 32) == nullptr);
  CHECK(CPB_BlendOperatorFor(20, 32) == nullptr);
  CHECK(CPB_BlendOperatorFor(2, 32) == CPB_OpScreen);
  const CPB_PixelOp proc = CPB_BlendOperatorFor(3, 32);
  // Overlay keyed by the target: d 64 (c 64) with s 200: 0 + ((200 + 1) × 64 >> 7) = 100.
  CHECK((proc(0x11C8C8C8u, 0x22404040u) & 0xFF) == 100u);
  CHECK((proc(0x11C8C8C8u, 0x22404040u) >> 24) == 0x11u);
  const CPB_PixelOp g2a = CPB_BlendOperatorFor(19, 32);
  CHECK(g2a(0x00FFFFFFu, 0x00123456u) == 0xFF123456u);
}
