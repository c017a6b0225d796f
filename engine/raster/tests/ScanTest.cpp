// The polygon scanners. Every flat and Gouraud member is compared byte for byte with a plain
// reference span routine written from the per-pixel rules (run-time switches instead of
// templates) over seeded random polygons, states and buffers; then the edge walk's coverage,
// the golden numbers of the selection and stipple tables, the shaded, sketch and pick scanners.
#include "engine/raster/common/CPB_Pixel16Layout.h"
#include "engine/raster/scan/CPB_FlatSpans.h"
#include "engine/raster/scan/CPB_GouraudSpans.h"
#include "engine/raster/scan/CPB_ScannerPick.h"
#include "engine/raster/scan/CPB_ScannerShaded.h"

#include "RasterFixture.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

// ---- The reference span routine -------------------------------------------------------------

struct Reference {
  bool gouraud;
  int32_t bits;
  int32_t variant;  // 0 opaque, 1 blend, 2 stipple
  int32_t mode;     // 2, 6, 10, 14, 8, 12
} gReference;

const uint32_t kThreshold[16] = {8,   184, 104, 216, 152, 40, 248, 82,
                                 200, 120, 168, 24,  88,  232, 56, 136};
const uint32_t kAlphaDither[16] = {8,   184, 104, 216, 152, 40, 240, 82,
                                   200, 120, 168, 24,  88,  232, 56, 136};

uint32_t ref_blend32(uint32_t d, uint32_t s, uint32_t a) {
  const uint32_t hd = (d >> 8) & 0x00FF00FF, hs = (s >> 8) & 0x00FF00FF;
  const uint32_t ld = d & 0x00FF00FF, ls = s & 0x00FF00FF;
  const uint32_t h = (((hs - hd) * a) & 0xFFFFFF00) + (hd << 8);
  const uint32_t l = ld + (((ls - ld) * a) >> 8);
  return (h & 0xFF00FF00) | (l & 0x00FF00FF);
}

uint32_t ref_blend16(uint32_t d, uint32_t s, uint32_t a) {
  const uint32_t m = CPB_Layout16().redBlueMask;
  const uint32_t gd = (d >> 5) & (~m >> 5), gs = (s >> 5) & (~m >> 5);
  const uint32_t green = (((((gs - gd) * a) >> 5) + gd) << 5) & ~m;
  const uint32_t rb = (((((s & m) - (d & m)) * a) >> 5) + (d & m)) & m;
  return (green | rb) & 0xFFFF;
}

int32_t plane(const CPB_Scanner* s, int32_t ref, int32_t ddx, int32_t ddy, int32_t x, int32_t y) {
  return static_cast<int32_t>(static_cast<uint32_t>(ref) +
                              static_cast<uint32_t>(ddx) * static_cast<uint32_t>(x - s->refX) +
                              static_cast<uint32_t>(ddy) * static_cast<uint32_t>(y - s->refY));
}

