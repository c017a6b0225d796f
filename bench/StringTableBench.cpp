// Loading a language file of 20,000 entries in four languages, beside Expat parsing the same text
// with empty handlers.
#include "engine/strings/HEStringTable.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <string>

namespace {

const std::string& LanguageFile() {
  static const std::string text = [] {
    const char* languages[] = {"English", "Japanese", "German", "French"};
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rows>\n";
    for (int i = 0; i < 5000; ++i) {
      s += "<row><major>" + std::to_string(1000 + i / 500) + "</major><minor>" +
           std::to_string(i % 500) + "</minor>\n";
      for (const char* language : languages)
        s += std::string("<item><language>") + language + "</language><content>Name " +
             std::to_string(i) + " &amp; text</content></item>\n";
      s += "</row>\n";
    }
    return s + "</rows>\n";
  }();
  return text;
}

void BM_StringTableLoad(benchmark::State& state) {
  const std::string& text = LanguageFile();
  for (auto _ : state) {
    HEStringTable table;
    benchmark::DoNotOptimize(table.LoadText(text.data(), text.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

void BM_ExpatEmptyHandlers(benchmark::State& state) {
  const std::string& text = LanguageFile();
  for (auto _ : state) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(parser, [](void*, const XML_Char*, const XML_Char**) {},
                          [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    benchmark::DoNotOptimize(XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1));
    XML_ParserFree(parser);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

BENCHMARK(BM_StringTableLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatEmptyHandlers)->Unit(benchmark::kMillisecond);

}  // namespace
