// Engine geometry: OBJ reading of a generated mesh (1M triangles with normals, texture
// coordinates and 50 groups) beside tinyobjloader and assimp's importer without post-processing,
// OBJ writing beside assimp's OBJ exporter, a complexity run of the reader, and 4x4 matrix
// product, inverse and Euler decomposition beside Eigen's Matrix4f.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <Eigen/Dense>
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <tiny_obj_loader.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "base/BFile.h"
#include "engine/geometry/BMatrix4.h"
#include "engine/geometry/GEOM.h"
#include "engine/geometry/GEOMFile.h"

namespace {

// A grid of quads split into triangles, about `triangles` of them, with one texture vertex and
// one normal per vertex, in 50 groups.
std::map<int64_t, std::string>& made_files() {
  static std::map<int64_t, std::string> made;
  return made;
}

void remove_made_files() {
  for (const auto& entry : made_files())
    std::remove(entry.second.c_str());
}

std::string mesh_file(int64_t triangles) {
  static const bool cleanup = std::atexit(remove_made_files) == 0;
  (void)cleanup;
  std::map<int64_t, std::string>& made = made_files();
  auto it = made.find(triangles);
  if (it != made.end())
    return it->second;
  const std::string path = "/tmp/kivo_geometry_bench_" + std::to_string(getpid()) + "_" +
                           std::to_string(triangles) + ".obj";
  FILE* f = std::fopen(path.c_str(), "wb");
  const int n = static_cast<int>(std::sqrt(static_cast<double>(triangles) / 2)) + 1;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x)
      std::fprintf(f, "v %f %f %f\n", x * 0.01, y * 0.01, std::sin(x * 0.1) * std::cos(y * 0.1));
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x)
      std::fprintf(f, "vt %f %f\n", static_cast<double>(x) / n, static_cast<double>(y) / n);
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x)
      std::fprintf(f, "vn %f %f %f\n", 0.0, 0.6, 0.8);
  const int64_t total = 2LL * n * n;
  int64_t face = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const int a = y * (n + 1) + x + 1, b = a + 1, c = a + n + 1, d = c + 1;
      for (int t = 0; t < 2; ++t, ++face) {
        if (face % (total / 50 + 1) == 0)
          std::fprintf(f, "g part%lld\n", static_cast<long long>(face / (total / 50 + 1)));
        if (t == 0)
          std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, d, d, d);
        else
          std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, d, d, d, c, c, c);
      }
    }
  std::fclose(f);
  made[triangles] = path;
  return path;
}

constexpr int64_t kMillion = 1'000'000;

void BM_ObjRead_Kivo(benchmark::State& state) {
  const std::string path = mesh_file(state.range(0));
  int64_t elements = 0;
  for (auto _ : state) {
    std::unique_ptr<BFile> file(BOpenFile(path.c_str(), 0x001, false));
    GEOM* g = GEOM_ParseOBJ(file.get(), nullptr);
    if (!g) {
      state.SkipWithError("read failed");
      return;
    }
    elements = g->numbElems;
    GEOM_Delete(g);
  }
  state.counters["elements"] = static_cast<double>(elements);
  state.SetComplexityN(state.range(0));
}

void BM_ObjRead_TinyObjLoader(benchmark::State& state) {
  const std::string path = mesh_file(state.range(0));
  for (auto _ : state) {
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    config.vertex_color = false;
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(path, config)) {
      state.SkipWithError("read failed");
      return;
    }
    benchmark::DoNotOptimize(reader.GetShapes().size());
  }
}

void BM_ObjRead_Assimp(benchmark::State& state) {
  const std::string path = mesh_file(state.range(0));
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    if (!scene) {
      state.SkipWithError("read failed");
      return;
    }
    benchmark::DoNotOptimize(scene->mNumMeshes);
  }
}

void BM_ObjWrite_Kivo(benchmark::State& state) {
  const std::string path = mesh_file(state.range(0));
  std::unique_ptr<BFile> file(BOpenFile(path.c_str(), 0x001, false));
  GEOM* g = GEOM_ParseOBJ(file.get(), nullptr);
  const std::string out = path + ".kivo.obj";
  BSetCompressFiles(false);
  for (auto _ : state)
    if (!GEOM_WriteOBJ(out.c_str(), g))
      state.SkipWithError("write failed");
  GEOM_Delete(g);
  std::remove(out.c_str());
}

