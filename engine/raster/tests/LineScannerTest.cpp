// The line scanner: its settings' numbers, the three line kinds in both axes and depths checked
// against the segment's own geometry, point markers with their depth rule, pick mode and
// hostile coordinates.
#include "engine/raster/2d/CPB_LineScanner.h"
#include "engine/raster/common/CPB_Pixel16Layout.h"

#include "RasterFixture.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

struct Scene {
  Target target;
  std::vector<int32_t> depths;
  CPB_LineScanner scanner;
  Scene(int32_t w, int32_t h, int32_t depth, uint32_t format = 0)
      : target(w, h, depth, true, format), depths(static_cast<size_t>(w * h), INT32_MIN) {
    CPB_Set16BitLayoutForFormat(format);
    scanner.target = &target.buffer;
    scanner.clipLeft = scanner.clipTop = 0;
    scanner.clipRight = w;
    scanner.clipBottom = h;
    scanner.SetColorRGB(0x00FFFFFF);
  }
  uint32_t At(int32_t x, int32_t y) const {
    return target.buffer.depth == 16 ? target.At16(x, y) : target.At32(x, y);
  }
  int32_t Drawn() const {
    int32_t n = 0;
    for (int32_t y = 0; y < target.buffer.height; ++y)
      for (int32_t x = 0; x < target.buffer.width; ++x)
        n += At(x, y) != 0;
    return n;
  }
};

double distance_to_segment(double px, double py, double ax, double ay, double bx, double by) {
  const double vx = bx - ax, vy = by - ay;
  const double len2 = vx * vx + vy * vy;
  double t = len2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / len2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double dx = ax + t * vx - px, dy = ay + t * vy - py;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

TEST_CASE("Line scanner settings give the documented numbers", "[raster][line]") {
  CPB_LineScanner s;
  s.SetColor(1.0f, 0.5f, 0.0f);
  CHECK(s.colour == 0x00FF8000u);
  s.SetColor(-0.2f, 2.0f, 0.999f);
  CHECK(s.colour == 0x0000FFFFu);

  s.SetOpacity(128);
  CHECK(s.alphaTable[256] == 128);
  CHECK(s.alphaTable[255] == 127);
  CHECK(s.alphaTable5[32] == 16);
  s.alphaTable[100] = 7;  // a repeated opacity leaves the tables alone
  s.SetOpacity(128);
  CHECK(s.alphaTable[100] == 7);
  s.SetOpacity(300);
  CHECK(s.opacity == 256);
  CHECK(s.alphaTable[256] == 255);
  CHECK(s.alphaTable[128] == 128);

  CHECK(CPB_LineScanner::FastReciprocal(0.5f) == 1.0f / 0.53125f);
  CHECK(CPB_LineScanner::FastReciprocal(0.0f) == 32.0f);
  CHECK(CPB_LineScanner::FastReciprocal(100.0f) == 1.0f / 100.0f);
  CHECK(CPB_LineScanner::BitLength(0) == 0);
  CHECK(CPB_LineScanner::BitLength(1) == 1);
  CHECK(CPB_LineScanner::BitLength(8) == 4);
  CHECK(CPB_LineScanner::FixedFloor(-0.25f) == -1);
  CHECK(CPB_LineScanner::FixedFloor(-30000.5f) == -30000);

  // A channel at the top of its range packs to 31 at every dither position; below zero to 0.
  CPB_Set16BitLayoutForFormat(12);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      CHECK(CPB_LineScanner::PackDithered16(x, y, 0x1FFFFFF, 0x1FFFFFF, 0x1FFFFFF, 20) ==
            (31u << 11 | 31u << 6 | 31u));
      CHECK(CPB_LineScanner::PackDithered16(x, y, -0x100000, 0, 0, 20) == 0u);
    }
  CPB_Set16BitLayoutForFormat(0);

  // Only power-of-two textures are kept.
  Target tex(4, 8, 32), odd(3, 8, 32);
  s.SetTexture(&tex.buffer, 0);
  CHECK((s.texture == &tex.buffer && s.uMask == 3 && s.vMask == 7));
  s.SetTexture(&odd.buffer, 0);
  CHECK((s.texture == nullptr && s.storedTexture == nullptr));
}

TEST_CASE("A horizontal anti-aliased line covers its columns, the last one not at all",
          "[raster][line]") {
  Scene scene(12, 12, 32);
  scene.scanner.DrawLine2d(2.0f, 5.5f, 6.0f, 5.5f);
  for (int32_t x = 0; x < 12; ++x) {
    INFO("column " << x);
    const bool covered = x >= 2 && x <= 5;
    CHECK((scene.At(x, 5) != 0) == covered);
    CHECK(scene.At(x, 4) == 0);
    CHECK(scene.At(x, 6) == 0);
  }
  CHECK(scene.At(2, 5) == scene.At(4, 5));
}

