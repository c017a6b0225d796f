#include "archive/codecs/legacy_inputs.h"

#include <cstring>

namespace pk {

// ============================================================================================
// sf_code - complemented canonical codes
// ============================================================================================

void sf_code::build(const uint8_t* lengths, int n) {
  std::memset(count, 0, sizeof count);
  symbol.assign(size_t(n), 0);
  longest = 0;
  for (int s = 0; s < n; s++) {
    count[lengths[s]]++;
    if (lengths[s] > longest)
      longest = lengths[s];
  }
  if (count[0] == n)
    return;
  int left = 1;
  for (int len = 1; len <= 16; len++) {
    left <<= 1;
    left -= count[len];
    if (left < 0) {
      if (len < longest)
        basic::fail<basic::algorithm_exception>("bad input, too many Huffman codewords");
      basic::fail<basic::algorithm_exception>("short Huffman codeword set input");
    }
  }
  uint16_t offs[18] = {};
  for (int len = 1; len < 17; len++)
    offs[len + 1] = uint16_t(offs[len] + count[len]);
  for (int s = 0; s < n; s++)
    if (lengths[s])
      symbol[offs[lengths[s]]++] = uint16_t(s);
}

template <class Bits>
int sf_code::decode(Bits& bits) const {
  int code = 0, first = 0, index = 0;
  for (int len = 1; len <= longest; len++) {
    if (!bits.fill(1))
      return -1;
    code |= int(bits.take(1) ^ 1);
    int c = count[len];
    if (code - first < c)
      return symbol[size_t(index + code - first)];
    index += c;
    first += c;
    first <<= 1;
    code <<= 1;
  }
  return -1;
}

// Expands a compact length table: each byte holds a repeat count - 1 (high four bits) and a
// length (low four bits; the format's trees add 1, the DCL tables do not).
static int expand_lengths(const uint8_t* compact, int bytes, uint8_t* out, int max, int add) {
  int n = 0;
  for (int i = 0; i < bytes; i++) {
    int len = (compact[i] & 15) + add;
    int rep = (compact[i] >> 4) + 1;
    while (rep-- > 0) {
      if (n == max)
        return max + 1;
      out[n++] = uint8_t(len);
    }
  }
  return n;
}

// ============================================================================================
// legacy_input - shared reading
// ============================================================================================

uint64_t legacy_input::do_read(void* destination, uint64_t count) {
  uint8_t* out = static_cast<uint8_t*>(destination);
  uint64_t done = 0;
  if (fClosed)
    return 0;
  while (done < count && fDelivered < fLimit) {
    if (fMatchLength > 0) {
      uint8_t b = fHistory.back(fMatchDistance);
      fHistory.put(b);
      out[done++] = b;
      fDelivered++;
      fMatchLength--;
      continue;
    }
    if (fEnded)
      break;
    int c = next();
    if (c < 0) {
      fEnded = true;
      break;
    }
    if (c < 256) {
      fHistory.put(uint8_t(c));
      out[done++] = uint8_t(c);
      fDelivered++;
    }
  }
  fPosition += done;
  return done;
}

// ============================================================================================
// shrink
// ============================================================================================

shrink_input::shrink_input(nio::input* source, uint64_t compressed, uint64_t size)
    : nio::transform_input<shrink_decoder>(source) {
  set_engine(std::make_unique<shrink_decoder>(source, &fPipe, compressed, size));
}

void shrink_decoder::process() {
  constexpr int kCodes = 8192;
  nio::limited_input limited(fInput, fCompressed);
  limited.open();
  nio::buffered_input buffered(&limited, 4096);
  buffered.open();
  nio::bit_input<1, 1, 1> bits(&buffered);
  bits.open();
  nio::buffered_output out(fOutput, 4096);
  out.open();

  std::vector<int16_t> prefix(kCodes, -1);
  std::vector<uint8_t> suffix(kCodes, 0);
  std::vector<uint8_t> stack(kCodes);
  for (int i = 0; i < 256; i++) {
    prefix[i] = 0;
    suffix[i] = uint8_t(i);
  }
  prefix[256] = 0;
  int codeSize = 9;
  int nextFree = 257;
  auto read_code = [&](int& code) {
    if (!bits.fill(unsigned(codeSize)))
      return false;
    code = int(bits.take(unsigned(codeSize)));
    return true;
  };

  int code = 0;
  if (!read_code(code))
    basic::fail<basic::algorithm_exception>("end of channel reading the first shrink code");
  uint64_t produced = 0;
  int prev = code;
  uint8_t lastFirst = uint8_t(code);
  if (fSize > 0) {
    out.put(lastFirst);
    produced = 1;
  }
  while (produced < fSize) {
    if (!read_code(code))
      break;
    bool ended = false;
    while (code == 256) {
      int sub = 0;
      if (!read_code(sub)) {
        ended = true;
        break;
      }
      if (sub == 1) {
        if (codeSize == 13)
          basic::fail<basic::algorithm_exception>("shrink code size above 13 bits");
        codeSize++;
      } else if (sub == 2) {
        // Partial clear: free every code that is no other code's prefix.
        std::vector<bool> used(kCodes, false);
        for (int i = 257; i < kCodes; i++)
          if (prefix[i] >= 257)
            used[size_t(prefix[i])] = true;
        for (int i = 257; i < kCodes; i++)
          if (!used[size_t(i)])
            prefix[i] = -1;
        nextFree = 257;
        while (nextFree < kCodes && prefix[nextFree] != -1)
          nextFree++;
      }
      if (!read_code(code)) {
        ended = true;
        break;
      }
    }
    if (ended)
      break;
    int sp = 0;
    int cur = code;
    if (prefix[cur] == -1) {
      // A code defined by this very step: the previous string plus its own first byte.
      stack[size_t(sp++)] = lastFirst;
      cur = prev;
    }
    while (cur > 256) {
      if (sp == kCodes || prefix[cur] == -1)
        basic::fail<basic::algorithm_exception>("bad shrink code chain");
      stack[size_t(sp++)] = suffix[cur];
      cur = prefix[cur];
    }
    if (cur == 256 || sp == kCodes)
      basic::fail<basic::algorithm_exception>("bad shrink code chain");
    stack[size_t(sp++)] = uint8_t(cur);
    uint8_t first = uint8_t(cur);
    while (sp > 0 && produced < fSize) {
      out.put(stack[size_t(--sp)]);
      produced++;
    }
    if (nextFree < kCodes) {
      prefix[nextFree] = int16_t(prev);
      suffix[nextFree] = first;
      nextFree++;
      while (nextFree < kCodes && prefix[nextFree] != -1)
        nextFree++;
    }
    prev = code;
    lastFirst = first;
  }
  out.flush();
}

// ============================================================================================
// reduce
// ============================================================================================

reduce_input::reduce_input(nio::input* source, int factor, uint64_t size)
    : legacy_input(source, 16384), fFactor(factor < 1 ? 1 : factor > 4 ? 4 : factor) {
  fLimit = size;
}

void reduce_input::open() {
  fBits.open();
  for (int i = 255; i >= 0; i--) {
    if (!fBits.fill(6)) {
      fEnded = true;
      return;
    }
    fCount[i] = uint8_t(fBits.take(6));
    for (int j = 0; j < fCount[i]; j++) {
      if (!fBits.fill(8)) {
        fEnded = true;
        return;
      }
      fFollowers[i][j] = uint8_t(fBits.take(8));
    }
  }
}

int reduce_input::next_byte() {
  int n = fCount[fPrevious];
  int b;
  if (n == 0) {
    if (!fBits.fill(8))
      return -1;
    b = int(fBits.take(8));
  } else {
    if (!fBits.fill(1))
      return -1;
    if (fBits.take(1)) {
      if (!fBits.fill(8))
        return -1;
      b = int(fBits.take(8));
    } else {
      unsigned width = 1;
      while ((1 << width) < n)
        width++;
      if (!fBits.fill(width))
        return -1;
      unsigned index = fBits.take(width);
      b = fFollowers[fPrevious][index & 63];
    }
  }
  fPrevious = b;
  return b;
}

int reduce_input::next() {
  static const int kLengthMask[5] = {0, 0x7F, 0x3F, 0x1F, 0x0F};
  const int mask = kLengthMask[fFactor];
  for (;;) {
    int c = next_byte();
    if (c < 0)
      return -1;
    if (c != 144)
      return c;
    int v = next_byte();
    if (v < 0)
      return -1;
    if (v == 0)
      return 144;
    int length = v & mask;
    if (length == mask) {
      int extra = next_byte();
      if (extra < 0)
        return -1;
      length += extra;
    }
    int low = next_byte();
    if (low < 0)
      return -1;
    int high = (v >> (8 - fFactor)) & ((1 << fFactor) - 1);
    fMatchDistance = uint64_t(high) * 256 + uint64_t(low) + 1;
    fMatchLength = uint64_t(length) + 3;
    return 256;
  }
}

// ============================================================================================
// implode
// ============================================================================================

implode_input::implode_input(nio::input* source, uint64_t size, bool threeTrees,
                             bool largeDictionary)
    : legacy_input(source, 16384), fZeroBits(source), fThreeTrees(threeTrees),
      fLarge(largeDictionary) {
  fLimit = size;
}

void implode_input::read_tree(sf_code& code, int n, const char* message) {
  fZeroBits.fill(8);
  int bytes = int(fZeroBits.take(8)) + 1;
  uint8_t compact[256];
  for (int i = 0; i < bytes; i++) {
    fZeroBits.fill(8);
    compact[i] = uint8_t(fZeroBits.take(8));
  }
  uint8_t lengths[256];
  if (expand_lengths(compact, bytes, lengths, n, 1) != n)
    basic::fail<basic::algorithm_exception>(message);
  code.build(lengths, n);
}

void implode_input::open() {
  fZeroBits.open();
  if (fThreeTrees)
    read_tree(fLiteral, 256, "bad implode literal tree");
  read_tree(fLength, 64, "bad implode length tree");
  read_tree(fDistance, 64, "bad implode distance tree");
}

int implode_input::next() {
  fZeroBits.fill(1);
  if (fZeroBits.take(1)) {
    if (!fThreeTrees) {
      fZeroBits.fill(8);
      return int(fZeroBits.take(8));
    }
    int s = fLiteral.decode(fZeroBits);
    if (s < 0)
      basic::fail<basic::algorithm_exception>("bad implode literal code");
    return s;
  }
  unsigned lowBits = fLarge ? 7 : 6;
  fZeroBits.fill(lowBits);
  uint64_t low = fZeroBits.take(lowBits);
  int high = fDistance.decode(fZeroBits);
  if (high < 0)
    basic::fail<basic::algorithm_exception>("bad implode distance code");
  int len = fLength.decode(fZeroBits);
  if (len < 0)
    basic::fail<basic::algorithm_exception>("bad implode length code");
  if (len == 63) {
    fZeroBits.fill(8);
    len += int(fZeroBits.take(8));
  }
  fMatchDistance = ((uint64_t(high) << lowBits) | low) + 1;
  fMatchLength = uint64_t(len) + (fThreeTrees ? 3 : 2);
  return 256;
}

// ============================================================================================
// PKWARE DCL implode
// ============================================================================================

namespace {
const uint8_t kDclLiteral[] = {
    11, 124, 8,   7,   28,  7,   188, 13, 76, 4,  10, 8,  12, 10, 12, 10, 8,  23, 8,  9,
    7,  6,   7,   8,   7,   6,   55,  8,  23, 24, 12, 11, 7,  9,  11, 12, 6,  7,  22, 5,
    7,  24,  6,   11,  9,   6,   7,   22, 7,  11, 38, 7,  9,  8,  25, 11, 8,  11, 9,  12,
    8,  12,  5,   38,  5,   38,  5,   11, 7,  5,  6,  21, 6,  10, 53, 8,  7,  24, 10, 27,
    44, 253, 253, 253, 252, 252, 252, 13, 12, 45, 12, 45, 12, 61, 12, 45, 44, 173};
const uint8_t kDclLength[] = {2, 35, 36, 53, 38, 23};
const uint8_t kDclDistance[] = {2, 20, 53, 230, 247, 151, 248};
const uint16_t kDclBase[16] = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
const uint8_t kDclExtra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
}  // namespace

dcl_input::dcl_input(nio::input* source) : legacy_input(source, 8192) {}

void dcl_input::open() {
  fBits.open();
  if (!fBits.fill(16)) {
    fEnded = true;
    return;
  }
  fLiteralMode = int(fBits.take(8));
  fDictBits = int(fBits.take(8));
  if (fLiteralMode > 1)
    basic::fail<basic::algorithm_exception>("bad dcl literal flag byte");
  if (fDictBits < 4 || fDictBits > 6)
    basic::fail<basic::algorithm_exception>("bad dcl window size flag byte");
  uint8_t lengths[256];
  expand_lengths(kDclLiteral, sizeof kDclLiteral, lengths, 256, 0);
  fLiteral.build(lengths, 256);
  expand_lengths(kDclLength, sizeof kDclLength, lengths, 16, 0);
  fLength.build(lengths, 16);
  expand_lengths(kDclDistance, sizeof kDclDistance, lengths, 64, 0);
  fDist.build(lengths, 64);
}

int dcl_input::next() {
  if (!fBits.fill(1))
    return -1;
  if (fBits.take(1)) {
    int sym = fLength.decode(fBits);
    if (sym < 0)
      return -1;
    unsigned extra = kDclExtra[sym];
    if (extra && !fBits.fill(extra))
      return -1;
    int len = kDclBase[sym] + int(extra ? fBits.take(extra) : 0);
    if (len == 519)
      return -1;  // the end code
    unsigned low = len == 2 ? 2 : unsigned(fDictBits);
    int high = fDist.decode(fBits);
    if (high < 0 || !fBits.fill(low))
      return -1;
    fMatchDistance = ((uint64_t(high) << low) | fBits.take(low)) + 1;
    fMatchLength = uint64_t(len);
    return 256;
  }
  if (fLiteralMode == 0) {
    if (!fBits.fill(8))
      return -1;
    return int(fBits.take(8));
  }
  return fLiteral.decode(fBits);
}

}  // namespace pk
