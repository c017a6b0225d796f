// The 2D drawing context: its interface's slot order, settings and the rectangle fill, path
// building and shapes, point preparation, fills, strokes and hairlines checked against Cairo,
// pattern fills, the blended plotter and hostile runs.
#include "engine/raster/2d/CPB_Context2d.h"
#include "engine/raster/common/CPB_Pixel16Layout.h"

#include "RasterFixture.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The vtable slot of a virtual member function (the Itanium form stores offset + 1).
template <typename F>
ptrdiff_t slot_of(F f) {
  static_assert(sizeof(F) == 2 * sizeof(ptrdiff_t), "Itanium member pointers");
  ptrdiff_t words[2];
  std::memcpy(words, &f, sizeof words);
  return (words[0] - 1) / static_cast<ptrdiff_t>(sizeof(void*));
}

// A context drawing into its own zeroed target.
struct Drawing {
  Target target;
  CPB_Context2d context;
  Drawing(int32_t w, int32_t h, int32_t depth, uint32_t format = 0)
      : target(w, h, depth, true, format) {
    REQUIRE(context.IsValid());
    context.SetBitmap(&target.buffer);
  }
  // Coverage 0..1 of an 8-bit target through the raster's alpha table.
  std::vector<double> Coverage() const { return coverage_of(target, context.raster.coverage); }
};

}  // namespace

