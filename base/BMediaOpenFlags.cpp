#include "base/BMediaOpenFlags.h"

#include <atomic>

namespace {
// 0 when the library is loaded.
std::atomic<int32_t> gMediaOpenFlags{0};
}  // namespace

void BSetMediaOpenFlags(int32_t flags) {
  gMediaOpenFlags.store(flags, std::memory_order_relaxed);
}

int32_t BGetMediaOpenFlags() {
  return gMediaOpenFlags.load(std::memory_order_relaxed);
}
