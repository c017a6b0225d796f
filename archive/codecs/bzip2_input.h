// Bzip2 decoding (zip method 12) as an input stream. The decoder runs on a worker thread, decodes
// every bzip2 stream found one after another at the front of its source, and leaves what follows
// the last stream unread in the source.
#pragma once

#include "archive/codecs/huffman.h"
#include "archive/streams/bit_stream.h"
#include "archive/streams/pipe.h"

#include <memory>

namespace bzip2 {

// The decoding engine. Failures: basic::algorithm_exception "not a bzip2 compressed stream",
// "bad bz2 original pointer", "bzip2 data error" (also for a stream cut inside a block) and the
// Huffman table messages; basic::digest_exception "block digest mismatch, data is invalid" and
// "file digest mismatch, data is invalid".
class decompressor : public nio::transform {
 public:
  decompressor(nio::input* source, nio::output* output);
  ~decompressor() override;
  void process() override;

 private:
  struct state;
  // Decodes one block; false at the end-of-stream marker.
  bool decode_block();
  std::unique_ptr<state> fState;
};

// Reads the decoded bytes of bzip2 data from `source` (not owned).
class input : public nio::transform_input<decompressor> {
 public:
  explicit input(nio::input* source);
};

}  // namespace bzip2
