// gzip (or plain) files through BZFile: every line to the end, then again after a rewind
// character by character, and the close that reports damage.
#include "fuzz/FuzzSupport.h"

#include "base/BFile.h"
#include "base/BString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kivo_fuzz::kMaxInput) return 0;
  const std::string path = kivo_fuzz::WriteScratch("stream.gz", data, size);
  BZFile f(path.c_str(), "rb");
  if (!f.IsOpen()) return 0;
  BString line;
  uint64_t total = 0;
  for (int32_t n; (n = f.ReadLine(&line)) > 0 && total < kivo_fuzz::kMaxOutput;) total += n;
  if (f.Rewind())
    for (uint64_t i = 0; i < kivo_fuzz::kMaxOutput && f.GetChar() >= 0; ++i) {
    }
  f.Close();
  return 0;
}
