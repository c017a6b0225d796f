// QK_String operations that know about characters, file names, URLs, markup and encodings.

#include "foundation/QK_String.h"

#include "foundation/QK_Unicode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Length of the UTF-8 character by its lead byte; anything that is not a lead byte counts as one.
int32_t char_length(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 1;
}

// Byte index of character number `k` (clamped to the length).
int32_t byte_of_char(const QK_String& s, int32_t k) {
  int32_t i = 0;
  for (; k > 0 && i < s.Length(); --k) i = QK_Utf8NextIndex(s.Buffer(), i);
  return i < s.Length() ? i : s.Length();
}

// Texts are built in a scratch that grows geometrically and assigned once: appending to a
// QK_String grows its buffer exactly, which makes building by pieces quadratic.
QK_String& assign_scratch(QK_String& text, const std::string& scratch) {
  return text.SetBytes(scratch.data(), static_cast<int32_t>(scratch.size()));
}

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

int32_t QK_Utf8NextIndex(const char* text, int32_t index) {
  if (!text) return index;
  const int32_t n = char_length(static_cast<unsigned char>(text[index]));
  // Never step over the terminator of a character cut short.
  for (int32_t k = 1; k < n; ++k)
    if (text[index + k] == 0) return index + k;
  return index + n;
}

int32_t QK_Utf8LastCharStart(const char* text, int32_t count) {
  if (!text) return 0;
  for (int32_t i = count - 1; i >= 0; --i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80 || (c >= 0xC2 && c <= 0xF4)) return i;
  }
  return 0;
}

int32_t QK_String::Utf8Length() const {
  int32_t n = 0;
  for (int32_t i = 0; i < fLength; i = QK_Utf8NextIndex(fBuffer, i)) ++n;
  return n;
}

void QK_String::Abbreviate(int32_t maximum, bool ellipsis, int32_t mode) {
  if (fLength == 0 || mode == 0) return;
  const bool useEllipsis = ellipsis && maximum >= 2;
  if (useEllipsis) --maximum;
  const int32_t b = Utf8Length();
  if (maximum >= b) return;
  const int32_t n = b - maximum;
  int32_t c;
  if (mode == 1) {
    c = 0;
  } else if (mode == 2) {
    c = b / 2 - n / 2;
    if (c < 0) c = 0;
    if (c >= 0 && c + n >= b) --c;
  } else {
    c = maximum - 1;
  }
  const int32_t from = byte_of_char(*this, c + 1 < 0 ? 0 : c + 1);
  const int32_t to = byte_of_char(*this, (c + 1 < 0 ? 0 : c + 1) + n);
  Remove(from, to - from);
  if (useEllipsis) InsertEllipsis(from);
}

void QK_String::MakeValidFileName() {
  for (int32_t i = 0; i < fLength; ++i)
    if (std::strchr("<>:\"/\\|?*^", fBuffer[i])) fBuffer[i] = '_';
}