int32_t reference_span(CPB_Scanner* s, uint32_t a, uint32_t b, int32_t first, int32_t end) {
  const Reference& r = gReference;
  if (first >= end)
    return end;
  uint32_t l = a, rt = b;
  if (!(s->edgeX[a] < s->edgeX[b] ||
        (s->edgeX[a] == s->edgeX[b] && s->edgeSlope[a] <= s->edgeSlope[b])))
    std::swap(l, rt);
  const uint32_t opacity = static_cast<uint32_t>(s->opacity);
  for (int32_t y = first; y < end; ++y) {
    const int32_t xl = std::max(s->clipLeft, (s->edgeX[l] + 2047) >> 12);
    const int32_t xr = std::min(s->clipRight, (s->edgeX[rt] + 2048) >> 12);
    for (int32_t x = xl; x < xr; ++x) {
      const int32_t z = plane(s, s->refZ + s->zBias, s->gradI[0], s->gradI[1], x, y);
      int32_t* entry = s->depthBuffer ? s->depthBuffer + y * s->target.width + x : nullptr;
      const uint32_t t = kThreshold[(y & 3) * 4 + (x & 3)];
      if (r.variant == 2 && !(t * 4096 < opacity * 4096))
        continue;
      if (r.mode & 4) {
        const bool passes = r.gouraud ? *entry <= z : *entry < z;
        if (!passes)
          continue;
      }
      if (r.mode & 8)
        *entry = z;
      if (!(r.mode & 2))
        continue;
      uint8_t* at = s->target.topRow + y * s->target.rowStep + x * (r.bits / 8);
      uint32_t d = 0;
      std::memcpy(&d, at, r.bits / 8);
      uint32_t v;
      if (!r.gouraud) {
        v = static_cast<uint32_t>(s->flatValue);
      } else {
        const uint32_t R = plane(s, s->refR, s->gradI[2], s->gradI[7], x, y);
        const uint32_t G = plane(s, s->refG, s->gradI[3], s->gradI[8], x, y);
        const uint32_t B = plane(s, s->refB, s->gradI[4], s->gradI[9], x, y);
        if (r.bits == 32) {
          v = (((B >> 8) | (G & 0xFFFE01FF)) >> 8 | (R & 0xFFFE0001)) >> 1;
        } else {
          const uint32_t tt = t * 4096;
          auto five = [tt](uint32_t c) { return std::min<uint32_t>((c + tt) >> 20, 31); };
          v = five(R) << CPB_Layout16().redShift | five(G) << CPB_Layout16().greenShift | five(B);
        }
      }
      uint32_t out = v;
      if (r.variant == 1) {
        if (r.gouraud && opacity == 0)
          continue;
        if (r.gouraud && opacity == 255)
          out = v;
        else if (r.bits == 32)
          out = ref_blend32(d, v, opacity);
        else if (r.bits == 16)
          out = ref_blend16(d, v & 0xFFFF,
                            r.gouraud ? (opacity + (kAlphaDither[(y & 3) * 4 + (x & 3)] >> 5)) >> 3
                                      : opacity >> 3);
        else
          out = static_cast<uint32_t>(static_cast<int32_t>(d) +
                                      ((static_cast<int32_t>((v & 0xFF) - d) *
                                        static_cast<int32_t>(opacity)) >> 8)) & 0xFF;
      }
      std::memcpy(at, &out, r.bits / 8);
    }
    s->edgeX[l] += s->edgeSlope[l];
    s->edgeX[rt] += s->edgeSlope[rt];
  }
  return end;
}

// ---- Random scenes ---------------------------------------------------------------------------

struct Scene {
  Target target;
  std::vector<int32_t> depths;
  Scene(int32_t w, int32_t h, int32_t bits, uint32_t seed)
      : target(w, h, bits, seed & 1, bits == 16 ? 12 : 0), depths(static_cast<size_t>(w * h)) {
    std::mt19937 random(seed);
    for (uint8_t& byte : target.bytes)
      byte = static_cast<uint8_t>(random());
    for (int32_t& d : depths)
      d = static_cast<int32_t>(random() % (1u << 27));
  }
};

// A random convex polygon of 3..6 vertices around a centre, depth 0..1.
std::vector<float> convex_polygon(std::mt19937& random, float w, float h) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const int32_t n = 3 + static_cast<int32_t>(random() % 4);
  const float cx = unit(random) * w, cy = unit(random) * h;
  const float radius = 2.0f + unit(random) * w * 0.6f;
  std::vector<float> angles(n);
  for (float& a : angles)
    a = unit(random) * 6.2831853f;
  std::sort(angles.begin(), angles.end());
  std::vector<float> points;
  for (float a : angles) {
    points.push_back(cx + radius * std::cos(a));
    points.push_back(cy + radius * std::sin(a));
    points.push_back(unit(random));
  }
  return points;
}

template <typename Scanner>
void prepare(Scanner& s, Scene& scene, bool withDepth, int32_t opacity, int32_t flags,
             const CPB_Rect& clip) {
  s.SetBitmap(&scene.target.buffer);
  CPB_Rect r = clip;
  s.SetClipRect(r);
  s.depthBuffer = withDepth ? scene.depths.data() : nullptr;
  s.opacity = opacity;
  s.renderFlags = flags;
}

}  // namespace

