#include <catch2/catch.hpp>
#include <cmath>
#include <vector>

#include "engine/geometry/GEOMTubes.h"
#include "engine/geometry/tests/GeomFixtures.h"

namespace {
float distance(const VERTEX& a, const VERTEX& b) {
  return VERTEX(a.x - b.x, a.y - b.y, a.z - b.z).Length();
}
}  // namespace

TEST_CASE("lines become tubes", "[geometry]") {
  GeomPtr g = new_geom();
  for (int i = 0; i < 5; ++i) add_vertex(*g, 0, 0, static_cast<float>(i));
  add_vertex(*g, 7, 7, 7);
  add_element(*g, kGEOM_Line, {0, 1, 2, 3, 4}, {}, 0, 0);  // 5 corners
  add_element(*g, kGEOM_Line, {0, 1});                     // 2 corners
  add_element(*g, kGEOM_Point, {0, 1, 2});
  add_element(*g, kGEOM_Face2, {0, 1, 5});
  add_element(*g, kGEOM_Line, {2, 3}, {}, kGEOM_ElemDeleted);
  add_element(*g, kGEOM_Line, {4});
  GEOM* raw = nullptr;
  REQUIRE(GEOM_LinesToTubes(g.get(), 0.02f, 0, 3, true, true, &raw, false) == 0);
  GeomPtr tubes(raw);
  CHECK(tubes->numbVerts == 7 * 3);
  CHECK(tubes->numbElems == 5 * 3);
  REQUIRE(tubes->texGeom);
  CHECK(tubes->texGeom->numTVerts == 0);  // no source texture coordinates: left empty
  // Ring radii of the first line run 0.01, 0.008, ... ; its last ring is closed at the end.
  const float radii[4] = {0.01f, 0.008f, 0.006f, 0.004f};
  for (int w = 0; w < 4; ++w)
    for (int j = 0; j < 3; ++j)
      CHECK(distance(tubes->verts[3 * w + j], VERTEX(0, 0, float(w))) == Approx(radii[w]));
  for (int j = 0; j < 3; ++j) CHECK(distance(tubes->verts[12 + j], VERTEX(0, 0, 4)) == 0);
  CHECK(corners_of(*tubes, 0) == std::vector<int32_t>{0, 1, 4, 3});
  CHECK(corners_of(*tubes, 2) == std::vector<int32_t>{2, 0, 3, 5});

  SECTION("open ends, equal diameters, the surface flag") {
    REQUIRE(GEOM_LinesToTubes(g.get(), 0.5f, 0.5f, 4, false, false, &raw, true) == 0);
    GeomPtr open(raw);
    for (int w = 0; w < 5; ++w) {
      // The line runs along the side opposite side 0: through the points at angle pi.
      const VERTEX& opposite = open->verts[4 * w + 2];
      CHECK(distance(opposite, VERTEX(0, 0, float(w))) == Approx(0).margin(1e-6));
      CHECK(distance(open->verts[4 * w], VERTEX(0, 0, float(w))) == Approx(0.5f));
    }
  }
  SECTION("texture coordinates per ring, a single element, hostile lines") {
    GeomPtr one = parse_obj_text("v 0 0 0\nv 0 0 0\nv 1 1 1\nvt 0 0\nl 1/1 2/1 3/1\n");
    REQUIRE(one);
    REQUIRE(one->numbElems == 1);
    REQUIRE(GEOM_LinesToTubes(one.get(), 1, 1, 3, false, true, &raw, false) == 0);
    GeomPtr t(raw);
    REQUIRE(t->texGeom);
    REQUIRE(t->texGeom->numTVerts == 3);
    CHECK(t->texGeom->tVerts[0].u == 0);  // one element: no division by zero
    CHECK(t->texGeom->tVerts[2].v == 1);
    for (int32_t i = 0; i < t->numbVerts; ++i) {
      INFO(i);
      CHECK(std::isfinite(t->verts[i].x + t->verts[i].y + t->verts[i].z));
    }
    CHECK(GEOM_LinesToTubes(nullptr, 1, 1, 3, false, true, &raw, false) == -1);
  }
}

TEST_CASE("small mesh builders", "[geometry]") {
  GeomPtr sized(GEOM_CreateSized(10, 3, true));
  REQUIRE(sized);
  CHECK(sized->numbVerts == 30);
  CHECK(sized->numbSets == 30);
  CHECK(sized->texGeom->numTVerts == 30);
  CHECK(sized->texGeom->numTElems == 10);
  CHECK(sized->verts[29].x == 0);
  CHECK(GEOM_CreateSized(-1, 3, false) == nullptr);

  GeomPtr g = new_geom();
  for (int i = 0; i < 8; ++i) add_vertex(*g, float(i), 0, 0);
  const VERTEX extra[2] = {{1, 0, 0}, {0, 1, 0}};
  geom::set_count(g->normals, 1);
  geom::append(g->normals, extra, 1);
  g->numbVNormals = 2;
  const VERTEX tri[3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
  const VERTEX up[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  GEOM_AddPolygonWithNewVertices(g.get(), tri, nullptr, 3, kGEOM_Face2, up);
  const int32_t e = g->numbElems - 1;
  CHECK(corners_of(*g, e) == std::vector<int32_t>{8, 9, 10});
  const HvoElement* el = g->Element(e);
  CHECK(std::vector<int32_t>(g->normalSets + el->start, g->normalSets + el->start + 3) ==
        std::vector<int32_t>{2, 3, 4});

  float plane[4] = {9, 9, 9, 9};
  const VERTEX square[4] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  REQUIRE(GEOM_FitPlane(square, 4, plane));
  CHECK(std::fabs(plane[2]) == Approx(1));
  CHECK(plane[3] == Approx(-plane[2]));
  VERTEX c;
  GEOM_Centroid(square, 4, &c);
  CHECK((c.x == 0.5f && c.y == 0.5f && c.z == 1));
  GEOM_Centroid(nullptr, 0, &c);
  CHECK((c.x == 0 && c.y == 0 && c.z == 0));
}
