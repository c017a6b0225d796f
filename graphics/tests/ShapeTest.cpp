#include "graphics/QK_Graphics.h"

#include "TestImage_p.h"

#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_u.h>
#include <catch2/catch.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace {

// The outlines of fixtures/shapes.txt, by name, as token lists.
std::map<std::string, std::vector<std::string>> read_shapes() {
  std::ifstream in(std::string(KIVO_TEST_SOURCE_DIR) + "/fixtures/shapes.txt");
  std::map<std::string, std::vector<std::string>> out;
  std::string line, name;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream words(line);
    std::string w;
    words >> w;
    if (w == "shape") {
      words >> name;
      continue;
    }
    out[name].push_back(w);
    while (words >> w)
      out[name].push_back(w);
  }
  return out;
}

// Adds the outline to the shape being built, in world units of an identity pixel view.
void add_outline(QK_Graphics& g, const std::vector<std::string>& t) {
  QK_Vector2 start, pen;
  auto num = [&](size_t i) { return std::stof(t[i]); };
  for (size_t i = 0; i < t.size();) {
    if (t[i] == "M") {
      start = pen = QK_Vector2(num(i + 1), num(i + 2));
      i += 3;
    } else if (t[i] == "L") {
      const QK_Vector2 q(num(i + 1), num(i + 2));
      g.AddLine(pen.x, pen.y, q.x, q.y);
      pen = q;
      i += 3;
    } else if (t[i] == "C") {
      const QK_Vector2 c[4] = {pen, {num(i + 1), num(i + 2)}, {num(i + 3), num(i + 4)}, {num(i + 5), num(i + 6)}};
      g.AddBezier(c);
      pen = c[3];
      i += 7;
    } else {  // Z
      if (pen != start)
        g.AddLine(pen.x, pen.y, start.x, start.y);
      pen = start;
      i += 1;
    }
  }
}

TestImage draw(const std::vector<std::string>& outline, bool smoothing, bool precise) {
  TestImage img(64, 64);
  QK_Graphics g(img.buf);
  g.BeginDraw();
  g.SetColorRGBA(255, 255, 255, 255);
  g.SetSmoothing(smoothing);
  g.SetPreciseSmoothing(precise);
  g.SetBezierTolerance(0.25f);
  g.BeginShape();
  add_outline(g, outline);
  (void)g.EndShape();
  return img;
}




}  // namespace

TEST_CASE("aliased even-odd fills match Cairo's, up to one pixel per edge on slants", "[graphics][shape]") {
  const auto shapes = read_shapes();
  REQUIRE(shapes.size() == 3);
  for (const auto& [name, outline] : shapes) {
    INFO(name);
    const TestImage want = LoadFixture("fill_" + name + "_aliased.png");
    REQUIRE(want.buf.width == 64);
    const TestImage got = draw(outline, false, false);
    // The crossing of a row is taken at the row's top (y = i), and at the middle of an edge less
    // than a row high, so slanted edges may stray by half their run per row.
    std::vector<int> slack(64, 0);
    QK_Vector2 start, pen;
    for (size_t i = 0; i < outline.size();) {
      QK_Vector2 q = start;
      const std::string& t = outline[i];
      if (t == "M" || t == "L")
        q = QK_Vector2(std::stof(outline[i + 1]), std::stof(outline[i + 2]));
      if (t != "M" && t != "C") {
        const float dy = std::fabs(q.y - pen.y), dx = std::fabs(q.x - pen.x);
        const float run = dy < 1.0f ? dx : dx / dy * 0.5f;
        for (int y = 0; y < 64; ++y)
          if (y + 0.5f > std::min(pen.y, q.y) - 1.0f && y + 0.5f <= std::max(pen.y, q.y) + 1.0f)
            slack[y] += int(std::ceil(run));
      }
      if (t == "M")
        start = q;
      if (t == "C")
        q = QK_Vector2(std::stof(outline[i + 5]), std::stof(outline[i + 6]));
      pen = q;
      i += t == "M" || t == "L" ? 3 : t == "C" ? 7 : 1;
    }
    int total = 0;
    for (int y = 0; y < 64; ++y) {
      int diff = 0, transitions = 0;
      for (int x = 0; x < 64; ++x) {
        const bool a = got.Get(x, y).a > 0, b = want.Get(x, y).r > 0;
        diff += a != b;
        if (x > 0)
          transitions += (want.Get(x, y).r > 0) != (want.Get(x - 1, y).r > 0);
      }
      INFO("row " << y);
      if (name == "lshape")
        CHECK(diff == 0);
      else
        CHECK(diff <= std::max(transitions, 2) + slack[y]);
      total += diff;
    }
    if (name == "lshape")
      CHECK(total == 0);
  }
}

