#pragma once

#include <cstdlib>
#include <string>

// A fresh folder under the test's binary folder, removed with its content at the end of scope.
struct TempFolder {
  std::string path;
  TempFolder() {
    std::string pattern = std::string(KIVO_TEST_BINARY_DIR) + "/tmpXXXXXX";
    path = mkdtemp(&pattern[0]) ? pattern : std::string();
  }
  ~TempFolder() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};
