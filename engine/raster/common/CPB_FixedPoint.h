// Number helpers of the rasteriser: floats to fixed point by the magic-constant rule, and 32-bit
// arithmetic that wraps as the fixed-point formats expect.
#pragma once

#include <cstdint>
#include <cstring>

// v with n fraction bits, rounded to nearest (ties to even) through a double: the low 32 bits
// of v + 1.5 × 2^(52 − n). Values outside the format wrap.
inline int32_t CPB_ToFixed(double v, int fractionBits) {
  const double magic = 6755399441055744.0 / static_cast<double>(int64_t{1} << fractionBits);
  const double sum = v + magic;
  uint64_t bits;
  std::memcpy(&bits, &sum, sizeof bits);
  return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

// Nearest integer, ties to even (the 2^52 rule).
inline int32_t CPB_RoundEven(double v) {
  return CPB_ToFixed(v, 0);
}

inline int32_t CPB_WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t CPB_WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

inline uint32_t CPB_FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

inline float CPB_BitsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
