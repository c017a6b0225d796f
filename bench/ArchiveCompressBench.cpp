// Compression speed and ratio of the archive library's encoders (deflate levels 1-15, bzip2,
// PPMd) beside zlib, libbz2, 7z and zopfli, on the corpus of the decoding benchmarks. Each line
// shows MB/s (bytes_per_second) and the ratio (compressed / plain) as counters.
#include "archive/codecs/bzip2_output.h"
#include "archive/codecs/deflate_output.h"
#include "archive/codecs/ppmd_streams.h"
#include "bench/ArchiveBenchCorpus.h"
#include "bench/ArchiveCompressBenchOracles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace {

class memory_input : public nio::input {
public:
  explicit memory_input(const std::string& s) : fData(s) {}
  uint64_t do_read(void* d, uint64_t n) override {
    uint64_t k = std::min<uint64_t>(n, fData.size() - fAt);
    std::memcpy(d, fData.data() + fAt, k);
    fAt += k;
    return k;
  }

private:
  const std::string& fData;
  uint64_t fAt = 0;
};

class counting_output : public nio::output {
public:
  void write(const void*, uint64_t n) override { fOutPosition += n; }
};

void report(benchmark::State& state, uint64_t compressed) {
  const auto& plain = archive_bench::data().plain;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
  state.counters["ratio"] = double(compressed) / double(plain.size());
}

void BM_DeflateOurs(benchmark::State& state) {
  const auto& plain = archive_bench::data().plain;
  uint64_t size = 0;
  for (auto _ : state) {
    memory_input in(plain);
    counting_output out;
    deflate::block_encoder encoder(15, int(state.range(0)));
    encoder.encode(&in, &out);
    size = out.tell();
  }
  report(state, size);
}

void BM_DeflateZlib(benchmark::State& state) {
  uint64_t size = 0;
  for (auto _ : state)
    size = archive_bench::deflate_zlib(int(state.range(0)));
  report(state, size);
}

void BM_Bzip2Ours(benchmark::State& state) {
  const auto& plain = archive_bench::data().plain;
  uint64_t size = 0;
  for (auto _ : state) {
    counting_output out;
    bzip2::output bz(&out, 9);
    bz.open();
    bz.write(plain.data(), plain.size());
    bz.close();
    size = out.tell();
  }
  report(state, size);
}

void BM_Bzip2Libbz2(benchmark::State& state) {
  uint64_t size = 0;
  for (auto _ : state)
    size = archive_bench::bzip2_libbz2(9);
  report(state, size);
}

void BM_PpmdOurs(benchmark::State& state) {
  const auto& plain = archive_bench::data().plain;
  uint64_t size = 0;
  for (auto _ : state) {
    counting_output out;
    ppmdi::output p(&out, 50, 8);
    p.open();
    p.write(plain.data(), plain.size());
    p.close();
    size = out.tell();
  }
  report(state, size);
}

// The external tools read the corpus from a file and write an archive; the time includes their
// start-up, which is small beside 64 MiB; the zip archives' headers are taken off their size.
const std::string& corpus_file() {
  static const std::string path = [] {
    std::string p = "/tmp/kivo_archive_bench_corpus.bin";
    std::ofstream(p, std::ios::binary) << archive_bench::data().plain;
    return p;
  }();
  return path;
}

uint64_t file_size(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

void run_tool(benchmark::State& state, const std::string& command, const std::string& output,
              uint64_t overhead) {
  uint64_t size = 0;
  for (auto _ : state) {
    std::remove(output.c_str());
    if (std::system((command + " 2>/dev/null").c_str()) != 0)
      state.SkipWithError("tool failed");
    size = file_size(output);
  }
  report(state, size > overhead ? size - overhead : size);
}

void BM_Deflate7zip(benchmark::State& state) {
  run_tool(state, "7z a -tzip -mm=Deflate -mx=9 /tmp/kivo_bench_7z.zip " + corpus_file() + " > /dev/null",
           "/tmp/kivo_bench_7z.zip", 200);
}

void BM_Ppmd7zip(benchmark::State& state) {
  run_tool(state,
           "7z a -tzip -mm=PPMd -mmem=50m -mo=8 /tmp/kivo_bench_7zp.zip " + corpus_file() +
               " > /dev/null",
           "/tmp/kivo_bench_7zp.zip", 200);
}

void BM_Bzip2Tool(benchmark::State& state) {
  run_tool(state, "bzip2 -9 -k -c " + corpus_file() + " > /tmp/kivo_bench.bz2",
           "/tmp/kivo_bench.bz2", 0);
}

void BM_Zopfli(benchmark::State& state) {
  run_tool(state, "zopfli --deflate --i1 -c " + corpus_file() + " > /tmp/kivo_bench.zopfli",
           "/tmp/kivo_bench.zopfli", 0);
}

// Ours beside zlib in one run, each timed as the best of three: level 1's speed (target at
// least 0.9 of zlib's level 1) and level 5's size (target no larger than zlib's level 6).
uint64_t deflate_ours(int level) {
  memory_input in(archive_bench::data().plain);
  counting_output out;
  deflate::block_encoder encoder(15, level);
  encoder.encode(&in, &out);
  return out.tell();
}

template <class F>
double best_time(F&& f) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const auto t = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
  }
  return best;
}

void BM_DeflateRatios(benchmark::State& state) {
  for (auto _ : state) {
    const double ours1 = best_time([] { deflate_ours(1); });
    const double zlib1 = best_time([] { archive_bench::deflate_zlib(1); });
    const double size5 = double(deflate_ours(5)), zlib6 = double(archive_bench::deflate_zlib(6));
    std::printf("\ndeflate level 1 / zlib 1 speed ratio %.2f  (target >= 0.9)\n", zlib1 / ours1);
    std::printf("deflate level 5 / zlib 6 size ratio  %.4f  (target <= 1)\n", size5 / zlib6);
  }
}

}  // namespace

BENCHMARK(BM_DeflateOurs)->DenseRange(1, 15)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateZlib)->Arg(1)->Arg(6)->Arg(9)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateRatios)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deflate7zip)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zopfli)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bzip2Ours)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bzip2Libbz2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bzip2Tool)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
// The PPMd encoder runs on a worker thread: wall time.
BENCHMARK(BM_PpmdOurs)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ppmd7zip)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
