#include "archive/codecs/deflate_input.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace deflate {
namespace {

struct code_tables {
  uint32_t lengthBase[32];
  uint8_t lengthExtra[32];
  uint32_t distBase[50];
  uint8_t distExtra[50];
  code_tables() {
    uint32_t base = 0;
    for (int code = 0; code < 28; ++code) {
      lengthExtra[code] = uint8_t(code < 8 ? 0 : code / 4 - 1);
      lengthBase[code] = base;
      base += 1u << lengthExtra[code];
    }
    lengthBase[28] = 255, lengthExtra[28] = 0;  // symbol 285: length 258
    lengthBase[29] = lengthBase[30] = 0, lengthExtra[29] = lengthExtra[30] = 0;  // 286, 287
    uint64_t d = 0;
    for (int code = 0; code < 50; ++code) {
      distExtra[code] = uint8_t(code < 4 ? 0 : code / 2 - 1);
      distBase[code] = uint32_t(std::min<uint64_t>(d, 0xFFFFFFFFu));
      d += uint64_t(1) << distExtra[code];
    }
  }
};
const code_tables kTables;

const uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};
// Past the end of its input a valid stream needs at most two padding bytes (a 15-bit look-ahead);
// more means the data was cut short.
constexpr uint64_t kPaddingLimit = 8;
const char kTruncated[] = "unexpected end of deflate data";
constexpr uint64_t kReadAhead = 4096;
constexpr uint32_t kPairFlag = 1u << 24;

// The decoder reads its source through its own buffer; the bytes left in it go back on close.
class owned_buffer : public nio::buffered_input {
 public:
  using nio::buffered_input::buffered_input;
};

inline uint32_t reverse15(uint32_t v) {
  return (uint32_t(nio::kBitReversal[v & 0xFF]) << 8 | nio::kBitReversal[(v >> 8) & 0xFF]) >> 1;
}