TEST_CASE("Every flat and Gouraud member matches the reference span routine", "[raster][scan]") {
  const int32_t indices[] = {2, 6, 10, 14, 8, 12};
  const int32_t opacities[] = {0, 7, 9, 128, 200, 248, 254, 255};
  std::mt19937 random(6262);
  std::set<CPB_SpanRoutine> members;
  int32_t trials = 0, changed = 0;
  for (const bool gouraud : {false, true})
    for (const int32_t bits : {8, 16, 32}) {
      if (gouraud && bits == 8)
        continue;
      for (int32_t variant = 0; variant < 3; ++variant)
        for (const int32_t index : indices) {
          if (variant != 0 && (index == 8 || index == 12))
            continue;
          for (int32_t trial = 0; trial < 12; ++trial) {
            const uint32_t seed = static_cast<uint32_t>(random());
            const int32_t opacity = variant == 0 ? (trial % 2 ? 256 : 300)
                                                 : opacities[trial % 8];
            const int32_t flags = index | (variant == 2 ? kCPB_RenderStipple : 0);
            const CPB_Rect clip{static_cast<int32_t>(random() % 6), static_cast<int32_t>(random() % 6),
                                40 - static_cast<int32_t>(random() % 6), 30 - static_cast<int32_t>(random() % 6)};
            Scene mine(40, 30, bits, seed), theirs(40, 30, bits, seed);
            CPB_ScannerGouraud a, b;
            prepare(a, mine, true, opacity, flags, clip);
            prepare(b, theirs, true, opacity, flags, clip);
            a.SelectSpanRoutine();
            CPB_SpanRoutine chosen;
            if (gouraud) {
              chosen = a.spanRoutine;
            } else {
              chosen = bits == 8    ? CPB_SelectFlatSpan8(opacity, flags, mine.depths.data())
                       : bits == 16 ? CPB_SelectFlatSpan16(opacity, flags, mine.depths.data())
                                    : CPB_SelectFlatSpan32(opacity, flags, mine.depths.data());
            }
            REQUIRE(chosen != &CPB_EmptySpan);
            members.insert(chosen);
            a.spanRoutine = chosen;
            gReference = Reference{gouraud, bits, variant, index};
            b.spanRoutine = &reference_span;
            const std::vector<float> poly = convex_polygon(random, 40, 30);
            const uint32_t n = static_cast<uint32_t>(poly.size() / 3);
            std::vector<uint32_t> order(n);
            for (uint32_t i = 0; i < n; ++i)
              order[i] = i;
            const float colours[9] = {0.1f, 0.9f, 0.5f, 0.99f, 0.0f, 0.3f, 0.6f, 0.2f, 0.95f};
            const uint32_t cidx[3] = {0, 1, 2};
            for (CPB_ScannerGouraud* s : {&a, &b}) {
              s->flatValue = static_cast<int32_t>(seed);
              const uint32_t edges = s->SetupEdges(poly.data(), order.data(), n);
              if (edges < 2)
                continue;
              s->SetupGradients(&poly[0], &poly[3], &poly[6], &colours[0], &colours[3], &colours[6]);
              (void)cidx;
              s->ScanWithRoutine(edges);
            }
            INFO("gouraud " << gouraud << " bits " << bits << " variant " << variant << " index "
                            << index << " opacity " << opacity << " trial " << trial);
            CHECK(mine.target.bytes == theirs.target.bytes);
            CHECK(mine.depths == theirs.depths);
            const Scene untouched(40, 30, bits, seed);
            ++trials;
            changed += mine.target.bytes != untouched.target.bytes || mine.depths != untouched.depths;
          }
        }
    }
  CHECK(changed * 10 > trials * 7);  // most trials draw something
  CHECK(members.size() == 66);  // 38 flat (one depth-only pair for all depths), 28 Gouraud
}

