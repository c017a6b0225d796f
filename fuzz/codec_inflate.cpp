// Deflate (zip method 8) decoding alone, over the raw compressed bytes.
#include "fuzz/CodecDrive.h"

#include "archive/codecs/deflate_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kivo_fuzz::Decode<deflate::input>(data, size, 15);
}
