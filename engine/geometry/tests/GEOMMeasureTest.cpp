#include "engine/geometry/GEOMMeasure.h"

#include <catch2/catch.hpp>

#include <vector>

#include "base/BMemBlock.h"
#include "engine/geometry/tests/GeomFixtures.h"

using Catch::Detail::Approx;

namespace {

void check_vertex(const VERTEX& got, const VERTEX& want, float margin = 1e-5f) {
  CHECK(got.x == Approx(want.x).margin(margin));
  CHECK(got.y == Approx(want.y).margin(margin));
  CHECK(got.z == Approx(want.z).margin(margin));
}

}  // namespace

TEST_CASE("polygon normals, planes and snapping", "[engine]") {
  const VERTEX square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  VERTEX n;
  BPolygonNormal(square, 4, &n, false);
  CHECK(n == VERTEX(0, 0, 2));
  BPolygonNormal(square, 4, &n, true);
  CHECK(n == VERTEX(0, 0, 1));
  float plane[4];
  BPolygonPlane(square, 4, plane);
  CHECK(plane[2] == 1);
  CHECK(plane[3] == 0);
  const VERTEX same[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  BPolygonNormal(same, 3, &n, true);
  CHECK(n == VERTEX(0, 0, 0));

  VERTEX above{0.25f, 0.5f, 3};
  CHECK(BSnapPointToPolygon(square, 4, &above) == 1);
  check_vertex(above, {0.25f, 0.5f, 0});
  VERTEX beyond{2, 3, 1};
  BSnapPointToPolygon(square, 4, &beyond);
  check_vertex(beyond, {1, 1, 0});
}

TEST_CASE("element normals, facing and per-vertex line vectors", "[engine]") {
  GeomPtr g = new_geom();
  add_vertex(*g, 0, 0, 0);
  add_vertex(*g, 1, 0, 0);
  add_vertex(*g, 2, 0, 0);
  add_vertex(*g, 0, 1, 0);
  add_vertex(*g, 9, 9, 9);  // used by nothing
  add_element(*g, kGEOM_Face, {0, 1, 3});   // counter-clockwise seen from +z
  add_element(*g, kGEOM_Face, {0, 3, 1});   // clockwise
  add_element(*g, kGEOM_Face, {0, 1});      // two corners
  add_element(*g, kGEOM_Line, {0, 1, 2});
  add_element(*g, kGEOM_Point, {3});
  std::vector<VERTEX> normals(5);
  REQUIRE(g->ComputeElementNormals(normals.data()) == 0);
  CHECK(normals[0] == VERTEX(0, 0, 1));
  CHECK(normals[1] == VERTEX(0, 0, -1));
  CHECK(normals[2] == VERTEX(0.0000137f, 0.000071f, 1.0f));
  CHECK(normals[3] == VERTEX(0, 0, 1));
  CHECK(normals[4] == VERTEX(0, 0, 1));
  CHECK(g->ComputeElementNormals(nullptr) == -1);

  std::vector<VERTEX> facing(5, VERTEX(7, 7, 7));
  REQUIRE(g->ComputeFacing(facing.data()) == 0);
  CHECK_FALSE(+g->Element(0)->flags & kGEOM_ElemFacesAway);
  CHECK(+g->Element(1)->flags & kGEOM_ElemFacesAway);
  CHECK(facing[3] == VERTEX(7, 7, 7));  // lines keep their output

  // Only the line and an unused vertex: the line's vectors lie in the xy plane.
  GeomPtr line = new_geom();
  for (int i = 0; i < 3; ++i) add_vertex(*line, static_cast<float>(i), 0, 0);
  add_vertex(*line, 5, 5, 5);
  add_element(*line, kGEOM_Line, {0, 1, 2});
  const VERTEX up{0, 0, 1};
  VERTEX* v = line->ComputeLineNormals(&up, nullptr);
  REQUIRE(v);
  for (int i = 0; i < 3; ++i)
    check_vertex(v[i], {0, -1, 0});
  CHECK(v[3] == VERTEX(0, 0, 1));
  BMemBlockDispose(v);
}

TEST_CASE("texture tangents per element and per vertex", "[engine]") {
  GeomPtr g = new_geom();
  add_vertex(*g, 0, 0, 0);
  add_vertex(*g, 1, 0, 0);
  add_vertex(*g, 0, 1, 0);
  add_vertex(*g, 3, 3, 3);
  REQUIRE(g->AllocateTexture());
  const HvoTextureVertex uv[3] = {{0, 0}, {1, 0}, {0, 1}};
  geom::append(g->texGeom->tVerts, uv, 3);
  g->texGeom->numTVerts = 3;
  const int32_t corners[3] = {0, 1, 2};
  GEOM_AddPolygon(g.get(), corners, 3, corners, 3, kGEOM_Face, nullptr, 0, nullptr, 0);
  float* tangents = GEOM_ComputeElementTangents(g.get());
  REQUIRE(tangents);
  check_vertex({tangents[0], tangents[1], tangents[2]}, {1, 0, 0});
  check_vertex({tangents[3], tangents[4], tangents[5]}, {0, 1, 0});
  float centres[2];
  VERTEX centre;
  GEOM_ElementCenters(g.get(), &centre, centres);
  check_vertex(centre, {1.0f / 3, 1.0f / 3, 0});
  CHECK(centres[0] == Approx(1.0f / 3));

  const VERTEX up{0, 0, 1};
  VERTEX* normals = nullptr;
  std::vector<float> vertexTangents(6 * 4, 9.0f);
  REQUIRE(GEOM_ComputeVertexNormalsAndTangents(g.get(), &up, &normals, tangents,
                                               vertexTangents.data()) == 1);
  REQUIRE(normals);
  CHECK(normals[0] == VERTEX(0, 0, 1));
  CHECK(vertexTangents[6 * 2] == Approx(1));
  CHECK(vertexTangents[6 * 2 + 4] == Approx(1));
  // The unused vertex gets the default frame.
  CHECK(std::vector<float>(vertexTangents.begin() + 18, vertexTangents.end()) ==
        std::vector<float>{1, 0, 0, 0, 1, 0});
  BMemBlockDispose(normals);
  BMemBlockDispose(tangents);
  GeomPtr bare = new_geom();
  CHECK(GEOM_ComputeElementTangents(bare.get()) == nullptr);
}

TEST_CASE("boxes of vertices and of elements", "[engine]") {
  GeomPtr g = new_geom();
  float b[9];
  GEOM_GetBoundsAndCenter(g.get(), &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &b[8]);
  CHECK(std::vector<float>(b, b + 9) == std::vector<float>(9, 0));
  add_vertex(*g, -1, 0, 2);
  add_vertex(*g, 3, 4, 2);
  add_vertex(*g, 1, 2, 6);
  add_element(*g, kGEOM_Line, {0, 1, 2});
  GEOM_GetBoundsAndCenter(g.get(), &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &b[8]);
  CHECK(std::vector<float>(b, b + 9) == std::vector<float>{-1, 0, 2, 3, 4, 6, 1, 2, 4});
  GEOM_GetElementBounds(g.get(), &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &b[8],
                        false);
  CHECK(b[0] == 1e15f);
  CHECK(b[3] == -1e15f);
  CHECK(b[6] == 0);
  GEOM_GetElementBounds(g.get(), &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &b[8],
                        true);
  CHECK(b[3] == 3);

  float box[6], other[6] = {-5, 0, 0, 0, 0, 9};
  BBox3Reset(box);
  g->AddToBox(box);
  BBox3Union(other, box);
  CHECK(std::vector<float>(box, box + 6) == std::vector<float>{-5, 0, 0, 3, 4, 9});
  VERTEX corners[8];
  BBox3Corners(corners, box);
  CHECK(corners[1] == VERTEX(3, 0, 0));
  CHECK(corners[7] == VERTEX(-5, 4, 9));
}