TEST_CASE("Selection keys, the stipple table and the empty routine", "[raster][scan]") {
  int32_t depth = 0;
  // Modes without a member, and 14 without a depth buffer.
  for (int32_t flags : {4, 1, 3, 0x22, 0})
    CHECK(CPB_SelectFlatSpan32(256, flags, &depth) == &CPB_EmptySpan);
  CHECK(CPB_SelectFlatSpan32(256, 14, nullptr) == CPB_FlatSpan32);
  CHECK(CPB_SelectFlatSpan16(256, 14 | kCPB_RenderStipple, &depth) == CPB_FlatSpan16ZTestWrite);
  CHECK(CPB_SelectFlatSpan8(100, 10, &depth) == CPB_FlatSpan8BlendZWrite);
  CHECK(CPB_SelectFlatSpan8(static_cast<uint32_t>(-5), 2, &depth) == CPB_FlatSpan8);
  CHECK(CPB_SelectFlatSpan16(5, 8, &depth) == CPB_FlatDepthWrite);
  CHECK(CPB_ChooseGouraudSpan(8, 256, 14, &depth) == &CPB_EmptySpan);
  CHECK(CPB_ChooseGouraudSpan(16, 256, 8, nullptr) == &CPB_EmptySpan);
  CHECK(CPB_GouraudSpans32Blend(12) == CPB_GouraudDepthTestWrite32);
  CHECK(CPB_GouraudSpans16Stipple(3) == &CPB_EmptySpan);

  // Stipple coverage of a 4 × 4 block per opacity.
  const struct {
    int32_t opacity, drawn;
  } cases[] = {{255, 16}, {248, 15}, {128, 8}, {9, 1}, {8, 0}};
  for (const auto& c : cases) {
    Target t(4, 4, 32);
    CPB_Scanner s;
    s.SetBitmap(&t.buffer);
    s.SetClip(nullptr);
    s.opacity = c.opacity;
    s.renderFlags = kCPB_RenderColour | kCPB_RenderStipple;
    s.SelectSpanRoutine();
    const float square[12] = {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0};
    const uint32_t order[4] = {0, 1, 2, 3};
    s.FillPolygon(square, order, 4, 0x00FFFFFF);
    int32_t drawn = 0;
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x)
        drawn += t.At32(x, y) != 0;
    INFO("opacity " << c.opacity);
    CHECK(drawn == c.drawn);
    if (c.opacity == 248)
      CHECK(t.At32(2, 1) == 0u);
  }

  // The empty routine neither draws nor moves the edges.
  CPB_Scanner s;
  s.edgeX[0] = 123;
  CHECK(CPB_EmptySpan(&s, 0, 1, 3, 9) == 9);
  CHECK(s.edgeX[0] == 123);
}

TEST_CASE("The edge walk covers pixel centres inside the polygon", "[raster][scan]") {
  SECTION("squares, shared edges and clipping") {
    Target t(16, 12, 32);
    CPB_Scanner s;
    s.SetBitmap(&t.buffer);
    s.SetClip(nullptr);
    s.renderFlags = kCPB_RenderColour;
    s.SelectSpanRoutine();
    const float squares[24] = {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0,  //
                               4, 0, 0, 8, 0, 0, 8, 4, 0, 4, 4, 0};
    const uint32_t first[4] = {0, 1, 2, 3}, second[4] = {4, 5, 6, 7};
    s.FillPolygon(squares, first, 4, 1);
    s.FillPolygon(squares, second, 4, 2);
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 16; ++x)
        CHECK(t.At32(x, y) == (y < 4 ? (x < 4 ? 1u : x < 8 ? 2u : 0u) : 0u));
    // Vertices wholly left of the clip rectangle give no edges.
    const float left[9] = {-5, 0, 0, -1, 10, 0, -3, 11, 0};
    const uint32_t tri[3] = {0, 1, 2};
    CHECK(s.SetupEdges(left, tri, 3) == 0u);
    // A vertex at y = 2.5 starts its edge at row 3.
    const float half[9] = {1, 2.5f, 0, 9, 2.5f, 0, 5, 9, 0};
    REQUIRE(s.SetupEdges(half, tri, 3) == 2u);
    CHECK(std::min(s.edgeFirstRow[0], s.edgeFirstRow[1]) == 3);
  }
  SECTION("hostile polygons are refused before anything is stored") {
    Target t(16, 16, 32);
    CPB_Scanner s;
    s.SetBitmap(&t.buffer);
    s.SetClip(nullptr);
    s.SelectSpanRoutine();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float bad[3][9] = {{nan, 1, 0, 5, 5, 0, 1, 9, 0},
                             {1e30f, 1, 0, 5, 5, 0, 1, 9, 0},
                             {1, -1e30f, 0, 5, 5, 0, 1, 9, 0}};
    const uint32_t tri[3] = {0, 1, 2};
    for (const auto& p : bad) {
      CHECK(s.SetupEdges(p, tri, 3) == 0u);
      s.FillPolygon(p, tri, 3, -1);
    }
    std::vector<float> many(600 * 3);
    std::vector<uint32_t> order(600);
    for (uint32_t i = 0; i < 600; ++i) {
      many[i * 3] = 8 + 6 * std::cos(i * 0.0104719755f);
      many[i * 3 + 1] = 8 + 6 * std::sin(i * 0.0104719755f);
      order[i] = i;
    }
    CHECK(s.SetupEdges(many.data(), order.data(), 600) == 0u);
    s.FillPolygon(many.data(), order.data(), 600, -1);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x)
        CHECK(t.At32(x, y) == 0u);
    // 512 sides still fill.
    s.FillPolygon(many.data(), order.data(), 512, -1);
    CHECK(t.At32(8, 8) != 0u);
  }
  SECTION("clip set-up and packing") {
    Target t(640, 480, 32);
    CPB_Scanner s;
    s.SetBitmap(&t.buffer);
    s.SetClip(nullptr);
    CPB_Rect r{-5, -5, 700, 500};
    s.SetClipRect(r);
    CHECK((r.left == 0 && r.top == 0 && r.right == 640 && r.bottom == 480));
    const float orange[3] = {1.0f, 0.5f, 0.0f}, quarter[3] = {0.25f, 0.9f, 0.9f};
    CHECK(CPB_PackPixel(32, orange) == 0x00FF8000);
    CHECK(CPB_PackPixel(8, quarter) == 64);
    CHECK(CPB_PackPixel(24, orange) == 0);
    s.SetBitmap(nullptr);
    s.SelectSpanRoutine();
    CHECK(s.spanRoutine == &CPB_EmptySpan);
  }
}

