// The thumbnailer as a file manager runs it, once per file: kivo-thumbnailer on a 9 MiB
// container and on a 60 MiB legacy document, beside gdk-pixbuf-thumbnailer on the same JPEG
// already extracted. Each iteration is one whole process.
#include "shell/thumbnail/tests/ThumbnailFixtures.h"

#include <benchmark/benchmark.h>

#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

using namespace thumb_test;

namespace {

std::string bench_path(const char* name) {
  return std::string("/tmp/kivo-thumbnail-bench-") + name;
}

// The embedded picture: 512 x 384, as the document writers store it.
const std::string& jpeg_path() {
  static std::string path;
  if (path.empty()) {
    path = bench_path("thumb.jpg");
    WriteFile(path, MakeJpeg(512, 384));
  }
  return path;
}

std::string noise(size_t count) {
  std::mt19937 random(7);
  std::string text(count, ' ');
  for (char& c : text) c = char('a' + random() % 26);
  return text;
}

// A container of 9 MiB: the project entry with the thumbnail and a picture that does not
// compress.
const std::string& container_path() {
  static std::string path;
  if (path.empty()) {
    path = bench_path("project.kivo");
    std::mt19937 random(3);
    std::string picture(9 << 20, '\0');
    for (char& c : picture) c = char(random());
    WriteContainer(path, {{"Project.kivoproj", JsonProject(Base64(ReadFile(jpeg_path())), true)},
                          {"preview.jpg", picture}});
  }
  return path;
}

// A legacy document of 60 MiB with the thumbnail in its metadata near the start.
const std::string& legacy_path() {
  static std::string path;
  if (path.empty()) {
    path = bench_path("document.brle");
    std::string text = LegacyDocument(Base64(ReadFile(jpeg_path())));
    text += noise((60 << 20) - text.size());
    WriteFile(path, text);
  }
  return path;
}

void run(benchmark::State& state, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError(("failed: " + arguments[0]).c_str());
      break;
    }
  }
}

void BM_KivoContainer(benchmark::State& state) {
  run(state, {KIVO_THUMBNAILER, "-s", "256", container_path(), bench_path("out1.png")});
}
void BM_KivoLegacy(benchmark::State& state) {
  run(state, {KIVO_THUMBNAILER, "-s", "256", legacy_path(), bench_path("out2.png")});
}
void BM_PixbufExtractedJpeg(benchmark::State& state) {
  run(state, {"gdk-pixbuf-thumbnailer", "-s", "256", jpeg_path(), bench_path("out3.png")});
}

}  // namespace

BENCHMARK(BM_KivoContainer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KivoLegacy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PixbufExtractedJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
