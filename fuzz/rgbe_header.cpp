// Radiance picture files read from memory: the header, then the run-length encoded scanlines it
// announces when the picture is small enough for the target to hold.
#include "fuzz/FuzzSupport.h"

#include "image/formats/JMIRgbe.h"

#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kivo_fuzz::kMaxInput) return 0;
  FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!stream) return 0;
  int32_t width = 0, height = 0;
  JMIRgbeHeaderInfo info;
  if (JMIRgbeReadHeader(stream, &width, &height, &info) == 0 && width > 0 && height > 0 &&
      static_cast<int64_t>(width) * height <= (1 << 20)) {
    std::vector<float> pixels(static_cast<size_t>(width) * height * 3);
    JMIRgbeReadPixelsRLE(stream, pixels.data(), width, height);
  }
  fclose(stream);
  return 0;
}
