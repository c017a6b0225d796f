// Decoding throughput of the archive library's own codecs beside zlib, libbz2 and openssl on the
// same 64 MiB corpus of this machine's files (text, binaries, already-compressed data). The last
// benchmark prints ours/theirs ratios; targets: inflate at least 1.0x, bzip2 decoding at least
// 0.8x.
#include "archive/codecs/bzip2_input.h"
#include "archive/codecs/deflate_input.h"
#include "archive/crypto/zip_crypto.h"
#include "bench/ArchiveBenchCorpus.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {
using namespace archive_bench;

// Ours and theirs are timed the same way: decode everything into a 64 KiB buffer.
double time_of(void (*f)()) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const auto t = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
  }
  return best;
}

// The compressed bytes as an input, made once: each run reads them again from the start, as
// zlib and libbz2 read theirs in place.
nio::block<1>& source_of(const std::string& bytes) {
  static std::map<const std::string*, std::unique_ptr<nio::block<1>>> blocks;
  auto& b = blocks[&bytes];
  if (!b) {
    b = std::make_unique<nio::block<1>>(bytes.size());
    std::memcpy(b->data(), bytes.data(), bytes.size());
  }
  b->discard_pushback();
  b->seek(0);
  return *b;
}

void inflate_ours() {
  nio::block<1>& src = source_of(data().deflated);
  deflate::input in(&src, 15);
  in.open();
  static char buf[65536];
  size_t total = 0;
  while (uint64_t n = in.read(buf, sizeof buf)) total += n;
  in.close();
  benchmark::DoNotOptimize(total);
}

void bunzip_ours() {
  nio::block<1>& src = source_of(data().bzipped);
  bzip2::input in(&src);
  in.open();
  static char buf[65536];
  size_t total = 0;
  while (uint64_t n = in.read(buf, sizeof buf)) total += n;
  in.close();
  benchmark::DoNotOptimize(total);
}

void aes_ours() {
  static std::string work = data().plain;
  pk::aes_cipher c;
  c.set_key(kKey, 32);
  for (size_t at = 0; at < work.size(); at += 65536)
    c.decrypt(&work[at], std::min<size_t>(65536, work.size() - at));
  benchmark::DoNotOptimize(work[0]);
}

template <void (*F)()>
void run(benchmark::State& state, size_t bytes) {
  for (auto _ : state) F();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_InflateOurs(benchmark::State& s) { run<inflate_ours>(s, data().plain.size()); }
void BM_InflateZlib(benchmark::State& s) { run<inflate_zlib>(s, data().plain.size()); }
void BM_Bzip2Ours(benchmark::State& s) { run<bunzip_ours>(s, data().plain.size()); }
void BM_Bzip2Libbz2(benchmark::State& s) { run<bunzip_libbz2>(s, data().plain.size()); }
void BM_AesCtrOurs(benchmark::State& s) { run<aes_ours>(s, data().plain.size()); }
void BM_AesCtrOpenssl(benchmark::State& s) { run<aes_openssl>(s, data().plain.size()); }

// Prints the ratios of ours to theirs, each timed as the best of three runs.
void BM_Ratios(benchmark::State& state) {
  for (auto _ : state) {
    const double mb = double(data().plain.size()) / (1 << 20);
    const struct {
      const char* what;
      void (*ours)();
      void (*theirs)();
      const char* target;
    } pairs[] = {
        {"inflate / zlib", inflate_ours, inflate_zlib, "target >= 1.0"},
        {"bzip2 / libbz2", bunzip_ours, bunzip_libbz2, "target >= 0.8"},
        {"AES-CTR / openssl", aes_ours, aes_openssl, "target >= 0.5"},
    };
    std::printf("\ncorpus %.1f MiB (deflated %.1f MiB, bzip2 %.1f MiB)\n", mb,
                double(data().deflated.size()) / (1 << 20), double(data().bzipped.size()) / (1 << 20));
    for (const auto& p : pairs) {
      const double a = time_of(p.ours), b = time_of(p.theirs);
      std::printf("%-18s ours %7.1f MiB/s  theirs %7.1f MiB/s  ratio %.2f  (%s)\n", p.what,
                  mb / a, mb / b, b / a, p.target);
    }
  }
}

}  // namespace

BENCHMARK(BM_InflateOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bzip2Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bzip2Libbz2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AesCtrOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AesCtrOpenssl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratios)->Iterations(1)->Unit(benchmark::kMillisecond);