TEST_CASE("The 2D interface keeps its 158 operations in slot order", "[raster][context2d]") {
#define KIVO_SLOT(name) slot_of(&IPB_Context2d::name)
  const ptrdiff_t slots[] = {
      KIVO_SLOT(AddRef), KIVO_SLOT(Release), KIVO_SLOT(GetRefCount), KIVO_SLOT(BeginDraw),
      KIVO_SLOT(EndDraw), KIVO_SLOT(GetDC), KIVO_SLOT(ReleaseDC), KIVO_SLOT(GetColor),
      KIVO_SLOT(SetColor), KIVO_SLOT(FillRect), KIVO_SLOT(SetBitmap), KIVO_SLOT(SetSize),
      KIVO_SLOT(FreeOffscreen), KIVO_SLOT(GetBitmap), KIVO_SLOT(GetOffscreen),
      KIVO_SLOT(UsesExternalSurface), KIVO_SLOT(GetWidth), KIVO_SLOT(GetHeight),
      KIVO_SLOT(GetDepth), KIVO_SLOT(GetBounds), KIVO_SLOT(IsDrawDibMode),
      KIVO_SLOT(SetDrawDibMode), KIVO_SLOT(SetOrigin), KIVO_SLOT(Present),
      KIVO_SLOT(PresentToWindow), KIVO_SLOT(OnAntialiasChanged), KIVO_SLOT(SetPatternSmoothing),
      KIVO_SLOT(SetAntialias), KIVO_SLOT(SetOpacity), KIVO_SLOT(SetBlendCallback),
      KIVO_SLOT(SetSnapToPixels), KIVO_SLOT(SetAliasedOnly), KIVO_SLOT(SetScaleWidth),
      KIVO_SLOT(GetAntialias), KIVO_SLOT(GetPatternSmoothing), KIVO_SLOT(GetOpacity),
      KIVO_SLOT(GetBlendCallback), KIVO_SLOT(GetSnapToPixels), KIVO_SLOT(GetAliasedOnly),
      KIVO_SLOT(GetScaleWidth), KIVO_SLOT(SetPenHalfWidth), KIVO_SLOT(SetLineJoin),
      KIVO_SLOT(SetLineCap), KIVO_SLOT(SetEvenOdd), KIVO_SLOT(SetFillColor),
      KIVO_SLOT(SetFillColorRGB), KIVO_SLOT(SetStrokeColor), KIVO_SLOT(SetStrokeColorRGB),
      KIVO_SLOT(GetPenHalfWidth), KIVO_SLOT(GetLineJoin), KIVO_SLOT(GetLineCap),
      KIVO_SLOT(GetEvenOdd), KIVO_SLOT(GetFillColor), KIVO_SLOT(GetStrokeColor),
      KIVO_SLOT(SetClipRect), KIVO_SLOT(SetClip), KIVO_SLOT(SetMask), KIVO_SLOT(GetClipRect),
      KIVO_SLOT(GetMask), KIVO_SLOT(AddPoint), KIVO_SLOT(AddPointMerged),
      KIVO_SLOT(GetPointCount), KIVO_SLOT(SetPointCount), KIVO_SLOT(GetPoints3),
      KIVO_SLOT(GetPoints2), KIVO_SLOT(GetKinds), KIVO_SLOT(PointData), KIVO_SLOT(KindData),
      KIVO_SLOT(NewPath), KIVO_SLOT(MoveTo3), KIVO_SLOT(MoveTo2), KIVO_SLOT(MoveTo),
      KIVO_SLOT(LineTo3), KIVO_SLOT(LineTo2), KIVO_SLOT(LineTo), KIVO_SLOT(CubicTo3),
      KIVO_SLOT(QuadTo3), KIVO_SLOT(CubicTo2), KIVO_SLOT(QuadTo2), KIVO_SLOT(CubicTo),
      KIVO_SLOT(QuadTo), KIVO_SLOT(ClosePath), KIVO_SLOT(AddWidth), KIVO_SLOT(Rectangle),
      KIVO_SLOT(RectangleInt), KIVO_SLOT(RoundRect), KIVO_SLOT(RoundRectInt), KIVO_SLOT(Ellipse),
      KIVO_SLOT(EllipseInt), KIVO_SLOT(EllipseAt), KIVO_SLOT(FillPoints), KIVO_SLOT(Fill3),
      KIVO_SLOT(Fill2), KIVO_SLOT(StrokePoints), KIVO_SLOT(Stroke3), KIVO_SLOT(Stroke2),
      KIVO_SLOT(DrawLinesPoints), KIVO_SLOT(DrawLines3), KIVO_SLOT(DrawLines2),
      KIVO_SLOT(SetWidthProfile), KIVO_SLOT(ReservedOp0), KIVO_SLOT(SetPattern),
      KIVO_SLOT(GetPattern), KIVO_SLOT(ClearPattern), KIVO_SLOT(ReservedOp1),
      KIVO_SLOT(ReservedGet0), KIVO_SLOT(ReservedOp2), KIVO_SLOT(ReservedGet1),
      KIVO_SLOT(ReservedOp3), KIVO_SLOT(ReservedGet2), KIVO_SLOT(ReservedOp4),
      KIVO_SLOT(ReservedGet3), KIVO_SLOT(ResetTransform), KIVO_SLOT(ScaleUniform),
      KIVO_SLOT(Scale), KIVO_SLOT(Scale2), KIVO_SLOT(Scale3), KIVO_SLOT(Rotate),
      KIVO_SLOT(Rotate3), KIVO_SLOT(ReservedTransform0), KIVO_SLOT(ReservedTransform1),
      KIVO_SLOT(ReservedTransform2), KIVO_SLOT(Translate), KIVO_SLOT(Translate2),
      KIVO_SLOT(Translate3), KIVO_SLOT(Concat), KIVO_SLOT(PreConcat), KIVO_SLOT(GetTransform),
      KIVO_SLOT(SetTransform), KIVO_SLOT(ResetPatternTransform), KIVO_SLOT(PatternScaleUniform),
      KIVO_SLOT(PatternScale), KIVO_SLOT(PatternScale2), KIVO_SLOT(PatternScale3),
      KIVO_SLOT(PatternRotate), KIVO_SLOT(PatternRotate3), KIVO_SLOT(ReservedPatternTransform0),
      KIVO_SLOT(ReservedPatternTransform1), KIVO_SLOT(ReservedPatternTransform2),
      KIVO_SLOT(PatternTranslate), KIVO_SLOT(PatternTranslate2), KIVO_SLOT(PatternTranslate3),
      KIVO_SLOT(PatternConcat), KIVO_SLOT(PatternPreConcat), KIVO_SLOT(GetPatternTransform),
      KIVO_SLOT(SetPatternTransform), KIVO_SLOT(SetPerspective), KIVO_SLOT(SetPerspectiveOffsetZ),
      KIVO_SLOT(SetPerspectiveOffset2), KIVO_SLOT(SetPerspectiveOffset3),
      KIVO_SLOT(SetPerspectiveScaleXY), KIVO_SLOT(SetPerspectiveScale2),
      KIVO_SLOT(SetPerspectiveScale3), KIVO_SLOT(GetPerspective), KIVO_SLOT(GetPerspectiveOffset),
      KIVO_SLOT(GetPerspectiveOffsetAgain), KIVO_SLOT(IsValid),
  };
#undef KIVO_SLOT
  // The destructor takes the first slots (two in this ABI), then each operation one more.
  REQUIRE(sizeof slots / sizeof slots[0] == 157);
  for (size_t i = 0; i < 157; ++i) {
    INFO("operation " << i + 2);
    CHECK(slots[i] == static_cast<ptrdiff_t>(i + 2));
  }
  // Rectangle and the shape operations after it hold slots 84 to 90 with one destructor slot.
  CHECK(slot_of(&IPB_Context2d::Rectangle) - 1 == 84);
}

