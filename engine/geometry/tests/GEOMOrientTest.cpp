#include <algorithm>
#include <catch2/catch.hpp>
#include <string>
#include <vector>

#include "base/BHashMaps.h"
#include "engine/geometry/BTriangleSet.h"
#include "engine/geometry/GEOMMeasure.h"
#include "engine/geometry/GEOMOrient.h"
#include "engine/geometry/tests/GeomFixtures.h"

namespace {

std::vector<int32_t> normal_corners(const GEOM& g, int32_t e) {
  const HvoElement* el = g.Element(e);
  return std::vector<int32_t>(g.normalSets + el->start, g.normalSets + el->start + el->count);
}
std::vector<int32_t> texture_corners(const GEOM& g, int32_t e) {
  const HvoTextureElement& t = g.texGeom->tElems[e];
  return std::vector<int32_t>(g.texGeom->tSets + t.start, g.texGeom->tSets + t.start + t.count);
}

VERTEX normal_of(const GEOM& g, int32_t e) {
  std::vector<VERTEX> p;
  for (int32_t v : corners_of(g, e)) p.push_back(g.verts[v]);
  VERTEX n(0, 0, 0);
  BPolygonNormal(p.data(), static_cast<int32_t>(p.size()), &n, true);
  return n;
}

const char* kQuads =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.25 0.5\n"
    "vn 0 0 1\nvn 0 0 -1\nvn 1 0 0\nvn 0 1 0\n"
    "g a\nf 1/1/1 2/2/2 3/3/3 4/4/4\ng b\nf 2/1/1 5/2/1 6/5/1 3/4/1\n";

}  // namespace

TEST_CASE("reversing windings keeps normal and texture corners in step", "[geometry]") {
  GeomPtr g = parse_obj_text(kQuads);
  REQUIRE(g);
  REQUIRE(g->texGeom);
  const auto v0 = corners_of(*g, 0), n0 = normal_corners(*g, 0), t0 = texture_corners(*g, 0);
  const auto v1 = corners_of(*g, 1);
  const auto reversed = [](std::vector<int32_t> x) {
    return std::vector<int32_t>(x.rbegin(), x.rend());
  };
  g->flags = 0;

  g->ReverseWinding("no such group");
  CHECK(corners_of(*g, 0) == v0);
  g->ReverseWinding("a");
  CHECK(corners_of(*g, 0) == reversed(v0));
  CHECK(normal_corners(*g, 0) == reversed(n0));
  CHECK(texture_corners(*g, 0) == reversed(t0));
  CHECK(corners_of(*g, 1) == v1);
  CHECK(g->flags == 0);
  g->ReverseWinding(nullptr);
  CHECK(corners_of(*g, 0) == v0);
  CHECK(corners_of(*g, 1) == reversed(v1));

  REQUIRE(GEOM_ReverseAllWindings(g.get(), 4) == 0);
  CHECK(corners_of(*g, 0) == reversed(v0));
  CHECK(texture_corners(*g, 0) == reversed(t0));
  CHECK(g->NormalsDirty());
  CHECK(GEOM_ReverseAllWindings(nullptr, 4) == -1);
}

TEST_CASE("texture bounds include the unit square and mirroring stays inside them", "[geometry]") {
  GeomPtr g = parse_obj_text(kQuads);
  REQUIRE(g);
  float lo[2], hi[2];
  REQUIRE(GEOM_TextureBounds(g.get(), lo, hi) == 0);
  CHECK((lo[0] == 0 && lo[1] == 0 && hi[0] == 1 && hi[1] == 1));
  REQUIRE(GEOM_MirrorTextureCoordinates(g.get(), 1, 0) == 0);
  CHECK(g->texGeom->tVerts[4].u == Approx(0.75f));
  CHECK(g->texGeom->tVerts[4].v == Approx(0.5f));
  g->texGeom->tVerts[4] = {1.5f, -0.5f};
  REQUIRE(GEOM_TextureBounds(g.get(), lo, hi) == 0);
  CHECK((lo[0] == 0 && lo[1] == -0.5f && hi[0] == 1.5f && hi[1] == 1));
  REQUIRE(GEOM_MirrorTextureCoordinates(g.get(), 0, 1) == 0);
  CHECK(g->texGeom->tVerts[4].v == Approx(1.0f));
  CHECK(g->texGeom->tVerts[0].v == Approx(0.5f));

  GeomPtr plain = new_geom();
  CHECK(GEOM_TextureBounds(plain.get(), lo, hi) == -1);
  CHECK(GEOM_TextureBounds(g.get(), nullptr, hi) == -1);
  CHECK(GEOM_MirrorTextureCoordinates(plain.get(), 1, 1) == 0);
}

