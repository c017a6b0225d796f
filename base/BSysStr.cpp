// System strings and text utilities.

#include "base/BSysStr.h"

#include "base/BPathUtils.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

std::atomic<int16_t> gStringResStatus{-1};

char* dup_text(const char* text, size_t n) {
  char* p = static_cast<char*>(std::malloc(n + 1));
  if (p) {
    std::memcpy(p, text, n);
    p[n] = 0;
  }
  return p;
}

// --- UTF-8 <-> UTF-16 ------------------------------------------------------------------------

// The next code point of a UTF-8 text; malformed bytes give U+FFFD and advance by one.
char32_t next_code_point(const unsigned char*& p) {
  const unsigned char b = *p++;
  if (b < 0x80)
    return b;
  int extra;
  char32_t cp;
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3;
    cp = b & 0x07;
  } else {
    return 0xFFFD;
  }
  const unsigned char* q = p;
  for (int i = 0; i < extra; ++i, ++q) {
    if ((*q & 0xC0) != 0x80)
      return 0xFFFD;
    cp = (cp << 6) | (*q & 0x3F);
  }
  if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0xFFFD;
  p = q;
  return cp;
}

std::u16string utf8_to_utf16(const char* text) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    const char32_t cp = next_code_point(p);
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string utf16_to_utf8(const char16_t* text) {
  std::string out;
  for (const char16_t* p = text; *p; ++p) {
    char32_t cp = *p;
    if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    append_utf8(out, cp);
  }
  return out;
}

// --- WINDOWS-1252 through iconv ----------------------------------------------------------------

// Converts text; a byte sequence the target lacks becomes replacement and the source skips one
// character (a UTF-8 sequence, or one byte).
std::string convert(const char* text, const char* to, const char* from, const char* replacement,
                    bool sourceIsUtf8) {
  std::string out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return out;
  char* in = const_cast<char*>(text);
  size_t inLeft = std::strlen(text);
  char buffer[1024];
  while (inLeft > 0) {
    char* o = buffer;
    size_t oLeft = sizeof buffer;
    const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buffer, static_cast<size_t>(o - buffer));
    if (r != static_cast<size_t>(-1))
      continue;
    if (errno == E2BIG)
      continue;
    // EILSEQ or EINVAL: skip one character of the source.
    out += replacement;
    size_t skip = 1;
    if (sourceIsUtf8) {
      const auto* p = reinterpret_cast<const unsigned char*>(in);
      const char32_t cp = next_code_point(p);
      skip = static_cast<size_t>(reinterpret_cast<const char*>(p) - in);
      if (cp == 0x81 || cp == 0x8D || cp == 0x8F || cp == 0x90 || cp == 0x9D) {
        // The undefined bytes read as C1 controls go back as those bytes.
        out.pop_back();
        out += static_cast<char>(cp);
      }
    } else {
      // The five bytes WINDOWS-1252 leaves undefined map to the C1 controls, as on Windows.
      out.pop_back();
      append_utf8(out, static_cast<unsigned char>(*in));
    }
    in += skip;
    inLeft -= skip < inLeft ? skip : inLeft;
  }
  iconv_close(cd);
  return out;
}

thread_local FILE* gLineStream = nullptr;
thread_local bool gAfterLF = false;
thread_local bool gAfterCR = false;

}  // namespace

// ============================================================================================
// BSysStr, BIntStr and the wide copy of BString
// ============================================================================================

BSysStr::~BSysStr() {
  std::free(fText);
}

void BSysStr::Set(const char* utf8) {
  std::free(fText);
  fText = nullptr;
  if (!utf8)
    return;
  fText = dup_text(utf8, std::strlen(utf8));
  BToSlashes(fText);
}

BIntStr::~BIntStr() {
  std::free(fText);
}

void BIntStr::Set(const char* systemText) {
  SetCopy(systemText);
}

void BIntStr::Set(const char16_t* utf16) {
  std::free(fText);
  fText = nullptr;
  if (!utf16)
    return;
  const std::string s = utf16_to_utf8(utf16);
  if (!s.empty())
    fText = dup_text(s.data(), s.size());
}

void BIntStr::SetCopy(const char* text) {
  std::free(fText);
  fText = text ? dup_text(text, std::strlen(text)) : nullptr;
}

const char16_t* BString::WideString() {
  FreeWide();
  const std::u16string w = utf8_to_utf16(fText);
  fWide = new char16_t[w.size() + 1];
  std::memcpy(fWide, w.c_str(), (w.size() + 1) * sizeof(char16_t));
  return fWide;
}

BString BStringFromWide(const char16_t* text) {
  if (!text)
    return BString();
  const std::string s = utf16_to_utf8(text);
  return BString(s.data(), s.size());
}