TEST_CASE("Context settings and the rectangle fill", "[raster][context2d]") {
  SECTION("colours, opacity, anti-aliasing, reference count") {
    CPB_Context2d c;
    const float in[3] = {1.0f, 0.5f, -0.2f};
    c.SetColor(in);
    CHECK(c.GetColor()[0] == 0.99609375f);
    CHECK(c.GetColor()[1] == 0.5f);
    CHECK(c.GetColor()[2] == -0.2f);
    c.SetAntialias(3);
    CHECK(c.GetAntialias() == 4);
    CHECK(c.raster.level == 4.0f);
    c.SetAliasedOnly(1);
    CHECK(c.raster.level == 1.0f);
    CHECK(c.GetAntialias() == 4);
    CHECK(c.lineScanner.GetAntialias() == 0);
    c.SetOpacity(static_cast<uint32_t>(-1));
    CHECK(c.GetOpacity() == 256);
    c.SetOpacity(300);
    CHECK(c.GetOpacity() == 256);
    c.SetStrokeColorRGB(0x00FF8000);
    CHECK(c.GetStrokeColor()[0] == 1.0f);
    const float back[3] = {1.0f, 0.5f, 0.0f};
    c.SetFillColor(back);
    CHECK(c.fillColorRGB == 0x00FF8000u);

    CPB_Context2d* heap = new CPB_Context2d;
    CHECK(heap->Release() == 0);  // a new heap context goes at count 0
  }
  SECTION("fills write the colour's bytes, clipped, per depth") {
    const float orange[3] = {1.0f, 0.5f, -0.2f};
    Drawing d32(8, 8, 32);
    d32.context.SetColor(orange);
    const CPB_Rect r{-5, -5, 3, 3};
    d32.context.FillRect(&r);
    CHECK(d32.target.At32(2, 2) == 0x00FF8000u);
    CHECK(d32.target.At32(3, 2) == 0u);
    CHECK(d32.target.At32(0, 3) == 0u);

    Drawing d16(9, 2, 16, 12);
    const float white[3] = {1, 1, 1};
    d16.context.SetColor(white);
    const CPB_Rect odd{1, 0, 6, 1};  // odd left and odd right edges
    d16.context.FillRect(&odd);
    for (int32_t x = 0; x < 9; ++x)
      CHECK(d16.target.At16(x, 0) == (x >= 1 && x < 6 ? 0xFFDFu : 0u));
    CHECK(d16.target.At16(3, 1) == 0u);

    Drawing d8(4, 4, 8);
    std::memset(d8.target.bytes.data(), 0x55, d8.target.bytes.size());
    d8.context.SetColor(white);
    d8.context.FillRect(nullptr);
    CHECK(d8.target.At8(3, 3) == 0);

    const CPB_Rect inverted{10, 10, 5, 20};
    d32.context.SetClipRect(inverted);
    d32.target.Fill32(0);
    d32.context.FillRect(nullptr);
    d32.context.Rectangle(0, 0, 8, 8, 0);
    d32.context.SetPenHalfWidth(0);
    d32.context.Rectangle(1, 1, 6, 6, 1);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x)
        CHECK(d32.target.At32(x, y) == 0u);
  }
}