TEST_CASE("Lines stay on their segment in every kind, axis and depth", "[raster][line]") {
  enum Kind { k2d, kDepth, kShaded };
  std::mt19937 random(62);
  std::uniform_real_distribution<float> coord(-10.0f, 50.0f);
  for (int32_t depth : {16, 32})
    for (Kind kind : {k2d, kDepth, kShaded})
      for (uint8_t aa : {0, 1})
        for (int32_t trial = 0; trial < 40; ++trial) {
          Scene scene(40, 30, depth, depth == 16 ? 12 : 0);
          scene.scanner.antialias = aa;
          scene.scanner.clipLeft = 3;
          scene.scanner.clipTop = 2;
          scene.scanner.clipRight = 36;
          scene.scanner.clipBottom = 27;
          const float p0[3] = {coord(random), coord(random), 0.5f};
          const float p1[3] = {coord(random), coord(random), 0.5f};
          const float white[3] = {1, 1, 1};
          if (kind == k2d) {
            scene.scanner.DrawLine2d(p0[0], p0[1], p1[0], p1[1]);
          } else if (kind == kDepth) {
            scene.scanner.depthBuffer = scene.depths.data();
            scene.scanner.depthWrite = 1;
            scene.scanner.DrawLine3d(p0, p1);
          } else {
            scene.scanner.DrawLineShaded(p0, white, p1, white);
          }
          INFO("depth " << depth << " kind " << kind << " aa " << int(aa) << " line (" << p0[0]
                        << "," << p0[1] << ")-(" << p1[0] << "," << p1[1] << ")");
          int32_t outside = 0, far = 0, drawn = 0;
          for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) {
              if (scene.At(x, y) == 0)
                continue;
              ++drawn;
              // Depth lines skip the clip tests inside the quick box: one pixel more.
              const int32_t slack = kind == kDepth ? 1 : 0;
              if (x < 3 || x >= 36 + slack || y < 2 || y >= 27 + slack)
                ++outside;
              if (distance_to_segment(x + 0.5, y + 0.5, p0[0], p0[1], p1[0], p1[1]) > 1.75)
                ++far;
            }
          CHECK(outside == 0);
          CHECK(far == 0);
          // A line that crosses the clip rectangle for several pixels leaves pixels.
          float a[3] = {p0[0], p0[1], 0}, b[3] = {p1[0], p1[1], 0};
          CPB_LineScanner probe;
          probe.clipLeft = 5, probe.clipTop = 4, probe.clipRight = 34, probe.clipBottom = 25;
          if (probe.ClipLineShaded(a, b, nullptr, nullptr, nullptr, nullptr) &&
              std::hypot(a[0] - b[0], a[1] - b[1]) > 3.0f)
            CHECK(drawn > 0);
        }
}

TEST_CASE("Depth lines test and optionally write the depth buffer", "[raster][line]") {
  for (int32_t depth : {16, 32}) {
    Scene scene(20, 20, depth);
    scene.scanner.depthBuffer = scene.depths.data();
    const int32_t nearer = 1 << 28;
    for (int32_t x = 0; x < 20; ++x)
      scene.depths[10 * 20 + x] = nearer;  // row 10 is held by something nearer
    const float a[3] = {2.0f, 10.0f, 0.5f}, b[3] = {17.0f, 10.0f, 0.5f};
    scene.scanner.antialias = 0;
    scene.scanner.DrawLine3d(a, b);
    CHECK(scene.Drawn() == 0);
    const std::vector<int32_t> kept = scene.depths;
    const float c[3] = {2.0f, 5.0f, 0.5f}, d[3] = {17.0f, 5.0f, 0.5f};
    scene.scanner.DrawLine3d(c, d);
    CHECK(scene.Drawn() > 10);
    CHECK(scene.depths == kept);  // depth write off
    scene.scanner.depthWrite = 1;
    const float e[3] = {2.0f, 14.0f, 0.5f}, f[3] = {17.0f, 14.0f, 0.5f};
    scene.scanner.DrawLine3d(e, f);
    CHECK(scene.depths[14 * 20 + 8] == (1 << 26) + (depth == 32 ? 600 : 0));
  }
}

TEST_CASE("Shaded lines interpolate colour; textured lines sample their texture",
          "[raster][line]") {
  Scene scene(40, 10, 32);
  scene.scanner.antialias = 0;
  const float p0[3] = {2.0f, 4.5f, 0}, p1[3] = {38.0f, 4.5f, 0};
  const float red[3] = {1, 0, 0}, blue[3] = {0, 0, 1};
  scene.scanner.DrawLineShaded(p0, red, p1, blue);
  const uint32_t first = scene.At(2, 4), mid = scene.At(20, 4), last = scene.At(37, 4);
  CHECK((first >> 16 & 0xFF) > 240);
  CHECK((first & 0xFF) < 10);
  CHECK((last & 0xFF) > 240);
  CHECK((mid >> 16 & 0xFF) > 100);
  CHECK((mid & 0xFF) > 100);

  Target texture(2, 2, 32);
  texture.Fill32(0x00123456);
  scene.scanner.SetTexture(&texture.buffer, 0);
  const float uv0[3] = {0, 0, 0}, uv1[3] = {1, 1, 0};
  const float q0[3] = {2.0f, 7.5f, 0}, q1[3] = {38.0f, 7.5f, 0};
  scene.scanner.DrawLineShaded(q0, uv0, q1, uv1);
  CHECK(scene.At(10, 7) == 0x00123456u);
}

