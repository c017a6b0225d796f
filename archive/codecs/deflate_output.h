#pragma once
// The deflate encoder (RFC 1951, zip method 8, and Deflate64, zip method 9). deflate::output is
// the stream the zip writer writes plain bytes into; its compressor runs on a worker thread,
// reads those bytes from the output's pipe and writes dynamic Huffman or stored blocks.

#include "archive/codecs/deflate_match_input.h"
#include "archive/codecs/deflate_tree.h"
#include "archive/streams/bit_stream.h"
#include "archive/streams/pipe.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace deflate {

// The block writer: turns the tokens of a token source into blocks on an output. Used by the
// compressor's worker; usable directly over any input and output.
class block_encoder {
public:
  // extent: log2 of the window, -1 = 15, clamped to 10..25 (only 15 and 16 encode); level: -1 = 6,
  // clamped to 1..15.
  block_encoder(int extent, int level);
  ~block_encoder();

  int extent() const { return fExtent; }
  int level() const { return fLevel; }

  // Encodes the whole source onto the destination (not owned; written through a 4096-byte
  // buffer, flushed at the end). Throws basic::algorithm_exception "deflate extent is outside
  // zip range" for an extent other than 15 and 16.
  void encode(nio::input* source, nio::output* destination);

private:
  // A token in 32 bits: bit 24 set for a match, bits 16..23 the literal or the length - 3,
  // bits 0..15 the distance - 1 (the encoder's windows reach 65,536 bytes back at most).
  using token = uint32_t;
  // Tokens of the source until its end, each block emitted when full.
  template <class Source>
  void encode_tokens(Source& source);
  void emit_block(bool last);
  void scan_lengths(const uint8_t* lens, int count);
  void send_lengths(const uint8_t* lens, int count);
  void send(uint32_t value, int bits) { fBits->put_bits(value, unsigned(bits)); }
  void send_code(const tree& t, int symbol) { send(t.code(symbol), t.length(symbol)); }

  int fExtent;
  int fLevel;
  int fLongest = 258;
  uint64_t fWindow = 0;
  std::unique_ptr<nio::buffered_output> fBuffered;
  std::unique_ptr<nio::bit_output<1>> fBits;
  std::unique_ptr<match_input> fSource;
  std::vector<token> fTokens;
  uint64_t fBlockBytes = 0;
  tree fLit;
  tree fDist;
  tree fCodeLen;
};

// The encoding job: reads the pipe of its deflate::output to the end and writes the compressed
// stream to the output's destination.
class compressor : public nio::transform {
public:
  compressor(nio::input* source, nio::output* destination, int extent, int level)
      : nio::transform(source, destination), fEncoder(extent, level) {}
  void process() override { fEncoder.encode(fInput, fOutput); }
  int extent() const { return fEncoder.extent(); }
  int level() const { return fEncoder.level(); }

private:
  block_encoder fEncoder;
};

// Deflates what is written into it onto the destination (not owned). open starts the worker;
// close ends the data, waits for the worker and raises its error.
class output : public nio::transform_output<compressor> {
public:
  output(nio::output* destination, int extent, int level);
};

}  // namespace deflate
