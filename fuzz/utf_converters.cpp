// The UTF-8, UTF-16 and UTF-32 converters of the foundation, the engine base library and the image
// library. The bytes are taken as UTF-8, as UTF-16 units and as UTF-32 units; each range
// converter runs once with room for everything and once with a target a third that size.
#include "fuzz/FuzzSupport.h"

#include "base/BUnicode.h"
#include "foundation/QK_Unicode.h"
#include "image/core/JMIText_p.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Calls a range converter of the foundation over [begin, end) into a fresh target of n units.
template <class In, class Out, class F>
void Foundation(F convert, const In* begin, const In* end, size_t n) {
  std::vector<Out> out(n + 1);
  const In* s = begin;
  Out* t = out.data();
  convert(s, end, t, out.data() + n);
}

template <class In, class Out, class F>
void Base(F convert, const In* begin, const In* end, size_t n, int32_t flags) {
  std::vector<Out> out(n + 1);
  const In* s = begin;
  Out* t = out.data();
  convert(&s, end, &t, out.data() + n, flags);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kivo_fuzz::kMaxInput) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  std::vector<char16_t> u16(size / 2 + 1, 0);
  if (size >= 2) std::memcpy(u16.data(), data, size / 2 * 2);
  std::vector<uint32_t> u32(size / 4 + 1, 0);
  if (size >= 4) std::memcpy(u32.data(), data, size / 4 * 4);
  const size_t n16 = size / 2, n32 = size / 4;
  const uint16_t* b16 = reinterpret_cast<const uint16_t*>(u16.data());

  for (size_t room : {size * 3 + 4, size / 3}) {
    Foundation<char, char16_t>(QK_ConvertUtf8ToUtf16, bytes, bytes + size, room);
    Foundation<char, char32_t>(QK_ConvertUtf8ToUtf32, bytes, bytes + size, room);
    Foundation<char16_t, char>(QK_ConvertUtf16ToUtf8, u16.data(), u16.data() + n16, room);
    for (int32_t flags : {kBStrictConversion, kBLenientConversion}) {
      Base<uint8_t, uint16_t>(BConvertUTF8toUTF16, data, data + size, room, flags);
      Base<uint8_t, uint32_t>(BConvertUTF8toUTF32, data, data + size, room, flags);
      Base<uint16_t, uint8_t>(BConvertUTF16toUTF8, b16, b16 + n16, room, flags);
      Base<uint16_t, uint32_t>(BConvertUTF16toUTF32, b16, b16 + n16, room, flags);
      Base<uint32_t, uint8_t>(BConvertUTF32toUTF8, u32.data(), u32.data() + n32, room, flags);
      Base<uint32_t, uint16_t>(BConvertUTF32toUTF16, u32.data(), u32.data() + n32, room, flags);
    }
  }
  for (int32_t length = 1; length <= 4 && static_cast<size_t>(length) <= size; ++length) {
    QK_IsLegalUtf8(bytes, length);
    BIsLegalUTF8(data, length);
  }
  if (size) BIsLegalUTF8Sequence(data, data + size);

  // The whole-text forms take terminated text.
  const std::string text(bytes, size);
  QK_WideFromUtf8(text.c_str());
  QK_Utf8FromWide(u16.data());
  free(QK_NewWideFromUtf8(text.c_str()));
  free(QK_NewUtf8FromWide(u16.data()));
  char16_t* wide = nullptr;
  QK_NewWideFromUtf8Array(&wide, text.c_str());
  delete[] wide;
  char* narrow = nullptr;
  QK_NewUtf8FromWideArray(&narrow, u16.data());
  delete[] narrow;
  free(QK_NormalizeDecomposed(u16.data()));
  std::string utf8;
  JMIUtf16ToUtf8(u16.data(), &utf8);
  JMIUtf8ToUtf16(text.c_str());
  char16_t small[16];
  JMIUtf8ToUtf16(text.c_str(), small, sizeof small / sizeof small[0]);
  return 0;
}
