// MPString - the text type of the media plug-ins: UTF-8 text with a UTF-16 form made on demand,
// and the few text operations the plug-ins need (splitting at a byte, comparison and search
// without regard to ASCII case, number reading, formatting, absolute paths).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class MPString {
public:
  MPString(const char* text = nullptr) : fText(text ? text : "") {}
  explicit MPString(const char16_t* wide);
  MPString(const MPString& other) : fText(other.fText) {}
  MPString& operator=(const MPString& other) { return Assign(other); }
  virtual ~MPString() {}

  virtual MPString AfterLast(char c) const;
  virtual MPString AfterFirst(char c) const;
  virtual MPString BeforeFirst(char c) const;
  virtual MPString BeforeLast(char c) const;
  virtual MPString Left(size_t count) const;
  virtual MPString Right(size_t count) const;
  // -1 when other is null, empty or longer; else a case-folded comparison of Length() bytes.
  virtual int CompareNoCase(const char* other) const;
  // First position of other, without regard to ASCII case; -1 when empty, longer or absent.
  virtual int64_t Find(const char* other) const;
  virtual size_t Length() const { return fText.size(); }
  // True only when the whole text is an unsigned decimal number within 32 bits.
  virtual bool ParseULong(int32_t* out) const;
  virtual bool ParseDouble(double* out) const;
  virtual const char16_t* WideText();
  virtual const char* Text() const { return fText.c_str(); }
  virtual MPString& Append(const MPString& other);
  virtual MPString& Assign(const MPString& other);
  virtual bool Equals(const char* text) const { return text && fText == text; }
  virtual bool NotEquals(const char* text) const { return !Equals(text); }
  virtual bool LessThan(const char* text) const;

  static MPString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // path made absolute against folder ("." and ".." resolved); the path itself when that
  // cannot be done or the result is longer than 260 characters.
  static MPString FullPath(const char* path, const char* folder);

private:
  std::string fText;
  std::u16string fWide;
};

// UTF-8 <-> UTF-16; invalid bytes and lone surrogates become U+FFFD.
std::u16string MPUtf8ToUtf16(const std::string& text);
std::string MPUtf16ToUtf8(const std::u16string& text);

// Opens a stdio stream (null when it cannot be opened).
FILE* MPOpenFile(const MPString& name, const char* mode);