namespace {
const uint8_t kTable[256] = {
      0,   0,   1,   1,   2,   2,   3,   4,   4,   5,   5,   6,   7,   7,   8,   8,   9,   10,  10,  11,  11,  12,
      13,  13,  14,  14,  15,  16,  16,  17,  18,  18,  19,  19,  20,  21,  21,  22,  22,  23,  24,  24,  25,  25,
      26,  27,  27,  28,  29,  29,  30,  30,  31,  32,  32,  33,  34,  34,  35,  36,  36,  37,  37,  38,  39,  39,
      40,  41,  41,  42,  43,  43,  44,  45,  45,  46,  47,  47,  48,  49,  49,  50,  51,  51,  52,  53,  53,  54,
      55,  55,  56,  57,  57,  58,  59,  60,  60,  61,  62,  62,  63,  64,  65,  65,  66,  67,  68,  68,  69,  70,
      71,  71,  72,  73,  74,  74,  75,  76,  77,  78,  78,  79,  80,  81,  82,  83,  83,  84,  85,  86,  87,  88,
      89,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 101, 102, 103, 104, 105, 106, 107, 108,
      109, 110, 111, 112, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 126, 127, 128, 129, 130, 131, 132,
      134, 135, 136, 137, 139, 140, 141, 142, 144, 145, 146, 147, 149, 150, 151, 153, 154, 155, 157, 158, 159, 161,
      162, 164, 165, 166, 168, 169, 171, 172, 174, 175, 177, 178, 180, 181, 183, 184, 186, 188, 189, 191, 192, 194,
      195, 197, 199, 200, 202, 204, 205, 207, 209, 210, 212, 214, 215, 217, 219, 220, 222, 224, 225, 227, 229, 230,
      232, 234, 236, 237, 239, 241, 242, 244, 246, 248, 249, 251, 253, 255};

struct GammaTable {
  double operator()(double x) const { return kTable[std::clamp(int(x * 255.0 + 0.5), 0, 255)] / 255.0; }
};

// The outline's straight edges rasterised by plain Anti-Grain Geometry with the same table, as
// the alpha a white fill over transparent black receives.
TestImage agg_reference(const std::vector<std::string>& t) {
  agg::rasterizer_scanline_aa<> ras;
  ras.filling_rule(agg::fill_even_odd);
  ras.gamma(GammaTable());
  for (size_t i = 0; i < t.size();) {
    if (t[i] == "M" || t[i] == "L") {
      const int x = int(std::stof(t[i + 1]) * 256.0f), y = int(std::stof(t[i + 2]) * 256.0f);
      if (t[i] == "M")
        ras.move_to(x, y);
      else
        ras.line_to(x, y);
      i += 3;
    } else {
      ras.close_polygon();
      i += 1;
    }
  }
  TestImage out(64, 64);
  agg::scanline_u8 sl;
  if (ras.rewind_scanlines()) {
    sl.reset(ras.min_x(), ras.max_x());
    while (ras.sweep_scanline(sl)) {
      unsigned n = sl.num_spans();
      for (auto span = sl.begin(); n > 0; --n, ++span)
        for (int k = 0; k < span->len; ++k) {
          const int cover = span->covers[k];
          out.Set(span->x + k, sl.y(), rgb_color{0, 0, 0, uint8_t(cover == 255 ? 255 : (255 * cover * 255) >> 16)});
        }
    }
  }
  return out;
}

}  // namespace

TEST_CASE("precise smoothing of straight edges equals plain Anti-Grain Geometry", "[graphics][shape]") {
  const auto shapes = read_shapes();
  for (const char* name : {"lshape", "star"}) {
    INFO(name);
    const TestImage want = agg_reference(shapes.at(name));
    const TestImage got = draw(shapes.at(name), true, true);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        REQUIRE(int(got.Get(x, y).a) == int(want.Get(x, y).a));
  }
}

