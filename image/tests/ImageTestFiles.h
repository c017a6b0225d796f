#pragma once
// Small helpers of the image tests: files in the test's binary folder.

#include <cstdio>
#include <string>
#include <vector>

inline std::string test_path(const std::string& name) {
  return std::string(KIVO_TEST_BINARY_DIR) + "/" + name;
}

inline std::vector<unsigned char> read_bytes(const std::string& path) {
  std::vector<unsigned char> bytes;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
      bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
  }
  return bytes;
}

inline void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  if (FILE* f = fopen(path.c_str(), "wb")) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
}
