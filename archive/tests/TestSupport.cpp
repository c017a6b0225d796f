#include "archive/tests/TestSupport.h"

#include "archive/streams/exception.h"

#include <catch2/catch.hpp>

#include <fstream>
#include <unistd.h>
#include <sstream>

// Lets CHECK_THROWS_WITH read the library's texts.
CATCH_TRANSLATE_EXCEPTION(const basic::exception& e) { return e.what(); }

namespace archive_test {

namespace {
// Test cases may run as parallel processes: each gets its own scratch root, removed at exit.
struct scratch_root {
  std::string path = std::string(KIVO_TEST_BINARY_DIR) + "/scratch/" + std::to_string(getpid());
  ~scratch_root() { shell("rm -rf '" + path + "'"); }
};
}  // namespace

std::string scratch_dir(const std::string& name) {
  static scratch_root root;
  const std::string dir = root.path + "/" + name;
  shell("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  return dir;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(data.data(), std::streamsize(data.size()));
}

std::string sample_data(size_t n, unsigned seed) {
  std::string s;
  s.reserve(n);
  uint32_t x = seed * 2654435761u + 1;
  static const char* kWords[] = {"shape ", "layer ", "bone ", "timeline ", "\n", "key 12 ",
                                 "curve(0.5, 1.25) "};
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    const uint32_t kind = (x >> 16) % 8;
    if (kind < 5) {
      s += kWords[(x >> 8) % 7];
    } else if (kind == 5) {
      s.append(1 + (x >> 20) % 300, char('a' + (x >> 4) % 26));
    } else {
      for (int i = 0; i < 40; ++i) {
        x = x * 1103515245u + 12345u;
        s += char(x >> 24);
      }
    }
  }
  s.resize(n);
  return s;
}

}  // namespace archive_test
