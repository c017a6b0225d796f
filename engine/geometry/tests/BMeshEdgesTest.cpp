#include "engine/geometry/BMeshEdges.h"

#include <catch2/catch.hpp>

#include <algorithm>
#include <vector>

#include "base/BMemBlock.h"
#include "engine/geometry/BSilhouette.h"
#include "engine/geometry/tests/GeomFixtures.h"
#include "engine/raster/scan/CPB_EdgeList.h"

namespace {

struct EdgesDeleter {
  void operator()(BMeshEdges* e) const { BMeshEdges::Free(e); }
};
using EdgesPtr = std::unique_ptr<BMeshEdges, EdgesDeleter>;

// A unit square in front of the viewer (z = -5) made of two triangles sharing 0-2.
GeomPtr square(float z = -5) {
  GeomPtr g = new_geom();
  add_vertex(*g, 0, 0, z);
  add_vertex(*g, 1, 0, z);
  add_vertex(*g, 1, 1, z);
  add_vertex(*g, 0, 1, z);
  add_element(*g, kGEOM_Face, {0, 1, 2});
  add_element(*g, kGEOM_Face, {0, 2, 3});
  return g;
}

std::vector<std::vector<float>> chains(const BOutlineList& list) {
  std::vector<std::vector<float>> out;
  for (int32_t i = 0; i < list.Count(); ++i)
    if (list[i].count) out.emplace_back(list[i].points, list[i].points + 3 * list[i].count);
  return out;
}

}  // namespace

TEST_CASE("mesh edges find their twins", "[base]") {
  GeomPtr one = new_geom();
  add_vertex(*one, 0, 0, 0);
  add_vertex(*one, 1, 0, 0);
  add_vertex(*one, 0, 1, 0);
  add_element(*one, kGEOM_Face, {0, 1, 2});
  EdgesPtr single(BMeshEdges::Build(one.get()));
  REQUIRE(single);
  REQUIRE(single->edgeCount == 3);
  CHECK(single->edges[2].vertex1 == 2);
  CHECK(single->edges[2].vertex2 == 0);
  for (int i = 0; i < 3; ++i) {
    CHECK(single->edges[i].twinIndex == -1);
    CHECK(single->edges[i].twin == nullptr);
  }
  CHECK(single->edges[1].previous == &single->edges[0]);
  CHECK(single->edges[0].next == &single->edges[1]);
  CHECK(single->polygonNormals[2] == Catch::Detail::Approx(1));

  const GeomPtr two = square();
  EdgesPtr pair(BMeshEdges::Build(two.get()));
  REQUIRE(pair);
  REQUIRE(pair->edgeCount == 6);
  // Record 2 (2-0 of the first triangle) and record 3 (0-2 of the second) are twins.
  CHECK(pair->edges[2].twinIndex == 3);
  CHECK(pair->edges[3].twinIndex == 2);
  CHECK(pair->edges[3].twin == &pair->edges[2]);
  CHECK(pair->table->EdgeCount() == 5);
  CHECK(pair->table->BorderEdgeCount() == 4);
  float lo, hi;
  pair->GetDepthRange(&lo, &hi);
  CHECK(lo == -5);
  CHECK(hi == -5);

  GeomPtr lines = new_geom();
  for (int i = 0; i < 4; ++i) add_vertex(*lines, static_cast<float>(i), 0, 0);
  add_element(*lines, kGEOM_Line, {0, 1, 2});
  add_element(*lines, kGEOM_Point, {3});
  EdgesPtr line(BMeshEdges::Build(lines.get()));
  REQUIRE(line);
  REQUIRE(line->edgeCount == 2);
  CHECK(line->edges[0].flags == kBMeshEdgeLine);
  CHECK(line->edges[1].flags == kBMeshEdgeLine);
  CHECK(BMeshEdges::Build(nullptr) == nullptr);
}

TEST_CASE("the rasteriser array grows by its step", "[base]") {
  CPB_Array<int32_t> a;
  REQUIRE(a.Reserve(8, false));
  CHECK(a.Reserve(10, true));
  CHECK(a.Capacity() == 16);
  CPB_Array<int32_t> b;
  b.SetGrowStep(3);
  b.SetZeroFill(true);
  REQUIRE(b.Reserve(8, false));
  CHECK(b.Reserve(10, true));
  CHECK(b.Capacity() == 11);
  CHECK_FALSE(b.Reserve(-1, true));
  REQUIRE(b.SetCount(11));
  CHECK(*b.At(10) == 0);  // zero-filled
}

