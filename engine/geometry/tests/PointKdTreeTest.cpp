#include <algorithm>
#include <cmath>
#include <catch2/catch.hpp>
#include <random>
#include <set>
#include <vector>

#include "base/BHashMaps.h"
#include "engine/geometry/PointKdTree.h"
#include "engine/geometry/tests/GeomFixtures.h"

TEST_CASE("the nearest-point tree against a brute-force search", "[geometry]") {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-10, 10);
  for (int n : {1, 2, 3, 10, 1000, 4097}) {
    PointKdTree tree;
    REQUIRE(tree.Init(static_cast<uint64_t>(n)));
    std::vector<VERTEX> points;
    for (int i = 0; i < n; ++i) {
      // Some points repeat and some share coordinates, as mesh vertices do.
      VERTEX v(u(rng), u(rng), i % 7 == 0 ? 1.0f : u(rng));
      if (i % 11 == 5) v = points[static_cast<size_t>(i / 2)];
      points.push_back(v);
      REQUIRE(tree.Add(v, i));
    }
    CHECK_FALSE(tree.Add(VERTEX(0, 0, 0), n));  // full
    REQUIRE(tree.Build());
    for (int query = 0; query < 100; ++query) {
      const VERTEX q(u(rng), u(rng), u(rng));
      for (int k : {1, 4, 9}) {
        for (float radius : {2.0f, 30.0f}) {
          std::vector<std::pair<float, int>> all;
          for (int i = 0; i < n; ++i) {
            const VERTEX& p = points[static_cast<size_t>(i)];
            const float d2 =
                (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
            if (d2 < radius * radius) all.emplace_back(d2, i);
          }
          std::sort(all.begin(), all.end());
          BArray<int> payloads;
          BArray<float> d2;
          const bool any = tree.FindNearest(q, k, radius, &payloads, &d2, nullptr);
          REQUIRE(any == !all.empty());
          const size_t expected = std::min(all.size(), static_cast<size_t>(k));
          REQUIRE(payloads.GetCount() == static_cast<int64_t>(expected));
          // The k-th distance agrees; the found set is the nearest (ties may swap payloads).
          std::vector<float> got;
          for (int64_t i = 0; i < d2.GetCount(); ++i) got.push_back(d2[i]);
          std::sort(got.begin(), got.end());
          for (size_t i = 0; i < expected; ++i) CHECK(got[i] == all[i].first);
        }
      }
    }
  }
}

TEST_CASE("tree edge cases: one point unbuilt, heap order, capacity", "[geometry]") {
  PointKdTree one;
  REQUIRE(one.Init(1));
  REQUIRE(one.Add(VERTEX(1, 2, 3), 42));
  BArray<int> payloads;
  CHECK(one.FindNearest(VERTEX(1, 2, 3.5f), 1, 1, &payloads, nullptr, nullptr));
  CHECK(payloads[0] == 42);
  CHECK_FALSE(one.FindNearest(VERTEX(1, 2, 5), 1, 1, &payloads, nullptr, nullptr));

  PointKdTree line;
  REQUIRE(line.Init(4));
  for (int i = 1; i <= 4; ++i) line.Add(VERTEX(float(i), 0, 0), i);
  REQUIRE(line.Build());
  BArray<int> three;
  BArray<VERTEX> positions;
  REQUIRE(line.FindNearest(VERTEX(0, 0, 0), 3, 10, &three, nullptr, &positions));
  REQUIRE(three.GetCount() == 3);
  CHECK(three[0] == 3);  // the farthest of the three heads the heap
  CHECK(std::set<int>{three[0], three[1], three[2]} == std::set<int>{1, 2, 3});
  CHECK(positions[0].x == 3);

  PointKdTree hostile;
  REQUIRE(hostile.Init(3));
  CHECK_FALSE(hostile.Add(VERTEX(std::nanf(""), 0, 0), 1));
  CHECK_FALSE(hostile.Add(VERTEX(0, INFINITY, 0), 2));
  CHECK(hostile.Add(VERTEX(0, 0, 0), 3));
  CHECK(hostile.Build());
  BArray<int> near;
  CHECK(hostile.FindNearest(VERTEX(0, 0, 0.5f), 2, 1, &near, nullptr, nullptr));
  CHECK(near.GetCount() == 1);

  PointKdTree none;
  CHECK_FALSE(none.Add(VERTEX(0, 0, 0), 1));
  CHECK_FALSE(none.FindNearest(VERTEX(0, 0, 0), 1, 1, &payloads, nullptr, nullptr));
}

TEST_CASE("vertex and element correspondences, material transfer", "[geometry]") {
  GeomPtr a = new_geom(), b = new_geom();
  for (const VERTEX& v : {VERTEX(0, 0, 0), VERTEX(1, 0, 0), VERTEX(0, 1, 0), VERTEX(5, 5, 5)})
    add_vertex(*a, v.x, v.y, v.z);
  add_element(*a, kGEOM_Face2, {0, 1, 2}, {}, 0,
              static_cast<uint16_t>(a->FindOrAddMaterial("red")));
  add_element(*a, kGEOM_Face2, {1, 2, 3}, {}, 0,
              static_cast<uint16_t>(a->FindOrAddMaterial("blue")));
  BIntToIntMap map;
  GEOM_MatchVertices(a.get(), a.get(), &map);
  CHECK(map.GetCount() == 4);
  CHECK(map.GetValue(3) == 3);

  // b: the first triangle moved by 1e-5 (vertices too far, centre close), the second by 1e-3.
  for (int i = 0; i < 3; ++i) add_vertex(*b, a->verts[i].x + 1e-5f, a->verts[i].y, a->verts[i].z);
  for (int i = 1; i < 4; ++i) add_vertex(*b, a->verts[i].x + 1e-3f, a->verts[i].y, a->verts[i].z);
  add_element(*b, kGEOM_Face2, {0, 1, 2});
  add_element(*b, kGEOM_Face2, {3, 4, 5});
  GEOM_MatchVertices(b.get(), a.get(), &map);
  CHECK(map.GetCount() == 0);
  GEOM_MatchElements(b.get(), a.get(), &map);
  CHECK(map.GetCount() == 1);
  CHECK(map.GetValue(0) == 0);

  b->Element(1)->material = 0;
  GEOM_TransferMaterials(a.get(), b.get());
  CHECK(std::string(b->Material(b->Element(0)->material)->name.String()) == "red");
  // No partner: the material of a's first element.
  CHECK(std::string(b->Material(b->Element(1)->material)->name.String()) == "red");
}
