// PPMd variant I (zip method 98) decoding alone: the parameter word, then the range coder's bytes.
#include "fuzz/CodecDrive.h"

#include "archive/codecs/ppmd_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kivo_fuzz::Decode<ppmdi::input>(data, size);
}