TEST_CASE("silhouettes trace borders and clip at the near plane", "[base]") {
  const GeomPtr g = square();
  EdgesPtr edges(BMeshEdges::Build(g.get()));
  REQUIRE(edges);
  for (int32_t v = 0; v < 4; ++v) edges->divisors[v] = 1.0f;
  // Both turned away: the shared edge is no silhouette, the four free borders are.
  edges->facing[0] = edges->facing[1] = 0;
  {
    BOutlineList list;
    BTraceSilhouettes(&list, edges->projected, edges->divisors, edges->table, edges->facing);
    const auto c = chains(list);
    REQUIRE(c.size() == 1);
    CHECK(c[0].size() == 3 * 5);  // the four borders as one closed chain
    CHECK(c[0][0] == c[0][12]);
    CHECK(c[0][1] == c[0][13]);
  }
  {
    // Dividing by 2 halves every coordinate.
    for (int32_t v = 0; v < 4; ++v) edges->divisors[v] = 2.0f;
    BOutlineList list;
    BTraceSilhouettes(&list, edges->projected, edges->divisors, edges->table, edges->facing);
    REQUIRE(list.Count() == 1);
    CHECK(list[0].points[2] == Catch::Detail::Approx(-2.5));
    for (int32_t v = 0; v < 4; ++v) edges->divisors[v] = 1.0f;
  }
  {
    // Vertex 1 and 2 behind the near plane: the chain is cut where it crosses z = -0.0001.
    edges->projected[3 * 1 + 2] = 1;
    edges->projected[3 * 2 + 2] = 1;
    BOutlineList list;
    BTraceSilhouettes(&list, edges->projected, edges->divisors, edges->table, edges->facing);
    bool onPlane = false;
    for (const auto& chain : chains(list))
      for (size_t i = 2; i < chain.size(); i += 3)
        onPlane = onPlane || chain[i] == Catch::Detail::Approx(-0.0001).margin(1e-6);
    CHECK(onPlane);
  }
}

TEST_CASE("chains that meet are joined once through their shared point", "[base]") {
  BOutlineList list;
  auto add = [&list](std::vector<float> pts) {
    BConnectedEdges c;
    c.count = static_cast<int32_t>(pts.size() / 3);
    c.points = static_cast<float*>(BMemBlockNew(c.count, 3 * sizeof(float), 0));
    std::copy(pts.begin(), pts.end(), c.points);
    list.Append(c);
  };
  add({0, 0, 0, 1, 0, 0});  // first point shared with the next chain's first
  add({0, 0, 0, 0, 1, 0, 0, 2, 0});
  add({5, 5, 5, 6, 6, 6});  // alone
  BJoinSilhouetteChains(&list);
  const auto c = chains(list);
  REQUIRE(c.size() == 2);
  const std::vector<float> joined = c[0].size() > c[1].size() ? c[0] : c[1];
  CHECK(joined.size() == 3 * 4);
  // From the end of one chain through the shared point (once) to the end of the other.
  CHECK(joined == std::vector<float>{0, 2, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0});

  BPointKdTree tree(8);
  const float p[4][3] = {{0, 0, 0}, {0.00001f, 0, 0}, {0.00002f, 0, 0}, {1, 1, 1}};
  for (int i = 0; i < 4; ++i) tree.Add(p[i], i);
  tree.Build();
  std::vector<int64_t> found;
  CHECK(tree.FindNearest(p[0], 0.0001f, &found));
  CHECK(found == std::vector<int64_t>{0, 1});
  found.clear();
  CHECK_FALSE(tree.FindNearest(p[3], 0.5f, &found) == false);
  CHECK(found == std::vector<int64_t>{3});
  float t = -1;
  CHECK(BSegmentCrossesPlane(1, 2, 0, &t) == 0);
  CHECK(BSegmentCrossesPlane(-1, -2, 0, &t) == 1);
  CHECK(BSegmentCrossesPlane(-1, 1, 0, &t) == 2);
  CHECK(t == 0.5f);
}