TEST_CASE("precise smoothing matches Cairo's coverage through the coverage table", "[graphics][shape]") {
  for (const auto& [name, outline] : read_shapes()) {
    INFO(name);
    const TestImage want = LoadFixture("fill_" + name + "_smooth.png");
    const TestImage got = draw(outline, true, true);
    int worst = 0, edges = 0;
    long sum = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const int cover = want.Get(x, y).r;
        const int expect = kTable[cover];
        const int have = got.Get(x, y).a;
        if (cover == 0 || cover == 255) {
          // Interiors are exact; pixels next to an edge may hold a sliver Cairo does not see.
          bool nearEdge = false;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int nx = std::clamp(x + dx, 0, 63), ny = std::clamp(y + dy, 0, 63);
              const int n = want.Get(nx, ny).r;
              nearEdge = nearEdge || (n != cover);
            }
          if (!nearEdge) {
            REQUIRE(have == expect);
            continue;
          }
        }
        ++edges;
        sum += std::abs(have - expect);
        worst = std::max(worst, std::abs(have - expect));
      }
    // Cairo's rasteriser samples a 15 x 17 grid per pixel, so its edge coverage is quantised in
    // steps of about 1/16 that the table's steepest part stretches to some 25 levels.
    CHECK(worst <= 26);
    CHECK(static_cast<double>(sum) / edges < 3.0);
  }
}

TEST_CASE("even-odd fill of the row crossing table", "[graphics][shape]") {
  TestImage img(16, 16);
  QK_Graphics g(img.buf);
  g.BeginDraw();
  SECTION("an outline closed around x -1..10, y 0..10 fills x 0..10, rows 0..9") {
    g.BeginShape();
    g.AddLine(-1, 0, 10, 0);
    g.AddLine(10, 0, 10, 10);
    g.AddLine(10, 10, -1, 10);
    g.AddLine(-1, 10, -1, 0);
    CHECK(g.EndShape());
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        REQUIRE((img.Get(x, y).a == 255) == (x <= 10 && y <= 9));
  }
  SECTION("an edge covers the rows whose centres it spans") {
    g.BeginShape();
    g.AddLine(0.2f, 0.4f, 0.2f, 10.6f);
    g.AddLine(4.2f, 0.0f, 4.2f, 10.0f);
    CHECK_FALSE(g.EndShape());  // row 10 holds one crossing
    CHECK(img.Get(1, 0).a == 255);
    CHECK(img.Get(1, 9).a == 255);
    CHECK(img.Get(1, 10).a == 0);
  }
  SECTION("an empty shape and a lone edge") {
    g.BeginShape();
    CHECK(g.EndShape());
    g.BeginShape();
    g.AddLine(3, 0, 3, 9);
    CHECK_FALSE(g.EndShape());
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        REQUIRE(img.Get(x, y).a == 0);
  }
  SECTION("translucent colours blend, stipple writes a checkerboard") {
    g.SetColorRGBA(255, 0, 0, 128);
    g.BeginShape();
    g.AddLine(0, 0, 0, 8);
    g.AddLine(8, 0, 8, 8);
    (void)g.EndShape();
    CHECK(img.Get(3, 3) == rgb_color{128, 0, 0, 128});
    g.SetColorRGBA(0, 0, 255, 255);
    g.SetMaskingMode(2);
    (void)g.EndShape();  // the same crossings, stippled
    CHECK(img.Get(1, 0).b == 255);
    CHECK(img.Get(4, 0).b == 0);
    CHECK(img.Get(4, 4).b == 255);
  }
}

TEST_CASE("open outlines raise the open-shape flag of this thread", "[graphics][shape]") {
  TestImage img(8, 8);
  QK_Graphics g(img.buf);
  g.BeginDraw();
  g.SetMaskingMode(2);
  QK_OpenShapeFlag() = false;
  g.BeginShape();
  g.AddLine(2, 0, 2, 5);
  (void)g.EndShape();
  CHECK(QK_OpenShapeFlag());
  bool other = true;
  std::thread([&] { other = QK_OpenShapeFlag(); }).join();
  CHECK_FALSE(other);
  QK_OpenShapeFlag() = false;
}