TEST_CASE("Equal depth: flat members keep the first, Gouraud members overwrite",
          "[raster][scan]") {
  for (const bool gouraud : {false, true}) {
    Target t(12, 12, 32);
    std::vector<int32_t> depths(144, INT32_MIN);
    CPB_ScannerGouraud s;
    s.SetBitmap(&t.buffer);
    s.SetClip(nullptr);
    s.depthBuffer = depths.data();
    s.renderFlags = 14;
    const float tri[9] = {1, 1, 0.5f, 11, 2, 0.5f, 4, 11, 0.5f};
    const uint32_t order[3] = {0, 1, 2};
    const uint32_t grey[3] = {0x404040, 0x404040, 0x404040},
                   white[3] = {0xF0F0F0, 0xF0F0F0, 0xF0F0F0};
    if (gouraud) {
      s.SelectSpanRoutine();
      s.FillTriangleGouraudPacked(tri, grey, order, 3);
      s.FillTriangleGouraudPacked(tri, white, order, 3);
      CHECK(t.At32(5, 5) == 0x00F0F0F0u);
    } else {
      s.CPB_Scanner::SelectSpanRoutine();
      s.FillPolygon(tri, order, 3, 0x404040);
      s.FillPolygon(tri, order, 3, 0xF0F0F0);
      CHECK(t.At32(5, 5) == 0x00404040u);
    }
  }
}

TEST_CASE("Gouraud scanners: packed clamps, fans and exact vertex colours", "[raster][scan]") {
  Target t(32, 32, 32);
  CPB_ScannerGouraud s;
  s.SetBitmap(&t.buffer);
  s.SetClip(nullptr);
  s.renderFlags = kCPB_RenderColour;
  s.SelectSpanRoutine();
  const float tri[9] = {2, 2, 0, 30, 3, 0, 5, 29, 0};
  const uint32_t order[3] = {0, 1, 2};
  const uint32_t packed[3] = {0x000000, 0xFFFFFF, 0x000000};
  s.FillTriangleGouraudPacked(tri, packed, order, 3);
  // No channel spills into its neighbour: every pixel is grey.
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const uint32_t p = t.At32(x, y);
      CHECK((p & 0xFF) == ((p >> 8) & 0xFF));
      CHECK((p & 0xFF) == ((p >> 16) & 0xFF));
    }
  // Channels of 1.0 stay at 255 instead of overflowing.
  Target u(16, 16, 32);
  s.SetBitmap(&u.buffer);
  const float ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  const float square[12] = {0, 0, 0, 16, 0, 0, 16, 16, 0, 0, 16, 0};
  const uint32_t quad[4] = {0, 1, 2, 3};
  const uint32_t colourIndex[4] = {0, 1, 2, 0};
  s.FillPolygonGouraud(square, ones, quad, colourIndex, 4);
  CHECK(u.At32(3, 12) == 0x00FFFFFFu);
  CHECK(u.At32(12, 3) == 0x00FFFFFFu);

  // 16-bit: a channel of 248 or more never spills into the next field.
  Target w(8, 8, 16, true, 9);
  CPB_Set16BitLayoutForFormat(9);
  s.SetBitmap(&w.buffer);
  const float bright[9] = {0.999f, 0.0f, 0.999f, 0.999f, 0.0f, 0.999f, 0.999f, 0.0f, 0.999f};
  const float sq8[12] = {0, 0, 0, 8, 0, 0, 8, 8, 0, 0, 8, 0};
  s.SelectSpanRoutine();
  s.FillPolygonGouraud(sq8, bright, quad, colourIndex, 4);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x)
      CHECK(w.At16(x, y) == 0x7C1Fu);

  s.SetBumpScale(0.5f);
  CHECK(s.bumpOffsets[0] == -14);
  CHECK(s.bumpOffsets[15] == 16);
  Target tex(256, 128, 32);
  s.SetTexture(&tex.buffer, false);
  CHECK((s.maskU == 255 && s.maskV == 127 && s.texelScaleU == 1.0f && s.texelScaleV == 0.5f));
}

