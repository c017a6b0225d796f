#include "foundation/QK_Unicode.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// The tables of the Unicode reference converter.
int trailing_bytes(unsigned char lead) {
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF8) return 3;
  if (lead < 0xFC) return 4;
  return 5;
}

const uint32_t kOffsetsFromUtf8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                      0x03C82080UL, 0xFA082080UL, 0x82082080UL};
const unsigned char kFirstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

// Decodes one character at `source`; the code point, or a result code other than OK.
QK_ConversionResult decode_utf8(const char*& source, const char* end, uint32_t* ch) {
  const auto* s = reinterpret_cast<const unsigned char*>(source);
  const int extra = trailing_bytes(*s);
  if (extra >= end - source) return kSourceExhausted;
  if (!QK_IsLegalUtf8(source, extra + 1)) return kSourceIllegal;
  uint32_t c = 0;
  for (int i = 0; i <= extra; ++i) {
    c += s[i];
    if (i < extra) c <<= 6;
  }
  *ch = c - kOffsetsFromUtf8[extra];
  return kConversionOK;
}

size_t length16(const char16_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Converts into a buffer of `capacity` units, stopping cleanly at the first problem: the text
// before an illegal character is dropped too (the whole result is empty), while a character cut
// by the end of the input or of the buffer is simply left out.
template <class Out, class In, class Convert>
void convert_into(const In* text, size_t inputLimit, Out* buffer, size_t capacity, Convert convert) {
  buffer[0] = 0;
  if (!text) return;
  size_t n = 0;
  while (n < inputLimit && text[n]) ++n;
  const In* source = text;
  Out* target = buffer;
  const QK_ConversionResult r = convert(source, text + n, target, buffer + capacity - 1);
  if (r == kSourceIllegal) target = buffer;
  *target = 0;
}

}  // namespace

bool QK_IsLegalUtf8(const char* bytes, int32_t length) {
  if (length < 1 || length > 4 || !bytes) return false;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  for (int32_t i = 1; i < length; ++i)
    if (s[i] < 0x80 || s[i] > 0xBF) return false;
  if (length > 1) {
    switch (s[0]) {
      case 0xE0: if (s[1] < 0xA0) return false; break;
      case 0xED: if (s[1] > 0x9F) return false; break;
      case 0xF0: if (s[1] < 0x90) return false; break;
      case 0xF4: if (s[1] > 0x8F) return false; break;
      default: break;
    }
  }
  if (s[0] >= 0x80 && s[0] < 0xC2) return false;
  if (s[0] > 0xF4) return false;
  // The lead byte must announce exactly this length.
  return trailing_bytes(s[0]) + 1 == length;
}

QK_ConversionResult QK_ConvertUtf16ToUtf8(const char16_t*& source, const char16_t* sourceEnd,
                                          char*& target, char* targetEnd) {
  while (source < sourceEnd) {
    const char16_t* start = source;
    uint32_t ch = *source++;
    if (ch >= 0xD800 && ch <= 0xDBFF) {
      if (source >= sourceEnd) {
        source = start;
        return kSourceExhausted;
      }
      const uint32_t low = *source;
      if (low < 0xDC00 || low > 0xDFFF) {
        source = start;
        return kSourceIllegal;
      }
      ch = ((ch - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
      ++source;
    } else if (ch >= 0xDC00 && ch <= 0xDFFF) {
      source = start;
      return kSourceIllegal;
    }
    const int bytes = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
    if (targetEnd - target < bytes) {
      source = start;
      return kTargetExhausted;
    }
    target += bytes;
    char* p = target;
    for (int i = bytes - 1; i > 0; --i) {
      *--p = static_cast<char>((ch & 0x3F) | 0x80);
      ch >>= 6;
    }
    *--p = static_cast<char>(ch | kFirstByteMark[bytes]);
  }
  return kConversionOK;
}

QK_ConversionResult QK_ConvertUtf8ToUtf16(const char*& source, const char* sourceEnd,
                                          char16_t*& target, char16_t* targetEnd) {
  while (source < sourceEnd) {
    const char* start = source;
    uint32_t ch;
    const QK_ConversionResult r = decode_utf8(source, sourceEnd, &ch);
    if (r != kConversionOK) return r;
    if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) return kSourceIllegal;
    const int units = ch > 0xFFFF ? 2 : 1;
    if (targetEnd - target < units) return kTargetExhausted;
    source = start + trailing_bytes(static_cast<unsigned char>(*start)) + 1;
    if (units == 1) {
      *target++ = static_cast<char16_t>(ch);
    } else {
      ch -= 0x10000;
      *target++ = static_cast<char16_t>((ch >> 10) + 0xD800);
      *target++ = static_cast<char16_t>((ch & 0x3FF) + 0xDC00);
    }
  }
  return kConversionOK;
}

QK_ConversionResult QK_ConvertUtf8ToUtf32(const char*& source, const char* sourceEnd,
                                          char32_t*& target, char32_t* targetEnd) {
  while (source < sourceEnd) {
    const char* start = source;
    uint32_t ch;
    const QK_ConversionResult r = decode_utf8(source, sourceEnd, &ch);
    if (r != kConversionOK) return r;
    if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) return kSourceIllegal;
    if (target >= targetEnd) return kTargetExhausted;
    source = start + trailing_bytes(static_cast<unsigned char>(*start)) + 1;
    *target++ = ch;
  }
  return kConversionOK;
}

