#pragma once
// Zip method 98: PPMd variant I streams. ppmdi::output compresses what is written into it and
// ppmdi::input decodes an item's compressed bytes, each running its job on a worker thread. The
// compressed data starts with a 2-byte parameter word (order - 1, memory in MiB - 1, restoration
// method) followed by the range coder's bytes.

#include "archive/streams/pipe.h"

#include <cstdint>

namespace range {

// The carry-less range encoder of PPMd variant I (top 2^24, bottom 2^15).
class encoder : public nio::filter_output {
public:
  explicit encoder(nio::output* target) : nio::filter_output(target) {}
  void open() override {
    fLow = 0;
    fRange = 0xFFFFFFFF;
  }
  // Writes the 4 bytes of low, most significant first.
  void close() override;
  void encode(uint32_t start, uint32_t size, uint32_t total) {
    fLow += start * (fRange /= total);
    fRange *= size;
    normalize();
  }
  void encode_bit_0(uint32_t size0) {
    fRange >>= 14;
    fRange *= size0;
    normalize();
  }
  void encode_bit_1(uint32_t size0) {
    fLow += size0 * (fRange >>= 14);
    fRange *= (1u << 14) - size0;
    normalize();
  }

private:
  void normalize();
  uint32_t fLow = 0;
  uint32_t fRange = 0xFFFFFFFF;
};

// The matching decoder. Past the end of its source it reads zeros and reports ended().
class decoder : public nio::filter_input {
public:
  explicit decoder(nio::input* source) : nio::filter_input(source) {}
  // Reads the first 4 bytes into code.
  void open() override;
  uint64_t do_read(void*, uint64_t) override { return 0; }
  uint32_t threshold(uint32_t total) { return fCode / (fRange /= total); }
  uint32_t bit_threshold() { return fCode / (fRange >>= 14); }
  void decode(uint32_t start, uint32_t size);
  // True once the source ran out.
  bool ended() const { return fEnded; }

private:
  uint32_t next_byte();
  uint32_t fLow = 0;
  uint32_t fRange = 0xFFFFFFFF;
  uint32_t fCode = 0;
  bool fEnded = false;
};

}  // namespace range

namespace ppmdi {

// The encoding job: parameter word, then every input byte and the end marker.
class compressor : public nio::transform {
public:
  compressor(nio::input* in, nio::output* out, unsigned memoryMiB, unsigned order,
             unsigned restore)
      : nio::transform(in, out), fMemory(memoryMiB), fOrder(order), fRestore(restore) {}
  void process() override;

private:
  unsigned fMemory, fOrder, fRestore;
};

// The decoding job: parameters from the word; ends at the end marker or the end of the input.
// Raises basic::algorithm_exception "bad ppmd parameters" for an order below 2 or a restoration
// method above 2.
class decompressor : public nio::transform {
public:
  using nio::transform::transform;
  void process() override;
};

class output : public nio::transform_output<compressor> {
public:
  // memoryMiB: -1 for 50, else clamped to 1..256; order: -1 for 8, else clamped to 2..16. The
  // restoration method written is 0 (restart); others exist for tests.
  output(nio::output* target, int memoryMiB, int order, unsigned restore = 0);
  unsigned memory() const { return fMemory; }
  unsigned order() const { return fOrder; }

private:
  unsigned fMemory, fOrder;
};

class input : public nio::transform_input<decompressor> {
public:
  explicit input(nio::input* source);
};

}  // namespace ppmdi
