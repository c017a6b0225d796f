// Bzip2 (zip method 12) decoding alone, over one or more concatenated bzip2 streams.
#include "fuzz/CodecDrive.h"

#include "archive/codecs/bzip2_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kivo_fuzz::Decode<bzip2::input>(data, size);
}
