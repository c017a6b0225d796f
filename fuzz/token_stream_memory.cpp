// The token stream over memory (clipboard, undo and embedded blocks): the input's first bytes
// choose the reads, the whole input is the stream.
#include "fuzz/FuzzSupport.h"
#include "fuzz/TokenStreamDrive.h"

#include "foundation/QK_MemStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kivo_fuzz::kMaxInput) return 0;
  QK_MemStream s;
  s.OpenForReading(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  kivo_fuzz::DriveTokenStream(s, data, size < 8 ? size : 8);
  return 0;
}
