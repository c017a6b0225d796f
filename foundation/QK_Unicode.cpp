#include "foundation/QK_Unicode.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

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

constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// Decodes the character of `length` (2 to 4) bytes whose lead is at s.
inline uint32_t decode(const unsigned char* s, int length) {
  if (length == 2) return (uint32_t(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
  if (length == 3) return (uint32_t(s[0] & 0x0F) << 12) | (uint32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
  return (uint32_t(s[0] & 0x07) << 18) | (uint32_t(s[1] & 0x3F) << 12) | (uint32_t(s[2] & 0x3F) << 6) |
         (s[3] & 0x3F);
}

// Checks the character of more than one byte at s, with `available` bytes left: its length, or
// 0 when it is illegal (the lead byte is tested first, then every byte present, so that an
// illegal text is never taken for one cut short), or -1 when a legal start is cut by the end.
inline int multi_byte_length(const unsigned char* s, ptrdiff_t available) {
  const unsigned char lead = s[0];
  if (lead < 0xC2 || lead > 0xF4) return 0;
  const int length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  else if (lead == 0xED) high = 0x9F;
  else if (lead == 0xF0) low = 0x90;
  else if (lead == 0xF4) high = 0x8F;
  if (available > 1 && (s[1] < low || s[1] > high)) return 0;
  for (int i = 2; i < length && i < available; ++i)
    if (s[i] < 0x80 || s[i] > 0xBF) return 0;
  return available < length ? -1 : length;
}

// The UTF-8 decoder behind both targets: ASCII runs go eight bytes at a time.
template <class Unit, bool kPairs>
QK_ConversionResult utf8_to(const char*& source, const char* sourceEnd, Unit*& target,
                            Unit* targetEnd) {
  const auto* s = reinterpret_cast<const unsigned char*>(source);
  const auto* end = reinterpret_cast<const unsigned char*>(sourceEnd);
  Unit* t = target;
  QK_ConversionResult result = kConversionOK;
  while (s < end) {
    if (*s < 0x80) {
      while (end - s >= 8 && targetEnd - t >= 8) {
        uint64_t word;
        std::memcpy(&word, s, 8);
        if (word & kHighBits) break;
        for (int i = 0; i < 8; ++i) t[i] = static_cast<Unit>(s[i]);
        s += 8;
        t += 8;
      }
      while (s < end && *s < 0x80) {
        if (t >= targetEnd) {
          result = kTargetExhausted;
          goto done;
        }
        *t++ = static_cast<Unit>(*s++);
      }
      continue;
    }
    const int length = multi_byte_length(s, end - s);
    if (length <= 0) {
      result = length == 0 ? kSourceIllegal : kSourceExhausted;
      break;
    }
    uint32_t ch = decode(s, length);
    if (kPairs && ch > 0xFFFF) {
      if (targetEnd - t < 2) {
        result = kTargetExhausted;
        break;
      }
      ch -= 0x10000;
      t[0] = static_cast<Unit>((ch >> 10) + 0xD800);
      t[1] = static_cast<Unit>((ch & 0x3FF) + 0xDC00);
      t += 2;
    } else {
      if (t >= targetEnd) {
        result = kTargetExhausted;
        break;
      }
      *t++ = static_cast<Unit>(ch);
    }
    s += length;
  }
done:
  source = reinterpret_cast<const char*>(s);
  target = t;
  return result;
}

}  // namespace

bool QK_IsLegalUtf8(const char* bytes, int32_t length) {
  if (length < 1 || length > 4 || !bytes) return false;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  if (s[0] < 0x80) return length == 1;
  return multi_byte_length(s, length) == length;
}

QK_ConversionResult QK_ConvertUtf16ToUtf8(const char16_t*& source, const char16_t* sourceEnd,
                                          char*& target, char* targetEnd) {
  const char16_t* s = source;
  char* t = target;
  QK_ConversionResult result = kConversionOK;
  while (s < sourceEnd) {
    uint32_t ch = *s;
    if (ch < 0x80) {
      // ASCII runs, four units at a time.
      while (sourceEnd - s >= 4 && targetEnd - t >= 4) {
        uint64_t word;
        std::memcpy(&word, s, 8);
        if (word & 0xFF80FF80FF80FF80ULL) break;
        t[0] = static_cast<char>(s[0]);
        t[1] = static_cast<char>(s[1]);
        t[2] = static_cast<char>(s[2]);
        t[3] = static_cast<char>(s[3]);
        s += 4;
        t += 4;
      }
      while (s < sourceEnd && *s < 0x80) {
        if (t >= targetEnd) {
          result = kTargetExhausted;
          goto done;
        }
        *t++ = static_cast<char>(*s++);
      }
      continue;
    }
    int units = 1;
    if (ch >= 0xD800 && ch <= 0xDBFF) {
      if (sourceEnd - s < 2) {
        result = kSourceExhausted;
        break;
      }
      const uint32_t low = s[1];
      if (low < 0xDC00 || low > 0xDFFF) {
        result = kSourceIllegal;
        break;
      }
      ch = ((ch - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
      units = 2;
    } else if (ch >= 0xDC00 && ch <= 0xDFFF) {
      result = kSourceIllegal;
      break;
    }
    if (ch < 0x800) {
      if (targetEnd - t < 2) {
        result = kTargetExhausted;
        break;
      }
      t[0] = static_cast<char>(0xC0 | (ch >> 6));
      t[1] = static_cast<char>(0x80 | (ch & 0x3F));
      t += 2;
    } else if (ch < 0x10000) {
      if (targetEnd - t < 3) {
        result = kTargetExhausted;
        break;
      }
      t[0] = static_cast<char>(0xE0 | (ch >> 12));
      t[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      t[2] = static_cast<char>(0x80 | (ch & 0x3F));
      t += 3;
    } else {
      if (targetEnd - t < 4) {
        result = kTargetExhausted;
        break;
      }
      t[0] = static_cast<char>(0xF0 | (ch >> 18));
      t[1] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
      t[2] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      t[3] = static_cast<char>(0x80 | (ch & 0x3F));
      t += 4;
    }
    s += units;
  }
done:
  source = s;
  target = t;
  return result;
}

QK_ConversionResult QK_ConvertUtf8ToUtf16(const char*& source, const char* sourceEnd,
                                          char16_t*& target, char16_t* targetEnd) {
  return utf8_to<char16_t, true>(source, sourceEnd, target, targetEnd);
}

QK_ConversionResult QK_ConvertUtf8ToUtf32(const char*& source, const char* sourceEnd,
                                          char32_t*& target, char32_t* targetEnd) {
  return utf8_to<char32_t, false>(source, sourceEnd, target, targetEnd);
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
