// Engine geometry at scale: k-nearest queries of the point tree beside nanoflann, and welding
// plus splitting a merged mesh beside meshoptimizer's vertex remap, with complexity runs.
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <cstdint>
#include <nanoflann.hpp>
#include <random>
#include <vector>

#include "engine/geometry/GEOM.h"
#include "engine/geometry/GEOMEdit.h"
#include "engine/geometry/GEOMWeld.h"
#include "engine/geometry/PointKdTree.h"

namespace {

std::vector<VERTEX> random_points(int64_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0, 100);
  std::vector<VERTEX> out(static_cast<size_t>(n));
  for (VERTEX& v : out) v = VERTEX(u(rng), u(rng), u(rng));
  return out;
}

// ---- k nearest (k = 4), n points and n queries --------------------------------------------

void BM_Knn4_Kivo(benchmark::State& state) {
  const int64_t n = state.range(0);
  const auto points = random_points(n, 1), queries = random_points(n, 2);
  PointKdTree tree;
  tree.Init(static_cast<uint64_t>(n));
  for (int64_t i = 0; i < n; ++i) tree.Add(points[static_cast<size_t>(i)], static_cast<int32_t>(i));
  tree.Build();
  const PointKdRecord* found[4];
  float d2[4];
  for (auto _ : state) {
    int64_t sum = 0;
    for (const VERTEX& q : queries) {
      const float p[3] = {q.x, q.y, q.z};
      sum += tree.FindNearest(p, 4, 1e30f, found, d2);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetComplexityN(n);
}

struct Cloud {
  const std::vector<VERTEX>* points;
  size_t kdtree_get_point_count() const { return points->size(); }
  float kdtree_get_pt(size_t i, size_t dim) const {
    const VERTEX& v = (*points)[i];
    return dim == 0 ? v.x : dim == 1 ? v.y : v.z;
  }
  template <class Box>
  bool kdtree_get_bbox(Box&) const {
    return false;
  }
};

void BM_Knn4_Nanoflann(benchmark::State& state) {
  const int64_t n = state.range(0);
  const auto points = random_points(n, 1), queries = random_points(n, 2);
  Cloud cloud{&points};
  using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>,
                                                   Cloud, 3, uint32_t>;
  Tree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  tree.buildIndex();
  uint32_t index[4];
  float d2[4];
  for (auto _ : state) {
    int64_t sum = 0;
    for (const VERTEX& q : queries) {
      const float p[3] = {q.x, q.y, q.z};
      sum += static_cast<int64_t>(tree.knnSearch(p, 4, index, d2));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetComplexityN(n);
}

BENCHMARK(BM_Knn4_Kivo)
    ->RangeMultiplier(4)
    ->Range(1 << 14, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_Knn4_Nanoflann)
    ->RangeMultiplier(4)
    ->Range(1 << 14, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// ---- welding and splitting a merged mesh of n triangles -------------------------------------

// n / 2 quads on a grid, every quad with its own four corners, as merged parts arrive.
std::vector<VERTEX> quad_corners(int64_t triangles) {
  const int64_t quads = triangles / 2;
  int64_t side = 1;
  while (side * side < quads) ++side;
  std::vector<VERTEX> out;
  out.reserve(static_cast<size_t>(4 * quads));
  for (int64_t q = 0; q < quads; ++q) {
    const float x = static_cast<float>(q % side), y = static_cast<float>(q / side);
    out.insert(out.end(), {VERTEX(x, y, 0), VERTEX(x + 1, y, 0), VERTEX(x + 1, y + 1, 0),
                           VERTEX(x, y + 1, 0)});
  }
  return out;
}

GEOM* quad_mesh(const std::vector<VERTEX>& corners) {
  const int32_t n = static_cast<int32_t>(corners.size());
  GEOM* g = GEOM_CreateWithGroups(32);
  g->ReallocateMemory(n / 4, n, n, 0, 0, 0);
  for (int32_t i = 0; i < n; ++i) {
    g->verts[i] = corners[static_cast<size_t>(i)];
    g->sets[i] = i;
  }
  for (int32_t e = 0; e < n / 4; ++e) {
    HvoElement* el = g->Element(e);
    el->start = 4 * e;
    el->count = 4;
    el->kind = kGEOM_Face2;
  }
  return g;
}

// Arguments: triangles, and 1 to split the welded quads into triangles as well.
void BM_WeldSplit_Kivo(benchmark::State& state) {
  const auto corners = quad_corners(state.range(0));
  const bool split = state.range(1) != 0;
  const float saved = GEOM_GetWeldTolerance();
  GEOM_SetWeldTolerance(0);
  for (auto _ : state) {
    state.PauseTiming();
    GEOM* g = quad_mesh(corners);
    state.ResumeTiming();
    GEOM_WeldVertices(g, nullptr, nullptr, nullptr);
    if (split) g->SplitPolygons(3, nullptr);
    state.PauseTiming();
    GEOM_Delete(g);
    state.ResumeTiming();
  }
  GEOM_SetWeldTolerance(saved);
  state.SetComplexityN(state.range(0));
}

void BM_Weld_MeshoptRemap(benchmark::State& state) {
  const auto corners = quad_corners(state.range(0));
  std::vector<unsigned int> remap(corners.size());
  for (auto _ : state) {
    const size_t unique = meshopt_generateVertexRemap(
        remap.data(), nullptr, corners.size(), corners.data(), corners.size(), sizeof(VERTEX));
    benchmark::DoNotOptimize(unique);
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_WeldSplit_Kivo)
    ->ArgsProduct({benchmark::CreateRange(1 << 14, 1 << 20, 4), {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Weld_MeshoptRemap)
    ->RangeMultiplier(4)
    ->Range(1 << 14, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
