#pragma once
// The bzip2 encoder (zip method 12). Unlike the deflate encoder it runs on the thread that
// writes to it: each full block is sorted (Burrows-Wheeler), move-to-front coded and Huffman
// coded as the bytes arrive.

#include "archive/streams/stream.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bzip2 {

// The Burrows-Wheeler sort of one block as a cyclic string. Buffers only grow and are reused
// between blocks.
class block_sort {
public:
  // Sorts the n rotations of block; order[i] receives the start of the i-th smallest rotation.
  // Returns the rank of the unrotated block. Blocks below 16,384 bytes, and blocks on which the
  // main method exceeds its budget of 9 x n steps, are sorted by prefix doubling.
  uint32_t sort(const uint8_t* block, uint32_t n, uint32_t* order);

private:
  bool main_sort(const uint8_t* block, uint32_t n, uint32_t* order);
  void fallback_sort(const uint8_t* block, uint32_t n, uint32_t* order);
  void fallback_qsort3(uint32_t* fmap, const uint32_t* eclass, int32_t lo, int32_t hi);
  bool main_gtu(uint32_t i1, uint32_t i2);
  void main_simple_sort(uint32_t* ptr, int32_t lo, int32_t hi, int32_t d);
  void main_qsort3(uint32_t* ptr, int32_t lo, int32_t hi, int32_t d);

  std::vector<uint32_t> fEclass;
  std::vector<uint32_t> fBhtab;
  std::vector<uint8_t> fBlock;       // block + 34 bytes of overshoot
  std::vector<uint16_t> fQuadrant;   // n + 34 entries
  std::vector<uint32_t> fFtab;       // 65,537 buckets
  uint32_t fN = 0;
  int64_t fBudget = 0;
};

class output : public nio::filter_output {
public:
  // level: -1 = 5, clamped to 1..9 (blocks of 100,000 x level bytes).
  output(nio::output* destination, int level);
  ~output() override;

  // Sets up the compressor.
  void open() override;
  // Ends the last block and the stream and passes everything on; a second close does nothing.
  void close() override;
  // Raises basic::algorithm_exception "bzip2 output output already finalized" after close.
  void write(const void* bytes, uint64_t count) override;
  void put(int byte) override {
    uint8_t b = uint8_t(byte);
    write(&b, 1);
  }
  // Ends the current block and passes all whole bytes so far on; the stream goes on.
  void flush() override;

  int level() const { return fLevel; }

private:
  void add_byte(uint8_t b);
  void flush_run();
  void compress_block(bool last);
  void generate_mtf();
  void send_mtf();
  void bits(int n, uint32_t v);
  void put_byte(uint8_t b);
  void pass_output();

  int fLevel;
  bool fOpen = false;
  bool fClosed = false;
  std::vector<uint8_t> fOut;   // 65,536-byte output buffer
  size_t fOutCount = 0;
  uint32_t fCapacity = 0;
  uint32_t fBlockNo = 0;
  std::vector<uint8_t> fBlock;
  uint32_t fCount = 0;
  int fRunChar = 256;
  int fRunLength = 0;
  bool fInUse[256] = {};
  uint32_t fBlockCrc = 0xFFFFFFFF;
  uint32_t fCombinedCrc = 0;
  uint32_t fBitBuf = 0;
  int fBitCount = 0;
  std::vector<uint32_t> fOrder;
  uint32_t fOrigPtr = 0;
  std::vector<uint16_t> fMtf;
  uint32_t fMtfCount = 0;
  int fInUseCount = 0;
  uint32_t fMtfFreq[258] = {};
  std::unique_ptr<block_sort> fSort;
};

}  // namespace bzip2
