// Engine base library at the sizes of large scenes: the hash maps and BArray beside
// std::unordered_map and std::vector at up to 1,000,000 elements, and complexity runs (Google
// Benchmark fits O(N)) of building and tearing down deep and wide XML trees, escaping attribute
// values full of '&', and tokenizing a long list.

#include "base/BArray.h"
#include "base/BHashMaps.h"
#include "base/BStringTokenizer.h"
#include "base/CXML_Tree.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::vector<std::string> key_texts(int64_t n) {
  std::vector<std::string> keys;
  keys.reserve(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i)
    keys.push_back("Figure/bone_" + std::to_string(i * 7919 % 1000003) + "_" + std::to_string(i));
  return keys;
}

// ==== Hash maps: insert every key, then look each up once ====

void BM_BStringToPtrMap(benchmark::State& state) {
  const auto keys = key_texts(state.range(0));
  for (auto _ : state) {
    BStringToPtrMap map;
    for (const std::string& k : keys)
      map[k.c_str()] = const_cast<std::string*>(&k);
    void* value = nullptr;
    int64_t found = 0;
    for (const std::string& k : keys)
      found += map.Lookup(k.c_str(), value);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BStringToPtrMap)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_StdUnorderedMapText(benchmark::State& state) {
  const auto keys = key_texts(state.range(0));
  for (auto _ : state) {
    std::unordered_map<std::string, void*> map;
    for (const std::string& k : keys)
      map[k] = const_cast<std::string*>(&k);
    int64_t found = 0;
    for (const std::string& k : keys)
      found += map.count(k);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdUnorderedMapText)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_BIntToIntMap(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    BIntToIntMap map;
    for (int32_t k = 0; k < n; ++k)
      map[k] = k;
    int64_t sum = 0;
    for (int32_t k = 0; k < n; ++k)
      sum += map.GetValue(k);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BIntToIntMap)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_StdUnorderedMapInt(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    std::unordered_map<int32_t, int32_t> map;
    for (int32_t k = 0; k < n; ++k)
      map[k] = k;
    int64_t sum = 0;
    for (int32_t k = 0; k < n; ++k)
      sum += map[k];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdUnorderedMapInt)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// ==== Arrays: appends with the default growth ====

void BM_BArrayAppend(benchmark::State& state) {
  for (auto _ : state) {
    BArray<int32_t> a;
    for (int64_t i = 0; i < state.range(0); ++i)
      a.Append(static_cast<int32_t>(i));
    benchmark::DoNotOptimize(a[a.GetCount() - 1]);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BArrayAppend)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_StdVectorAppend(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<int32_t> a;
    for (int64_t i = 0; i < state.range(0); ++i)
      a.push_back(static_cast<int32_t>(i));
    benchmark::DoNotOptimize(a.back());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdVectorAppend)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// ==== Complexity runs ====

std::string nested(int64_t depth) {
  std::string doc;
  doc.reserve(static_cast<size_t>(depth) * 7);
  for (int64_t i = 0; i < depth; ++i)
    doc += "<a>";
  for (int64_t i = 0; i < depth; ++i)
    doc += "</a>";
  return doc;
}

// Parsing builds one node per level; deleting the tree tears every level down.
void BM_XmlBuildDeep(benchmark::State& state) {
  const std::string doc = nested(state.range(0));
  for (auto _ : state) {
    CXML_Tree tree;
    benchmark::DoNotOptimize(
        tree.ParseBuffer(doc.c_str(), static_cast<uint32_t>(doc.size()), "deep", 1));
    state.PauseTiming();  // the teardown is measured on its own below
    tree.GetRoot()->GetFirstChild()->Detach();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_XmlBuildDeep)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Complexity();

void BM_XmlTeardownDeep(benchmark::State& state) {
  const std::string doc = nested(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<CXML_Tree>();
    tree->ParseBuffer(doc.c_str(), static_cast<uint32_t>(doc.size()), "deep", 1);
    state.ResumeTiming();
    tree.reset();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_XmlTeardownDeep)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Complexity();

// A wide tree built by code: n children under one element, then torn down.
void BM_XmlBuildWide(benchmark::State& state) {
  for (auto _ : state) {
    CXML_TreeNode top;
    CXML_TreeNode* list = top.AddChild(&top, "list", -1, kCXML_Element);
    for (int64_t i = 0; i < state.range(0); ++i)
      list->AddChild(list, "item", -1, kCXML_Element);
    benchmark::DoNotOptimize(list->CountChildren());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_XmlBuildWide)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Complexity();

// An attribute value holding n stray '&' (5 bytes each once escaped).
void BM_XmlEscapeAmpersands(benchmark::State& state) {
  std::string value;
  for (int64_t i = 0; i < state.range(0); ++i)
    value += i % 2 ? "a&b" : "&";
  CXML_TreeNode node;
  for (auto _ : state)
    benchmark::DoNotOptimize(node.SetAttribute("v", value.c_str()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_XmlEscapeAmpersands)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Complexity();

// A comma list of n numbers, taken apart token by token.
void BM_TokenizerList(benchmark::State& state) {
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i)
    text += std::to_string(i % 1000) + ",";
  for (auto _ : state) {
    BStringTokenizer t(text.c_str(), ",");
    int64_t tokens = 0;
    while (t.HasMoreTokens()) {
      t.NextToken();
      ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TokenizerList)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Complexity();

}  // namespace
