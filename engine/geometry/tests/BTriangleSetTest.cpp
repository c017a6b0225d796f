#include <algorithm>
#include <catch2/catch.hpp>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/geometry/BTriangleBoxTree.h"
#include "engine/geometry/BTriangleSet.h"
#include "engine/geometry/tests/GeomFixtures.h"

namespace {

BTriangleFace face(int32_t a, int32_t b, int32_t c, int32_t ordinal) {
  BTriangleFace f{};
  f.v[0] = a;
  f.v[1] = b;
  f.v[2] = c;
  f.tag0 = 100 + ordinal;
  f.tag1 = ordinal;
  f.next[0] = f.next[1] = f.next[2] = -1;
  return f;
}

// A closed triangulated torus of n x m quads: every face has three neighbours.
struct Torus {
  std::vector<float> vertices;
  std::vector<BTriangleFace> faces;
  Torus(int n, int m) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < m; ++j) {
        const double u = 6.283185307 * i / n, v = 6.283185307 * j / m;
        vertices.push_back(static_cast<float>((3 + std::cos(v)) * std::cos(u)));
        vertices.push_back(static_cast<float>((3 + std::cos(v)) * std::sin(u)));
        vertices.push_back(static_cast<float>(std::sin(v)));
      }
    auto id = [&](int i, int j) { return (i % n) * m + (j % m); };
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < m; ++j) {
        const int32_t o = static_cast<int32_t>(faces.size());
        faces.push_back(face(id(i, j), id(i + 1, j), id(i + 1, j + 1), o));
        faces.push_back(face(id(i, j), id(i + 1, j + 1), id(i, j + 1), o + 1));
      }
  }
};

}  // namespace

TEST_CASE("a mesh becomes fans of its faces; backface elements are deleted", "[geometry]") {
  GeomPtr g = new_geom();
  for (int i = 0; i < 8; ++i) add_vertex(*g, static_cast<float>(i), static_cast<float>(i * i), 0);
  add_element(*g, kGEOM_Face2, {0, 1, 2, 3});            // quad: two
  add_element(*g, kGEOM_Face, {0, 1, 2, 3, 4});          // pentagon: three
  add_element(*g, kGEOM_Line, {0, 1, 2});                // line: none
  add_element(*g, kGEOM_Point, {5});                     // point: none
  add_element(*g, kGEOM_Face, {5, 6});                   // two corners: none
  add_element(*g, kGEOM_Face, {5, 6, 7}, {"backface"});  // backface: none, deleted
  add_element(*g, kGEOM_Face, {5, 6, 7}, {}, kGEOM_ElemDeleted);
  std::vector<BTriangleFace> faces;
  int32_t count = -1;
  REQUIRE(BGeomTriangleList(g.get()).Build(&faces, &count));
  REQUIRE(count == 5);
  const int32_t expected[5][4] = {
      {0, 1, 2, 0}, {0, 2, 3, 0}, {0, 1, 2, 1}, {0, 2, 3, 1}, {0, 3, 4, 1}};
  for (int i = 0; i < 5; ++i) {
    INFO(i);
    CHECK(faces[i].v[0] == expected[i][0]);
    CHECK(faces[i].v[1] == expected[i][1]);
    CHECK(faces[i].v[2] == expected[i][2]);
    CHECK(faces[i].tag0 == expected[i][3]);
    CHECK(faces[i].tag1 == i);
  }
  CHECK((g->Element(5)->flags & kGEOM_ElemDeleted) != 0);
  CHECK((g->Element(0)->flags & kGEOM_ElemDeleted) == 0);

  GeomPtr empty = new_geom();
  REQUIRE(BGeomTriangleList(empty.get()).Build(&faces, &count));
  CHECK(count == 0);
}

TEST_CASE("the edge table grows by doubling and finds every edge in either order", "[geometry]") {
  BEdgeTable table;
  REQUIRE(table.Create(10));
  for (int32_t i = 0; i < 1000; ++i) {
    REQUIRE(table.AttachTriangle(i, i + 1, i) == 0);
    CHECK(2 * table.Used() < table.Size());
  }
  CHECK(table.Used() == 1000);
  CHECK(table.Size() == 10 * 256);
  for (int32_t i = 0; i < 1000; ++i) {
    const BEdgeEntry* e = table.Find(i, i + 1);
    REQUIRE(e);
    CHECK(e == table.Find(i + 1, i));
    CHECK(e->low == i);
    CHECK(e->first == i);
    CHECK(e->second == -1);
  }
  CHECK_FALSE(table.Find(5, 7));
  CHECK(table.AttachTriangle(1, 3, 3) == -1);
  // Negative and huge vertex numbers hash without overflow trouble.
  REQUIRE(table.AttachTriangle(7, -5, INT32_MAX) == 0);
  CHECK(table.Find(INT32_MAX, -5)->first == 7);
}

