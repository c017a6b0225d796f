#include "engine/geometry/BRandom.h"

#include <ctime>

void BRandom::Init() {
  fSeed = 1;
  fIndex = 625;
}

void BRandom::Seed(int32_t value) {
  fState[0] = static_cast<uint32_t>(value);
  for (int i = 1; i < 624; ++i) fState[i] = fState[i - 1] * 69069u;
  fIndex = 624;
  fSeed = value;
}

void BRandom::SeedFromClock() {
  Seed(static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr))));
}

uint32_t BRandom::Next(uint32_t range) {
  if (range == 0) return 0;
  if (fIndex >= 624) {
    if (fIndex == 625) Seed(4357);
    constexpr uint32_t kUpper = 0x80000000u, kLower = 0x7fffffffu, kMatrix = 0x9908b0dfu;
    for (int k = 0; k < 624; ++k) {
      const uint32_t y = (fState[k] & kUpper) | (fState[(k + 1) % 624] & kLower);
      fState[k] = fState[(k + 397) % 624] ^ (y >> 1) ^ ((y & 1) ? kMatrix : 0);
    }
    fIndex = 0;
  }
  uint32_t y = fState[fIndex++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y % range;
}

float BRandom::NextFloat() {
  return static_cast<float>(Next(0xffffffffu)) * 2.3283064365386963e-10f;
}
