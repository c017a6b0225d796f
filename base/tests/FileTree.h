// A small folder tree made fresh for one test, under the test's binary folder.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

class FileTree {
 public:
  explicit FileTree(const std::string& name)
      : fRoot(std::string(KIVO_TEST_BINARY_DIR) + "/" + name) {
    std::system(("rm -rf '" + fRoot + "'").c_str());
    mkdir(fRoot.c_str(), 0755);
  }
  ~FileTree() { std::system(("rm -rf '" + fRoot + "'").c_str()); }

  const std::string& Root() const { return fRoot; }
  std::string Path(const std::string& rel) const {
    return rel.empty() ? fRoot : fRoot + "/" + rel;
  }

  FileTree& Folder(const std::string& rel) {
    std::system(("mkdir -p '" + Path(rel) + "'").c_str());
    return *this;
  }
  FileTree& File(const std::string& rel, const std::string& bytes = "x") {
    const size_t slash = rel.rfind('/');
    if (slash != std::string::npos)
      Folder(rel.substr(0, slash));
    std::ofstream(Path(rel), std::ios::binary) << bytes;
    return *this;
  }
  FileTree& Link(const std::string& rel, const std::string& target) {
    symlink(target.c_str(), Path(rel).c_str());
    return *this;
  }
  bool Exists(const std::string& rel) const {
    struct stat st;
    return lstat(Path(rel).c_str(), &st) == 0;
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(Path(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string fRoot;
};
