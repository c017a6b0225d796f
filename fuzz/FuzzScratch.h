// A scratch file per fuzz process for targets whose reader takes a path.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

inline std::string fuzz_scratch_file(const char* extension, const uint8_t* data, size_t size) {
  // In the working folder: each target runs in a folder of its own.
  static std::string base = "kivo_fuzz_" + std::to_string(getpid());
  std::string path = base + extension;
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  return path;
}