TEST_CASE("adjacency, per-vertex lists and neighbour rings", "[geometry]") {
  SECTION("an edge of three faces records the first two") {
    const float v[15] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1};
    std::vector<BTriangleFace> f = {face(0, 1, 2, 0), face(1, 0, 3, 1), face(0, 1, 4, 2),
                                    face(2, 2, 1, 3)};
    BTriangleSet set;
    REQUIRE(set.InitOwned(1, v, 5, f.data(), 4));
    REQUIRE(set.BuildAdjacency() == 0);
    CHECK(set.NeighbourAcross(1, 0) == 1);
    CHECK(set.NeighbourAcross(1, 1) == 0);
    CHECK(set.NeighbourAcross(1, 2) == 0);
    CHECK(set.NeighbourAcross(2, 0) == 3);   // 1-2 is also edge b-c of face 3
    CHECK(set.NeighbourAcross(1, 3) == -1);  // a repeated vertex has no edge
    int32_t ab, ac, bc;
    set.Neighbours(3, &ab, &ac, &bc);
    CHECK(ab == -1);  // a repeated vertex
    CHECK(ac == 0);
    CHECK(bc == 0);
    CHECK(set.NeighbourAcross(99, 99) == -1);
    REQUIRE(set.BuildVertexTriangles() == 0);
    CHECK(set.fMaxVertex == 4);
    CHECK(set.fVertexTriangles[2] == std::vector<int32_t>{0, 3, 3});
    CHECK(set.fVertexTriangles[4] == std::vector<int32_t>{2});
  }
  SECTION("three rings on a closed surface") {
    Torus torus(12, 10);
    BTriangleSet set;
    REQUIRE(set.InitOwned(1, torus.vertices.data(), 120, torus.faces.data(), 240));
    REQUIRE(set.BuildAdjacency() == 0);
    for (int32_t o = 0; o < 240; ++o)
      for (int e = 1; e <= 3; ++e) {
        const int32_t n = set.NeighbourAcross(e, o);
        REQUIRE(n >= 0);
        const BTriangleFace& f = set.AllFaces()[n];
        CHECK((f.next[0] == o || f.next[1] == o || f.next[2] == o));
      }
    // Splitting the root into leaves leaves ordinals and neighbours intact.
    BTriangleBoxTree tree;
    tree.Init(false);
    tree.SetTriangles(&set);
    tree.Build();
    const BTriangleSet* leaf = tree.Left()->Triangles();
    CHECK(leaf->NeighbourAcross(1, 17) == set.NeighbourAcross(1, 17));
    int32_t out[32];
    const int32_t n = leaf->CollectRings(17, out, 3, 30);
    CHECK(n <= 22);
    CHECK(n > 10);
    CHECK(out[0] == 17);
    CHECK(std::set<int32_t>(out, out + n).size() == static_cast<size_t>(n));
    CHECK(set.CollectRings(17, out, 0, 30) == 1);
    CHECK(set.CollectRings(17, out, 1, 30) == 4);
  }
}

TEST_CASE("ray queries: hit cache, neighbours and the nearest hit", "[geometry]") {
  // Two triangles of a unit square at z = 0 and one above at z = 1.
  const float v[21] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1};
  std::vector<BTriangleFace> f = {face(0, 1, 2, 0), face(0, 2, 3, 1), face(4, 5, 6, 2)};
  BTriangleSet set;
  REQUIRE(set.InitOwned(3, v, 7, f.data(), 3));
  const float fromAbove[3] = {0.8f, 0.2f, 5}, down[3] = {0, 0, -1};
  const float upperLeft[3] = {0.2f, 0.8f, 0.5f};
  CHECK_FALSE(set.FirstHit(fromAbove, down, 0));  // no cache yet
  REQUIRE(set.AllocateHitCache(2));
  REQUIRE(set.BuildAdjacency() == 0);
  CHECK_FALSE(set.CachedHit(fromAbove, down, 0));
  REQUIRE(set.FirstHit(fromAbove, down, 1));
  CHECK(set.fHitCache[1] == 0);  // face 0 comes first in the set's order
  CHECK_FALSE(set.FirstHit(fromAbove, down, 7));
  // The cached face misses, its neighbour across a-c hits.
  CHECK(set.CachedHit(upperLeft, down, 1));
  const float far[3] = {5, 5, 5};
  CHECK_FALSE(set.CachedHit(far, down, 1));

  float t = 0;
  CHECK(set.NearestHit(fromAbove, down, &t) == 2);
  CHECK(t == Approx(4));
  const float justAbove[3] = {0.8f, 0.2f, 0.00005f};
  CHECK(set.NearestHit(justAbove, down, &t) == -1);  // t = 0.00005 is too close
  CHECK(t == -1.0f);
  BTriangleSet empty;
  CHECK(empty.NearestHit(fromAbove, down, &t) == -1);
  CHECK(t == -1.0f);
  float box[6];
  set.VertexBounds(box);
  CHECK(std::vector<float>(box, box + 6) == std::vector<float>{0, 0, 0, 1, 1, 1});
  empty.VertexBounds(box);
  CHECK(box[0] == 1e24f);
  CHECK(box[3] == -1e24f);
}

