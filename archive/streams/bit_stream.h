// Bit readers and the bit writer through which the codecs move codes of any width.
//
// bit_input<L, R, S>: L = 1 least significant bit first (a new byte enters above the bits held),
// L = 0 most significant bit first; R = 1 also keeps a register of the same bits in the opposite
// order (each new byte bit-reversed, shifted in at the bottom), so a codec can index a table by
// the next bits in code order; S = 1 makes `fill` fail at the end of the source, S = 0 supplies
// zero bytes past the end and counts them. Codecs ask for at most 32 bits at a time.
#pragma once

#include "archive/streams/stream.h"

#include <cstdint>
#include <cstring>

namespace nio {

// The 8 bits of i in reverse order.
extern const uint8_t kBitReversal[256];

template <bool L, bool R, bool S>
class bit_input : public filter_input {
 public:
  explicit bit_input(input* source = nullptr) : filter_input(source) {}

  void open() override {
    fBits = fReversed = 0;
    fCount = 0;
    fZeros = 0;
  }

  // Drops the bits of a partly used byte and gives the whole bytes still held back to the source,
  // oldest first, except zero bytes supplied past its end.
  void close() override {
    const unsigned partial = fCount & 7;
    if (L) fBits >>= partial;
    fCount -= partial;
    unsigned whole = fCount / 8;
    const unsigned real = fZeros >= whole ? 0 : whole - unsigned(fZeros);
    unsigned char back[8];
    for (unsigned i = 0; i < real; ++i)
      back[i] = L ? uint8_t(fBits >> (8 * i)) : uint8_t(fBits >> (fCount - 8 * (i + 1)));
    fBits = fReversed = 0;
    fCount = 0;
    if (real) fSource->unread(back, real);
  }

  // Makes at least n bits available. False only with S = 1 at the end of the source.
  bool fill(unsigned n) {
    if (fCount >= n) return true;
    if (fDirect && fDirect->pushback_count() == 0) {
      // Fast path: take bytes straight from the buffer below, as many as fit.
      uint64_t avail = fDirect->available();
      if (avail == 0) avail = fDirect->refill();
      const unsigned char* p = reinterpret_cast<const unsigned char*>(fDirect->peek());
      if (L && !R && avail >= 8) {
        // Eight bytes at once. The bytes loaded beyond the whole ones taken sit above the held
        // count; they are the stream's next bytes, so the next load puts the same bits there.
        uint64_t w;
        std::memcpy(&w, p, 8);
        fBits |= w << fCount;
        const unsigned used = (63 - fCount) >> 3;
        fDirect->consume(used);
        fCount += used * 8;
        return true;
      }
      uint64_t used = 0;
      while (fCount <= 56 && used < avail) {
        const unsigned c = p[used++];
        if (L)
          fBits |= uint64_t(c) << fCount;
        else
          fBits = (fBits << 8) | c;
        if (R) fReversed = (fReversed << 8) | kBitReversal[c];
        fCount += 8;
      }
      fDirect->consume(used);
      if (fCount >= n) return true;
    }
    while (fCount < n) {
      int c = fSource->get();
      if (c < 0) {
        if (S) return false;
        if (++fZeros > fZeroLimit) basic::fail<basic::algorithm_exception>(fZeroMessage);
        c = 0;
      }
      if (L)
        fBits |= uint64_t(c) << fCount;
      else
        fBits = (fBits << 8) | uint64_t(c);
      if (R) fReversed = (fReversed << 8) | kBitReversal[c];
      fCount += 8;
    }
    return true;
  }

  // The next n bits without consuming them: L = 1 the low bits, L = 0 the top held bits.
  uint32_t peek(unsigned n) const {
    const uint64_t mask = (uint64_t(1) << n) - 1;
    return L ? uint32_t(fBits & mask) : uint32_t((fBits >> (fCount - n)) & mask);
  }
  // The next n bits in code order (oldest bit most significant); needs R = 1 when L = 1.
  uint32_t peek_code(unsigned n) const {
    const uint64_t mask = (uint64_t(1) << n) - 1;
    if (L) return uint32_t((fReversed >> (fCount - n)) & mask);
    return uint32_t((fBits >> (fCount - n)) & mask);
  }
  void drop(unsigned n) {
    if (L) fBits >>= n;
    fCount -= n;
    if (!L || R) {
      const uint64_t keep = fCount >= 64 ? ~uint64_t(0) : (uint64_t(1) << fCount) - 1;
      if (!L) fBits &= keep;
      if (R) fReversed &= keep;
    }
  }
  // fill + peek + drop. With S = 1 a short source leaves the result undefined: check fill first.
  uint32_t take(unsigned n) {
    fill(n);
    const uint32_t v = peek(n);
    drop(n);
    return v;
  }
  // Drops the bits up to the next byte boundary of the source.
  void align() { drop(fCount & 7); }
  // Clears what lies above the held bits; needed before the source is read past this reader.
  void clear_above() { fBits &= fCount >= 64 ? ~uint64_t(0) : (uint64_t(1) << fCount) - 1; }

