#include "foundation/QK_StdRandom.h"

namespace {
thread_local QK_StdRandom gThreadRandom;
}

void QK_SRand(uint32_t seed) {
  gThreadRandom.Seed(seed);
}

int32_t QK_Rand() {
  return gThreadRandom.Next();
}
