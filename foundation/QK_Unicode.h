#pragma once

#include <cstdint>

// UTF-8 / UTF-16 / UTF-32 conversion. UTF-16 text is char16_t.

// Result codes of the range converters. The source position is left at the start of the
// character that stopped the conversion (at the end for kConversionOK); the target position just
// after the last unit written.
enum QK_ConversionResult : int32_t {
  kConversionOK = 0,
  kSourceExhausted = 1,  // a character is cut by the end of the source
  kTargetExhausted = 2,  // the next character does not fit
  kSourceIllegal = 3,
};

QK_ConversionResult QK_ConvertUtf16ToUtf8(const char16_t*& source, const char16_t* sourceEnd,
                                          char*& target, char* targetEnd);
QK_ConversionResult QK_ConvertUtf8ToUtf16(const char*& source, const char* sourceEnd,
                                          char16_t*& target, char16_t* targetEnd);
QK_ConversionResult QK_ConvertUtf8ToUtf32(const char*& source, const char* sourceEnd,
                                          char32_t*& target, char32_t* targetEnd);
// True when the bytes form one well-formed UTF-8 character of that length (1 to 4).
bool QK_IsLegalUtf8(const char* bytes, int32_t length);

// Whole texts. A null input gives an empty text; illegal input gives the empty text; a character
// cut by the end of the input is left out.
//
// Rotating forms: the result lives in the next of four buffers (one ring per direction and per
// thread) and stays valid until the same function has been called four more times on the same
// thread. At most 2,047 input elements are converted and 2,046 written.
const char16_t* QK_WideFromUtf8(const char* text);
const char* QK_Utf8FromWide(const char16_t* text);
// Heap forms, complete: released with free().
char16_t* QK_NewWideFromUtf8(const char* text);
char* QK_NewUtf8FromWide(const char16_t* text);
// Heap forms, complete, through an out pointer: released with delete[].
void QK_NewWideFromUtf8Array(char16_t** out, const char* text);
void QK_NewUtf8FromWideArray(char** out, const char16_t* text);
// Unicode normalization form D of a UTF-16 text; released with free(); null on failure.
char16_t* QK_NormalizeDecomposed(const char16_t* text);
