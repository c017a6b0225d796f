#include "image/core/JMIText_p.h"

#include <cstring>

bool JMIUtf16ToUtf8(const char16_t* text, std::string* out) {
  out->clear();
  if (!text)
    return false;
  for (size_t i = 0; text[i]; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      uint32_t d = text[i + 1];
      if (d < 0xDC00 || d > 0xDFFF)
        return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x80) {
      out->push_back(char(c));
    } else if (c < 0x800) {
      out->push_back(char(0xC0 | (c >> 6)));
      out->push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(char(0xE0 | (c >> 12)));
      out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(char(0x80 | (c & 0x3F)));
    } else {
      out->push_back(char(0xF0 | (c >> 18)));
      out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

static bool decode_utf8(const unsigned char*& p, uint32_t* cp) {
  uint32_t c = *p++;
  int extra = 0;
  if (c < 0x80) {
    *cp = c;
    return true;
  } else if ((c & 0xE0) == 0xC0) {
    c &= 0x1F;
    extra = 1;
  } else if ((c & 0xF0) == 0xE0) {
    c &= 0x0F;
    extra = 2;
  } else if ((c & 0xF8) == 0xF0) {
    c &= 0x07;
    extra = 3;
  } else {
    return false;
  }
  for (int k = 0; k < extra; ++k) {
    if ((*p & 0xC0) != 0x80)
      return false;
    c = (c << 6) | (*p++ & 0x3F);
  }
  // An overlong form (C0 80 for NUL) would let one character pass as another.
  static const uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
  if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return false;
  *cp = c;
  return true;
}

bool JMIUtf8ToUtf16(const char* text, char16_t* out, size_t capacity) {
  if (!text || !out || capacity == 0)
    return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t n = 0;
  while (*p) {
    uint32_t c;
    if (!decode_utf8(p, &c))
      return false;
    size_t need = c >= 0x10000 ? 2 : 1;
    if (n + need + 1 > capacity)
      return false;
    if (c >= 0x10000) {
      c -= 0x10000;
      out[n++] = char16_t(0xD800 + (c >> 10));
      out[n++] = char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out[n++] = char16_t(c);
    }
  }
  out[n] = 0;
  return true;
}

std::u16string JMIUtf8ToUtf16(const char* text) {
  std::u16string r;
  if (!text)
    return r;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t c;
    if (!decode_utf8(p, &c))
      c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      r.push_back(char16_t(0xD800 + (c >> 10)));
      r.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
      r.push_back(char16_t(c));
    }
  }
  return r;
}

void JMICopyText(char* dst, size_t size, const char* src) {
  if (!dst || size == 0)
    return;
  size_t n = src ? strnlen(src, size - 1) : 0;
  if (n)
    memcpy(dst, src, n);
  dst[n] = 0;
}
