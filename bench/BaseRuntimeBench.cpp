// Engine base runtime: parallel for-each against one thread, XML loading and writing of a
// 20 MB document beside xmllint on the same file, triangle box tree ray queries.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/BParallel.h"
#include "base/BThread.h"
#include "engine/geometry/BTriangleBoxTree.h"
#include "base/CXML_Tree.h"

namespace {

// A fixed amount of arithmetic per item, so that threads have real work to share.
void busy_item(void* item, void*, int32_t) {
  double* v = static_cast<double*>(item);
  double x = *v;
  for (int i = 0; i < 20000; ++i) x = std::sin(x) + 1.0;
  *v = x;
}

void BM_ForEachParallel(benchmark::State& state) {
  const int32_t threads = static_cast<int32_t>(state.range(0));
  std::vector<double> values(512, 0.5);
  BVoidPtrArray items;
  for (double& v : values) items.AddItem(&v);
  for (auto _ : state) {
    BThreadedVoidPtrArray view(items);
    view.ForEachParallel(&busy_item, nullptr, threads);
  }
  state.counters["threads"] = threads == 0 ? BGetProcessorCount() : threads;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
// 1 thread against one per processor: the ratio of the two is the speed-up.
BENCHMARK(BM_ForEachParallel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string& xml_file() {
  static const std::string path = [] {
    const std::string p = "/tmp/kivo_bench_" + std::to_string(getpid()) + ".xml";
    std::ofstream out(p, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<library>\r\n";
    size_t bytes = 0;
    for (int i = 0; bytes < 20u * 1024 * 1024; ++i) {
      const std::string item = "\t<item id=\"" + std::to_string(i) +
                               "\" name=\"caf\xC3\xA9 &amp; item\" scale=\"0.25\">text of item " +
                               std::to_string(i) + "</item>\r\n";
      out << item;
      bytes += item.size();
    }
    out << "</library>\r\n";
    return p;
  }();
  return path;
}

int64_t file_size(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return static_cast<int64_t>(in.tellg());
}

void BM_XmlLoad(benchmark::State& state) {
  const std::string& path = xml_file();
  for (auto _ : state) {
    std::unique_ptr<CXML_Tree> tree(CXML_LoadTree(path.c_str()));
    if (!tree) state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(state.iterations() * file_size(path));
}
BENCHMARK(BM_XmlLoad)->Unit(benchmark::kMillisecond);

void BM_XmlWrite(benchmark::State& state) {
  const std::string& path = xml_file();
  std::unique_ptr<CXML_Tree> tree(CXML_LoadTree(path.c_str()));
  const std::string out = path + ".out.xml";
  for (auto _ : state)
    if (!tree || !tree->WriteFile(out.c_str(), tree->GetRoot()->GetFirstChild(), 0))
      state.SkipWithError("write failed");
  state.SetBytesProcessed(state.iterations() * file_size(path));
  std::remove(out.c_str());
}
BENCHMARK(BM_XmlWrite)->Unit(benchmark::kMillisecond);

// The same file through libxml2's checker, for scale.
void BM_XmllintNoout(benchmark::State& state) {
  const std::string cmd = "xmllint --noout '" + xml_file() + "'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("xmllint failed or is missing");
  state.SetBytesProcessed(state.iterations() * file_size(xml_file()));
}
BENCHMARK(BM_XmllintNoout)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoxTreeRays(benchmark::State& state) {
  // A 200 x 200 grid of triangles in z = 0.
  const int n = 200;
  std::vector<float> vertices;
  std::vector<BTriangleFace> faces;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const int base = static_cast<int>(vertices.size() / 3);
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      const float v[9] = {fx, fy, 0, fx + 1, fy, 0, fx, fy + 1, 0};
      vertices.insert(vertices.end(), v, v + 9);
      BTriangleFace f{};
      f.id = static_cast<int32_t>(faces.size());
      f.v[0] = base;
      f.v[1] = base + 1;
      f.v[2] = base + 2;
      faces.push_back(f);
    }
  BTriangleSet set;
  set.InitOwned(1, vertices.data(), static_cast<int32_t>(vertices.size() / 3), faces.data(),
                static_cast<int32_t>(faces.size()));
  BTriangleBoxTree tree;
  tree.Init(false);
  tree.SetTriangles(&set);
  tree.Build();
  const float down[3] = {0, 0, -1};
  int64_t rays = 0, hits = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const float origin[3] = {static_cast<float>((i * 37) % n) + 0.2f,
                               static_cast<float>((i * 91) % n) + 0.2f, 5};
      float d;
      hits += tree.RayNearest(origin, down, &d) >= 0;
      ++rays;
    }
  }
  state.counters["hit_ratio"] = rays ? static_cast<double>(hits) / static_cast<double>(rays) : 0;
  state.SetItemsProcessed(rays);
}
BENCHMARK(BM_BoxTreeRays)->Unit(benchmark::kMicrosecond);

}  // namespace
