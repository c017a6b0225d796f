// Channel evaluation per interpolation mode, and JSON and legacy reading and writing of many
// channels, beside RapidJSON parsing the same text alone. A 13 MB project-like text read with
// every channel beside RapidJSON's own parse of it, and complexity runs over 10^3..10^6 keys:
// loading keys that arrive in any order, MakeKeyframesConsistent and GetValue.

#include "model/AnimBool.h"
#include "model/AnimColor.h"
#include "model/AnimString.h"
#include "model/AnimVal.h"
#include "model/AnimVec2.h"
#include "model/AnimVec3.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"
#include "foundation/QK_MemStream.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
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

// ================================================================================================
// A project-like text: layers with the channels a layer carries
// ================================================================================================

// The channels of one layer: transform, opacity, visibility, a switch, a colour and the
// positions of a few mesh points; some keyed with Bezier keys, some with an action.
struct LayerChannels {
  AnimVec3 translation, scale;
  AnimVal rotation, opacity;
  AnimBool visible;
  AnimString switched;
  AnimColor color;
  AnimVec2 points[6];

  explicit LayerChannels(int32_t seed) {
    for (int32_t k = 1; k <= 6; ++k) {
      const float f = static_cast<float>((seed + k) % 11);
      translation.SetValue(k * 6, QK_Vector3{f, f * 0.5f, 0.0f});
      scale.SetValue(k * 12, QK_Vector3{1.0f + f / 10, 1.0f, 1.0f});
      rotation.SetValue(k * 4, f * 0.1f);
      opacity.SetValue(k * 9, 0.1f * static_cast<float>(k));
      visible.SetValue(k * 20, k % 2 == 0);
      switched.SetValue(k * 15, k % 2 ? "open" : "closed");
      color.SetValue(k * 7, QK_ColorVector{0.1f * k, 0.5f, 0.25f, 1.0f});
      for (AnimVec2& p : points) p.SetValue(k * 3, QK_Vector2{f + k, f - k});
    }
    rotation.SetKeyInterp(8, INTERP_BEZIER, 0.1f, 0.5f);
    opacity.ActivateAction("blink");
    opacity.SetValue(5, 0.0f);
    opacity.ActivateAction(nullptr);
  }
  // Every channel with the member name it is stored under.
  template <class F>
  void Each(F&& f) {
    f("translation", translation);
    f("scale", scale);
    f("rotation_z", rotation);
    f("opacity", opacity);
    f("visible", visible);
    f("switch_keys", switched);
    f("color", color);
  }
};

std::string ProjectText(size_t targetBytes) {
  KivoDocWriter w;
  w.StartObject();
  w.WriteIntMember("version", 54);
  w.WriteArray("layers", [&](KivoDocWriter& a) {
    for (int32_t i = 0; a.Length() < targetBytes; ++i) {
      LayerChannels layer(i);
      a.StartObject();
      a.WriteStringMember("name", "Layer");
      layer.Each([&](const char* name, AnimChannel& ch) {
        a.Key(name);
        ch.WriteJSON(a, true, false);
      });
      a.WriteArray("points", [&](KivoDocWriter& pa) {
        for (AnimVec2& p : layer.points) p.WriteJSON(pa, true, false);
      });
      a.EndObject();
    }
  });
  w.EndObject();
  return std::string(w.Text(), w.Length());
}

const std::string& Project() {
  static const std::string text = ProjectText(13u << 20);
  return text;
}

