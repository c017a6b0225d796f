#include "base/BPString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
uint8_t length_byte(int32_t length) {
  return static_cast<uint8_t>(length > 255 ? 255 : length);
}
}  // namespace

BPString::BPString() {
  fData = static_cast<uint8_t*>(std::calloc(32, 1));
  fCapacity = fData ? 32 : 0;
}

BPString::BPString(int32_t size, bool) {
  const int32_t bytes = (size < 0 ? 0 : size) + 2;
  fData = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
  fCapacity = fData ? bytes : 0;
}

BPString::BPString(const char* text) {
  const char* t = text ? text : "";
  Replace(t, static_cast<int32_t>(std::strlen(t)), 0);
}

BPString::BPString(const BPString& other) {
  Replace(other.Text(), other.fLength, 0);
}

BPString& BPString::operator=(const BPString& other) {
  if (this != &other)
    Assign(other);
  return *this;
}

BPString::~BPString() {
  std::free(fData);
  fData = nullptr;
  fLength = 0;
}

bool BPString::Replace(const char* text, int32_t length, int32_t capacity) {
  const int32_t bytes = capacity > length + 2 ? capacity : length + 2;
  auto* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
  if (!block)
    return false;
  block[0] = length_byte(length);
  if (length)
    std::memcpy(block + 1, text, static_cast<size_t>(length));
  std::free(fData);
  fData = block;
  fLength = length;
  fCapacity = bytes;
  return true;
}

void BPString::Set(const char* text) {
  if (text)
    Replace(text, static_cast<int32_t>(std::strlen(text)), 0);
}

void BPString::SetPascal(const uint8_t* pascal) {
  if (pascal)
    Replace(reinterpret_cast<const char*>(pascal + 1), pascal[0], 0);
}

void BPString::Assign(const char* text) {
  const char* t = text ? text : "";
  const int32_t length = static_cast<int32_t>(std::strlen(t));
  if (!fData || fCapacity < length + 2) {
    Replace(t, length, 0);
    return;
  }
  std::memmove(fData + 1, t, static_cast<size_t>(length) + 1);
  fLength = length;
  fData[0] = length_byte(length);
}

void BPString::Assign(const BPString& other) {
  if (this != &other)
    Replace(other.Text(), other.fLength, 0);
}

const char* BPString::CharAt(int32_t index) const {
  if (fLength == 0)
    return Text();
  if (index < 0)
    index = 0;
  if (index >= fLength)
    index = fLength - 1;
  return Text() + index;
}

const char* BPString::LastChar() const {
  return fLength ? Text() + fLength - 1 : reinterpret_cast<const char*>(fData);
}

void BPString::Append(const char* text) {
  if (!text)
    return;
  const int32_t extra = static_cast<int32_t>(std::strlen(text));
  const int32_t length = fLength + extra;
  if (fData && fCapacity >= length + 2) {
    std::memmove(fData + 1 + fLength, text, static_cast<size_t>(extra));
  } else {
    auto* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(length) + 2, 1));
    if (!block)
      return;
    if (fLength)
      std::memcpy(block + 1, fData + 1, static_cast<size_t>(fLength));
    std::memcpy(block + 1 + fLength, text, static_cast<size_t>(extra));
    std::free(fData);
    fData = block;
    fCapacity = length + 2;
  }
  fLength = length;
  fData[0] = length_byte(length);
  fData[1 + length] = 0;
}

void BPString::Append(const BPString& other) {
  const BPString copy(other);  // other may be this string
  Append(copy.Text());
}

bool BPString::operator==(const BPString& other) const {
  return fLength == other.fLength && std::strcmp(Text(), other.Text()) == 0 &&
         (fLength == 0 || fData[0] == other.fData[0]);
}

BPString operator+(const BPString& a, const BPString& b) {
  BPString result(a.Length() + b.Length(), true);
  result.Append(a);
  result.Append(b);
  return result;
}

BPString operator+(const BPString& a, const char* b) {
  return a + BPString(b);
}

// ==== BQueryString ====

BQueryString::BQueryString() : BPString(255, true) {
  fToken[0] = 0;
}

BQueryString::BQueryString(const char* text) : BQueryString() {
  Set(text);
}

bool BQueryString::NextToken(const char* delimiters) {
  const char* text = Text();
  const char* d = delimiters ? delimiters : "";
  auto is_delimiter = [d](char c) { return c != 0 && std::strchr(d, c) != nullptr; };
  // The cursor stands at the length once the text is used up, so that a final token of one
  // character is read like any other.
  if (fCursor >= fLength || text[fCursor] == 0)
    return false;
  int32_t i = fCursor, n = 0;
  while (i < fLength && !is_delimiter(text[i])) {
    if (n < 254)
      fToken[n++] = text[i];
    ++i;
  }
  fToken[n] = 0;
  while (i < fLength && is_delimiter(text[i]))
    ++i;
  fCursor = i;
  return true;
}

bool BQueryString::NextToken(char* buffer, const char* delimiters) {
  if (!NextToken(delimiters))
    return false;
  if (buffer)
    std::memcpy(buffer, fToken, std::strlen(fToken) + 1);
  return true;
}

bool BQueryString::NextFloat(float* out, const char* delimiters) {
  return NextToken(delimiters) && out && std::sscanf(fToken, "%f", out) == 1;
}

bool BQueryString::NextInt(int32_t* out, const char* delimiters) {
  return NextToken(delimiters) && out && std::sscanf(fToken, "%d", out) == 1;
}

int32_t BQueryString::SetCursor(int32_t position) {
  fToken[0] = 0;
  if (position >= 0 && position < fLength) {
    fCursor = position;
    return fLength;
  }
  // Out of range: parked at the length, where no token is left (at length - 1 the last
  // character would still read as a token).
  fCursor = fLength;
  return fCursor;
}
