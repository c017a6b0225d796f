#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <unistd.h>

namespace kivo_fuzz {
namespace {

std::mutex gLock;
std::set<std::string>* gScratch = nullptr;

void RemoveScratch() {
  std::lock_guard<std::mutex> hold(gLock);
  if (!gScratch) return;
  for (const std::string& path : *gScratch) std::remove(path.c_str());
}

}  // namespace

std::string WriteScratch(const char* name, const uint8_t* data, size_t size) {
  char folder[4096];
  if (!getcwd(folder, sizeof folder)) std::abort();
  const std::string path = std::string(folder) + "/kivo-fuzz-" + std::to_string(getpid()) + "-" + name;
  {
    std::lock_guard<std::mutex> hold(gLock);
    if (!gScratch) {
      gScratch = new std::set<std::string>;
      std::atexit(RemoveScratch);
    }
    gScratch->insert(path);
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::abort();  // the scratch folder is unusable: no target can run
  }
  return path;
}

}  // namespace kivo_fuzz