// Entries (symbol << 4 | length) for every kFastBits-bit value that starts with a code of at most
// kFastBits bits; 0 where the code is longer or missing.
void build_fast(const uint8_t* lengths, unsigned n, uint16_t* table, unsigned bits) {
  std::memset(table, 0, sizeof(uint16_t) << bits);
  unsigned count[16] = {}, next[16];
  for (unsigned s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  unsigned code = 0;
  for (unsigned len = 1; len < 16; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  for (unsigned s = 0; s < n; ++s) {
    const unsigned len = lengths[s];
    if (!len) continue;
    const unsigned c = next[len]++;
    if (len > bits) continue;
    unsigned rev = 0;
    for (unsigned i = 0; i < len; ++i) rev |= ((c >> i) & 1) << (len - 1 - i);
    for (unsigned i = rev; i < (1u << bits); i += 1u << len) table[i] = uint16_t(s << 4 | len);
  }
}
}  // namespace

decompressor::decompressor(nio::input* source, nio::output* output, int extent)
    : nio::transform(source, output), fExtent(extent) {
  if (extent < 10 || extent > 25) basic::fail<basic::algorithm_exception>("bad deflate extent");
  fDeflate64 = extent == 16;
  fHistory = uint64_t(1) << extent;
  // Output collects above the history until the window is full: a large window moves the
  // history down (and hands out the output) seldom.
  const uint64_t longest = fDeflate64 ? 65794 : 258;
  fWindow.reallocate(fHistory + longest + 8 + (1 << 20));
  fBits.set_zero_limit(kPaddingLimit, kTruncated);
}

void decompressor::process() {
  owned_buffer buffered(fInput, kReadAhead);
  buffered.open();
  fBits.set_direct(&buffered);
  fBits.open();
  fHeld = fWritten = 0;
  bool last = false;
  while (!last) {
    fBits.fill(3);
    last = fBits.take(1) != 0;
    const uint32_t type = fBits.take(2);
    if (type == 0) {
      decode_stored();
    } else if (type == 1) {
      uint8_t lit[288], dist[50];
      std::memset(lit, 8, 144);
      std::memset(lit + 144, 9, 112);
      std::memset(lit + 256, 7, 24);
      std::memset(lit + 280, 8, 8);
      std::memset(dist, 5, 32);
      std::memset(dist + 32, 0, 18);
      build_tables(lit, dist);
      decode_huffman();
    } else if (type == 2) {
      read_dynamic_tables();
      decode_huffman();
    } else {
      basic::fail<basic::algorithm_exception>("bad deflate block type");
    }
  }
  if (fHeld > fWritten) fOutput->write(fWindow.data() + fWritten, fHeld - fWritten);
  fWritten = fHeld;
  fBits.close();
  buffered.close();
}

void decompressor::flush_window(uint64_t incoming) {
  if (fHeld + incoming <= fWindow.count()) return;
  if (fHeld > fWritten) fOutput->write(fWindow.data() + fWritten, fHeld - fWritten);
  fWritten = fHeld;
  if (fHeld > fHistory) {
    const uint64_t drop = std::min(fWritten, fHeld - fHistory);
    std::memmove(fWindow.data(), fWindow.data() + drop, fHeld - drop);
    fHeld -= drop;
    fWritten -= drop;
  }
}

void decompressor::decode_stored() {
  fBits.align();
  fBits.fill(32);
  const uint32_t len = fBits.take(16);
  const uint32_t nlen = fBits.take(16);
  if ((len ^ 0xFFFF) != nlen)
    basic::fail<basic::algorithm_exception>("deflate compressed size mismatch");
  uint32_t left = len;
  // Whole bytes still in the bit buffer first, then straight from the source.
  while (left > 0 && fBits.count() >= 8) {
    flush_window(1);
    fWindow[fHeld++] = uint8_t(fBits.take(8));
    --left;
  }
  fBits.clear_above();
  while (left > 0) {
    flush_window(left);
    const uint64_t room = std::min<uint64_t>(left, fWindow.count() - fHeld);
    const uint64_t got = fBits.source()->read(fWindow.data() + fHeld, room);
    fHeld += got;
    left -= uint32_t(got);
    if (got < room) basic::fail<basic::algorithm_exception>(kTruncated);
  }
}

void decompressor::read_dynamic_tables() {
  fBits.fill(14);
  const uint32_t hlit = fBits.take(5) + 257;
  const uint32_t hdist = fBits.take(5) + 1;
  const uint32_t hclen = fBits.take(4) + 4;
  uint8_t clen[19] = {};
  for (uint32_t i = 0; i < hclen; ++i) clen[kCodeLengthOrder[i]] = uint8_t(fBits.take(3));
  fCodeLengths.build(clen);
  build_fast(clen, 19, fLitFast, kFastBits);

  uint8_t lengths[288 + 32] = {};
  const uint32_t total = hlit + hdist;
  uint32_t n = 0;
  while (n < total) {
    fBits.fill(15);
    const uint16_t e = fLitFast[fBits.peek(kFastBits)];
    uint32_t sym;
    if (e) {
      sym = e >> 4;
      fBits.drop(e & 15);
    } else {
      sym = decode_slow(fCodeLengths);
    }
    if (sym < 16) {
      lengths[n++] = uint8_t(sym);
      continue;
    }
    uint32_t repeat;
    uint8_t value = 0;
    if (sym == 16) {
      if (n == 0) basic::fail<basic::algorithm_exception>("bad deflate code lengths");
      value = lengths[n - 1];
      repeat = 3 + fBits.take(2);
    } else if (sym == 17) {
      repeat = 3 + fBits.take(3);
    } else {
      repeat = 11 + fBits.take(7);
    }
    // A repeat running past the end is cut there.
    while (repeat-- > 0 && n < total) lengths[n++] = value;
  }
  uint8_t lit[288] = {}, dist[50] = {};
  std::memcpy(lit, lengths, hlit);
  std::memcpy(dist, lengths + hlit, hdist);
  build_tables(lit, dist);
}

void decompressor::build_tables(const uint8_t* literals, const uint8_t* distances) {
  fLiterals.build(literals);
  fDistances.build(distances);
  build_fast(literals, 288, fLitFast, kFastBits);
  build_fast(distances, 50, fDistFast, kFastBits);
  // A second literal fits when its code lies in the bits the first one leaves; the entries of
  // short codes repeat over the bits above them, so the index with those bits still set finds it.
  for (unsigned i = 0; i < (1u << kFastBits); ++i) {
    const uint16_t first = fLitFast[i];
    uint32_t e = first;
    if (first && (first >> 4) < 256) {
      const unsigned used = first & 15;
      const uint16_t second = fLitFast[i >> used];
      if (second && (second >> 4) < 256 && used + (second & 15) <= kFastBits)
        e = uint32_t(used + (second & 15)) | uint32_t(first >> 4) << 4 |
            uint32_t(second >> 4) << 16 | kPairFlag;
    }
    fLitPairs[i] = e;
  }
}

template <class Table>
inline uint32_t decompressor::next_symbol(const uint16_t* fast, const Table& table) {
  const uint16_t e = fast[fBits.peek(kFastBits)];
  if (e) {
    fBits.drop(e & 15);
    return e >> 4;
  }
  return decode_slow(table);
}

template <class Table>
uint32_t decompressor::decode_slow(const Table& table) {
  fBits.fill(15);
  unsigned len;
  const uint32_t sym = table.decode_value(reverse15(fBits.peek(15)), &len);
  fBits.drop(len);
  return sym;
}

// The bit buffer and the output position live in registers here: stores into the window could
// otherwise alias them. Up to three table entries (one or two literals each) are decoded per
// refill (48 bits hold three codes of 15 bits); a match refills once more for its extra bits and
// its distance (at most 45 bits).
void decompressor::decode_huffman() {
  uint8_t* const window = fWindow.data();
  const uint64_t size = fWindow.count();
  nio::buffered_input* const direct = fBits.direct();
  uint64_t bits;
  unsigned count;
  fBits.lend(&bits, &count);
  uint64_t held = fHeld;
  auto refill = [&] {
    if (count >= 48) return;
    if (direct && direct->pushback_count() == 0 && direct->available() >= 8) {
      // As bit_input::fill: the bytes loaded beyond the whole ones taken sit above the count.
      uint64_t w;
      std::memcpy(&w, direct->peek(), 8);
      bits |= w << count;
      const unsigned used = (63 - count) >> 3;
      direct->consume(used);
      count += used * 8;
    } else {
      fBits.settle(bits, count);
      fBits.fill(48);
      fBits.lend(&bits, &count);
    }
  };
  auto take = [&](unsigned n) {
    const uint32_t v = uint32_t(bits & ((uint64_t(1) << n) - 1));
    bits >>= n;
    count -= n;
    return v;
  };
  auto symbol = [&](const uint16_t* fast, const auto& table) {
    const uint16_t e = fast[bits & ((1u << kFastBits) - 1)];
    if (e) {
      bits >>= e & 15;
      count -= e & 15;
      return uint32_t(e >> 4);
    }
    fBits.settle(bits, count);
    const uint32_t sym = decode_slow(table);
    fBits.lend(&bits, &count);
    return sym;
  };
  auto flush = [&](uint64_t incoming) {
    fHeld = held;
    flush_window(incoming);
    held = fHeld;
  };
  // One table entry: two literals, or one symbol (0 when its code is longer than the table).
  auto entry = [&](uint32_t* sym) {
    const uint32_t e = fLitPairs[bits & ((1u << kFastBits) - 1)];
    if (!e) {
      *sym = symbol(fLitFast, fLiterals);
      return false;
    }
    bits >>= e & 15;
    count -= e & 15;
    *sym = (e >> 4) & 0x1FF;
    if (!(e & kPairFlag))
      return false;
    window[held] = uint8_t(*sym);
    window[held + 1] = uint8_t(e >> 16);
    held += 2;
    return true;
  };
  for (;;) {
    if (held + 6 > size) flush(6);
    refill();
    // Three entries take at most 45 of the 48 bits.
    uint32_t sym = 0;
    bool matched = false;
    for (int k = 0; k < 3; ++k) {
      if (entry(&sym))
        continue;
      if (sym >= 256) {
        matched = true;
        break;
      }
      window[held++] = uint8_t(sym);
    }
    if (!matched)
      continue;
    if (sym == 256) break;
    refill();
    uint32_t length;
    const uint32_t code = sym - 257;
    if (code == 28 && fDeflate64) {
      length = 3 + take(16);
    } else {
      const uint8_t extra = kTables.lengthExtra[code];
      length = kTables.lengthBase[code] + 3 + take(extra);
    }
    const uint32_t dcode = symbol(fDistFast, fDistances);
    const uint64_t distance = uint64_t(kTables.distBase[dcode]) + 1 + take(kTables.distExtra[dcode]);
    if (distance > held || distance > fHistory)
      basic::fail<basic::algorithm_exception>("bad deflate distance");
    // Room for the match and for the eight bytes a last whole-word copy may write beyond it.
    if (held + length + 8 > size) flush(length + 8);
    uint8_t* to = window + held;
    const uint8_t* from = to - distance;
    uint8_t* const end = to + length;
    if (distance >= 8) {
      // Eight bytes at a time: each word reads only bytes written before it.
      do {
        std::memcpy(to, from, 8);
        to += 8;
        from += 8;
      } while (to < end);
    } else if (distance == 1) {
      std::memset(to, *from, length);
    } else {
      for (; to < end; ++to, ++from) *to = *from;
    }
    held += length;
  }
  fHeld = held;
  fBits.settle(bits, count);
}

input::input(nio::input* source, int extent) : nio::transform_input<decompressor>(source) {
  set_engine(std::make_unique<decompressor>(source, &fPipe, extent));
}

}  // namespace deflate