TEST_CASE("Point markers: shape, clip margin and the depth rule", "[raster][line]") {
  Scene scene(16, 16, 32);
  scene.scanner.SetColorRGB(0x00FF0000);
  scene.scanner.DrawPoint2d(8.5f, 8.5f);
  CHECK(scene.At(7, 7) == 0x00FF0000u);
  CHECK(scene.At(9, 9) == 0x00FF0000u);
  CHECK(scene.At(8, 6) == 0x003F0000u);  // arm blended by 64/256
  CHECK(scene.At(10, 8) == 0x003F0000u);
  CHECK(scene.At(9, 6) == 0u);
  CHECK(scene.Drawn() == 13);

  Scene edge(16, 16, 32);
  edge.scanner.clipLeft = 4;
  edge.scanner.DrawPoint2d(5.5f, 8.5f);  // ix = left + 1
  CHECK(edge.Drawn() == 0);

  Scene deep(16, 16, 32);
  deep.scanner.depthBuffer = deep.depths.data();
  std::fill(deep.depths.begin(), deep.depths.end(), 1 << 28);
  const float p[3] = {8.5f, 8.5f, 0.5f};
  deep.scanner.DrawPoint3d(p);
  CHECK(deep.Drawn() == 0);
  deep.depths[9 * 16 + 9] = 0;  // one of the nine is farther
  deep.scanner.DrawPoint3d(p);
  CHECK(deep.Drawn() == 13);
  for (int32_t y = 7; y <= 9; ++y)
    for (int32_t x = 7; x <= 9; ++x)
      CHECK(deep.depths[y * 16 + x] == (1 << 26) + 600);
}

TEST_CASE("Pick mode reports where a line enters and points under the cursor", "[raster][line]") {
  Scene scene(20, 20, 32);
  struct Hit {
    int32_t depth, x, y;
  };
  std::vector<Hit> hits;
  scene.scanner.pickMode = 1;
  scene.scanner.pickData = reinterpret_cast<intptr_t>(&hits);
  scene.scanner.pickCallback = [](int32_t depth, intptr_t data, int32_t x, int32_t y, intptr_t) {
    reinterpret_cast<std::vector<Hit>*>(data)->push_back({depth, x, y});
  };
  scene.scanner.clipLeft = 5, scene.scanner.clipRight = 15;
  scene.scanner.clipTop = 5, scene.scanner.clipBottom = 15;
  const float a[3] = {10.0f, 10.0f, 0.25f}, b[3] = {30.0f, 10.0f, 0.25f};
  scene.scanner.depthBuffer = scene.depths.data();
  scene.scanner.DrawLine3d(a, b);
  REQUIRE(hits.size() == 1);
  CHECK(hits[0].x == 15);  // the inside end point was exchanged with the clipped one
  CHECK(hits[0].depth == 1 << 25);
  scene.scanner.DrawLine2d(0, 0, 2, 2);  // wholly outside
  CHECK(hits.size() == 1);
  scene.scanner.DrawPoint2d(12.7f, 6.2f);
  REQUIRE(hits.size() == 2);
  CHECK((hits[1].x == 12 && hits[1].y == 6 && hits[1].depth == 0));
  CHECK(scene.Drawn() == 0);
}

TEST_CASE("Hostile lines and points draw nothing outside the target", "[raster][line]") {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float cases[][4] = {
      {nan, 5, 10, 10}, {5, 5, inf, 5}, {-1e30f, 3, 1e30f, 7}, {3, -1e30f, 7, 1e30f},
      {10.5f, 10.5f, 10.5f, 10.5f}, {-40, 2, -20, 30},
  };
  for (int32_t depth : {16, 32})
    for (const auto& c : cases) {
      Scene scene(24, 24, depth);
      // The owner's clip rectangle may exceed the target; pixels must still stay inside.
      scene.scanner.clipLeft = -50, scene.scanner.clipTop = -50;
      scene.scanner.clipRight = 500, scene.scanner.clipBottom = 500;
      scene.scanner.DrawLine2d(c[0], c[1], c[2], c[3]);
      const float p0[3] = {c[0], c[1], 0.5f}, p1[3] = {c[2], c[3], 0.5f};
      scene.scanner.DrawLineShaded(p0, p0, p1, p1);
      const bool zeroLength = c[0] == c[2] && c[1] == c[3];
      if (zeroLength || c[0] == -40)
        CHECK(scene.Drawn() == 0);
      const float q1[3] = {c[2], c[3], nan};
      scene.scanner.depthBuffer = scene.depths.data();
      scene.scanner.DrawLine3d(p0, q1);
      scene.scanner.DrawLine3dCoords(c[0], c[1], 0.5f, c[2], c[3], 0.5f);
      scene.scanner.DrawPoint2d(c[0], c[1]);
      scene.scanner.DrawPoint2d(23.0f, 23.0f);
    }
}
