// Vector meshes: reading and writing a 100,000-point mesh in both formats (MB/s; the JSON read
// beside RapidJSON's own parse of the same text), and complexity runs of reading, triangulating
// (beside Qhull's Delaunay triangulation of the same points), welding and simplifying.

#include "model/Delaunay.h"
#include "model/K_Curve.h"
#include "model/K_Mesh.h"
#include "model/K_Point.h"
#include "model/K_Shape.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"
#include "foundation/QK_MemStream.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

extern "C" {
#include <libqhull_r/libqhull_r.h>
}

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
// n points in open curves of 100 points each, every curve outlined by one shape.
void BuildMesh(K_Mesh& mesh, int32_t n) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> at(0.0f, 100.0f);
  for (int32_t i = 0; i < n; ++i) {
    auto p = std::make_unique<K_Point>(0);
    p->SetPos(QK_Vector2(at(random), at(random)), 0);
    mesh.AppendPoint(std::move(p));
  }
  for (int32_t first = 0; first < n; first += 100) {
    K_Curve* c = mesh.AddCurve();
    const int32_t count = std::min(100, n - first);
    for (int32_t j = 0; j < count; ++j) {
      c->AddPoint(nullptr, j, 0);
      c->SetPointIndexAt(j, first + j);
    }
    auto shape = std::make_unique<K_Shape>(0);
    for (int32_t j = 0; j + 1 < count; ++j) shape->AddEdge(mesh.CountCurves() - 1, j);
    shape->fHasFill = false;
    shape->fHasOutline = true;
    mesh.AppendShape(std::move(shape));
  }
  mesh.RebuildPointCurveLinks();
}

std::string Legacy(K_Mesh& mesh) {
  QK_MemStream out;
  out.OpenForWriting(1 << 20);
  out.fVersion = 54;
  mesh.WriteLegacy(out);
  return std::string(out.Data(), out.Length());
}

std::string JSON(K_Mesh& mesh) {
  KivoDocWriter w;
  mesh.WriteJSON(w);
  return std::string(w.Text(), w.Length());
}

