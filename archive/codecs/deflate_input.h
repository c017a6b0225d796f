// Deflate (RFC 1951, zip method 8) and Deflate64 (zip method 9) decoding as an input stream. The
// decoder runs on a worker thread and hands its output through a pipe; after the final block the
// whole bytes it read ahead are given back to the source, so the next reader of the source (a zip
// data descriptor) starts right after the deflate data.
#pragma once

#include "archive/codecs/huffman.h"
#include "archive/streams/bit_stream.h"
#include "archive/streams/pipe.h"

namespace deflate {

// The decoding engine. Failures are basic::algorithm_exception: "bad deflate extent",
// "bad deflate block type", "deflate compressed size mismatch", "bad deflate distance",
// "bad deflate code lengths", "unexpected end of deflate data" and the Huffman table messages.
class decompressor : public nio::transform {
 public:
  // extent: log2 of the window, 10..25; 15 for deflate, 16 for Deflate64.
  decompressor(nio::input* source, nio::output* output, int extent);
  void process() override;

 private:
  void decode_stored();
  void decode_huffman();
  void read_dynamic_tables();
  void flush_window(uint64_t incoming);
  // Builds the tables of a block: the canonical ones (which check the code) and the fast ones.
  void build_tables(const uint8_t* literals, const uint8_t* distances);
  template <class Table>
  uint32_t decode_slow(const Table& table);
  // The next symbol: by the fast table when its code is short enough, else by the slow one.
  template <class Table>
  uint32_t next_symbol(const uint16_t* fast, const Table& table);

  int fExtent;
  bool fDeflate64;
  uint64_t fHistory;  // 2^extent
  // Least significant bit first; codes of up to kFastBits bits are looked up by their bits as
  // they arrive (bit-reversed canonical tables), longer ones go through the canonical tables.
  nio::bit_input<true, false, false> fBits;
  static constexpr unsigned kFastBits = 10;
  uint16_t fLitFast[1 << kFastBits];
  // By the next kFastBits bits: two literals whose codes both fit in them (bit 24 set, the
  // second literal in bits 16..23), else the fLitFast entry; bits 0..3 the bits used, 4..12 the
  // (first) symbol.
  uint32_t fLitPairs[1 << kFastBits];
  uint16_t fDistFast[1 << kFastBits];
  huffman::decoder<288, 15, true> fLiterals;
  huffman::decoder<50, 15, true> fDistances;
  huffman::decoder<19, 15, true> fCodeLengths;
  basic::buffer<uint8_t> fWindow;
  uint64_t fHeld = 0;
  uint64_t fWritten = 0;
};

// Reads the decoded bytes of a deflate stream from `source` (not owned).
class input : public nio::transform_input<decompressor> {
 public:
  input(nio::input* source, int extent);
};

}  // namespace deflate
