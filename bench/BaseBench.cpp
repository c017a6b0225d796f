// Engine base library benchmarks: string copies and searches, reading a 50 MB text file line by
// line through BFile and BZFile (plain and gzip) beside fgets, gzgets and zcat on the same file,
// and the file search over a tree of 10,000 files.

#include "base/BFile.h"
#include "base/BFileSearch.h"
#include "base/BString.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string work_folder() {
  const char* tmp = std::getenv("TMPDIR");
  static const std::string folder =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo_base_bench_" + std::to_string(getpid());
  static const bool made = [] {
    mkdir(folder.c_str(), 0755);
    std::atexit([] { std::system(("rm -rf '" + folder + "'").c_str()); });
    return true;
  }();
  (void)made;
  return folder;
}

// A 50 MB text file of scene-like lines and its gzip twin, made once.
const std::string& text_file() {
  static const std::string path = [] {
    const std::string p = work_folder() + "/lines.txt";
    std::ofstream out(p, std::ios::binary);
    std::string line;
    size_t written = 0;
    for (int i = 0; written < 50u * 1024 * 1024; ++i) {
      line = "v " + std::to_string(i * 0.25) + " " + std::to_string(-i * 0.5) + " " +
             std::to_string(i % 97) + ".125\r\n";
      out << line;
      written += line.size();
    }
    out.close();
    std::system(("gzip -c '" + p + "' > '" + p + ".gz'").c_str());
    return p;
  }();
  return path;
}

int64_t file_size(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? st.st_size : 0;
}

void BM_StringCopyOwnerThread(benchmark::State& state) {
  const BString source("Runtime/libraries/character/figure/scene_object_name.cr2");
  for (auto _ : state) {
    BString copy(source);
    benchmark::DoNotOptimize(copy.String());
  }
}
BENCHMARK(BM_StringCopyOwnerThread);

void BM_StringFind(benchmark::State& state) {
  BString text;
  for (int i = 0; i < 200; ++i)
    text += "keyword value 1.0 2.0 3.0 ";
  text += "needle";
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.Find("needle"));
    benchmark::DoNotOptimize(text.FindNoCase("NEEDLE"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 *
                          static_cast<int64_t>(text.Length()));
}
BENCHMARK(BM_StringFind);

void read_lines(benchmark::State& state, bool compressed, bool gzipFile) {
  const std::string path = gzipFile ? text_file() + ".gz" : text_file();
  const int64_t bytes = file_size(text_file());
  for (auto _ : state) {
    BFile* f = compressed ? new BZFile(path.c_str(), "rb") : new BFile(path.c_str(), "rb");
    char line[256];
    int64_t lines = 0;
    while (f->ReadLine(line, sizeof line) > 0)
      ++lines;
    benchmark::DoNotOptimize(lines);
    delete f;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

void BM_BFileReadLines(benchmark::State& state) {
  read_lines(state, false, false);
}
void BM_BZFileReadPlainLines(benchmark::State& state) {
  read_lines(state, true, false);
}
void BM_BZFileReadGzipLines(benchmark::State& state) {
  read_lines(state, true, true);
}
BENCHMARK(BM_BFileReadLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BZFileReadPlainLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BZFileReadGzipLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peers in process: stdio's fgets on the plain file and zlib's gzgets on the gzip file, into
// the same 256-byte line buffer.
void BM_FgetsLines(benchmark::State& state) {
  const int64_t bytes = file_size(text_file());
  for (auto _ : state) {
    FILE* f = std::fopen(text_file().c_str(), "rb");
    char line[256];
    int64_t lines = 0;
    while (std::fgets(line, sizeof line, f))
      ++lines;
    benchmark::DoNotOptimize(lines);
    std::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_FgetsLines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GzgetsLines(benchmark::State& state) {
  const int64_t bytes = file_size(text_file());
  const std::string path = text_file() + ".gz";
  for (auto _ : state) {
    gzFile f = gzopen(path.c_str(), "rb");
    gzbuffer(f, 65536);
    char line[256];
    int64_t lines = 0;
    while (gzgets(f, line, sizeof line))
      ++lines;
    benchmark::DoNotOptimize(lines);
    gzclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_GzgetsLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same gzip file through zcat, for comparison: decompression alone, without line parsing.
void BM_ZcatBaseline(benchmark::State& state) {
  const std::string command = "zcat '" + text_file() + ".gz' > /dev/null";
  const int64_t bytes = file_size(text_file());
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
      state.SkipWithError("zcat failed");
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_ZcatBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// 100 folders of 100 files; the name asked for lies in the last folder, reached by the
// subfolder pass of a recursive search path.
const std::string& search_tree() {
  static const std::string root = [] {
    const std::string r = work_folder() + "/tree";
    mkdir(r.c_str(), 0755);
    for (int d = 0; d < 100; ++d) {
      const std::string folder = r + "/folder" + std::to_string(d);
      mkdir(folder.c_str(), 0755);
      for (int f = 0; f < 100; ++f)
        std::ofstream(folder + "/file" + std::to_string(d) + "_" + std::to_string(f) + ".obj")
            << "x";
    }
    return r;
  }();
  return root;
}

void BM_FileSearchDeep(benchmark::State& state) {
  BFileSearch::Shutdown();
  BFileSearch::Initialize();
  BFileSearch::AddSearchPath(BPath(search_tree().c_str(), kPathNative), kSearchAll, true, true);
  for (auto _ : state) {
    BString name("C:\\Old\\Runtime\\geometries\\file99_99.obj");
    benchmark::DoNotOptimize(BFileSearch::FindFile(&name, kSearchAll, false));
  }
  BFileSearch::Shutdown();
}
BENCHMARK(BM_FileSearchDeep)->Unit(benchmark::kMillisecond);

void BM_FileSearchMissing(benchmark::State& state) {
  BFileSearch::Shutdown();
  BFileSearch::Initialize();
  BFileSearch::AddSearchPath(BPath(search_tree().c_str(), kPathNative), kSearchAll, true, true);
  for (auto _ : state) {
    BString name("C:\\Old\\Runtime\\geometries\\absent.obj");
    benchmark::DoNotOptimize(BFileSearch::FindFile(&name, kSearchAll, false));
  }
  BFileSearch::Shutdown();
}
BENCHMARK(BM_FileSearchMissing)->Unit(benchmark::kMillisecond);

}  // namespace