TEST_CASE("Intensity and sketch scanners read ramps and bands", "[raster][scan]") {
  std::vector<uint32_t> ramp32(512);
  std::vector<uint16_t> ramp16(512);
  for (uint32_t i = 0; i < 512; ++i) {
    ramp32[i] = i;
    ramp16[i] = static_cast<uint16_t>(i);
  }
  const float square[12] = {0, 0, 0.5f, 8, 0, 0.5f, 8, 8, 0.5f, 0, 8, 0.5f};
  const uint32_t quad[4] = {0, 1, 2, 3};
  for (const int32_t bits : {16, 32}) {
    Target t(8, 8, bits);
    CPB_ScannerIntensity s;
    s.SetBitmap(&t.buffer);
    s.SetClip(nullptr);
    s.ramp32 = ramp32.data();
    s.ramp16 = ramp16.data();
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    s.FillPolygonIntensity(square, half, quad, nullptr, 4);
    CHECK((bits == 16 ? t.At16(4, 4) : t.At32(4, 4)) == 256u);
    // Intensities of 1.0 and more take the last entry, negative ones the first.
    const float over[4] = {1.5f, 1.5f, -0.5f, -0.5f};
    s.FillPolygonIntensity(square, over, quad, nullptr, 4);
    CHECK((bits == 16 ? t.At16(4, 0) : t.At32(4, 0)) == 511u);
    CHECK((bits == 16 ? t.At16(4, 7) : t.At32(4, 7)) == 0u);
  }

  const struct {
    float intensity;
    uint32_t expected;
  } bands[] = {{0.2f, 0xA}, {0.3f, 0xB}, {0.6f, 0xC}, {0.78f, 0xC}, {0.79f, 0xFFFFFF},
               {-0.1f, 0xC}};
  for (const auto& band : bands) {
    Target t(8, 8, 32);
    std::vector<int32_t> depths(64, INT32_MIN);
    CPB_ScannerSketch s;
    s.SetBitmap(&t.buffer);
    s.SetClip(nullptr);
    s.colourA = 0xA, s.colourB = 0xB, s.colourC = 0xC;
    const float level[4] = {band.intensity, band.intensity, band.intensity, band.intensity};
    s.FillPolygonIntensity(square, level, quad, nullptr, 4);
    CHECK(t.At32(4, 4) == 0u);  // no depth buffer: nothing
    s.depthBuffer = depths.data();
    s.FillPolygonIntensity(square, level, quad, nullptr, 4);
    INFO("intensity " << band.intensity);
    CHECK(t.At32(4, 4) == band.expected);
    t.Fill32(0);
    s.FillPolygonIntensity(square, level, quad, nullptr, 4);  // equal depth: unchanged
    CHECK(t.At32(4, 4) == 0u);
  }
}