void BM_ObjWrite_Assimp(benchmark::State& state) {
  const std::string path = mesh_file(state.range(0));
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, 0);
  const std::string out = path + ".assimp.obj";
  Assimp::Exporter exporter;
  for (auto _ : state)
    if (!scene || exporter.Export(scene, "obj", out) != AI_SUCCESS)
      state.SkipWithError("write failed");
  std::remove(out.c_str());
  std::remove((path + ".assimp.mtl").c_str());
}

BENCHMARK(BM_ObjRead_Kivo)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjRead_TinyObjLoader)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjRead_Assimp)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjWrite_Kivo)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjWrite_Assimp)->Arg(kMillion)->Unit(benchmark::kMillisecond);
// Reading time should grow linearly with the file.
BENCHMARK(BM_ObjRead_Kivo)
    ->Name("BM_ObjRead_Kivo_Complexity")
    ->RangeMultiplier(4)
    ->Range(16'384, kMillion)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// --- matrices ---

void random_matrix(float m[16], std::mt19937* random) {
  std::uniform_real_distribution<float> d(-2, 2);
  for (int i = 0; i < 16; ++i)
    m[i] = d(*random);
}

void BM_Matrix4Multiply_Kivo(benchmark::State& state) {
  std::mt19937 random(1);
  float a[16], b[16], c[16];
  random_matrix(a, &random);
  random_matrix(b, &random);
  for (auto _ : state) {
    BMatrix4Multiply(a, b, c);
    benchmark::DoNotOptimize(c);
    benchmark::ClobberMemory();
  }
}

void BM_Matrix4Multiply_Eigen(benchmark::State& state) {
  std::mt19937 random(1);
  Eigen::Matrix4f a, b, c;
  random_matrix(a.data(), &random);
  random_matrix(b.data(), &random);
  for (auto _ : state) {
    c.noalias() = a * b;
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
}

void BM_Matrix4Invert_Kivo(benchmark::State& state) {
  std::mt19937 random(2);
  float a[16], inv[16];
  random_matrix(a, &random);
  for (auto _ : state) {
    benchmark::DoNotOptimize(BMatrixInvert(4, a, inv));
    benchmark::ClobberMemory();
  }
}

void BM_Matrix4Invert_Eigen(benchmark::State& state) {
  std::mt19937 random(2);
  Eigen::Matrix4f a, inv;
  random_matrix(a.data(), &random);
  for (auto _ : state) {
    inv = a.inverse();
    benchmark::DoNotOptimize(inv.data());
    benchmark::ClobberMemory();
  }
}

void BM_EulerDecompose_Kivo(benchmark::State& state) {
  const int32_t order[3] = {0, 1, 2};
  float m[16], angles[3];
  BMatrix4FromEulerAngles(0.3f, -0.7f, 1.1f, order, m);
  for (auto _ : state) {
    BMatrix4ToEulerAngles(m, angles, order, 10, -40, 60);
    benchmark::DoNotOptimize(angles);
    benchmark::ClobberMemory();
  }
}

// Eigen's own decomposition (one solution, no continuity choice) as the yardstick.
void BM_EulerDecompose_Eigen(benchmark::State& state) {
  const Eigen::Matrix3f m = (Eigen::AngleAxisf(0.3f, Eigen::Vector3f::UnitX()) *
                             Eigen::AngleAxisf(-0.7f, Eigen::Vector3f::UnitY()) *
                             Eigen::AngleAxisf(1.1f, Eigen::Vector3f::UnitZ()))
                                .toRotationMatrix();
  for (auto _ : state) {
    Eigen::Vector3f angles = m.eulerAngles(0, 1, 2);
    benchmark::DoNotOptimize(angles.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_Matrix4Multiply_Kivo);
BENCHMARK(BM_Matrix4Multiply_Eigen);
BENCHMARK(BM_Matrix4Invert_Kivo);
BENCHMARK(BM_Matrix4Invert_Eigen);
BENCHMARK(BM_EulerDecompose_Kivo);
BENCHMARK(BM_EulerDecompose_Eigen);

}  // namespace