TEST_CASE("orienting to normals and toward directions", "[geometry]") {
  GeomPtr g = new_geom();
  for (const VERTEX& v : {VERTEX(0, 0, 0), VERTEX(1, 0, 0), VERTEX(0, 1, 0)})
    add_vertex(*g, v.x, v.y, v.z);
  add_element(*g, kGEOM_Face2, {0, 1, 2});
  add_element(*g, kGEOM_Face2, {0, 2, 1});
  const VERTEX normals[2] = {{0, 0, 1}, {0, 0, -1}};
  std::vector<int32_t> up(6, 0);
  REQUIRE(GEOM_OrientToNormals(g.get(), 3, 0, normals, up.data()) == 0);
  CHECK(corners_of(*g, 0) == std::vector<int32_t>{0, 1, 2});  // agrees: unchanged
  CHECK(corners_of(*g, 1) == std::vector<int32_t>{1, 2, 0});
  std::vector<int32_t> down(6, 1);
  REQUIRE(GEOM_OrientToNormals(g.get(), 3, 1, normals, down.data()) == 0);
  // Read backwards, both now turn against -z: unchanged.
  CHECK(corners_of(*g, 0) == std::vector<int32_t>{0, 1, 2});
  CHECK(GEOM_OrientToNormals(g.get(), 3, 0, nullptr, up.data()) == 1);

  struct Case {
    const char* what;
    uint8_t kind;
    int32_t flags;
    bool flips;
  };
  for (const Case& c : {Case{"f face", kGEOM_Face2, 0, true}, Case{"fo face", kGEOM_Face, 0, false},
                        Case{"line", kGEOM_Line, 0, false},
                        Case{"deleted", kGEOM_Face2, kGEOM_ElemDeleted, false}}) {
    INFO(c.what);
    GeomPtr m = new_geom();
    for (const VERTEX& v : {VERTEX(0, 0, 0), VERTEX(1, 0, 0), VERTEX(0, 1, 0)})
      add_vertex(*m, v.x, v.y, v.z);
    add_element(*m, c.kind, {0, 1, 2}, {}, c.flags);
    m->FlipElementToward(0, VERTEX(0, 0, 1));
    CHECK(corners_of(*m, 0) == std::vector<int32_t>{0, 1, 2});
    m->FlipElementToward(0, VERTEX(0, 0, -1));
    CHECK((corners_of(*m, 0) != std::vector<int32_t>{0, 1, 2}) == c.flips);
  }
}

