#include "engine/geometry/BTriangleBoxTree.h"

#include <catch2/catch.hpp>

#include <vector>

#include "engine/geometry/BMatrix4.h"


constexpr float kRadians = 0.017453292f;
namespace {

// n small triangles along x (spacing 2), or all at one place.
struct Strip {
  std::vector<float> vertices;
  std::vector<BTriangleFace> faces;
  BTriangleSet set;
  Strip(int n, int id, float z = 0, float spacing = 2) {
    for (int i = 0; i < n; ++i) {
      const float x = i * spacing;
      const float v[9] = {x, 0, z, x + 1, 0, z, x, 1, z};
      vertices.insert(vertices.end(), v, v + 9);
      BTriangleFace f{};
      f.id = i;
      f.v[0] = 3 * i;
      f.v[1] = 3 * i + 1;
      f.v[2] = 3 * i + 2;
      f.tag0 = 100 + i;
      f.tag1 = 200 + i;
      faces.push_back(f);
    }
    REQUIRE(set.InitOwned(id, vertices.data(), 3 * n, faces.data(), n));
  }
};

int count_leaves(const BTriangleBoxTree* t) {
  if (!t) return 0;
  return t->IsLeaf() ? 1 : count_leaves(t->Left()) + count_leaves(t->Right());
}

}  // namespace

TEST_CASE("box trees split only what can be split", "[base]") {
  struct Case {
    int triangles;
    float spacing;
    int leaves;
  };
  for (const Case& c : {Case{8, 2, 1}, Case{9, 2, 2}, Case{9, 0, 1}, Case{40, 2, 8}}) {
    CAPTURE(c.triangles, c.spacing);
    Strip strip(c.triangles, 1, 0, c.spacing);
    BTriangleBoxTree tree;
    tree.Init(false);
    tree.SetTriangles(&strip.set);
    tree.Build();
    CHECK(count_leaves(&tree) == c.leaves);
    CHECK(tree.Box()[0] == Catch::Detail::Approx(-0.01));
  }
  // Nine triangles in one point: a box of extent 0.02 and no split.
  std::vector<float> point(81, 5.0f);
  std::vector<BTriangleFace> faces(9);
  for (int i = 0; i < 9; ++i)
    for (int k = 0; k < 3; ++k) faces[static_cast<size_t>(i)].v[k] = 3 * i + k;
  BTriangleSet set;
  REQUIRE(set.InitOwned(1, point.data(), 27, faces.data(), 9));
  BTriangleBoxTree tree;
  tree.Init(false);
  tree.SetTriangles(&set);
  tree.Build();
  CHECK(tree.IsLeaf());
  CHECK(tree.Box()[3] - tree.Box()[0] == Catch::Detail::Approx(0.02).margin(1e-5));
}

TEST_CASE("box trees collide pairwise and answer rays", "[base]") {
  Strip a(20, 1), b(20, 2, 0);
  // b's triangles stand upright through a's strip: x = 0.25 + 2i, spanning z -1..1.
  for (int i = 0; i < 20; ++i) {
    float* v = b.set.fVertices1 + 9 * i;
    const float x = 0.25f + 2 * i;
    const float tri[9] = {x, 0.25f, -1, x, 0.25f, 1, x + 0.1f, 0.3f, 0};
    std::copy(tri, tri + 9, v);
  }
  BTriangleBoxTree ta, tb;
  ta.Init(false);
  ta.SetTriangles(&a.set);
  ta.Build();
  tb.Init(false);
  tb.SetTriangles(&b.set);
  tb.Build();
  float identity[16];
  BMatrix4Identity(identity);

  BCollisionResult all;
  CHECK(BTriangleBoxTree::Collide(&all, &tb, identity, &ta, identity) == 0);
  REQUIRE(all.pairs.size() == 20);
  for (const BTrianglePair& p : all.pairs) {
    CHECK(p.setIds[0] == 1);  // the smaller id first
    CHECK(p.setIds[1] == 2);
    CHECK(p.tag0[0] == p.tag0[1]);
  }
  BCollisionResult first;
  first.mode = 0;
  BTriangleBoxTree::Collide(&first, &ta, identity, &tb, identity);
  CHECK(first.pairs.size() == 1);
  CHECK(BTriangleBoxTree::Collide(nullptr, &ta, identity, &tb, identity) == 3);

  // Moving b away (refit on new positions) removes every contact.
  std::vector<float> moved(b.set.fVertices1, b.set.fVertices1 + 9 * 20);
  for (size_t i = 2; i < moved.size(); i += 3) moved[i] += 10;
  tb.Refit(moved.data(), 1);
  BCollisionResult none;
  BTriangleBoxTree::Collide(&none, &ta, identity, &tb, identity);
  CHECK(none.pairs.empty());

  const float origin[3] = {8.2f, 0.2f, 5}, down[3] = {0, 0, -1};
  float distance = 0;
  const int32_t face = ta.RayNearest(origin, down, &distance);
  REQUIRE(face >= 0);
  CHECK(a.set.fFaces[face].id == 4);
  CHECK(distance == Catch::Detail::Approx(5));
  CHECK(ta.RayHitsAny(origin, down, 100));
  const float miss[3] = {9.5f, 0.2f, 5};
  CHECK(ta.RayNearest(miss, down, &distance) == -1);
}