TEST_CASE("Paths and shapes are built as the path store holds them", "[raster][context2d]") {
  CPB_Context2d c;
  CHECK_FALSE(c.ClosePath());
  c.MoveTo(1, 1);
  c.MoveTo(2, 2);
  CHECK(c.GetPointCount() == 2);  // no merging
  const float p[3] = {3, 3, 1};
  c.AddPointMerged(p, kCPB_PathMove);
  CHECK(c.GetPointCount() == 2);
  CHECK(c.PointData()[3] == 3.0f);

  CHECK(c.Ellipse(0, 0, 10, 20, 3));
  CHECK(c.GetPointCount() == 15);
  c.NewPath();
  c.Ellipse(0, 0, 10, 20, 3);
  REQUIRE(c.GetPointCount() == 13);
  std::vector<float> xy(26);
  std::vector<uint8_t> kinds(13);
  c.GetPoints2(xy.data());
  c.GetKinds(kinds.data());
  const float ends[5][2] = {{5, 0}, {10, 10}, {5, 20}, {0, 10}, {5, 0}};
  for (int32_t e = 0; e < 5; ++e) {
    const int32_t i = e == 0 ? 0 : 3 * e;
    CHECK(xy[2 * i] == Approx(ends[e][0]));
    CHECK(xy[2 * i + 1] == Approx(ends[e][1]));
  }
  CHECK(kinds[0] == kCPB_PathMove);
  CHECK(kinds[12] == (kCPB_PathCubic | kCPB_PathClose));

  CHECK_FALSE(c.Rectangle(0, 0, 4, 4, 5));  // built, not drawn: four points, the last closing
  CHECK(c.GetPointCount() == 4);
  c.Rectangle(0, 0, 4, 4, 3);
  CHECK(c.GetPointCount() == 8);
  CHECK(c.KindData()[7] == (kCPB_PathLine | kCPB_PathClose));
  CHECK_FALSE(c.RectangleInt(nullptr, 0));

  const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, d[3] = {0, 5, 0}, e[3] = {100, 0, 0};
  CHECK(CPB_Context2d::CPB_CubicSegmentCount(a, b, b, e) == 1);     // all on one line
  const float up[3] = {0, 1, 0}, last[3] = {1, 0, 0};
  CHECK(CPB_Context2d::CPB_CubicSegmentCount(a, up, a, last) == 1);  // m = 1 → √√8 < 2
  const float up2[3] = {0, 2, 0};
  CHECK(CPB_Context2d::CPB_CubicSegmentCount(a, up2, a, last) == 2);  // m = 2 → 2 pieces
  const float far[3] = {0, 1e6f, 0};
  CHECK(CPB_Context2d::CPB_CubicSegmentCount(a, far, d, e) == 36);
}

