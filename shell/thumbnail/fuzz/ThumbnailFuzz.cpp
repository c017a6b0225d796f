// Fuzz entry of the thumbnailer: document bytes in, a PNG or a clean failure out.
//
// With -DKIVO_FUZZ=ON and clang this is a libFuzzer program; seed it with the documents the
// thumbnailer tests leave in <build>/shell/thumbnail/fuzz-seeds:
//   build/fuzz/kivo_thumbnail_fuzz build/shell/thumbnail/fuzz-seeds
// Otherwise it is built with a driver that runs the entry once on every file it is given.
#include "shell/thumbnail/KivoThumbnailImage.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The archive reader opens containers by path, so the bytes go through a file.
  static const std::string input = "/tmp/kivo-thumbnail-fuzz-" + std::to_string(getpid()) + ".kivo";
  static const std::string output = input + ".png";
  if (FILE* file = std::fopen(input.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  std::string error;
  (void)KivoMakeThumbnail(input.c_str(), output.c_str(), 64, &error);
  return 0;
}

#ifndef KIVO_LIBFUZZER
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  return 0;
}
#endif
