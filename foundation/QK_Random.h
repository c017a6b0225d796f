#pragma once
// QK_Random: the Mersenne Twister (MT19937) generator of layers, particles, brushes and effects.

#include <cstdint>
#include <random>

class QK_Random {
public:
  // Seeds from the process clock, so two generators made at different times differ.
  QK_Random();

  // The published MT19937 initialisation; generators seeded alike yield the same sequence.
  void Seed(uint32_t seed) { fEngine.seed(seed); }
  // The next 32-bit value.
  uint32_t Next() { return static_cast<uint32_t>(fEngine()); }
  // Next() scaled to -1..1 in single precision.
  float NextSigned() {
    return static_cast<float>(Next()) * 2.3283064365386963e-10f * 2.0f - 1.0f;
  }

private:
  std::mt19937 fEngine;
};