TEST_CASE("Point preparation: transform, snapping and perspective", "[raster][context2d]") {
  Drawing dr(40, 40, 32);
  CPB_Context2d& c = dr.context;
  const float tri[6] = {1, 0, 2, 0, 1, 1};
  c.Translate(10, 0);
  c.Scale(2, 2);
  c.Fill2(3, tri, nullptr);
  CHECK(c.PointData()[0] == 22.0f);
  c.ResetTransform();
  CPB_Matrix twice;
  twice.SetIdentity();
  twice.Scale(2, 2, 1);
  c.Translate(10, 0);
  c.PreConcat(twice);
  c.Fill2(3, tri, nullptr);
  CHECK(c.PointData()[0] == 12.0f);
  c.ResetTransform();

  const float square[8] = {10.3f, 10.3f, 20.6f, 10.3f, 20.6f, 20.7f, 10.3f, 20.7f};
  c.SetSnapToPixels(1);
  c.Fill2(4, square, nullptr);
  const float filled[8] = {10, 10, 21, 10, 21, 21, 10, 21};
  for (int32_t i = 0; i < 4; ++i) {
    CHECK(c.PointData()[3 * i] == filled[2 * i]);
    CHECK(c.PointData()[3 * i + 1] == filled[2 * i + 1]);
  }
  c.SetPenHalfWidth(2);
  c.Stroke2(4, square, nullptr);
  for (int32_t i = 0; i < 4; ++i) {
    CHECK(c.PointData()[3 * i] == filled[2 * i] + 0.5f);
    CHECK(c.PointData()[3 * i + 1] == filled[2 * i + 1] + 0.5f);
  }
  c.SetSnapToPixels(0);

  c.SetPerspective(1);
  const float offset[2] = {7, 9};
  c.SetPerspectiveOffset2(offset);
  const float behind[9] = {5, 5, -1, 6, 6, 2, 5, 8, 2};
  c.Fill3(3, behind, nullptr);
  CHECK(c.PointData()[0] == 7.0f);
  CHECK(c.PointData()[1] == 9.0f);
  CHECK(c.PointData()[3] == 10.0f);  // 6 / 2 + 7
  c.SetPerspective(0);

  // Opacity 0 returns before the path is touched.
  c.NewPath();
  c.MoveTo(1, 1);
  c.SetOpacity(0);
  c.Fill2(3, tri, nullptr);
  CHECK(c.GetPointCount() == 1);
}

