// Complexity runs of the zip reader and the image registry: walking an archive of n items, and
// decoding pictures of n pixels.

#include "bench/Complexity.h"

#include "archive/handle/archive_handle.h"
#include "image/formats/JMImageIO.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace {

std::string ScratchPath(const char* name, int64_t n) {
  return "/tmp/kivo-complexity-" + std::to_string(getpid()) + "-" + std::to_string(n) + name;
}

// Walks the directory of an archive of n small stored items, as opening a project does.
void ZipWalk(benchmark::State& state) {
  const std::string path = ScratchPath(".zip", state.range(0));
  ArchiveHandle* writer = nullptr;
  bool made = zip_writer_open(path.c_str(), 0, 0, 0, 0, 0, &writer);
  for (int64_t i = 0; made && i < state.range(0); ++i)
    made = zip_writer_start_file(writer, ("item" + std::to_string(i)).c_str()) &&
           zip_writer_encode(writer, "x", 1) && zip_writer_finish_file(writer);
  if (writer) made = zip_writer_close(writer, nullptr) && made;
  if (!made) {
    state.SkipWithError("the archive could not be written");
    return;
  }
  for (auto _ : state) {
    ArchiveHandle* reader = nullptr;
    int64_t items = 0;
    if (zip_reader_open(path.c_str(), 0, &reader))
      while (zip_reader_next_item(reader, nullptr)) ++items;
    if (reader) zip_reader_close(reader);
    benchmark::DoNotOptimize(items);
  }
  unlink(path.c_str());
  state.SetComplexityN(state.range(0));
}
KIVO_COMPLEXITY(ZipWalk, "N", 1 << 6, 1 << 14);

// Loading a PNG of n pixels (a square, noise and gradients) through the registry.
void ImageDecodePng(benchmark::State& state) {
  int32_t side = 1;
  while (int64_t(side) * side < state.range(0)) ++side;
  std::vector<uint8_t> pixels(size_t(side) * side * 4);
  uint32_t seed = 12345;
  for (size_t i = 0; i < pixels.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    pixels[i] = static_cast<uint8_t>((i % 4 == 3) ? 255 : (i / 4 % side + (seed >> 28)));
  }
  const std::string path = ScratchPath(".png", state.range(0));
  if (JMISaveImage(path.c_str(), "png", pixels.data(), side, side, side * 4, true, false, 0, true,
                   72, 72) != kJMISaveOK) {
    state.SkipWithError("the picture could not be written");
    return;
  }
  for (auto _ : state) {
    JMImageLoader loader;
    benchmark::DoNotOptimize(loader.Load(path.c_str()));
  }
  unlink(path.c_str());
  state.SetComplexityN(int64_t(side) * side);
}
KIVO_COMPLEXITY(ImageDecodePng, "N", 1 << 10, 1 << 20);

}  // namespace
