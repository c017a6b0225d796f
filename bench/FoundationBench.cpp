// Foundation types: string append and search, sorted string-list search, and the legacy token
// format written and read through the file and memory streams.

#include "foundation/QK_FileStream.h"
#include "foundation/QK_MemStream.h"
#include "foundation/QK_Path.h"
#include "foundation/QK_StringList.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

namespace {

constexpr int kNumbers = 100000;

// Appending a short piece many times: every append that outgrows the buffer reallocates to the
// exact size, so this shows the cost of that growth rule.
void StringAppend(benchmark::State& state) {
  const int pieces = static_cast<int>(state.range(0));
  for (auto _ : state) {
    QK_String s;
    for (int i = 0; i < pieces; ++i) s.Append("token ");
    benchmark::DoNotOptimize(s.Buffer());
  }
  state.SetBytesProcessed(state.iterations() * pieces * 6);
}
BENCHMARK(StringAppend)->Arg(100)->Arg(10000);

void StringAppendReserved(benchmark::State& state) {
  const int pieces = static_cast<int>(state.range(0));
  for (auto _ : state) {
    QK_String s;
    s.Reserve(pieces * 6);
    for (int i = 0; i < pieces; ++i) s.Append("token ");
    benchmark::DoNotOptimize(s.Buffer());
  }
  state.SetBytesProcessed(state.iterations() * pieces * 6);
}
BENCHMARK(StringAppendReserved)->Arg(10000);

void StringFind(benchmark::State& state) {
  QK_String hay;
  for (int i = 0; i < 10000; ++i) hay.Append("abcdefgh ");
  hay.Append("needle");
  for (auto _ : state) benchmark::DoNotOptimize(hay.Find("needle"));
  state.SetBytesProcessed(state.iterations() * hay.Length());
}
BENCHMARK(StringFind);

void StringFindLast(benchmark::State& state) {
  QK_String hay("needle");
  for (int i = 0; i < 10000; ++i) hay.Append("abcdefgh ");
  for (auto _ : state) benchmark::DoNotOptimize(hay.FindLast("needle"));
  state.SetBytesProcessed(state.iterations() * hay.Length());
}
BENCHMARK(StringFindLast);

void SortedStringListFind(benchmark::State& state) {
  QK_StringList list;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) list.Add(QK_String::Format("layer %08d", (i * 7919) % n).Buffer());
  list.Sort();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(list.Find(QK_String::Format("layer %08d", i).Buffer()));
    i = (i + 1) % n;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SortedStringListFind)->Arg(1000)->Arg(100000);

void write_numbers(QK_IoStream& s) {
  for (int i = 0; i < kNumbers; ++i) {
    s.WriteFloat(static_cast<float>(i) * 0.125f - 5000.0f);
    s.WriteText(i % 10 == 9 ? "\n" : " ");
  }
}

void read_numbers(QK_IoStream& s) {
  float v;
  for (int i = 0; i < kNumbers; ++i)
    if (!s.ReadFloat(&v)) return;
}

std::string temp_file() {
  return std::string(QK_Path::TempFolder().Buffer()) + "/bench_tokens.txt";
}

void TokenFileWrite(benchmark::State& state) {
  const std::string path = temp_file();
  int64_t bytes = 0;
  for (auto _ : state) {
    QK_FileStream f;
    if (f.Open(path.c_str(), "w+") != 0) {
      state.SkipWithError("cannot open");
      break;
    }
    write_numbers(f);
    bytes += f.Length();
    if (!f.CloseChecked()) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(bytes);
  unlink(path.c_str());
}
BENCHMARK(TokenFileWrite)->Unit(benchmark::kMillisecond);

void TokenFileRead(benchmark::State& state) {
  const std::string path = temp_file();
  {
    QK_FileStream f;
    if (f.Open(path.c_str(), "w+") != 0) {
      state.SkipWithError("cannot open");
      return;
    }
    write_numbers(f);
    f.Close();
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    QK_FileStream f;
    if (f.Open(path.c_str(), "rb") != 0) {
      state.SkipWithError("cannot open");
      break;
    }
    read_numbers(f);
    bytes += f.Length();
  }
  state.SetBytesProcessed(bytes);
  unlink(path.c_str());
}
BENCHMARK(TokenFileRead)->Unit(benchmark::kMillisecond);

void TokenMemWrite(benchmark::State& state) {
  int64_t bytes = 0;
  for (auto _ : state) {
    QK_MemStream m;
    m.OpenForWriting(2048);
    write_numbers(m);
    bytes += m.Length();
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(TokenMemWrite)->Unit(benchmark::kMillisecond);

void TokenMemRead(benchmark::State& state) {
  QK_MemStream source;
  source.OpenForWriting(2048);
  write_numbers(source);
  int64_t bytes = 0;
  for (auto _ : state) {
    QK_MemStream m;
    m.OpenForReading(source.Data(), source.Length());
    read_numbers(m);
    bytes += m.Length();
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(TokenMemRead)->Unit(benchmark::kMillisecond);

}  // namespace
