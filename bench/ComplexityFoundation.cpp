// Complexity runs of the foundation and the engine base library: text building and escaping,
// token reading, string lists, hash maps, arrays, and the XML tree's build, teardown and
// attribute escaping. Each should grow linearly with its input.

#include "bench/Complexity.h"

#include "base/BArray.h"
#include "base/BHashMaps.h"
#include "base/BString.h"
#include "base/BStringTokenizer.h"
#include "base/CXML_Tree.h"
#include "foundation/QK_MemStream.h"
#include "foundation/QK_String.h"
#include "foundation/QK_StringList.h"

#include <unistd.h>

#include <memory>
#include <string>

namespace {

// Text of n bytes with an '&', a '"' and a '<' in every 16.
std::string MarkupText(int64_t n) {
  std::string s;
  s.reserve(static_cast<size_t>(n));
  while (static_cast<int64_t>(s.size()) < n) s += "abc&def\"ghi<jkl ";
  s.resize(static_cast<size_t>(n));
  return s;
}

void ReplaceNoMatch(benchmark::State& state) {
  const std::string text(static_cast<size_t>(state.range(0)), 'a');
  for (auto _ : state) {
    QK_String s(text.c_str());
    s.Replace("&", "&amp;");
    benchmark::DoNotOptimize(s.Buffer());
  }
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(ReplaceNoMatch, "N", 1 << 8, 1 << 14);

void ReplaceMatches(benchmark::State& state) {
  const std::string text = MarkupText(state.range(0));
  for (auto _ : state) {
    QK_String s(text.c_str());
    s.Replace("&", "&amp;");
    benchmark::DoNotOptimize(s.Buffer());
  }
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(ReplaceMatches, "N", 1 << 8, 1 << 14);

void XmlEscape(benchmark::State& state) {
  const QK_String text(MarkupText(state.range(0)).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(text.XmlEscape().Buffer());
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(XmlEscape, "N", 1 << 8, 1 << 14);

void JsonEscape(benchmark::State& state) {
  const QK_String text(MarkupText(state.range(0)).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(text.JsonEscape().Buffer());
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(JsonEscape, "N", 1 << 8, 1 << 14);

void WriteQuotedString(benchmark::State& state) {
  const std::string text = MarkupText(state.range(0));
  for (auto _ : state) {
    QK_MemStream out;
    out.OpenForWriting(0);
    out.WriteQuotedString(text.c_str());
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(WriteQuotedString, "N", 1 << 8, 1 << 14);

void StringListJoined(benchmark::State& state) {
  QK_StringList list;
  for (int64_t i = 0; i < state.range(0); ++i) list.Add("item");
  for (auto _ : state) benchmark::DoNotOptimize(list.Joined().Buffer());
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(StringListJoined, "N", 1 << 8, 1 << 14);

// One search of an absent text: a full walk of the list.
void StringListFind(benchmark::State& state) {
  QK_StringList list;
  for (int64_t i = 0; i < state.range(0); ++i) list.Add(std::to_string(i).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(list.Find("absent"));
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(StringListFind, "N", 1 << 8, 1 << 14);

// Every token of a text of n numbers through the memory stream.
void TokenStreamRead(benchmark::State& state) {
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += std::to_string(i % 1000) + " ";
  char token[64];
  for (auto _ : state) {
    QK_MemStream in;
    in.OpenForReading(text.data(), static_cast<int32_t>(text.size()));
    while (in.ReadToken(sizeof token, token)) {
    }
  }
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(TokenStreamRead, "N", 1 << 8, 1 << 14);

void StringTokenizer(benchmark::State& state) {
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += "tok,";
  for (auto _ : state) {
    BStringTokenizer t(text.c_str(), ",");
    while (t.HasMoreTokens()) benchmark::DoNotOptimize(t.NextToken().String());
  }
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(StringTokenizer, "N", 1 << 8, 1 << 14);

// n insertions into a map made with its default table size.
void HashMapInsert(benchmark::State& state) {
  for (auto _ : state) {
    BIntToIntMap map;
    for (int32_t i = 0; i < state.range(0); ++i) map[i * 7919] = i;
    benchmark::DoNotOptimize(map.GetValue(7919));
  }
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(HashMapInsert, "N", 1 << 8, 1 << 14);

void StringMapInsert(benchmark::State& state) {
  std::vector<std::string> keys;
  for (int64_t i = 0; i < state.range(0); ++i) keys.push_back("key" + std::to_string(i));
  for (auto _ : state) {
    BStringToStringMap map;
    for (const std::string& k : keys) map.SetAt(k.c_str(), "v");
  }
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(StringMapInsert, "N", 1 << 8, 1 << 14);

// n appends to an array with its default growth step.
void ArrayAppend(benchmark::State& state) {
  for (auto _ : state) {
    BArray<int32_t> a;
    for (int32_t i = 0; i < state.range(0); ++i) a.Append(i);
    benchmark::DoNotOptimize(a.GetCount());
  }
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(ArrayAppend, "N", 1 << 8, 1 << 14);

std::string NestedXml(int64_t depth) {
  std::string text;
  for (int64_t i = 0; i < depth; ++i) text += "<a>";
  for (int64_t i = 0; i < depth; ++i) text += "</a>";
  return text;
}

std::string WideXml(int64_t count) {
  std::string text = "<r>";
  for (int64_t i = 0; i < count; ++i) text += "<a x=\"1\">t</a>";
  return text + "</r>";
}

// Parses the text into a new tree per iteration (built and torn down).
void ParseEach(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    CXML_Tree tree;
    benchmark::DoNotOptimize(tree.ParseBuffer(text.data(), static_cast<uint32_t>(text.size()), "d", 0));
  }
  state.SetComplexityN(state.range(0));
}

void XmlBuildDeep(benchmark::State& state) { ParseEach(state, NestedXml(state.range(0))); }
KIVO_COMPLEXITY(XmlBuildDeep, "N", 1 << 6, 1 << 13);

void XmlBuildWide(benchmark::State& state) { ParseEach(state, WideXml(state.range(0))); }
KIVO_COMPLEXITY(XmlBuildWide, "N", 1 << 8, 1 << 14);

// The teardown alone of a tree n levels deep.
void XmlTeardownDeep(benchmark::State& state) {
  const std::string text = NestedXml(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<CXML_Tree>();
    tree->ParseBuffer(text.data(), static_cast<uint32_t>(text.size()), "d", 0);
    state.ResumeTiming();
    tree.reset();
  }
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(XmlTeardownDeep, "N", 1 << 6, 1 << 14);

// Writing one attribute value of n bytes, a quarter of them characters to escape.
void XmlAttributeEscape(benchmark::State& state) {
  const std::string value = MarkupText(state.range(0));
  const std::string path = "/tmp/kivo-complexity-" + std::to_string(getpid()) + ".xml";
  CXML_Tree tree;
  tree.ParseBuffer("<a/>", 4, "d", 0);
  CXML_TreeNode* element = CXML_FindNode(tree.GetRoot(), "a");
  if (!element || !element->SetAttribute("v", value.c_str())) {
    state.SkipWithError("no element to write");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(tree.WriteFile(path.c_str(), tree.GetRoot(), 0));
  unlink(path.c_str());
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(XmlAttributeEscape, "N", 1 << 12, 1 << 20);

}  // namespace
