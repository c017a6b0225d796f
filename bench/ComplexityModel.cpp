// Complexity runs of the channels and the JSON reader: key insertion in any order, putting keys
// in order, evaluation at many keys, and reading channels from JSON and legacy blocks.

#include "bench/Complexity.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"
#include "foundation/QK_MemStream.h"
#include "model/AnimVal.h"

#include <string>

namespace {

// n keys, one every 10 frames.
AnimVal Keys(int64_t n) {
  AnimVal ch;
  for (int32_t i = 0; i < n; ++i) ch.SetValue(i * 10, static_cast<float>(i % 7));
  return ch;
}

// Keys arriving last frame first, as a channel pasted backwards does.
void KeyInsertReversed(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    AnimVal ch;
    for (int32_t i = n; i > 0; --i) ch.SetValue(i * 10, 1.0f);
    benchmark::DoNotOptimize(ch.CountKeys());
  }
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(KeyInsertReversed, "NlgN", 1 << 8, 1 << 14);

// Putting n keys back in order after their frames were reversed in place.
void MakeKeyframesConsistent(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const AnimVal sorted = Keys(n);
  for (auto _ : state) {
    state.PauseTiming();
    AnimVal ch = sorted;
    for (int32_t i = 0; i < ch.CountKeys(); ++i) ch.SetKeyWhenNoRestriction(i, (n - i) * 10);
    state.ResumeTiming();
    ch.MakeKeyframesConsistent();
  }
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(MakeKeyframesConsistent, "NlgN", 1 << 8, 1 << 14);

// One evaluation at a frame between two keys of n.
void GetValue(benchmark::State& state) {
  const AnimVal ch = Keys(state.range(0));
  int32_t frame = 5;
  const int32_t last = static_cast<int32_t>(state.range(0)) * 10;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ch.GetValue(frame));
    frame = (frame + 7919) % last;
  }
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(GetValue, "lgN", 1 << 8, 1 << 16);

// Parsing a document of n numbers and reading each through the reader.
void ReadJSONNumbers(benchmark::State& state) {
  std::string text = "{\"v\":[";
  for (int64_t i = 0; i < state.range(0); ++i) text += (i ? "," : "") + std::to_string(i) + ".5";
  text += "]}";
  for (auto _ : state) {
    KivoDocReader r;
    r.Parse(text.data(), text.size(), nullptr);
    double sum = 0;
    r.ReadArray("v", true, [&](uint32_t) {
      double d = 0;
      r.ValueAsDouble(&d);
      sum += d;
    });
    benchmark::DoNotOptimize(sum);
  }
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(ReadJSONNumbers, "N", 1 << 8, 1 << 14);

// Parsing and reading a channel object of n keys; loading puts the keys in order, so its bound
// is that of a sort.
void ReadJSON(benchmark::State& state) {
  AnimVal ch = Keys(state.range(0));
  KivoDocWriter w;
  ch.WriteJSON(w, true, false);
  const std::string text(w.Text(), w.Length());
  for (auto _ : state) {
    KivoDocReader r;
    r.Parse(text.data(), text.size(), nullptr);
    AnimVal back;
    back.ReadJSON(r, true, false);
    benchmark::DoNotOptimize(back.CountKeys());
  }
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(ReadJSON, "NlgN", 1 << 8, 1 << 16);

// Reading a legacy channel block of n keys from memory (keys put in order as for JSON).
void ReadLegacy(benchmark::State& state) {
  AnimVal ch = Keys(state.range(0));
  QK_MemStream out;
  out.OpenForWriting(0);
  out.fVersion = 54;
  ch.WriteLegacy(out, true, false);
  const std::string text(out.Data(), out.Length());
  for (auto _ : state) {
    QK_MemStream in;
    in.OpenForReading(text.data(), static_cast<int32_t>(text.size()));
    in.fVersion = 54;
    AnimVal back;
    back.ReadLegacy(in, true, false);
    benchmark::DoNotOptimize(back.CountKeys());
  }
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(ReadLegacy, "NlgN", 1 << 8, 1 << 16);

}  // namespace