TEST_CASE("masks limit later fills to earlier shapes", "[graphics][shape]") {
  TestImage img(16, 16);
  QK_Graphics g(img.buf);
  g.BeginDraw();
  g.PushMask(false);
  g.SetMaskingMode(12);  // drawn and added to the mask
  g.SetColorRGBA(255, 0, 0, 255);
  g.FillRect(QK_Rect(0, 0, 7, 15));
  g.SetMaskingMode(4);
  g.SetColorRGBA(0, 255, 0, 255);
  g.FillRect(QK_Rect(4, 0, 15, 15));
  CHECK(img.Get(2, 2) == rgb_color{255, 0, 0, 255});
  CHECK(img.Get(5, 2) == rgb_color{0, 255, 0, 255});
  CHECK(img.Get(10, 2).a == 0);
  g.SetMaskingMode(16);  // removed from the mask, invisibly
  g.FillRect(QK_Rect(0, 0, 1, 15));
  g.SetMaskingMode(4);
  g.SetColorRGBA(0, 0, 255, 255);
  g.FillRect(QK_Rect(0, 0, 15, 15));
  CHECK(img.Get(0, 0) == rgb_color{255, 0, 0, 255});
  CHECK(img.Get(3, 0) == rgb_color{0, 0, 255, 255});
  for (int i = 0; i < 9; ++i)
    g.PushMask(true);
  CHECK(g.MaskLevels() == 8);
  g.SetMaskingMode(12);
  for (int i = 0; i < 9; ++i)
    g.PopMask();
  CHECK(g.MaskLevels() == 0);
  CHECK(g.MaskingMode() == 1);
}

TEST_CASE("shapes behind the eye are clipped at the near plane", "[graphics][shape]") {
  TestImage img(32, 32);
  QK_Graphics g(img.buf);
  g.BeginDraw();
  // A projection that puts points with x > 20 behind the eye (w - z < 0).
  QK_Matrix m;
  m.m[3] = -0.05f;  // w = 1 - 0.05 x
  g.ApplyMatrix(m);
  g.SetPreciseSmoothing(true);
  const QK_Vector2 curve[4] = {{2, 2}, {60, 2}, {60, 24}, {2, 24}};
  const QK_Vector2 side[4] = {{2, 24}, {2, 16}, {2, 10}, {2, 2}};
  g.BeginShape();
  g.AddBezier(curve);
  g.AddBezier(side);
  CHECK(g.EndShape());  // clipped shapes report success
  CHECK(g.PreciseSmoothing());
  int covered = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      covered += img.Get(x, y).a > 0;
  CHECK(img.Get(5, 16).a > 0);
  CHECK(covered > 300);
}

TEST_CASE("precise smoothing chains curves given out of order or reversed", "[graphics][shape]") {
  const QK_Vector2 c = {20, 20};
  const float r = 12, k = r * 9 / 16;
  QK_Vector2 arcs[4][4] = {{{c.x - r, c.y}, {c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r}},
                           {{c.x, c.y - r}, {c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y}},
                           {{c.x + r, c.y}, {c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r}},
                           {{c.x, c.y + r}, {c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y}}};
  auto fill = [&](const std::vector<int>& order, bool reverseSecond) {
    TestImage img(40, 40);
    QK_Graphics g(img.buf);
    g.BeginDraw();
    g.SetColorRGBA(255, 255, 255, 255);
    g.SetSmoothing(true);
    g.SetPreciseSmoothing(true);
    g.BeginShape();
    for (size_t i = 0; i < order.size(); ++i) {
      QK_Vector2 a[4];
      std::copy(arcs[order[i]], arcs[order[i]] + 4, a);
      if (reverseSecond && i == 1)
        std::reverse(a, a + 4);
      g.AddBezier(a);
    }
    (void)g.EndShape();
    return img.bytes;
  };
  const std::vector<uint8_t> ordered = fill({0, 1, 2, 3}, false);
  CHECK(fill({0, 2, 1, 3}, false) == ordered);
  CHECK(fill({2, 0, 3, 1}, true) == ordered);
  TestImage probe(40, 40);
  probe.bytes = ordered;
  CHECK(probe.Get(20, 20).a == 255);
  CHECK(probe.Get(2, 2).a == 0);
}
