// Canonical Huffman decoding tables for the deflate and bzip2 decoders. Codes are taken in code
// order: the first bit of a code is the most significant bit of the value looked at. The readers
// supply that order through peek_code (deflate through its bit-reversed register).
#pragma once

#include "archive/streams/exception.h"

#include <cstdint>

namespace huffman {

// A table for N symbols with code lengths 0 (no code) to L, and with F an 8-bit fast table.
template <unsigned N, unsigned L, bool F>
class decoder {
  static_assert(L >= 8 && L <= 24, "code lengths");

 public:
  // Fills the table from N lengths. Raises basic::algorithm_exception "Huffman codeword is too
  // long", "invalid Huffman codeword size set" (over-subscribed) or "incomplete Huffman codeword
  // size set" (neither empty, nor half, nor all of the code space used).
  template <class T>
  void build(const T* lengths) {
    uint32_t count[L + 1] = {};
    for (unsigned s = 0; s < N; ++s) {
      if (uint64_t(lengths[s]) > L) basic::fail<basic::algorithm_exception>(
          "Huffman codeword is too long");
      ++count[lengths[s]];
      fSymbol[s] = -1;
    }
    fLimit[0] = 0;
    fBase[0] = 0;
    uint64_t sum = 0;
    for (unsigned j = 1; j <= L; ++j) {
      sum += uint64_t(count[j]) << (L - j);
      if (sum > (uint64_t(1) << L))
        basic::fail<basic::algorithm_exception>("invalid Huffman codeword size set");
      fBase[j] = fBase[j - 1] + count[j - 1];
      fLimit[j] = j == L ? (1u << L) : uint32_t(sum);
      if (F && j <= 8) {
        const uint32_t from = fLimit[j - 1] >> (L - 8);
        const uint32_t to = (j == L ? uint32_t(sum) : fLimit[j]) >> (L - 8);
        for (uint32_t p = from; p < to; ++p) fFast[p] = uint8_t(j);
      }
    }
    if (sum != 0 && sum != (uint64_t(1) << (L - 1)) && sum != (uint64_t(1) << L))
      basic::fail<basic::algorithm_exception>("incomplete Huffman codeword size set");
    uint32_t next[L + 1];
    for (unsigned j = 0; j <= L; ++j) next[j] = fBase[j];
    for (unsigned s = 0; s < N; ++s)
      if (lengths[s]) fSymbol[next[lengths[s]]++] = int32_t(s);
    fRealLimit8 = F ? fLimit[8] : 0;
  }

  // The symbol whose code starts the L-bit value v (code order); sets *length to its code length.
  // Raises "bad Huffman codeword" when v starts no code.
  uint32_t decode_value(uint32_t v, unsigned* length) const {
    unsigned len;
    if (F && v < fRealLimit8) {
      len = fFast[v >> (L - 8)];
    } else {
      len = F ? 9 : 1;
      while (v >= fLimit[len]) ++len;
    }
    const uint32_t index = ((v - fLimit[len - 1]) >> (L - len)) + fBase[len];
    if (index >= N || fSymbol[index] < 0)
      basic::fail<basic::algorithm_exception>("bad Huffman codeword");
    *length = len;
    return uint32_t(fSymbol[index]);
  }

  // The next symbol; consumes its bits. Raises "bad Huffman codeword" when the bits form no code
  // (also when a reader that can end has too few bits left for the code).
  template <class Reader>
  uint32_t decode(Reader& r) const {
    uint32_t v;
    unsigned have = L;
    if (!r.fill(L)) {
      have = r.count();
      v = have ? r.peek_code(have) << (L - have) : 0;
    } else {
      v = r.peek_code(L);
    }
    unsigned len;
    if (F && v < fRealLimit8) {
      len = fFast[v >> (L - 8)];
    } else {
      len = F ? 9 : 1;
      while (v >= fLimit[len]) ++len;
    }
    const uint32_t index = ((v - fLimit[len - 1]) >> (L - len)) + fBase[len];
    if (index >= N || len > have) basic::fail<basic::algorithm_exception>("bad Huffman codeword");
    const int32_t s = fSymbol[index];
    if (s < 0) basic::fail<basic::algorithm_exception>("bad Huffman codeword");
    r.drop(len);
    return uint32_t(s);
  }

 private:
  uint32_t fLimit[L + 1];
  uint32_t fBase[L + 1];
  int32_t fSymbol[N];
  uint8_t fFast[F ? 256 : 1];
  uint32_t fRealLimit8 = 0;
};

}  // namespace huffman