// ================================================================================================
// Whole texts
// ================================================================================================

namespace {

constexpr size_t kRingBuffers = 4;
constexpr size_t kRingUnits = 2048;

thread_local unsigned gWideRing = 0;
thread_local unsigned gUtf8Ring = 0;
thread_local char16_t gWideBuffers[kRingBuffers][kRingUnits];
thread_local char gUtf8Buffers[kRingBuffers][kRingUnits];

}  // namespace

const char16_t* QK_WideFromUtf8(const char* text) {
  char16_t* buffer = gWideBuffers[gWideRing++ % kRingBuffers];
  convert_into(text, kRingUnits - 1, buffer, kRingUnits - 1, QK_ConvertUtf8ToUtf16);
  return buffer;
}

const char* QK_Utf8FromWide(const char16_t* text) {
  char* buffer = gUtf8Buffers[gUtf8Ring++ % kRingBuffers];
  convert_into(text, kRingUnits - 1, buffer, kRingUnits - 1, QK_ConvertUtf16ToUtf8);
  return buffer;
}

char16_t* QK_NewWideFromUtf8(const char* text) {
  const size_t n = text ? std::strlen(text) : 0;
  auto* out = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
  if (out) convert_into(text, n, out, n + 1, QK_ConvertUtf8ToUtf16);
  return out;
}

char* QK_NewUtf8FromWide(const char16_t* text) {
  const size_t n = text ? length16(text) : 0;
  auto* out = static_cast<char*>(std::malloc(n * 3 + 1));
  if (out) convert_into(text, n, out, n * 3 + 1, QK_ConvertUtf16ToUtf8);
  return out;
}

void QK_NewWideFromUtf8Array(char16_t** out, const char* text) {
  if (!out) return;
  const size_t n = text ? std::strlen(text) : 0;
  *out = new char16_t[n + 1];
  convert_into(text, n, *out, n + 1, QK_ConvertUtf8ToUtf16);
}

void QK_NewUtf8FromWideArray(char** out, const char16_t* text) {
  if (!out) return;
  const size_t n = text ? length16(text) : 0;
  *out = new char[n * 3 + 1];
  convert_into(text, n, *out, n * 3 + 1, QK_ConvertUtf16ToUtf8);
}

char16_t* QK_NormalizeDecomposed(const char16_t* text) {
  if (!text) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  if (U_FAILURE(status)) return nullptr;
  const int32_t n = static_cast<int32_t>(length16(text));
  const auto* src = reinterpret_cast<const UChar*>(text);
  int32_t capacity = n * 3 + 1;
  for (int attempt = 0; attempt < 10; ++attempt) {
    auto* out = static_cast<UChar*>(std::malloc(static_cast<size_t>(capacity) * sizeof(UChar)));
    if (!out) return nullptr;
    status = U_ZERO_ERROR;
    const int32_t length = unorm2_normalize(nfd, src, n, out, capacity, &status);
    if (U_SUCCESS(status) && length < capacity) {
      out[length] = 0;
      return reinterpret_cast<char16_t*>(out);
    }
    std::free(out);
    if (status != U_BUFFER_OVERFLOW_ERROR && status != U_STRING_NOT_TERMINATED_WARNING) return nullptr;
    capacity = length + 1;
  }
  return nullptr;
}
