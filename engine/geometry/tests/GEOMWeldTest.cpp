#include <catch2/catch.hpp>
#include <cmath>
#include <limits>
#include <vector>

#include "base/BMemBlock.h"
#include "engine/geometry/GEOMMeasure.h"
#include "engine/geometry/GEOMWeld.h"
#include "engine/geometry/tests/GeomFixtures.h"

namespace {

struct ToleranceScope {
  float saved = GEOM_GetWeldTolerance();
  explicit ToleranceScope(float t) { GEOM_SetWeldTolerance(t); }
  ~ToleranceScope() { GEOM_SetWeldTolerance(saved); }
};

// Live faces as corner lists.
std::vector<std::vector<int32_t>> live_faces(const GEOM& g) {
  std::vector<std::vector<int32_t>> out;
  for (int32_t e = 0; e < g.numbElems; ++e)
    if (!(g.Element(e)->flags & kGEOM_ElemDeleted)) out.push_back(corners_of(g, e));
  return out;
}

// Twice the area of the live faces' triangles, projected on z.
double live_area(const GEOM& g) {
  double sum = 0;
  for (const auto& f : live_faces(g)) {
    REQUIRE(f.size() == 3);
    const VERTEX a = g.verts[f[0]], b = g.verts[f[1]], c = g.verts[f[2]];
    const double z =
        (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
    CHECK(z >= -1e-9);  // no piece turns the other way
    sum += z;
  }
  return sum;
}

}  // namespace

TEST_CASE("welding within the tolerance, with keys, groups and hostile values", "[geometry]") {
  struct Case {
    const char* what;
    float tolerance;
    VERTEX second;
    VERTEX keyA, keyB;
    bool useKey;
    bool welds;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"5e-6 apart", 1e-5f, {1.000005f, 2.000005f, 3.000005f}, {}, {}, false, true},
      {"2e-5 apart", 1e-5f, {1.00002f, 2.00002f, 3.00002f}, {}, {}, false, false},
      {"keys differ", 1e-5f, {1, 2, 3}, {0, 0, 0}, {0, 0.1f, 0}, true, false},
      {"keys agree", 1e-5f, {1, 2, 3}, {0, 1, 0}, {0, 1, 0}, true, true},
      {"tolerance 0, equal", 0, {1, 2, 3}, {}, {}, false, true},
      {"tolerance 0, one step apart", 0, {std::nextafter(1.0f, 2.0f), 2, 3}, {}, {}, false, false},
      {"NaN", 1e-5f, {nan, 2, 3}, {}, {}, false, false},
  };
  for (const Case& c : cases) {
    INFO(c.what);
    ToleranceScope scope(c.tolerance);
    GeomPtr g = new_geom();
    add_vertex(*g, 1, 2, 3);
    add_vertex(*g, c.second.x, c.second.y, c.second.z);
    add_vertex(*g, 5, 5, 5);
    add_element(*g, kGEOM_Face2, {0, 2, 1});
    const VERTEX keys[3] = {c.keyA, c.keyB, VERTEX(0, 0, 0)};
    int32_t remap[3] = {-1, -1, -1};
    REQUIRE(GEOM_WeldVertices(g.get(), c.useKey ? keys : nullptr, nullptr, remap) == 0);
    CHECK(corners_of(*g, 0) == std::vector<int32_t>{0, 2, c.welds ? 0 : 1});
    if (!c.useKey) CHECK(remap[1] == (c.welds ? 0 : 1));
    CHECK(g->numbVerts == 3);  // nothing removed
  }

  SECTION("chains share one target; groups limit the corners; normals go") {
    ToleranceScope scope(1e-3f);
    GeomPtr g = parse_obj_text(
        "v 0 0 0\nv 0.0008 0 0\nv 0.0016 0 0\nv 1 1 1\nv 0.0016 0 0\n"
        "vn 0 0 1\nvn 0 1 0\ng a\nf 1//1 2//2 4//1\ng b\nf 3//2 4//1 5//2\n");
    REQUIRE(g);
    REQUIRE(g->numbVNormals > 1);
    REQUIRE(g->WeldGroupVertices(nullptr, "b") == 0);
    CHECK(corners_of(*g, 0) == std::vector<int32_t>{0, 1, 3});  // not in b: untouched
    CHECK(corners_of(*g, 1) == std::vector<int32_t>{0, 3, 0});  // 2 chains to 1, then to 0
    CHECK(g->numbVNormals == 1);
    for (int32_t c = 0; c < g->numbSets; ++c) CHECK(g->normalSets[c] == 0);
    int32_t remap[5];
    REQUIRE(g->WeldVertices(nullptr, remap) == 0);
    CHECK(std::vector<int32_t>(remap, remap + 5) == std::vector<int32_t>{0, 0, 0, 3, 0});
  }
  CHECK(GEOM_WeldVertices(nullptr, nullptr, nullptr, nullptr) == -1);
}

