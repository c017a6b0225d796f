#pragma once
// The program's standard pseudo-random generator.
//
// Documents made on Windows hold noise and jitter that were drawn from the C run-time library's
// rand(): a linear congruential generator with RAND_MAX 32767. Drawing the same values here needs
// that exact generator, so the program never calls the C library's rand() and uses this one.

#include <cstdint>

constexpr int32_t QK_RAND_MAX = 32767;

// One generator with its own state. A new generator starts as if seeded with 1, as rand() does.
class QK_StdRandom {
public:
  explicit QK_StdRandom(uint32_t seed = 1) : fState(seed) {}

  void Seed(uint32_t seed) { fState = seed; }
  // The next value, 0..QK_RAND_MAX.
  int32_t Next() {
    fState = fState * 214013u + 2531011u;
    return static_cast<int32_t>((fState >> 16) & 0x7FFF);
  }

private:
  uint32_t fState;
};

// The process's standard generator in the form srand()/rand(): like the Windows run-time library,
// each thread has its own state, starting as if seeded with 1.
void QK_SRand(uint32_t seed);
[[nodiscard]] int32_t QK_Rand();