void BM_ProjectReadChannels(benchmark::State& state) {
  const std::string& text = Project();
  LayerChannels layer(0);
  for (auto _ : state) {
    KivoDocReader r;
    r.Parse(text, nullptr);
    r.ReadArray("layers", false, [&](uint32_t) {
      r.ReadCurrentObject(false, [&] {
        layer.Each([&](const char* name, AnimChannel& ch) {
          r.ReadObject(name, false, [&] { ch.ReadJSON(r, true, false); });
        });
        r.ReadArray("points", false, [&](uint32_t i) { layer.points[i % 6].ReadJSON(r, true, false); });
      });
    });
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ProjectReadChannels)->Unit(benchmark::kMillisecond);

void BM_ProjectParseOnly(benchmark::State& state) {
  const std::string& text = Project();
  for (auto _ : state) {
    KivoDocReader r;
    benchmark::DoNotOptimize(r.Parse(text, nullptr));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ProjectParseOnly)->Unit(benchmark::kMillisecond);

void BM_ProjectRapidJSON(benchmark::State& state) {
  const std::string& text = Project();
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(text.c_str());
    benchmark::DoNotOptimize(d.IsObject());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ProjectRapidJSON)->Unit(benchmark::kMillisecond);

// ================================================================================================
// Complexity over the key count
// ================================================================================================

// n keys on distinct frames in a shuffled order, every third selected.
std::vector<int32_t> ShuffledFrames(int64_t n) {
  std::vector<int32_t> frames(static_cast<size_t>(n));
  std::iota(frames.begin(), frames.end(), 0);
  std::shuffle(frames.begin(), frames.end(), std::mt19937(7));
  return frames;
}

// A channel's JSON object whose keys arrive in any order, loaded as a project file loads it
// (file mode puts the keys in frame order).
void BM_LoadKeysAnyOrder(benchmark::State& state) {
  const std::vector<int32_t> frames = ShuffledFrames(state.range(0));
  KivoDocWriter w;
  w.StartObject();
  w.WriteArray("when", [&](KivoDocWriter& a) {
    for (int32_t f : frames) a.WriteInt(f);
  });
  w.WriteArray("val", [&](KivoDocWriter& a) {
    for (int32_t f : frames) a.WriteNumber(static_cast<float>(f % 13));
  });
  w.EndObject();
  const std::string text(w.Text(), w.Length());
  for (auto _ : state) {
    KivoDocReader r(SourceRootSet(), "/tmp/bench.kivoproj");
    r.Parse(text.data(), text.size(), nullptr);
    AnimVal ch;
    ch.ReadJSON(r, true, false);
    benchmark::DoNotOptimize(ch.CountKeys());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadKeysAnyOrder)
    ->RangeMultiplier(10)->Range(1000, 1000000)->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_MakeKeyframesConsistent(benchmark::State& state) {
  const std::vector<int32_t> frames = ShuffledFrames(state.range(0));
  AnimVal sorted;
  for (int32_t f = 1; f < static_cast<int32_t>(frames.size()); ++f) sorted.SetValue(f, static_cast<float>(f));
  for (auto _ : state) {
    state.PauseTiming();
    AnimVal ch(sorted);
    for (int32_t i = 0; i < ch.CountKeys(); ++i) ch.SetKeyWhenNoRestriction(i, frames[i] / 2);
    state.ResumeTiming();
    ch.MakeKeyframesConsistent(true);
    benchmark::DoNotOptimize(ch.CountKeys());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MakeKeyframesConsistent)
    ->RangeMultiplier(10)->Range(1000, 1000000)->Complexity()
    ->Unit(benchmark::kMillisecond);

// Evaluations on channels of n smooth keys: frame after frame as playback asks (the key lookup
// alone), and at random frames, where the bisection's last steps and the key records come from
// memory once the keys outgrow the caches.
AnimVal SmoothKeys(int32_t n) {
  AnimVal ch;
  for (int32_t i = 1; i < n; ++i) ch.SetValue(i * 10, static_cast<float>(i % 7));
  return ch;
}

void BM_GetValueKeys(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const AnimVal ch = SmoothKeys(n);
  int32_t frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ch.GetValue(frame));
    frame = frame + 1 < n * 10 ? frame + 1 : 0;
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GetValueKeys)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity();

void BM_GetValueKeysRandom(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const AnimVal ch = SmoothKeys(n);
  std::mt19937 rng(3);
  std::vector<int32_t> probes(4096);
  for (int32_t& p : probes) p = static_cast<int32_t>(rng() % (static_cast<uint32_t>(n) * 10));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ch.GetValue(probes[i]));
    i = (i + 1) & 4095;
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GetValueKeysRandom)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oLogN);
}  // namespace