TEST_CASE("Pick passes agree with a brute-force point-in-polygon test", "[raster][scan]") {
  std::mt19937 random(132);
  for (int32_t trial = 0; trial < 40; ++trial) {
    Target t(48, 40, 32);
    CPB_ScannerPick s;
    s.SetBitmap(&t.buffer);
    s.SetClip(nullptr);
    const std::vector<float> poly = convex_polygon(random, 48, 40);
    const uint32_t n = static_cast<uint32_t>(poly.size() / 3);
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i)
      order[i] = i;
    // The pixels whose centres lie inside (the left edge's centres excluded), by cross products.
    auto inside = [&](float px, float py) {
      bool pos = false, neg = false;
      for (uint32_t i = 0; i < n; ++i) {
        const float* a = &poly[i * 3];
        const float* b = &poly[((i + 1) % n) * 3];
        const double c = double(b[0] - a[0]) * (py - a[1]) - double(b[1] - a[1]) * (px - a[0]);
        pos |= c > 1e-3;
        neg |= c < -1e-3;
      }
      return !(pos && neg);
    };
    // Row spans.
    s.pickMode = 0;
    s.SelectSpanRoutine();
    s.FillPolygon(poly.data(), order.data(), n, 0);
    // Every pixel
    std::vector<int32_t> depths(48 * 40, INT32_MIN);
    CPB_ScannerPick all;
    all.SetBitmap(&t.buffer);
    all.SetClip(nullptr);
    all.allHits = 1;
    all.depthBuffer = depths.data();
    all.SelectSpanRoutine();
    all.FillPolygon(poly.data(), order.data(), n, 0);
    std::vector<uint8_t> hit(48 * 40, 0);
    for (int32_t i = 0; i < all.depthHits.Count(); ++i)
      hit[all.depthHits[i].y * 48 + all.depthHits[i].x] = 1;
    int32_t mismatches = 0;
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 48; ++x) {
        const bool in = inside(x + 0.5f, y + 0.5f);
        const bool spanned = y >= s.spanFirstRow && y < s.spanEndRow &&
                             x >= s.rowSpans[y].left && x < s.rowSpans[y].right;
        // Pixel centres within a hair of an edge may go either way.
        bool near = false;
        for (const float dx : {-0.01f, 0.01f})
          for (const float dy : {-0.01f, 0.01f})
            near |= inside(x + 0.5f + dx, y + 0.5f + dy) != in;
        if (!near)
          mismatches += (spanned != in) + (hit[y * 48 + x] != in);
      }
    INFO("trial " << trial);
    CHECK(mismatches == 0);
  }

  SECTION("single points, one hit per band, depth pairs") {
    Target t(16, 16, 32);
    CPB_ScannerPick s;
    s.SetBitmap(&t.buffer);
    s.SetClip(nullptr);
    s.pickId = 77;
    const float point[3] = {5.4f, 6.6f, 0.25f};
    const uint32_t one[1] = {0};
    s.FillPolygon(point, one, 1, 0);
    REQUIRE(s.hits.Count() == 1);
    CHECK((s.hits[0].id == 77 && s.hits[0].x == 5 && s.hits[0].y == 7 &&
           s.hits[0].depth == 1 << 25));
    const float outside[3] = {-3, 6, 0};
    s.FillPolygon(outside, one, 1, 0);
    CHECK(s.hits.Count() == 1);

    s.SelectSpanRoutine();
    const float tri[9] = {2, 1, 0, 14, 6, 0, 4, 14, 0};
    const uint32_t order[3] = {0, 1, 2};
    s.FillPolygon(tri, order, 3, 0);
    CHECK(s.hits.Count() == 3);  // two bands

    std::vector<int32_t> pairs(16 * 16 * 2, INT32_MIN);
    CPB_PixelBuffer pairBuffer;
    pairBuffer.Init(pairs.data(), 16 * 8, 16, 16, 64, 8, true, 0);
    s.pickMode = 2;
    s.depthPairs = &pairBuffer;
    s.SelectSpanRoutine();
    const float square[12] = {0, 0, 0, 16, 0, 0, 16, 16, 0, 0, 16, 0};
    const uint32_t quad[4] = {0, 1, 2, 3};
    for (const float depth : {0.1f, 0.3f, 0.2f}) {
      float layer[12];
      std::memcpy(layer, square, sizeof layer);
      layer[2] = layer[5] = layer[8] = layer[11] = depth;
      s.FillPolygon(layer, quad, 4, 0);
    }
    CHECK(pairs[(8 * 16 + 8) * 2] == CPB_ToFixed(0.3f, 27));
    CHECK(pairs[(8 * 16 + 8) * 2 + 1] == CPB_ToFixed(0.2f, 27));
  }
}
