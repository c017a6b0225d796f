#pragma once
// Length and distance symbols of the deflate format (RFC 1951), extended to the 50 distance
// codes that windows up to 2^25 bytes need, shared by the encoder's token sources and its
// block writer.

#include <cstdint>

namespace deflate {

// Extra bits of the length symbols 257..285 (index symbol - 257).
extern const uint8_t kLengthExtra[29];
// Extra bits of the 50 distance symbols.
extern const uint8_t kDistanceExtra[50];

// First length of each length symbol offset.
extern const uint16_t kLengthBase[29];

// Length symbol offset (0..28, add 257) of a match length 3..258.
inline int length_code(int length) {
  int l = length - 3;
  if (l < 8)
    return l;
  if (l == 255)
    return 28;
  int top = 31 - __builtin_clz(unsigned(l));  // >= 3
  return 4 * (top - 1) + int((l >> (top - 2)) & 3);
}

// Distance symbol of a distance - 1.
inline int distance_code(uint64_t d) {
  if (d < 4)
    return int(d);
  int top = 63 - __builtin_clzll(d);  // index of the highest set bit, >= 2
  return 2 * top + int((d >> (top - 1)) & 1);
}
// First distance - 1 of a distance symbol.
inline uint64_t distance_base(int code) {
  if (code < 4)
    return uint64_t(code);
  int extra = code / 2 - 1;
  return uint64_t(2 | (code & 1)) << extra;
}

}  // namespace deflate
