// Gouraud triangles beside Mesa's llvmpipe (OSMesa, smooth shading): the same pixels covered
// away from the edges, where the two fill rules may differ, and colours within two levels.
#include "engine/raster/scan/CPB_ScannerShaded.h"

#include "RasterFixture.h"

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <catch2/catch.hpp>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

// OSMesa keeps the framebuffer of its first make-current until the process ends; the leak
// checker of sanitized builds is told so, and only about that library.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libOSMesa.so\n";
}

namespace {

constexpr int kSize = 64;

// Distance from (px, py) to the line through a and b.
float line_distance(float px, float py, const float* a, const float* b) {
  const float dx = b[0] - a[0], dy = b[1] - a[1];
  const float len = std::sqrt(dx * dx + dy * dy);
  return len > 0 ? std::fabs(dx * (py - a[1]) - dy * (px - a[0])) / len : 1e9f;
}

}  // namespace

TEST_CASE("Gouraud triangles agree with llvmpipe", "[raster][scan][mesa]") {
  setenv("LP_NUM_THREADS", "1", 1);
  std::vector<uint32_t> theirs(kSize * kSize);
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_BGRA, 0, 0, 0, nullptr);
  REQUIRE(context != nullptr);
  REQUIRE(OSMesaMakeCurrent(context, theirs.data(), GL_UNSIGNED_BYTE, kSize, kSize));
  OSMesaPixelStore(OSMESA_Y_UP, 0);  // row 0 on top, as the scanner's
  glViewport(0, 0, kSize, kSize);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kSize, kSize, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glShadeModel(GL_SMOOTH);
  glDisable(GL_DITHER);

  std::mt19937 random(141);
  std::uniform_real_distribution<float> coord(2.0f, kSize - 2.0f), unit(0.0f, 0.99f);
  int compared = 0;
  for (int trial = 0; trial < 30; ++trial) {
    float points[9], colours[9];
    for (int k = 0; k < 3; ++k) {
      points[3 * k] = coord(random);
      points[3 * k + 1] = coord(random);
      points[3 * k + 2] = 0.5f;
      for (int c = 0; c < 3; ++c)
        colours[3 * k + c] = unit(random);
    }
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < 3; ++k) {
      glColor3f(colours[3 * k], colours[3 * k + 1], colours[3 * k + 2]);
      glVertex2f(points[3 * k], points[3 * k + 1]);
    }
    glEnd();
    glFinish();

    Target ours(kSize, kSize, 32);
    CPB_ScannerGouraud s;
    s.SetBitmap(&ours.buffer);
    s.SetClip(nullptr);
    s.renderFlags = kCPB_RenderColour;
    s.SelectSpanRoutine();
    const uint32_t order[3] = {0, 1, 2};
    s.FillTriangleGouraud(points, colours, order, nullptr, 3);

    int coverageMisses = 0, colourMisses = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        float nearest = 1e9f;
        for (int k = 0; k < 3; ++k)
          nearest = std::fmin(nearest, line_distance(px, py, &points[3 * k], &points[3 * ((k + 1) % 3)]));
        if (nearest < 0.05f)
          continue;  // the fill rules differ along the edges
        const uint32_t a = ours.At32(x, y), b = theirs[y * kSize + x] & 0x00FFFFFFu;
        const bool inA = a != 0, inB = (theirs[y * kSize + x] >> 24) != 0 || b != 0;
        if (inA != inB) {
          ++coverageMisses;
          continue;
        }
        if (!inA || nearest < 1.0f)
          continue;  // colours are compared inside
        ++compared;
        for (int shift = 0; shift <= 16; shift += 8) {
          const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
          colourMisses += std::abs(ca - cb) > 2;
        }
      }
    INFO("trial " << trial);
    CHECK(coverageMisses == 0);
    CHECK(colourMisses == 0);
  }
  CHECK(compared > 3000);
  OSMesaDestroyContext(context);
}
