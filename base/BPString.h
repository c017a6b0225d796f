// BPString - a byte string kept both length-prefixed (a leading length byte, capped at 255) and
// NUL-terminated right after that byte. BQueryString reads a text token by token.
#pragma once

#include <cstdint>

class BPString {
public:
  BPString();
  // An empty text with room for size characters.
  explicit BPString(int32_t size, bool /*sized*/);
  BPString(const char* text);  // NOLINT: texts convert implicitly, as names are passed around
  BPString(const BPString& other);
  BPString& operator=(const BPString& other);
  virtual ~BPString();

  // The NUL-terminated text, never null.
  const char* Text() const { return fData ? reinterpret_cast<const char*>(fData + 1) : ""; }
  // The length-prefixed form.
  const uint8_t* Pascal() const { return fData; }
  int32_t Length() const { return fLength; }
  int32_t Capacity() const { return fCapacity; }

  void Set(const char* text);
  void SetPascal(const uint8_t* pascal);
  void Assign(const char* text);
  void Assign(const BPString& other);
  // Address of character i, clamped to the last character.
  const char* CharAt(int32_t index) const;
  const char* LastChar() const;
  void Append(const BPString& other);
  void Append(const char* text);

  bool operator==(const BPString& other) const;
  bool operator!=(const BPString& other) const { return !(*this == other); }

protected:
  // Replaces the block by one of exactly length + 2 bytes holding text; false when the
  // allocation fails (nothing changes then).
  bool Replace(const char* text, int32_t length, int32_t capacity);

  uint8_t* fData = nullptr;
  int32_t fLength = 0;
  int32_t fCapacity = 0;
};

BPString operator+(const BPString& a, const BPString& b);
BPString operator+(const BPString& a, const char* b);

class BQueryString : public BPString {
public:
  BQueryString();
  explicit BQueryString(const char* text);

  // Reads the next token up to a delimiter (runs of delimiters count as one). False at the end.
  bool NextToken(const char* delimiters);
  // The same, copying the token into buffer (at least 255 bytes).
  bool NextToken(char* buffer, const char* delimiters);
  bool NextFloat(float* out, const char* delimiters);
  bool NextInt(int32_t* out, const char* delimiters);
  // Empties the token and moves the cursor; the position reached.
  int32_t SetCursor(int32_t position);
  const char* Token() const { return fToken; }
  int32_t Cursor() const { return fCursor; }

private:
  int32_t fCursor = 0;
  char fToken[255];
};