TEST_CASE("splitting polygons by cutting convex corners", "[geometry]") {
  auto pentagon = [] {
    GeomPtr g = new_geom();
    for (int i = 0; i < 5; ++i)
      add_vertex(*g, std::cos(6.2831853f * i / 5), std::sin(6.2831853f * i / 5), 0);
    add_element(*g, kGEOM_Face2, {0, 1, 2, 3, 4}, {"body"}, 0, 0);
    return g;
  };
  SECTION("a convex pentagon, limits 3 and 4, with records") {
    GeomPtr g = pentagon();
    VERTEX* records = static_cast<VERTEX*>(BMemBlockNewClear(1, sizeof(VERTEX), 0));
    records[0] = VERTEX(7);
    REQUIRE(g->SplitPolygons(3, &records));
    CHECK(live_faces(*g) == std::vector<std::vector<int32_t>>{{0, 1, 2}, {2, 3, 4}, {4, 0, 2}});
    CHECK((g->Element(0)->flags & kGEOM_ElemDeleted) != 0);
    REQUIRE(BMemBlockCount(records) == g->numbElems);
    CHECK(g->numbElems == 5);  // the pentagon, two cuts of a triangle and a rest
    for (int32_t e = 0; e < g->numbElems; ++e) CHECK(records[e].x == 7);
    CHECK(GEOM_ElementInGroup(g.get(), "body", 4));
    BMemBlockDispose(records);

    GeomPtr q = pentagon();
    REQUIRE(q->SplitPolygons(4, nullptr));
    CHECK(live_faces(*q) == std::vector<std::vector<int32_t>>{{0, 1, 2}, {2, 3, 4, 0}});
  }
  SECTION("lines, points and triangles stay; short texture ranges are dropped") {
    GeomPtr g = parse_obj_text(
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
        "l 1 2 3 4\np 1 2 3 4\nf 1 2 3\nf 1/1 2/2 3/3 4/4\nf 1 2 3 4\n");
    REQUIRE(g);
    REQUIRE(g->texGeom);
    g->texGeom->tElems[4].count = 3;  // shorter than the face
    const int32_t before = g->numbElems;
    REQUIRE(g->SplitPolygons(3, nullptr));
    CHECK(g->numbElems == before + 4);
    CHECK(corners_of(*g, 0).size() == 4);
    CHECK(corners_of(*g, 1).size() == 4);
    CHECK(corners_of(*g, 2) == std::vector<int32_t>{0, 1, 2});
    CHECK(g->texGeom->tElems[before].count == 3);      // the textured quad's pieces keep theirs
    CHECK(g->texGeom->tElems[before + 2].count == 0);  // the short range's pieces have none
  }
  SECTION("a polygon that is not convex: pieces never overlap") {
    GeomPtr g = new_geom();
    // An arrow: corner 0 is convex but its triangle would cover the reflex corner 3.
    for (const VERTEX& v :
         {VERTEX(0, 0, 0), VERTEX(4, 0, 0), VERTEX(4, 4, 0), VERTEX(2, 1, 0), VERTEX(0, 4, 0)})
      add_vertex(*g, v.x, v.y, v.z);
    add_element(*g, kGEOM_Face2, {1, 2, 3, 4, 0});
    REQUIRE(g->SplitPolygons(3, nullptr));
    CHECK(live_area(*g) == Approx(2 * 10.0));
  }
  SECTION("10,000 corners") {
    for (bool star : {false, true}) {
      INFO(star);
      GeomPtr g = new_geom();
      std::vector<int32_t> ring;
      double area2 = 0;
      const int n = 10000;
      for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n, r = star && i % 2 ? 0.5 : 1.0;
        ring.push_back(add_vertex(*g, float(r * std::cos(a)), float(r * std::sin(a)), 0));
      }
      for (int i = 0; i < n; ++i) {
        const VERTEX p = g->verts[i], q = g->verts[(i + 1) % n];
        area2 += double(p.x) * q.y - double(q.x) * p.y;
      }
      add_element(*g, kGEOM_Face2, ring);
      REQUIRE(g->SplitPolygons(3, nullptr));
      CHECK(live_faces(*g).size() == static_cast<size_t>(n - 2));
      CHECK(live_area(*g) == Approx(area2).epsilon(1e-3));
    }
  }
}