TEST_CASE("consistent orientation over shared edges", "[geometry]") {
  SECTION("a closed octahedron with mixed windings") {
    GeomPtr g = new_geom();
    for (const VERTEX& v : {VERTEX(1, 0, 0), VERTEX(-1, 0, 0), VERTEX(0, 1, 0), VERTEX(0, -1, 0),
                            VERTEX(0, 0, 1), VERTEX(0, 0, -1)})
      add_vertex(*g, v.x, v.y, v.z);
    // Eight faces, every other one wound inward; the middle face (4) points outward.
    int e = 0;
    for (int32_t x : {0, 1})
      for (int32_t y : {2, 3})
        for (int32_t z : {4, 5}) {
          std::vector<int32_t> f = {x, y, z};
          const VERTEX n = [&] {
            const VERTEX a = g->verts[x], b = g->verts[y], c = g->verts[z];
            const VERTEX u(b.x - a.x, b.y - a.y, b.z - a.z), w(c.x - a.x, c.y - a.y, c.z - a.z);
            return VERTEX(u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x);
          }();
          const bool outward = n.x * (x == 0 ? 1 : -1) > 0;
          if (outward != (e % 2 == 0)) std::swap(f[1], f[2]);
          add_element(*g, kGEOM_Face2, f);
          ++e;
        }
    REQUIRE(g->numbElems == 8);
    g->MakeOrientationConsistent();
    for (int i = 0; i < 8; ++i) {
      INFO(i);
      const VERTEX n = normal_of(*g, i);
      VERTEX c(0, 0, 0);
      for (int32_t v : corners_of(*g, i)) c += g->verts[v];
      CHECK(n.x * c.x + n.y * c.y + n.z * c.z > 0);
    }
  }
  SECTION("a closed box: neighbours are perpendicular") {
    GeomPtr g = new_geom();
    for (int i = 0; i < 8; ++i)
      add_vertex(*g, static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1),
                 static_cast<float>((i >> 2) & 1));
    // Outward quads; 1, 2 and 4 given the wrong way round; the middle face 3 points outward.
    const std::vector<std::vector<int32_t>> quads = {{0, 2, 3, 1}, {5, 7, 6, 4}, {1, 5, 4, 0},
                                                     {2, 6, 7, 3}, {6, 2, 0, 4}, {1, 3, 7, 5}};
    const bool wrong[6] = {false, true, true, false, true, false};
    for (int i = 0; i < 6; ++i) {
      auto q = quads[i];
      if (wrong[i]) std::reverse(q.begin(), q.end());
      add_element(*g, kGEOM_Face2, q);
    }
    g->MakeOrientationConsistent();
    for (int e = 0; e < 6; ++e) {
      INFO(e);
      const VERTEX n = normal_of(*g, e);
      VERTEX c(0, 0, 0);
      for (int32_t v : corners_of(*g, e)) c += g->verts[v];
      c *= 0.25f;
      CHECK(n.x * (c.x - 0.5f) + n.y * (c.y - 0.5f) + n.z * (c.z - 0.5f) > 0);
    }
  }
  SECTION("only 100 passes") {
    GeomPtr g = new_geom();
    const int pieces = 105;
    for (int p = 0; p < pieces; ++p) {
      const float x = 3.0f * p;
      const int32_t a = add_vertex(*g, x, 0, 0), b = add_vertex(*g, x + 1, 0, 0),
                    c = add_vertex(*g, x, 1, 0), d = add_vertex(*g, x + 1, 1, 0);
      add_element(*g, kGEOM_Face2, {a, b, c});
      add_element(*g, kGEOM_Face2, {b, c, d});  // shares b-c, wound the other way
    }
    g->MakeOrientationConsistent();
    int consistent = 0;
    for (int p = 0; p < pieces; ++p)
      consistent += normal_of(*g, 2 * p).z * normal_of(*g, 2 * p + 1).z > 0;
    CHECK(consistent == 100);
  }
  SECTION("a long strip needs no deep call stack") {
    GeomPtr g = new_geom();
    const int n = 200000;
    for (int i = 0; i < n + 2; ++i)
      add_vertex(*g, static_cast<float>(i / 2), static_cast<float>(i % 2), 0);
    for (int i = 0; i < n; ++i)
      add_element(
          *g, kGEOM_Face2,
          i % 2 ? std::vector<int32_t>{i, i + 1, i + 2} : std::vector<int32_t>{i, i + 2, i + 1});
    g->MakeOrientationConsistent();
    const float z = normal_of(*g, n / 2).z;
    int agreeing = 0;
    for (int e = 0; e < n; e += 997) agreeing += normal_of(*g, e).z * z > 0;
    CHECK(agreeing == (n + 996) / 997);
  }
}
