#pragma once
// Decoders of the old PKWARE zip methods that no current archiver writes: shrinking (method 1),
// reducing (methods 2-5), imploding (method 6) and the Data Compression Library's implode
// (method 10). Each is an input stacked on an item's compressed bytes; the library never encodes
// them.

#include "archive/streams/bit_stream.h"
#include "archive/streams/pipe.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pk {

// A canonical prefix code whose codes are read with their bits complemented, as imploding and
// the DCL format store them.
struct sf_code {
  uint16_t count[17] = {};
  std::vector<uint16_t> symbol;
  int longest = 0;
  // 0 on success (incomplete sets are accepted); throws basic::algorithm_exception "bad input,
  // too many Huffman codewords" or "short Huffman codeword set input" for oversubscribed sets.
  void build(const uint8_t* lengths, int n);
  // Returns the symbol, or -1 for a code outside the set or the end of the input.
  template <class Bits>
  int decode(Bits& bits) const;
};

// Decoded bytes and the history that matches copy from; references before the start of the
// data read zeros.
class history {
public:
  explicit history(uint32_t size) : fRing(size, 0), fMask(size - 1) {}
  void put(uint8_t b) { fRing[fPos++ & fMask] = b; }
  uint8_t back(uint64_t distance) const { return fRing[(fPos - distance) & fMask]; }

private:
  std::vector<uint8_t> fRing;
  uint64_t fMask;
  uint64_t fPos = 0;
};

// Method 1: the LZW decoder, run on a worker thread.
class shrink_decoder : public nio::transform {
public:
  shrink_decoder(nio::input* source, nio::output* out, uint64_t compressed, uint64_t size)
      : nio::transform(source, out), fCompressed(compressed), fSize(size) {}
  void process() override;

private:
  uint64_t fCompressed;
  uint64_t fSize;
};

class shrink_input : public nio::transform_input<shrink_decoder> {
public:
  shrink_input(nio::input* source, uint64_t compressed, uint64_t size);
};

// Shared reading machinery of the decoders that run on the reader's thread.
class legacy_input : public nio::filter_input {
public:
  void close() override { fClosed = true; }
  uint64_t do_read(void* destination, uint64_t count) override;

protected:
  legacy_input(nio::input* source, uint32_t historySize)
      : nio::filter_input(source), fBits(source), fHistory(historySize) {}
  // Decodes the next literal (returns 0..255) or match (sets fMatchDistance and fMatchLength,
  // returns 256); -1 at the end of the data.
  virtual int next() = 0;

  nio::bit_input<1, 1, 1> fBits;
  history fHistory;
  uint64_t fMatchDistance = 0;
  uint64_t fMatchLength = 0;
  uint64_t fLimit = ~uint64_t(0);  // bytes to deliver at most
  uint64_t fDelivered = 0;
  bool fClosed = false;
  bool fEnded = false;
};

// Methods 2-5: follower sets and the marker-byte state machine.
class reduce_input : public legacy_input {
public:
  reduce_input(nio::input* source, int factor, uint64_t size);
  void open() override;

private:
  int next() override;
  int next_byte();

  int fFactor;
  uint8_t fCount[256] = {};
  uint8_t fFollowers[256][64] = {};
  int fPrevious = 0;
};

// Method 6: Shannon-Fano coded literals, lengths and distances.
class implode_input : public legacy_input {
public:
  implode_input(nio::input* source, uint64_t size, bool threeTrees, bool largeDictionary);
  void open() override;

private:
  int next() override;
  void read_tree(sf_code& code, int n, const char* message);

  nio::bit_input<1, 1, 0> fZeroBits;  // past the end of the data the bits are zeros
  bool fThreeTrees;
  bool fLarge;
  sf_code fLiteral, fLength, fDistance;
};

// Method 10: the PKWARE Data Compression Library's implode format; ends at its end code.
class dcl_input : public legacy_input {
public:
  explicit dcl_input(nio::input* source);
  void open() override;

private:
  int next() override;

  int fLiteralMode = 0;
  int fDictBits = 6;
  sf_code fLiteral, fLength, fDist;
};

}  // namespace pk
