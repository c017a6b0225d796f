// The token stream over a file (documents, styles, settings): the input's first bytes choose the
// reads, the whole input is the file.
#include "fuzz/FuzzSupport.h"
#include "fuzz/TokenStreamDrive.h"

#include "foundation/QK_FileStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kivo_fuzz::kMaxInput) return 0;
  const std::string path = kivo_fuzz::WriteScratch("tokens.txt", data, size);
  QK_FileStream s;
  if (s.Open(path.c_str(), "rb") != 0) return 0;
  kivo_fuzz::DriveTokenStream(s, data, size < 8 ? size : 8);
  s.Close();
  return 0;
}