TEST_CASE("ray-box and oriented box tests", "[base]") {
  const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  const float inside[3] = {0.5f, 0.5f, 0.5f};
  for (const float* d :
       {(const float[]){1, 0, 0}, (const float[]){0, 0, -1}, (const float[]){0, 0, 0}})
    CHECK(BRayHitsBox(lo, hi, inside, d));
  const float before[3] = {-1, 0.5f, 0.5f}, along[3] = {1, 0, 0}, away[3] = {-1, 0, 0};
  CHECK(BRayHitsBox(lo, hi, before, along));
  CHECK_FALSE(BRayHitsBox(lo, hi, before, away));

  const float box[6] = {0, 0, 0, 1, 1, 1};
  float ta[16], tb[16];
  BMatrix4Identity(ta);
  BMatrix4Identity(tb);
  tb[12] = 1;  // touching faces
  CHECK(BOrientedBoxesOverlap(box, ta, box, tb));
  tb[12] = 3;
  CHECK_FALSE(BOrientedBoxesOverlap(box, ta, box, tb));
  const int32_t xyz[3] = {0, 1, 2};
  const float turn[3] = {0, 0, 45};
  BMatrix4FromEulerAngles(turn[0] * kRadians, turn[1] * kRadians, turn[2] * kRadians, xyz, tb);
  tb[12] = 1.5f;
  CHECK(BOrientedBoxesOverlap(box, ta, box, tb));
}

TEST_CASE("point queries record contacts with the query's ids", "[base]") {
  Strip strip(20, 3);
  BTriangleSet& set = strip.set;
  // A move through triangle 4 of a one-leaf set is seen along the segment.
  BPointQueryResult moving;
  const float before[3] = {8.2f, 0.2f, 1}, after[3] = {8.2f, 0.2f, -1};
  set.PointQuery(&moving, 1, 2, after, before, 5, 6);
  REQUIRE(moving.contacts.size() == 1);
  const BPointContact& c = moving.contacts[0];
  CHECK((c.id1 == 1 && c.id2 == 2 && c.id3 == 5 && c.face == 4 && c.setId == 3));
  CHECK(c.t == Catch::Detail::Approx(0.5));

  BTriangleBoxTree tree;
  tree.Init(false);
  tree.SetTriangles(&set);
  tree.Build();
  REQUIRE_FALSE(tree.IsLeaf());
  BPointQueryResult resting;
  resting.mode = 0;
  const float on[3] = {30.2f, 0.2f, 0};  // triangle 15, in the right half
  tree.PointQuery(&resting, 1, 2, on, on, 5, 6);
  REQUIRE(resting.contacts.size() == 1);
  CHECK(set.fFaces[resting.contacts[0].face].id == 15);
  BPointQueryResult away;
  const float far[3] = {8.2f, 0.2f, 3}, farther[3] = {8.2f, 0.2f, 4};
  tree.PointQuery(&away, 1, 2, far, farther, 5, 6);
  CHECK(away.contacts.empty());
}
