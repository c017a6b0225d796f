// Converters between UTF-8, UTF-16 and UTF-32 over ranges of units. Each converter advances the
// source position as far as it converted (to the start of the character that stopped it) and
// the target position past the last unit written, and answers a result code.
#pragma once

#include <cstdint>

enum BConversionResult : int32_t {
  kBConversionOK = 0,
  kBSourceExhausted = 1,  // the last character is cut off by the end of the source
  kBTargetExhausted = 2,  // the next character does not fit the target
  kBSourceIllegal = 3,
};

enum BConversionFlags : int32_t {
  kBStrictConversion = 0,
  kBLenientConversion = 1,  // illegal values become U+FFFD where the rules allow
};

BConversionResult BConvertUTF32toUTF16(const uint32_t** source, const uint32_t* sourceEnd,
                                       uint16_t** target, uint16_t* targetEnd, int32_t flags);
BConversionResult BConvertUTF16toUTF32(const uint16_t** source, const uint16_t* sourceEnd,
                                       uint32_t** target, uint32_t* targetEnd, int32_t flags);
BConversionResult BConvertUTF16toUTF8(const uint16_t** source, const uint16_t* sourceEnd,
                                      uint8_t** target, uint8_t* targetEnd, int32_t flags);
BConversionResult BConvertUTF8toUTF16(const uint8_t** source, const uint8_t* sourceEnd,
                                      uint16_t** target, uint16_t* targetEnd, int32_t flags);
BConversionResult BConvertUTF32toUTF8(const uint32_t** source, const uint32_t* sourceEnd,
                                      uint8_t** target, uint8_t* targetEnd, int32_t flags);
BConversionResult BConvertUTF8toUTF32(const uint8_t** source, const uint8_t* sourceEnd,
                                      uint32_t** target, uint32_t* targetEnd, int32_t flags);

// Whether length (1-4) bytes form one legal UTF-8 character.
bool BIsLegalUTF8(const uint8_t* bytes, int32_t length);
// Whether the character at bytes ends before end and is legal.
bool BIsLegalUTF8Sequence(const uint8_t* bytes, const uint8_t* end);