TEST_CASE("Fills and strokes agree with Cairo", "[raster][context2d][cairo]") {
  SECTION("an ellipse and a rounded rectangle, flattened") {
    Drawing d(64, 64, 8);
    d.context.Ellipse(6.3f, 8.1f, 40.7f, 30.2f, 3);
    d.context.RoundRect(20.5f, 34.2f, 58.1f, 60.4f, 6.0f, 3);
    // Cairo fills the same cubics; what differs is the flattening into at most 36 pieces.
    const uint32_t n = d.context.GetPointCount();
    std::vector<float> xy(2 * n);
    std::vector<uint8_t> kinds(n);
    d.context.GetPoints2(xy.data());
    d.context.GetKinds(kinds.data());
    const auto theirs = cairo_coverage(64, 64, [&](cairo_t* cr) {
      for (uint32_t i = 0; i < n; ++i) {
        if (kinds[i] & kCPB_PathCubic) {
          cairo_curve_to(cr, xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3],
                         xy[2 * i + 4], xy[2 * i + 5]);
          i += 2;
        } else if (kinds[i] & kCPB_PathLine) {
          cairo_line_to(cr, xy[2 * i], xy[2 * i + 1]);
        } else {
          cairo_move_to(cr, xy[2 * i], xy[2 * i + 1]);
        }
      }
      cairo_fill(cr);
    });
    d.context.Fill2(0, nullptr, nullptr);
    const Agreement a = compare(d.Coverage(), theirs, 0.25);
    CHECK(a.interiorMisses == 0);
    CHECK(a.edgeMisses == 0);
    CHECK(a.meanEdgeError < 0.06);
  }
  SECTION("a brush stroke with round joins and caps") {
    Drawing d(64, 64, 8);
    CPB_Context2d& c = d.context;
    c.SetPenHalfWidth(4.0f);
    c.NewPath();
    const float pts[5][2] = {{8.2f, 50.3f}, {20.7f, 12.1f}, {44.9f, 30.4f}, {54.3f, 9.8f},
                             {30.6f, 55.2f}};
    c.MoveTo(pts[0][0], pts[0][1]);
    for (int32_t i = 1; i < 5; ++i)
      c.LineTo(pts[i][0], pts[i][1]);
    c.Stroke2(0, nullptr, nullptr);
    CHECK(c.GetLineJoin() == 0);
    const auto theirs = cairo_coverage(64, 64, [&](cairo_t* cr) {
      cairo_set_line_width(cr, 8.0);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_move_to(cr, pts[0][0], pts[0][1]);
      for (int32_t i = 1; i < 5; ++i)
        cairo_line_to(cr, pts[i][0], pts[i][1]);
      cairo_stroke(cr);
    });
    const Agreement a = compare(d.Coverage(), theirs, 0.3);
    CHECK(a.interiorMisses == 0);
    CHECK(a.edgeMisses == 0);
    CHECK(a.meanEdgeError < 0.05);
  }
  SECTION("a stroked cubic") {
    Drawing d(64, 64, 8);
    CPB_Context2d& c = d.context;
    c.SetPenHalfWidth(3.0f);
    c.SetLineCap(2);
    c.NewPath();
    c.MoveTo(6, 50);
    c.CubicTo(10, 2, 50, 2, 58, 50);
    c.Stroke2(0, nullptr, nullptr);
    const auto theirs = cairo_coverage(64, 64, [&](cairo_t* cr) {
      cairo_set_line_width(cr, 6.0);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      cairo_move_to(cr, 6, 50);
      cairo_curve_to(cr, 10, 2, 50, 2, 58, 50);
      cairo_stroke(cr);
    });
    // Eleven chords stand for the curve: up to a third of a pixel off it at their middles.
    const Agreement a = compare(d.Coverage(), theirs, 0.5);
    CHECK(a.interiorMisses == 0);
    CHECK(a.edgeMisses == 0);
    CHECK(a.meanEdgeError < 0.15);
  }
}

TEST_CASE("Thin pens become hairlines; closing and blending", "[raster][context2d]") {
  SECTION("a quarter-pixel pen draws at half opacity and restores the scanner") {
    Drawing d(32, 32, 32);
    CPB_Context2d& c = d.context;
    c.SetStrokeColorRGB(0x00FFFFFF);
    c.SetAntialias(0);
    c.SetPenHalfWidth(0.25f);
    const float line[4] = {2, 10.5f, 28, 10.5f};
    c.Stroke2(2, line, nullptr);
    // Aliased lines blend by the alpha table at the opacity: 128 × 128 / 256.
    CHECK(d.target.At32(10, 10) == 0x003F3F3Fu);
    CHECK(c.lineScanner.opacity == 256);
    c.SetPenHalfWidth(0);
    const float line2[4] = {2, 20.5f, 28, 20.5f};
    c.Stroke2(2, line2, nullptr);
    CHECK(d.target.At32(10, 20) == 0x00FFFFFFu);
    // Scaled by 2 the pen of 0.3 is wider than half a pixel: outlined, anti-aliased.
    c.SetAntialias(8);
    c.Scale(2, 2);
    c.SetPenHalfWidth(0.3f);
    const float line3[4] = {1, 14.5f, 14, 14.5f};
    c.Stroke2(2, line3, nullptr);
    CHECK(d.target.At32(10, 29) != 0u);
    CHECK(d.target.At32(10, 28) != 0u);
  }
  SECTION("a closed triangle of hairlines draws three sides, an open one two") {
    for (const bool closed : {true, false}) {
      Drawing d(32, 32, 32);
      d.context.SetStrokeColorRGB(0x00FFFFFF);
      const float tri[6] = {4.5f, 4.5f, 26.5f, 4.5f, 4.5f, 26.5f};
      const uint8_t kinds[3] = {1, 2, static_cast<uint8_t>(closed ? 0x12 : 2)};
      d.context.DrawLines2(3, tri, kinds);
      CHECK((d.target.At32(4, 15) != 0) == closed);  // the closing side x = 4.5
      CHECK(d.target.At32(15, 4) != 0);
    }
  }
  SECTION("the blended plotter blends the callback's pixel by the coverage") {
    Drawing d(16, 16, 32);
    CPB_Context2d& c = d.context;
    c.SetStrokeColorRGB(0x00FF0000);
    c.SetBlendCallback([](uint32_t s, uint32_t, int32_t, CPB_BlendRecord* r) -> uint32_t {
      return r != nullptr ? s : 0u;
    });
    c.SetAntialias(0);
    c.SetOpacity(128);
    c.SetPenHalfWidth(0);
    const float line[4] = {2, 8.5f, 12, 8.5f};
    c.Stroke2(2, line, nullptr);
    CHECK(d.target.At32(5, 8) == 0x003F0000u);  // alpha table[128] = 64 at opacity 128
    CHECK(d.target.At32(5, 7) == 0u);
  }
}

