// Deflate64 (zip method 9) decoding alone, over the raw compressed bytes.
#include "fuzz/CodecDrive.h"

#include "archive/codecs/deflate_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kivo_fuzz::kMaxInput) return 0;
  kivo_fuzz::MemoryInput source(data, size);
  deflate::input decoder(&source, 16);
  kivo_fuzz::DrainDecoder(decoder);
  return 0;
}
