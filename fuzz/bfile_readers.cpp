// BFile's number, word and line readers on a plain file, in an order chosen by the input's first
// bytes, until the file ends.
#include "fuzz/FuzzSupport.h"

#include "base/BFile.h"
#include "base/BString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kivo_fuzz::kMaxInput) return 0;
  const size_t planSize = size < 8 ? size : 8;
  const std::string path = kivo_fuzz::WriteScratch("words.txt", data, size);
  BFile f(path.c_str(), "rb");
  if (!f.IsOpen()) return 0;
  char small[6], text[300];
  BString s;
  int32_t i;
  float x;
  double d;
  for (uint32_t step = 0; step < (1u << 22); ++step) {
    const int64_t before = f.Tell();
    switch (data[step % planSize] % 11) {
      case 0: f.ReadLong(&i); break;
      case 1: f.ReadFloat(&x); break;
      case 2: f.ReadDouble(&d); break;
      case 3: f.ReadWord(small, sizeof small); break;
      case 4: f.ReadWord(&s); break;
      case 5: f.ReadLine(text, sizeof text); break;
      case 6: f.ReadTrimmedLine(text, sizeof text, true); break;
      case 7: f.ReadTrimmedLine(&s, false); break;
      case 8: f.ReadLogicalLine(small, sizeof small); break;
      case 9: f.ReadLogicalLine(text, sizeof text); break;
      case 10: f.SkipWhiteSpace(); break;
    }
    if (f.Tell() == before && f.GetChar() < 0) break;
  }
  f.Close();
  return 0;
}