BString BStringFromUtf8ToAnsi(const char* text) {
  if (!text)
    return BString();
  const std::string s = convert(text, "WINDOWS-1252", "UTF-8", "?", true);
  return BString(s.data(), s.size());
}

BString BStringFromAnsiToUtf8(const char* text) {
  if (!text)
    return BString();
  const std::string s = convert(text, "UTF-8", "WINDOWS-1252", "?", false);
  return BString(s.data(), s.size());
}

FILE* BFOpen(const char* path, const char* mode) {
  if (!path || !mode)
    return nullptr;
  const BSysStr sysPath(path);
  char m[8];
  size_t n = 0;
  for (const char* p = mode; *p && n + 1 < sizeof m; ++p)
    if (*p != 't')
      m[n++] = *p;
  m[n] = 0;
  if (m[0] != 'r') {
    const BString target = BResolveCaseForWrite(sysPath.Get());
    return std::fopen(target.String(), m);
  }
  FILE* f = std::fopen(sysPath.Get(), m);
  if (!f && errno == ENOENT) {
    BString actual;
    if (BResolveCase(sysPath.Get(), &actual))
      f = std::fopen(actual.String(), m);
  }
  return f;
}

// ============================================================================================
// 8-bit texts
// ============================================================================================

char* BReplaceChar(char from, char to, char* text) {
  if (!text)
    return nullptr;
  for (size_t i = 0; i < std::strlen(text); ++i)
    if (text[i] == from)
      text[i] = to;
  return text;
}

char* BSpacesToUnderscores(char* text) {
  return BReplaceChar(' ', '_', text);
}

char* BUnderscoresToSpaces(char* text) {
  return BReplaceChar('_', ' ', text);
}

int32_t BCToPascal(unsigned char* destination, const char* text) {
  if (!destination || !text)
    return -1;
  size_t n = std::strlen(text);
  if (n > 255)
    n = 255;
  // The text may be the destination itself: move it before the count byte overwrites it.
  std::memmove(destination + 1, text, n);
  destination[0] = static_cast<unsigned char>(n);
  return 0;
}

int32_t BPascalToC(char* destination, const unsigned char* pascal) {
  if (!destination || !pascal)
    return -1;
  const size_t n = pascal[0];  // read before an in-place move overwrites it
  std::memmove(destination, pascal + 1, n);
  destination[n] = 0;
  return 0;
}

void BCopyPascal(unsigned char* destination, const unsigned char* pascal) {
  if (destination && pascal)
    std::memmove(destination, pascal, static_cast<size_t>(pascal[0]) + 1);
}

bool BEqualNoCase(const char* a, const char* b) {
  return strcasecmp(a ? a : "", b ? b : "") == 0;
}

char* BStrDupLower(const char* text) {
  if (!text)
    return nullptr;
  char* p = strdup(text);
  if (p)
    for (char* q = p; *q; ++q)
      if (*q >= 'A' && *q <= 'Z')
        *q = static_cast<char>(*q + 32);
  return p;
}

size_t BStrLen(const char* text) {
  return text ? std::strlen(text) : 0;
}

char* BReadLine(char* buffer, int32_t size, FILE* stream) {
  if (!stream || !buffer || size < 1)
    return nullptr;
  if (stream != gLineStream) {
    gLineStream = stream;
    gAfterLF = gAfterCR = false;
  }
  int32_t n = 0;
  bool ended = false;
  auto store = [&](char c) {
    if (n < size)
      buffer[n++] = c;
  };
  while (n < size) {
    const int c = std::fgetc(stream);
    if (c == EOF) {
      gAfterLF = gAfterCR = false;
      break;
    }
    if ((c == '\n' && gAfterCR) || (c == '\r' && gAfterLF))
      continue;  // the second half of a CR LF or LF CR pair
    if (c == '\n' || c == '\r') {
      gAfterLF = c == '\n';
      gAfterCR = c == '\r';
      if (n > 0 && buffer[n - 1] == '\\') {
        buffer[n - 1] = ' ';
        store(' ');
        continue;
      }
      store('\n');
      ended = true;
      break;
    }
    gAfterLF = gAfterCR = false;
    store(static_cast<char>(c));
  }
  if (!ended && n == 0)
    return nullptr;  // nothing left (a stream of skipped line-end bytes included)
  if (!ended && n < size)
    store('\n');  // the last line, without its line end in the file
  if (n < size)
    buffer[n] = 0;
  else
    buffer[size - 1] = 0;
  return buffer;
}

int16_t BLastStringResStatus() {
  return gStringResStatus.load(std::memory_order_relaxed);
}

void BSetLastStringResStatus(int16_t status) {
  gStringResStatus.store(status, std::memory_order_relaxed);
}