TEST_CASE("segment contacts", "[geometry]") {
  const float v[18] = {0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 2, 0, 1, 0, 2, 1};
  std::vector<BTriangleFace> f = {face(0, 1, 2, 0), face(3, 4, 5, 1)};
  BTriangleSet set;
  REQUIRE(set.InitOwned(9, v, 6, f.data(), 2));
  struct Case {
    const char* what;
    float s[3], e[3];
    int32_t findAll;
    std::vector<float> ts;  // t of every contact, in order
  };
  const Case cases[] = {
      {"crossing both", {0.5f, 0.5f, -1}, {0.5f, 0.5f, 2}, 1, {1 / 3.0f, 2 / 3.0f}},
      {"first only", {0.5f, 0.5f, -1}, {0.5f, 0.5f, 2}, 0, {1 / 3.0f}},
      {"ending on the plane", {0.5f, 0.5f, -1}, {0.5f, 0.5f, 0}, 1, {1}},
      {"in the plane", {0.1f, 0.1f, 0}, {0.5f, 0.5f, 0}, 1, {}},
      {"outside the triangle", {1.5f, 1.5f, -1}, {1.5f, 1.5f, 2}, 1, {}},
      {"short of the plane", {0.5f, 0.5f, -1}, {0.5f, 0.5f, -0.1f}, 1, {}},
  };
  for (const Case& c : cases) {
    INFO(c.what);
    BContactList list;
    list.findAll = c.findAll;
    set.SegmentContacts(&list, 4, 9, c.s, c.e, 11, 12);
    REQUIRE(list.contacts.size() == c.ts.size());
    for (size_t i = 0; i < c.ts.size(); ++i) {
      const BCollisionContact& k = list.contacts[i];
      CHECK(k.t == Approx(c.ts[i]));
      CHECK(k.polygon == 100 + static_cast<int32_t>(i));
      CHECK((k.tag1 == 11 && k.tag2 == 12 && k.object == 9 && k.query == 4));
      CHECK(k.z == Approx(c.s[2] + c.ts[i] * (c.e[2] - c.s[2])));
    }
  }
}

TEST_CASE("collision statistics file and the pair search", "[geometry]") {
  const std::string path = std::string(KIVO_TEST_BINARY_DIR) + "/collide_stats.txt";
  auto lines = [&] {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();  // text files end lines in CR LF
      out.push_back(line);
    }
    return out;
  };
  BCollisionResult result;
  result.totalBVs = 7;
  result.nodeTests = 5;
  result.triangleTests = 3;
  REQUIRE(result.WriteStatistics(path.c_str()));
  CHECK(lines() == std::vector<std::string>{"Total BVs\t7", "BV Test\t5", "Triangle Tests\t3", "",
                                            "Number of Contacts\t0"});
  BTrianglePair p{{1, 2}, {10, 20}, {1, 2, 3}, {4, 5, 6}, {0, 1}};
  result.pairs = {p, p, p};
  result.pairs[1].setIds[0] = 3;
  result.pairs[2].setIds[0] = 3;
  REQUIRE(result.WriteStatistics(path.c_str()));
  const auto text = lines();
  REQUIRE(text.size() == 9);
  CHECK(text[5] == "#\tid1\tid2\te1\te2");
  CHECK(text[6] == "0\t1\t2\t10\t20\t1\t2\t3\t4\t5\t6");
  CHECK_FALSE(result.WriteStatistics("/nonexistent-folder/x.txt"));

  CHECK(result.LowerBound(0) == 0);
  CHECK(result.LowerBound(2) == 1);
  CHECK(result.LowerBound(3) == 1);
  CHECK(result.LowerBound(4) == 2);  // none of 0..n-2 reaches it
  result.pairs.resize(1);
  CHECK(result.LowerBound(9) == 0);
  CHECK(BCollisionPairLess(result.pairs[0], p) == false);
}
TEST_CASE("triangle sets find ray hits", "[geometry]") {
  const float vertices[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2};
  BTriangleFace faces[2] = {};
  faces[0].v[0] = 0;
  faces[0].v[1] = 1;
  faces[0].v[2] = 2;
  faces[1].v[0] = 3;
  faces[1].v[1] = 1;
  faces[1].v[2] = 2;
  BTriangleSet set;
  REQUIRE(set.InitOwned(1, vertices, 4, faces, 2));
  const float origin[3] = {0.1f, 0.1f, 5}, down[3] = {0, 0, -1}, up[3] = {0, 0, 1};
  float distance = 0;
  CHECK(set.RayNearest(origin, down, &distance) == 1);
  CHECK(set.RayHitsAny(origin, down, 100));
  CHECK_FALSE(set.RayHitsAny(origin, up, 100));
  CHECK(set.RayNearest(origin, up, &distance) == -1);
  CHECK(distance == -1);
  REQUIRE(set.ComputeCentres(true) == 1);
  CHECK(set.fCentres[0] == Approx(1 / 3.0));
  BTriangleSet empty;
  CHECK(empty.ComputeCentres(true) == 0);
}
