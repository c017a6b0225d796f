// Bzip2 (zip method 12) decoding alone, over one or more concatenated bzip2 streams.
#include "fuzz/CodecDrive.h"

#include "archive/codecs/bzip2_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kivo_fuzz::kMaxInput) return 0;
  kivo_fuzz::MemoryInput source(data, size);
  bzip2::input decoder(&source);
  kivo_fuzz::DrainDecoder(decoder);
  return 0;
}