// Writing the 100,000-point mesh in one format.
void WriteMesh(benchmark::State& state, std::string (*write)(K_Mesh&)) {
  K_Mesh mesh;
  BuildMesh(mesh, 100000);
  size_t bytes = 0;
  for (auto _ : state) bytes += write(mesh).size();
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK_CAPTURE(WriteMesh, legacy, Legacy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriteMesh, json, JSON)->Unit(benchmark::kMillisecond);

// Reading n points' worth of legacy text; complexity over the point count.
void BM_ReadLegacy(benchmark::State& state) {
  K_Mesh source;
  BuildMesh(source, static_cast<int32_t>(state.range(0)));
  const std::string text = Legacy(source);
  for (auto _ : state) {
    QK_MemStream in;
    in.OpenForReading(text.data(), static_cast<int32_t>(text.size()));
    in.fVersion = 54;
    K_Mesh mesh;
    if (!mesh.ReadLegacy(in)) state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadLegacy)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ReadJSON(benchmark::State& state) {
  K_Mesh source;
  BuildMesh(source, static_cast<int32_t>(state.range(0)));
  const std::string text = JSON(source);
  for (auto _ : state) {
    KivoDocReader r;
    r.Parse(text.c_str(), text.size(), nullptr);
    K_Mesh mesh;
    if (!mesh.ReadJSON(r)) state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadJSON)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// The peer of the JSON read: RapidJSON parsing the same text into its DOM, nothing more.
void BM_RapidJSONParse(benchmark::State& state) {
  K_Mesh source;
  BuildMesh(source, 100000);
  const std::string text = JSON(source);
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    benchmark::DoNotOptimize(d.IsObject());
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_RapidJSONParse)->Unit(benchmark::kMillisecond);

std::vector<DelaunayVertex> Vertices(int32_t n) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> at(0.0, 100.0);
  std::vector<DelaunayVertex> v(static_cast<size_t>(n) + 3);
  for (int32_t i = 0; i < n; ++i) v[i] = {at(random), at(random), 0.0, i};
  std::sort(v.begin(), v.begin() + n, [](const auto& a, const auto& b) { return a.x < b.x; });
  return v;
}

void BM_DelaunayTriangulate(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const std::vector<DelaunayVertex> vertices = Vertices(n);
  std::vector<DelaunayTriangle> triangles(static_cast<size_t>(4 * n));
  for (auto _ : state) {
    std::vector<DelaunayVertex> v = vertices;
    int32_t count = 0;
    if (DelaunayTriangulate(n, v.data(), triangles.data(), &count) != 0) state.SkipWithError("failed");
    benchmark::DoNotOptimize(count);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_DelaunayTriangulate)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// The peer: Qhull's Delaunay triangulation ("qhull d Qbb Qt") of the same points.
void BM_QhullDelaunay(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const std::vector<DelaunayVertex> vertices = Vertices(n);
  std::vector<coordT> coords;
  for (int32_t i = 0; i < n; ++i) {
    coords.push_back(vertices[i].x);
    coords.push_back(vertices[i].y);
  }
  char options[] = "qhull d Qbb Qt";
  for (auto _ : state) {
    qhT qh;
    QHULL_LIB_CHECK
    qh_zero(&qh, nullptr);
    const int failed = qh_new_qhull(&qh, 2, n, coords.data(), False, options, nullptr, nullptr);
    if (failed) state.SkipWithError("qhull failed");
    benchmark::DoNotOptimize(qh.num_facets);
    qh_freeqhull(&qh, !qh_ALL);
    int curlong = 0, totlong = 0;
    qh_memfreeshort(&qh, &curlong, &totlong);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_QhullDelaunay)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// The whole command on a 100,000-point mesh: triangles, shared curves and shapes.
void BM_MeshTriangulate(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto mesh = std::make_unique<K_Mesh>();
    BuildMesh(*mesh, static_cast<int32_t>(state.range(0)));
    state.ResumeTiming();
    if (!mesh->Triangulate()) state.SkipWithError("no triangles");
    state.PauseTiming();
    mesh.reset();  // tearing the channels down is not part of the command
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MeshTriangulate)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// Welding the end of one n/2-point curve onto the end of another joins them into one curve.
void BM_WeldCurves(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    K_Mesh mesh;
    for (int32_t i = 0; i < n; ++i) mesh.AppendPoint(std::make_unique<K_Point>(0));
    for (int32_t c = 0; c < 2; ++c) {
      K_Curve* k = mesh.AddCurve();
      for (int32_t j = 0; j < n / 2; ++j) {
        k->AddPoint(nullptr, j, 0);
        k->SetPointIndexAt(j, c * (n / 2) + j);
      }
    }
    mesh.RebuildPointCurveLinks();
    state.ResumeTiming();
    mesh.WeldPoints(n / 2, n / 2 - 1, 0);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_WeldCurves)->RangeMultiplier(4)->Range(256, 16384)->Unit(benchmark::kMillisecond)->Complexity();

// Simplifying a flat curve of n selected points (most of them go, one repair each).
void BM_SimplifyCurve(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    K_Mesh mesh;
    K_Curve* k = mesh.AddCurve();
    for (int32_t i = 0; i < n; ++i) {
      auto p = std::make_unique<K_Point>(0);
      p->SetPos(QK_Vector2(static_cast<float>(i), 0.0f), 0);
      p->fSelected = true;
      mesh.AppendPoint(std::move(p));
      k->AddPoint(nullptr, i, 0);
      k->SetPointIndexAt(i, i);
    }
    mesh.RebuildPointCurveLinks();
    state.ResumeTiming();
    mesh.SimplifyCurve(0, 0.5f);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_SimplifyCurve)->RangeMultiplier(4)->Range(256, 4096)->Unit(benchmark::kMillisecond)->Complexity();
}  // namespace
