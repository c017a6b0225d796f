// The entry point shared by every test executable, and the per-process scratch folder.
#define CATCH_CONFIG_MAIN
#include <catch2/catch.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Not a plain static: test files may ask for the folder while statics are still being made.
static std::string& scratch() {
  static std::string* path = new std::string;
  return *path;
}

static void remove_scratch() {
  std::error_code ec;
  if (!scratch().empty()) std::filesystem::remove_all(scratch(), ec);
}

const char* kivo_test_scratch_dir(const char* build_dir) {
  // Made on first use, which may be during static initialisation of a test file.
  static const bool made = [build_dir] {
    std::string pattern = std::string(build_dir) + "/scratch-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("kivo tests: cannot make a scratch folder");
      std::abort();
    }
    scratch() = pattern;
    std::atexit(remove_scratch);
    return true;
  }();
  (void)made;
  return scratch().c_str();
}
