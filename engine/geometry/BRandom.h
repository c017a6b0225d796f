// BRandom - MT19937 with the seeding of its 1998 form (each word the previous times 69069).
// A plain value; separate generators are independent.
#pragma once

#include <cstdint>

class BRandom {
 public:
  BRandom() { Init(); }
  // Never seeded: the first draw seeds with 4357.
  void Init();
  void Seed(int32_t value);
  void SeedFromClock();
  int32_t GetSeed() const { return fSeed; }
  // The next output modulo range; 0 (consuming nothing) for range 0.
  uint32_t Next(uint32_t range);
  // Next(2^32 - 1) scaled by 2^-32: 0 .. 1 inclusive.
  float NextFloat();
  const uint32_t* State() const { return fState; }

 private:
  int32_t fSeed = 1;
  int32_t fSpare = 0;
  uint32_t fState[624];
  int32_t fIndex = 625;
};
