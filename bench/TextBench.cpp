// Text building and conversion: the builders that once grew their text by exact steps, as
// complexity runs (each should fit O(N) or O(N log N)), and UTF-8 <-> UTF-16 beside ICU's
// converters on 10 MB of mixed text.

#include "foundation/QK_MemStream.h"
#include "foundation/QK_String.h"
#include "foundation/QK_StringList.h"
#include "foundation/QK_Unicode.h"

#include <benchmark/benchmark.h>

#include <unicode/ustring.h>

#include <malloc.h>

#include <string>
#include <vector>

namespace {

// Large blocks stay in the heap instead of being mapped afresh for every iteration: the page
// faults of fresh mappings would grow the cost of the largest sizes only, bending the fit.
const bool gHeapKept = [] {
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  return true;
}();

// N bytes of markup-like text: mostly letters, with something to escape every few bytes.
std::string markup(int64_t n) {
  static const char kPiece[] = "name=\"a&b\" <x/> it's \\ ok; ";
  std::string out;
  out.reserve(static_cast<size_t>(n));
  while (static_cast<int64_t>(out.size()) < n) out += kPiece;
  out.resize(static_cast<size_t>(n));
  return out;
}

void finish(benchmark::State& state) {
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void TextReplace(benchmark::State& state) {
  const QK_String text(markup(state.range(0)).c_str());
  for (auto _ : state) {
    QK_String s(text);
    s.Replace("&", "&amp;");
    benchmark::DoNotOptimize(s.Buffer());
  }
  finish(state);
}

// Nothing matches: the text is only searched, and stays as it is.
void TextReplaceNoMatch(benchmark::State& state) {
  QK_String s(std::string(static_cast<size_t>(state.range(0)), 'a').c_str());
  for (auto _ : state) {
    s.Replace("&", "&amp;");
    benchmark::DoNotOptimize(s.Buffer());
  }
  finish(state);
}

void TextXmlEscape(benchmark::State& state) {
  const QK_String text(markup(state.range(0)).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(text.XmlEscape().Buffer());
  finish(state);
}

void TextJsonEscape(benchmark::State& state) {
  const QK_String text(markup(state.range(0)).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(text.JsonEscape().Buffer());
  finish(state);
}

void TextJoined(benchmark::State& state) {
  QK_StringList list;
  for (int64_t i = 0; i < state.range(0) / 8; ++i) list.Add("layer 7");
  for (auto _ : state) benchmark::DoNotOptimize(list.Joined().Buffer());
  finish(state);
}

void TextWriteQuotedString(benchmark::State& state) {
  const std::string text = markup(state.range(0));
  for (auto _ : state) {
    QK_MemStream m;
    m.OpenForWriting(2048);
    m.WriteQuotedString(text.c_str());
    benchmark::DoNotOptimize(m.Data());
  }
  finish(state);
}

// Sorting a list of N/64 names and finding each of them by bisection.
void TextStringListSearch(benchmark::State& state) {
  const int64_t count = state.range(0) / 64;
  std::vector<std::string> names;
  for (int64_t i = 0; i < count; ++i)
    names.push_back("layer " + std::to_string((i * 7919) % count));
  for (auto _ : state) {
    QK_StringList list;
    for (const std::string& name : names) list.Add(name.c_str());
    list.Sort();
    for (const std::string& name : names) benchmark::DoNotOptimize(list.Find(name.c_str()));
  }
  finish(state);
}

#define KIVO_COMPLEXITY(f) BENCHMARK(f)->RangeMultiplier(4)->Range(1 << 10, 1 << 22)->Complexity()
KIVO_COMPLEXITY(TextReplace);
// A search alone runs at the speed of the cache it fits in, so past the L2 cache it slows by the
// memory's bandwidth, not by its method: its run stops at 1 MiB.
BENCHMARK(TextReplaceNoMatch)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity();
KIVO_COMPLEXITY(TextXmlEscape);
KIVO_COMPLEXITY(TextJsonEscape);
KIVO_COMPLEXITY(TextJoined);
KIVO_COMPLEXITY(TextWriteQuotedString);
KIVO_COMPLEXITY(TextStringListSearch);

// ------------------------------------------------------------------------------------------------
// UTF-8 <-> UTF-16 beside ICU, on 10 MB of mixed text: ASCII runs with Latin, Greek, CJK and
// emoji among them, as documents and scripts hold.

const std::string& mixed_utf8() {
  static const std::string text = [] {
    static const char* const kPieces[] = {
        "The layer ", "caf\xC3\xA9 ", "\xCE\xB1\xCE\xB2\xCE\xB3 ", "\xE6\x97\xA5\xE6\x9C\xAC ",
        "\xF0\x9F\x98\x80 ", "moves along its path; ", "na\xC3\xAFve r\xC3\xA9sum\xC3\xA9 "};
    std::string out;
    uint32_t seed = 7;
    while (out.size() < 10u << 20) {
      seed = seed * 1103515245u + 12345u;
      out += kPieces[(seed >> 16) % 7];
    }
    return out;
  }();
  return text;
}

const std::u16string& mixed_utf16() {
  static const std::u16string text = [] {
    const std::string& utf8 = mixed_utf8();
    std::u16string out(utf8.size(), u'\0');
    const char* s = utf8.data();
    char16_t* t = &out[0];
    QK_ConvertUtf8ToUtf16(s, utf8.data() + utf8.size(), t, &out[0] + out.size());
    out.resize(static_cast<size_t>(t - out.data()));
    return out;
  }();
  return text;
}

void Utf8ToUtf16(benchmark::State& state) {
  const std::string& text = mixed_utf8();
  std::u16string out(text.size(), u'\0');
  for (auto _ : state) {
    const char* s = text.data();
    char16_t* t = &out[0];
    const char* end = text.data() + text.size();
    if (QK_ConvertUtf8ToUtf16(s, end, t, &out[0] + out.size()) != kConversionOK)
      state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(t);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(Utf8ToUtf16)->Unit(benchmark::kMillisecond);

void Utf8ToUtf16_ICU(benchmark::State& state) {
  const std::string& text = mixed_utf8();
  std::u16string out(text.size(), u'\0');
  for (auto _ : state) {
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(&out[0]), static_cast<int32_t>(out.size()), &length,
                  text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(length);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(Utf8ToUtf16_ICU)->Unit(benchmark::kMillisecond);

void Utf16ToUtf8(benchmark::State& state) {
  const std::u16string& text = mixed_utf16();
  std::string out(text.size() * 3, '\0');
  for (auto _ : state) {
    const char16_t* s = text.data();
    char* t = &out[0];
    const char16_t* end = text.data() + text.size();
    if (QK_ConvertUtf16ToUtf8(s, end, t, &out[0] + out.size()) != kConversionOK)
      state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(t);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(mixed_utf8().size()));
}
BENCHMARK(Utf16ToUtf8)->Unit(benchmark::kMillisecond);

void Utf16ToUtf8_ICU(benchmark::State& state) {
  const std::u16string& text = mixed_utf16();
  std::string out(text.size() * 3, '\0');
  for (auto _ : state) {
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(&out[0], static_cast<int32_t>(out.size()), &length,
                reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                &status);
    if (U_FAILURE(status)) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(length);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(mixed_utf8().size()));
}
BENCHMARK(Utf16ToUtf8_ICU)->Unit(benchmark::kMillisecond);

}  // namespace
