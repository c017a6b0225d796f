// The legacy zip methods alone: shrinking, reducing (factors 1-4), imploding (each tree and
// dictionary form) and the DCL implode format. Byte 0 picks the method, bytes 1-3 the declared
// uncompressed size; the rest is the compressed data.
#include "fuzz/CodecDrive.h"

#include "archive/codecs/legacy_inputs.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > kivo_fuzz::kMaxInput) return 0;
  const uint64_t declared = data[1] | uint64_t(data[2]) << 8 | uint64_t(data[3]) << 16;
  kivo_fuzz::MemoryInput source(data + 4, size - 4);
  std::unique_ptr<nio::input> decoder;
  switch (data[0] % 10) {
    case 0: decoder.reset(new pk::shrink_input(&source, size - 4, declared)); break;
    case 1: case 2: case 3: case 4:
      decoder.reset(new pk::reduce_input(&source, data[0] % 10, declared));
      break;
    case 5: case 6: case 7: case 8:
      decoder.reset(new pk::implode_input(&source, declared, data[0] & 1, data[0] & 2));
      break;
    default: decoder.reset(new pk::dcl_input(&source)); break;
  }
  kivo_fuzz::DrainDecoder(*decoder);
  return 0;
}
