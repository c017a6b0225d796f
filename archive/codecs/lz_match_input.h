#pragma once
// A sliding window over an input (lz::window_input) and a binary-tree match finder over it
// (lz::match_input) that finds, for the current position, the nearest match of every length.
// Stream positions count from 1, so that 0 is the empty link.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nio {
class input;
}

namespace lz {

class window_input {
public:
  // window: how far back matches reach (W); lookahead: the longest match (A).
  window_input(nio::input* source, uint32_t window, uint32_t lookahead);
  virtual ~window_input() = default;

  // Reads into the free end of the buffer until A bytes lie beyond the current position, the
  // buffer is full or the source has ended.
  void refill();
  // Drops the oldest n bytes of the buffer.
  void slide(uint64_t n);

  uint64_t position() const { return fPos; }
  // Bytes available from the current position on.
  uint64_t available() const { return fEnd - fPos; }
  bool source_ended() const { return fEof; }
  // One past the last stream position read.
  uint64_t end_position() const { return fEnd; }
  // The byte at a stream position still held by the buffer.
  const uint8_t* at(uint64_t pos) const { return fBuf.data() + (pos - fBufPos); }
  // The oldest stream position still in the buffer.
  uint64_t oldest() const { return fBufPos; }

protected:
  // Moves to the next position, sliding and refilling the buffer when needed.
  void advance_window();
  void reset_window();

  nio::input* fSource;
  uint32_t fW;
  uint32_t fA;
  std::vector<uint8_t> fBuf;
  uint64_t fBufPos = 1;  // stream position of fBuf[0]
  uint64_t fPos = 1;     // current position
  uint64_t fEnd = 1;     // one past the last position read
  bool fEof = false;
};

class match_input : public window_input {
public:
  match_input(nio::input* source, uint32_t window, uint32_t nice, uint32_t lookahead);

  // Searches the current position and inserts it into the tree. Returns the longest match
  // found (0 or 2: none of 3 or more); when dist is given, dist[len] receives distance - 1 of
  // the nearest match of at least len bytes for every len from 3 to the result. The caller then
  // calls advance().
  uint32_t find_matches(uint64_t* dist);
  void advance();
  void reset();

private:
  uint32_t fCut = 256;
  uint32_t fNice;
  uint32_t fCyclicSize;
  uint32_t fCyclic = 0;
  std::vector<uint64_t> fHead;   // 65,537 positions
  std::vector<uint64_t> fLeft;   // by cyclic index
  std::vector<uint64_t> fRight;
};

}  // namespace lz
