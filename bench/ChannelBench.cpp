// Channel evaluation per interpolation mode, and JSON and legacy reading and writing of many
// channels, beside RapidJSON parsing the same text alone.

#include "model/AnimVal.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"
#include "foundation/QK_MemStream.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// 1,000 keys, one every 10 frames, all in one mode.
AnimVal MakeChannel(int32_t mode) {
  AnimVal ch;
  for (int32_t i = 1; i < 1000; ++i) ch.SetValue(i * 10, static_cast<float>(i % 7));
  for (int32_t i = 0; i < ch.CountKeys(); ++i) ch.SetKeyInterpByID(i, mode, 3, 0.5f);
  return ch;
}

void BM_GetValue(benchmark::State& state) {
  const AnimVal ch = MakeChannel(static_cast<int32_t>(state.range(0)));
  int32_t frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ch.GetValue(frame));
    frame = (frame + 37) % 10000;
  }
  state.SetLabel("ns per evaluation");
}
BENCHMARK(BM_GetValue)->DenseRange(INTERP_LINEAR, INTERP_ELASTIC);

std::vector<std::unique_ptr<AnimVal>> ManyChannels() {
  std::vector<std::unique_ptr<AnimVal>> out;
  for (int32_t c = 0; c < 10000; ++c) {
    auto ch = std::make_unique<AnimVal>();
    for (int32_t k = 1; k < 8; ++k) ch->SetValue(k * 12, static_cast<float>(c % 13) * 0.25f + k);
    out.push_back(std::move(ch));
  }
  return out;
}

std::string WriteJSON(const std::vector<std::unique_ptr<AnimVal>>& channels) {
  KivoDocWriter w;
  w.StartArray();
  for (const auto& ch : channels) ch->WriteJSON(w, true, false);
  w.EndArray();
  return std::string(w.Text(), w.Length());
}

void BM_JSONWrite(benchmark::State& state) {
  const auto channels = ManyChannels();
  size_t bytes = 0;
  for (auto _ : state) bytes += WriteJSON(channels).size();
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_JSONWrite)->Unit(benchmark::kMillisecond);

void BM_JSONReadChannels(benchmark::State& state) {
  const auto channels = ManyChannels();
  const std::string text = "{\"c\":" + WriteJSON(channels) + "}";
  std::vector<AnimVal> targets(channels.size());
  for (auto _ : state) {
    KivoDocReader r;
    r.Parse(text.data(), text.size(), nullptr);
    r.ReadArray("c", false, [&](uint32_t i) { targets[i].ReadJSON(r, true, false); });
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JSONReadChannels)->Unit(benchmark::kMillisecond);

void BM_RapidJSONParseOnly(benchmark::State& state) {
  const std::string text = "{\"c\":" + WriteJSON(ManyChannels()) + "}";
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(text.c_str());
    benchmark::DoNotOptimize(d.IsObject());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RapidJSONParseOnly)->Unit(benchmark::kMillisecond);

std::string WriteLegacy(const std::vector<std::unique_ptr<AnimVal>>& channels) {
  QK_MemStream out;
  out.OpenForWriting(0);
  out.fVersion = 54;
  for (const auto& ch : channels) ch->WriteLegacy(out, true, false);
  return std::string(out.Data(), out.Length());
}

void BM_LegacyWrite(benchmark::State& state) {
  const auto channels = ManyChannels();
  size_t bytes = 0;
  for (auto _ : state) bytes += WriteLegacy(channels).size();
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_LegacyWrite)->Unit(benchmark::kMillisecond);

void BM_LegacyRead(benchmark::State& state) {
  const auto channels = ManyChannels();
  const std::string text = WriteLegacy(channels);
  std::vector<AnimVal> targets(channels.size());
  for (auto _ : state) {
    QK_MemStream in;
    in.OpenForReading(text.data(), static_cast<int32_t>(text.size()));
    in.fVersion = 54;
    for (AnimVal& t : targets) t.ReadLegacy(in, true, false);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LegacyRead)->Unit(benchmark::kMillisecond);
}  // namespace