void QK_String::MakeIdentifier() {
  if (fLength == 0) return;
  const bool leadingDigit = fBuffer[0] >= '0' && fBuffer[0] <= '9';
  std::string out;
  out.reserve(static_cast<size_t>(fLength) + 1);
  if (leadingDigit) out += '_';
  for (int32_t i = 0; i < fLength; ++i) {
    const char c = fBuffer[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
      out += c;
  }
  assign_scratch(*this, out);
}

void QK_String::ConvertLineEndings(bool toLF) {
  std::string out;
  out.reserve(static_cast<size_t>(fLength) + (toLF ? 0 : fLength / 8));
  for (int32_t i = 0; i < fLength; ++i) {
    const char c = fBuffer[i];
    if (toLF) {
      if (c == '\r') {
        out += '\n';
        if (i + 1 < fLength && fBuffer[i + 1] == '\n') ++i;
      } else {
        out += c;
      }
    } else {
      if (c == '\n' && (i == 0 || fBuffer[i - 1] != '\r')) out += '\r';
      out += c;
    }
  }
  assign_scratch(*this, out);
}

QK_String QK_String::URLEncodedPath() const {
  std::string out;
  out.reserve(static_cast<size_t>(fLength));
  for (int32_t i = 0; i < fLength; ++i) {
    switch (fBuffer[i]) {
      case '\\': out += '/'; break;
      case ' ': out += "%20"; break;
      case '"': out += "%22"; break;
      case '#': out += "%23"; break;
      case '%': out += "%25"; break;
      case '<': out += "%3C"; break;
      case '>': out += "%3E"; break;
      default: out += fBuffer[i];
    }
  }
  QK_String text;
  return assign_scratch(text, out);
}

QK_String QK_String::URLDecodedPath() const {
  QK_String out(*this);
  out.Replace("%20", " ");
  out.Replace("%22", "\"");
  out.Replace("%23", "#");
  out.Replace("%25", "%");
  out.Replace("%3C", "<");
  out.Replace("%3E", ">");
  return out;
}

QK_String QK_String::XmlEscape() const {
  std::string out;
  out.reserve(static_cast<size_t>(fLength));
  for (int32_t i = 0; i < fLength; ++i) {
    switch (fBuffer[i]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += fBuffer[i];
    }
  }
  QK_String text;
  return assign_scratch(text, out);
}

QK_String QK_String::JsonEscape() const {
  std::string out;
  out.reserve(static_cast<size_t>(fLength));
  for (int32_t i = 0; i < fLength; ++i) {
    const unsigned char c = static_cast<unsigned char>(fBuffer[i]);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '/': out += "\\/"; break;
      case 0x08: out += "\\b"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0D: out += "\\r"; break;
      case 0x09: out += "\\t"; break;
      default:
        // Every other control character must be escaped too, or the JSON is invalid.
        if (c < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", c);
          out += code;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  QK_String text;
  return assign_scratch(text, out);
}

static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

QK_String QK_String::Base64Encode(const void* bytes, int32_t count) {
  QK_String out;
  if (!bytes || count <= 0) return out;
  const auto* p = static_cast<const unsigned char*>(bytes);
  out.Reserve((count + 2) / 3 * 4);
  for (int32_t i = 0; i < count; i += 3) {
    const uint32_t b0 = p[i];
    const uint32_t b1 = i + 1 < count ? p[i + 1] : 0;
    const uint32_t b2 = i + 2 < count ? p[i + 2] : 0;
    const uint32_t v = (b0 << 16) | (b1 << 8) | b2;
    out.AppendChar(kBase64[(v >> 18) & 63]);
    out.AppendChar(kBase64[(v >> 12) & 63]);
    out.AppendChar(i + 1 < count ? kBase64[(v >> 6) & 63] : '=');
    out.AppendChar(i + 2 < count ? kBase64[v & 63] : '=');
  }
  return out;
}

bool QK_String::Base64Decode(uint8_t** bytes, int32_t* count) const {
  if (!count) return false;
  if (bytes) *bytes = nullptr;
  *count = 0;
  if (fLength == 0) return false;
  static int8_t table[256];
  static const bool built = [] {
    std::memset(table, -1, sizeof table);
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64[i])] = static_cast<int8_t>(i);
    return true;
  }();
  (void)built;
  std::unique_ptr<uint8_t, FreeDeleter> out(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(fLength) / 4 * 3 + 3)));
  if (!out) return false;
  int32_t n = 0;
  uint32_t group = 0;
  int held = 0;
  for (int32_t i = 0; i < fLength; ++i) {
    const unsigned char c = static_cast<unsigned char>(fBuffer[i]);
    if (c == '=' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') continue;
    if (table[c] < 0) return false;
    group = (group << 6) | static_cast<uint32_t>(table[c]);
    if (++held == 4) {
      out.get()[n++] = static_cast<uint8_t>(group >> 16);
      out.get()[n++] = static_cast<uint8_t>(group >> 8);
      out.get()[n++] = static_cast<uint8_t>(group);
      group = 0;
      held = 0;
    }
  }
  if (held == 1) return false;
  if (held == 3) {
    out.get()[n++] = static_cast<uint8_t>(group >> 10);
    out.get()[n++] = static_cast<uint8_t>(group >> 2);
  } else if (held == 2) {
    out.get()[n++] = static_cast<uint8_t>(group >> 4);
  }
  *count = n;
  if (bytes) *bytes = out.release();  // else only the count was asked for
  return true;
}

bool QK_String::ContainsFolded(const char* text) const {
  if (!text || !*text || fLength == 0) return false;
  QK_String haystack(*this), needle(text);
  haystack.ToLower();
  needle.ToLower();
  std::unique_ptr<char16_t, FreeDeleter> wideHay(QK_NewWideFromUtf8(haystack.Buffer()));
  std::unique_ptr<char16_t, FreeDeleter> wideNeedle(QK_NewWideFromUtf8(needle.Buffer()));
  std::unique_ptr<char16_t, FreeDeleter> hay(wideHay ? QK_NormalizeDecomposed(wideHay.get()) : nullptr);
  std::unique_ptr<char16_t, FreeDeleter> nee(wideNeedle ? QK_NormalizeDecomposed(wideNeedle.get()) : nullptr);
  if (hay && nee) return std::u16string(hay.get()).find(nee.get()) != std::u16string::npos;
  return haystack.Find(needle.Buffer()) >= 0;
}

bool QK_String::ReadFile(const char* path) {
  if (!path) return false;
  FILE* file = std::fopen(path, "rbe");
  if (!file) return false;
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  if (size <= 0 || size >= 0x7FFFFFFF) {
    std::fclose(file);
    Set("");
    return false;
  }
  AllocBuffer(static_cast<int32_t>(size));
  const size_t got = std::fread(fBuffer, 1, static_cast<size_t>(size), file);
  std::fclose(file);
  if (got != static_cast<size_t>(size)) {
    fLength = 0;
    fBuffer[0] = 0;
    return false;
  }
  fLength = static_cast<int32_t>(size);
  fBuffer[fLength] = 0;
  return true;
}