  unsigned count() const { return fCount; }
  // Hot loops keep the held bits in registers (L = 1, R = 0): lend copies them out, settle takes
  // them back before any other call on this reader. Bits above the count may be the next bytes
  // of the source, as fill leaves them.
  void lend(uint64_t* bits, unsigned* count) const {
    static_assert(L && !R, "lent bits are least significant first");
    *bits = fBits;
    *count = fCount;
  }
  void settle(uint64_t bits, unsigned count) {
    fBits = bits;
    fCount = count;
  }
  buffered_input* direct() const { return fDirect; }
  // Lets fill read straight from the buffer of `source`, which must be this reader's source.
  void set_direct(buffered_input* source) {
    fSource = source;
    fDirect = source;
  }
  uint64_t zero_count() const { return fZeros; }
  // Past the end, at most `limit` zero bytes are supplied; the next one raises an
  // algorithm_exception with `message` (a fixed text). Unlimited by default.
  void set_zero_limit(uint64_t limit, const char* message) {
    fZeroLimit = limit;
    fZeroMessage = message;
  }

  uint64_t do_read(void* destination, uint64_t count) override {
    if (L) return filter_input::do_read(destination, count);
    unsigned char* out = static_cast<unsigned char*>(destination);
    uint64_t done = 0;
    while (done < count && fill(8)) out[done++] = uint8_t(take(8));
    return done;
  }

  uint64_t tell() override {
    const uint64_t held = fCount ? (fCount + 7) / 8 : 0;
    return fSource->position() - held;
  }

 private:
  uint64_t fBits = 0;
  uint64_t fReversed = 0;
  unsigned fCount = 0;
  uint64_t fZeros = 0;
  uint64_t fZeroLimit = ~uint64_t(0);
  const char* fZeroMessage = "";
  buffered_input* fDirect = nullptr;
};

// Least-significant-bit-first bit writer (used by the deflate encoder).
template <int L = 1>
class bit_output : public filter_output {
 public:
  explicit bit_output(output* target = nullptr) : filter_output(target) {}
  void open() override { fBits = 0, fCount = 0; }
  // Emits the held bits as whole bytes, the last padded with zero bits.
  void flush() override {
    while (fCount > 0) {
      fTarget->put(int(fBits & 0xFF));
      fBits >>= 8;
      fCount = fCount > 8 ? fCount - 8 : 0;
    }
    fBits = 0;
  }
  void close() override { flush(); }
  void write(const void* bytes, uint64_t n) override {
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    for (uint64_t i = 0; i < n; ++i) put_bits(b[i], 8);
    fOutPosition += n;
  }
  void put(int byte) override { write(&byte, 1); }
  // Appends the low `width` bits of value (width up to 24) above the bits held.
  void put_bits(uint32_t value, unsigned width) {
    if (fCount + width > 56) {
      // Whole bytes go out together: one call for up to seven of them.
      unsigned char bytes[8];
      const unsigned whole = fCount / 8;
      for (unsigned i = 0; i < whole; ++i) bytes[i] = uint8_t(fBits >> (8 * i));
      fTarget->write(bytes, whole);
      fBits >>= 8 * whole;  // whole is at most 7
      fCount -= 8 * whole;
    }
    fBits |= uint64_t(value & ((uint64_t(1) << width) - 1)) << fCount;
    fCount += width;
  }
  uint64_t tell() override { return fTarget->tell() + (fCount + 7) / 8; }
  unsigned count() const { return fCount; }

 private:
  uint64_t fBits = 0;
  unsigned fCount = 0;
};

}  // namespace nio
