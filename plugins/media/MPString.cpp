#include "plugins/media/MPString.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int fold(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

}  // namespace

std::u16string MPUtf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    uint32_t c = s[i];
    if (c < 0x80) {
      out.push_back(char16_t(c));
      ++i;
      continue;
    }
    int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
    bool ok = extra > 0 && i + size_t(extra) < n;
    if (ok) {
      c &= 0x3Fu >> extra;
      for (int k = 1; k <= extra && ok; ++k) {
        ok = (s[i + size_t(k)] & 0xC0) == 0x80;
        c = (c << 6) | (s[i + size_t(k)] & 0x3F);
      }
      static const uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
      ok = ok && c >= kLeast[extra] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    }
    if (!ok) {
      out.push_back(0xFFFD);  // a byte that starts no valid sequence
      ++i;
      continue;
    }
    i += size_t(extra) + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(char16_t(0xD800 + (c >> 10)));
      out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
  }
  return out;
}

std::string MPUtf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

MPString::MPString(const char16_t* wide)
    : fText(wide ? MPUtf16ToUtf8(std::u16string(wide)) : std::string()) {}

MPString MPString::AfterLast(char c) const {
  size_t at = fText.rfind(c);
  return at == std::string::npos ? MPString() : MPString(fText.c_str() + at + 1);
}

MPString MPString::AfterFirst(char c) const {
  size_t at = fText.find(c);
  return at == std::string::npos ? MPString() : MPString(fText.c_str() + at + 1);
}

MPString MPString::BeforeFirst(char c) const {
  size_t at = fText.find(c);
  return MPString(fText.substr(0, at).c_str());
}

MPString MPString::BeforeLast(char c) const {
  size_t at = fText.rfind(c);
  return MPString(fText.substr(0, at).c_str());
}

MPString MPString::Left(size_t count) const {
  return MPString(fText.substr(0, count).c_str());
}

MPString MPString::Right(size_t count) const {
  return count >= fText.size() ? *this : MPString(fText.c_str() + fText.size() - count);
}

int MPString::CompareNoCase(const char* other) const {
  if (!other || !*other || std::strlen(other) > fText.size())
    return -1;
  for (size_t i = 0; i < fText.size(); ++i) {
    int a = fold(static_cast<unsigned char>(fText[i]));
    int b = fold(static_cast<unsigned char>(other[i]));  // a shorter text ends in its zero
    if (a != b)
      return a - b;
  }
  return 0;
}

int64_t MPString::Find(const char* other) const {
  size_t n = other ? std::strlen(other) : 0;
  if (n == 0 || n > fText.size())
    return -1;
  for (size_t at = 0; at + n <= fText.size(); ++at) {
    size_t k = 0;
    while (k < n && fold(static_cast<unsigned char>(fText[at + k])) ==
                        fold(static_cast<unsigned char>(other[k])))
      ++k;
    if (k == n)
      return int64_t(at);
  }
  return -1;
}

bool MPString::ParseULong(int32_t* out) const {
  if (!out)
    return false;
  const char* text = fText.c_str();
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
    ++p;
  const char* sign = p;
  if (*p == '+' || *p == '-')
    ++p;
  if (*p < '0' || *p > '9')
    return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long value = std::strtoull(sign, &end, 10);
  if (errno == ERANGE || (*sign != '-' && value > 0xFFFFFFFFull))
    return false;
  *out = int32_t(uint32_t(value));
  return *end == 0;
}

bool MPString::ParseDouble(double* out) const {
  if (!out)
    return false;
  const char* text = fText.c_str();
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text)
    return false;
  *out = value;
  return *end == 0;
}

const char16_t* MPString::WideText() {
  fWide = MPUtf8ToUtf16(fText);
  return fWide.c_str();
}

MPString& MPString::Append(const MPString& other) {
  fText += other.fText;
  fWide.clear();
  return *this;
}

MPString& MPString::Assign(const MPString& other) {
  if (&other != this) {
    fText = other.fText;
    fWide.clear();
  }
  return *this;
}

bool MPString::LessThan(const char* text) const {
  return text && std::strcmp(fText.c_str(), text) < 0;
}

MPString MPString::Format(const char* format, ...) {
  if (!format)
    return MPString();
  size_t size = std::strlen(format) * 2 + 1;
  for (;;) {
    std::vector<char> buffer(size);
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer.data(), size, format, args);
    va_end(args);
    if (n < 0)
      return MPString();
    if (size_t(n) < size)
      return MPString(buffer.data());
    size *= 2;
  }
}

MPString MPString::FullPath(const char* path, const char* folder) {
  if (!path)
    return MPString();
  std::string text = path;
  for (char& c : text)
    if (c == '\\')
      c = '/';
  std::string base = folder ? folder : "";
  for (char& c : base)
    if (c == '\\')
      c = '/';
  std::string joined = !text.empty() && text[0] == '/' ? text : base + "/" + text;
  if (joined.empty() || joined[0] != '/')
    return MPString(path);
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= joined.size()) {
    size_t next = joined.find('/', at);
    if (next == std::string::npos)
      next = joined.size();
    std::string part = joined.substr(at, next - at);
    if (part == "..") {
      if (!parts.empty())
        parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = next + 1;
  }
  std::string full;
  for (const std::string& part : parts)
    full += "/" + part;
  if (full.empty())
    full = "/";
  if (full.size() > 260)
    return MPString(path);
  return MPString(full.c_str());
}

FILE* MPOpenFile(const MPString& name, const char* mode) {
  return mode ? std::fopen(name.Text(), mode) : nullptr;
}
