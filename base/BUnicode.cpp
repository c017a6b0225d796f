#include "base/BUnicode.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kMaxBmp = 0xFFFF;
constexpr uint32_t kMaxLegal = 0x10FFFF;
constexpr uint32_t kSurHighStart = 0xD800, kSurHighEnd = 0xDBFF;
constexpr uint32_t kSurLowStart = 0xDC00, kSurLowEnd = 0xDFFF;

// Trailing bytes by lead byte.
int trailing_bytes(uint8_t lead) {
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF8) return 3;
  if (lead < 0xFC) return 4;
  return 5;
}

constexpr uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                  0x03C82080u, 0xFA082080u, 0x82082080u};
constexpr uint8_t kFirstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

int utf8_length(uint32_t ch) {
  if (ch < 0x80) return 1;
  if (ch < 0x800) return 2;
  if (ch < 0x10000) return 3;
  return 4;
}

// Writes ch (at most 0x10FFFF) as bytesToWrite bytes, last first.
void write_utf8(uint32_t ch, int bytesToWrite, uint8_t* target) {
  target += bytesToWrite;
  switch (bytesToWrite) {
    case 4: *--target = static_cast<uint8_t>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
    case 3: *--target = static_cast<uint8_t>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
    case 2: *--target = static_cast<uint8_t>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
    case 1: *--target = static_cast<uint8_t>(ch | kFirstByteMark[bytesToWrite]);
  }
}

// Decodes one character of trailing+1 bytes (already checked legal).
uint32_t read_utf8(const uint8_t* s, int extra) {
  uint32_t ch = 0;
  for (int i = 0; i <= extra; ++i) {
    ch += s[i];
    if (i < extra)
      ch <<= 6;
  }
  return ch - kOffsets[extra];
}

}  // namespace

bool BIsLegalUTF8(const uint8_t* source, int32_t length) {
  if (length < 1 || length > 4)
    return false;
  const uint8_t* srcptr = source + length;
  uint8_t a;
  switch (length) {
    case 4:
      if ((a = *--srcptr) < 0x80 || a > 0xBF) return false;
      [[fallthrough]];
    case 3:
      if ((a = *--srcptr) < 0x80 || a > 0xBF) return false;
      [[fallthrough]];
    case 2:
      // Every trailing byte lies in 0x80-0xBF, whatever the lead byte.
      if ((a = *--srcptr) < 0x80 || a > 0xBF) return false;
      switch (*source) {
        case 0xE0: if (a < 0xA0) return false; break;
        case 0xED: if (a > 0x9F) return false; break;
        case 0xF0: if (a < 0x90) return false; break;
        case 0xF4: if (a > 0x8F) return false; break;
        default: break;
      }
      [[fallthrough]];
    case 1:
      if (*source >= 0x80 && *source < 0xC2) return false;
  }
  return *source <= 0xF4;
}

bool BIsLegalUTF8Sequence(const uint8_t* source, const uint8_t* end) {
  if (!source || source >= end)
    return false;
  const int length = trailing_bytes(*source) + 1;
  if (length > end - source)
    return false;
  return BIsLegalUTF8(source, length);
}

BConversionResult BConvertUTF32toUTF16(const uint32_t** sourceStart, const uint32_t* sourceEnd,
                                       uint16_t** targetStart, uint16_t* targetEnd,
                                       int32_t flags) {
  BConversionResult result = kBConversionOK;
  const uint32_t* source = *sourceStart;
  uint16_t* target = *targetStart;
  while (source < sourceEnd) {
    if (target >= targetEnd) {
      result = kBTargetExhausted;
      break;
    }
    uint32_t ch = *source++;
    if (ch <= kMaxBmp) {
      if (ch >= kSurHighStart && ch <= kSurLowEnd) {
        if (flags == kBStrictConversion) {
          --source;
          result = kBSourceIllegal;
          break;
        }
        *target++ = static_cast<uint16_t>(kReplacement);
      } else {
        *target++ = static_cast<uint16_t>(ch);
      }
    } else if (ch > kMaxLegal) {
      if (flags == kBStrictConversion)
        result = kBSourceIllegal;
      else
        *target++ = static_cast<uint16_t>(kReplacement);
    } else {
      if (target + 1 >= targetEnd) {
        --source;
        result = kBTargetExhausted;
        break;
      }
      ch -= 0x10000;
      *target++ = static_cast<uint16_t>((ch >> 10) + kSurHighStart);
      *target++ = static_cast<uint16_t>((ch & 0x3FF) + kSurLowStart);
    }
  }
  *sourceStart = source;
  *targetStart = target;
  return result;
}

namespace {
// One code point from UTF-16; false with the result set when conversion must stop.
bool read_utf16(const uint16_t*& source, const uint16_t* sourceEnd, int32_t flags, uint32_t* out,
                BConversionResult* result) {
  const uint16_t* start = source;
  uint32_t ch = *source++;
  if (ch >= kSurHighStart && ch <= kSurHighEnd) {
    if (source >= sourceEnd) {
      source = start;
      *result = kBSourceExhausted;
      return false;
    }
    const uint32_t ch2 = *source;
    if (ch2 >= kSurLowStart && ch2 <= kSurLowEnd) {
      ch = ((ch - kSurHighStart) << 10) + (ch2 - kSurLowStart) + 0x10000;
      ++source;
    } else if (flags == kBStrictConversion) {
      source = start;
      *result = kBSourceIllegal;
      return false;
    }
  } else if (flags == kBStrictConversion && ch >= kSurLowStart && ch <= kSurLowEnd) {
    source = start;
    *result = kBSourceIllegal;
    return false;
  }
  *out = ch;
  return true;
}
}  // namespace