TEST_CASE("Pattern fills map the image onto the transformed pattern corners",
          "[raster][context2d]") {
  Target image(64, 32, 32);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const uint32_t v = static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 8);
      std::memcpy(image.buffer.PixelAt(x, y), &v, 4);
    }
  Drawing d(80, 48, 32);
  CPB_Context2d& c = d.context;
  c.SetPattern(&image.buffer);
  CHECK(c.patternCorners[2][0] == 64.0f);
  CHECK(c.patternCorners[2][1] == 32.0f);
  c.PatternTranslate(8, 4);
  c.Rectangle(0, 0, 80, 48, 0);
  // Device pixel (8 + x, 4 + y) shows texel (x, y).
  for (const auto& xy : {std::pair<int, int>{3, 5}, {40, 20}, {60, 30}})
    CHECK(d.target.At32(8 + xy.first, 4 + xy.second) == image.At32(xy.first, xy.second));
  c.ClearPattern();
  CHECK(c.GetPattern()->width == 64);
  CHECK(c.patternOn == 0);
}

TEST_CASE("Hostile runs draw nothing wrong", "[raster][context2d]") {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Drawing d(32, 32, 32);
  CPB_Context2d& c = d.context;
  c.SetStrokeColorRGB(0x00FFFFFF);
  c.SetFillColorRGB(0x00FFFFFF);
  const float bad[8] = {nan, 3, 1e30f, -1e30f, 5, nan, 10, 10};
  const uint8_t cubicAtEnd[4] = {1, 2, 8, 8};  // a curve cut short by the end of the run
  for (int32_t pass = 0; pass < 2; ++pass) {
    const uint8_t* kinds = pass ? cubicAtEnd : nullptr;
    c.Fill2(4, bad, kinds);
    c.SetPenHalfWidth(3);
    c.Stroke2(4, bad, kinds);
    c.SetPenHalfWidth(0);
    c.Stroke2(4, bad, kinds);
    c.DrawLines2(4, bad, kinds);
  }
  const float ok[8] = {2, 2, 20, 2, 20, 20, 2, 20};
  c.Fill2(4, ok, cubicAtEnd);
  CHECK(d.target.At32(10, 5) != 0u);
  // Zero-length hairlines and a pen at a point draw nothing.
  Drawing e(16, 16, 32);
  e.context.SetStrokeColorRGB(0x00FFFFFF);
  const float point[4] = {8.5f, 8.5f, 8.5f, 8.5f};
  e.context.SetPenHalfWidth(0);
  e.context.Stroke2(2, point, nullptr);
  e.context.SetPenHalfWidth(4);
  e.context.SetLineCap(2);
  e.context.Stroke2(2, point, nullptr);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x)
      CHECK(e.target.At32(x, y) == 0u);
}
