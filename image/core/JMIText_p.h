#pragma once
// UTF-8 / UTF-16 conversion of paths inside the image library.

#include <string>

// UTF-16 to UTF-8; false on a malformed text (unpaired surrogate).
bool JMIUtf16ToUtf8(const char16_t* text, std::string* out);
// UTF-8 into a UTF-16 buffer of `capacity` units with its terminator; false on a malformed text
// or when it does not fit.
bool JMIUtf8ToUtf16(const char* text, char16_t* out, size_t capacity);
std::u16string JMIUtf8ToUtf16(const char* text);
// Copies at most size - 1 bytes and always terminates.
void JMICopyText(char* dst, size_t size, const char* src);