BConversionResult BConvertUTF16toUTF32(const uint16_t** sourceStart, const uint16_t* sourceEnd,
                                       uint32_t** targetStart, uint32_t* targetEnd,
                                       int32_t flags) {
  BConversionResult result = kBConversionOK;
  const uint16_t* source = *sourceStart;
  uint32_t* target = *targetStart;
  while (source < sourceEnd) {
    const uint16_t* start = source;
    uint32_t ch;
    if (!read_utf16(source, sourceEnd, flags, &ch, &result))
      break;
    if (target >= targetEnd) {
      source = start;
      result = kBTargetExhausted;
      break;
    }
    *target++ = ch;
  }
  *sourceStart = source;
  *targetStart = target;
  return result;
}

BConversionResult BConvertUTF16toUTF8(const uint16_t** sourceStart, const uint16_t* sourceEnd,
                                      uint8_t** targetStart, uint8_t* targetEnd, int32_t flags) {
  BConversionResult result = kBConversionOK;
  const uint16_t* source = *sourceStart;
  uint8_t* target = *targetStart;
  while (source < sourceEnd) {
    const uint16_t* start = source;
    uint32_t ch;
    if (!read_utf16(source, sourceEnd, flags, &ch, &result))
      break;
    const int n = utf8_length(ch);
    if (targetEnd - target < n) {
      source = start;
      result = kBTargetExhausted;
      break;
    }
    write_utf8(ch, n, target);
    target += n;
  }
  *sourceStart = source;
  *targetStart = target;
  return result;
}

BConversionResult BConvertUTF8toUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                      uint16_t** targetStart, uint16_t* targetEnd,
                                      int32_t flags) {
  BConversionResult result = kBConversionOK;
  const uint8_t* source = *sourceStart;
  uint16_t* target = *targetStart;
  while (source < sourceEnd) {
    const int extra = trailing_bytes(*source);
    if (extra >= sourceEnd - source) {
      result = kBSourceExhausted;
      break;
    }
    if (!BIsLegalUTF8(source, extra + 1)) {
      result = kBSourceIllegal;
      break;
    }
    const uint32_t ch = read_utf8(source, extra);
    if (target >= targetEnd) {
      result = kBTargetExhausted;
      break;
    }
    if (ch <= kMaxBmp) {
      if (ch >= kSurHighStart && ch <= kSurLowEnd) {
        if (flags == kBStrictConversion) {
          result = kBSourceIllegal;
          break;
        }
        *target++ = static_cast<uint16_t>(kReplacement);
      } else {
        *target++ = static_cast<uint16_t>(ch);
      }
    } else if (ch > kMaxLegal) {
      if (flags == kBStrictConversion) {
        result = kBSourceIllegal;
        break;
      }
      *target++ = static_cast<uint16_t>(kReplacement);
    } else {
      if (target + 1 >= targetEnd) {
        result = kBTargetExhausted;
        break;
      }
      *target++ = static_cast<uint16_t>(((ch - 0x10000) >> 10) + kSurHighStart);
      *target++ = static_cast<uint16_t>(((ch - 0x10000) & 0x3FF) + kSurLowStart);
    }
    source += extra + 1;
  }
  *sourceStart = source;
  *targetStart = target;
  return result;
}

BConversionResult BConvertUTF32toUTF8(const uint32_t** sourceStart, const uint32_t* sourceEnd,
                                      uint8_t** targetStart, uint8_t* targetEnd, int32_t flags) {
  BConversionResult result = kBConversionOK;
  const uint32_t* source = *sourceStart;
  uint8_t* target = *targetStart;
  while (source < sourceEnd) {
    uint32_t ch = *source++;
    if (flags == kBStrictConversion && ch >= kSurHighStart && ch <= kSurLowEnd) {
      --source;
      result = kBSourceIllegal;
      break;
    }
    if (ch > kMaxLegal) {
      ch = kReplacement;
      result = kBSourceIllegal;
    }
    const int n = utf8_length(ch);
    if (targetEnd - target < n) {
      --source;
      result = kBTargetExhausted;
      break;
    }
    write_utf8(ch, n, target);
    target += n;
  }
  *sourceStart = source;
  *targetStart = target;
  return result;
}

BConversionResult BConvertUTF8toUTF32(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                      uint32_t** targetStart, uint32_t* targetEnd,
                                      int32_t flags) {
  BConversionResult result = kBConversionOK;
  const uint8_t* source = *sourceStart;
  uint32_t* target = *targetStart;
  while (source < sourceEnd) {
    const int extra = trailing_bytes(*source);
    if (extra >= sourceEnd - source) {
      result = kBSourceExhausted;
      break;
    }
    if (!BIsLegalUTF8(source, extra + 1)) {
      result = kBSourceIllegal;
      break;
    }
    const uint32_t ch = read_utf8(source, extra);
    if (target >= targetEnd) {
      result = kBTargetExhausted;
      break;
    }
    if (ch <= kMaxLegal) {
      if (ch >= kSurHighStart && ch <= kSurLowEnd) {
        if (flags == kBStrictConversion) {
          result = kBSourceIllegal;
          break;
        }
        *target++ = kReplacement;
      } else {
        *target++ = ch;
      }
    } else {
      result = kBSourceIllegal;
      *target++ = kReplacement;
    }
    source += extra + 1;
  }
  *sourceStart = source;
  *targetStart = target;
  return result;
}
