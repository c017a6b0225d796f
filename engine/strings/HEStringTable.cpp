#include "engine/strings/HEStringTable.h"

#include "engine/strings/GetStringRes.h"

#include "base/BFile.h"
#include "base/BSysStr.h"

#include <expat.h>
#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <mutex>

namespace {

const char* const kLanguageNames[] = {"English", "Japanese", "German", "French", "Unknown"};

std::string replace_escapes(const char* text, bool newline, bool tab) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '\\' && ((newline && p[1] == 'n') || (tab && p[1] == 't'))) {
      out.push_back(p[1] == 'n' ? '\n' : '\t');
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

// A whole base-10 int32 (leading white space and a sign allowed, nothing after), else -1.
int32_t whole_number(const std::string& text) {
  if (text.empty())
    return -1;
  errno = 0;
  char* end = nullptr;
  long value = strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno == ERANGE || value < INT32_MIN ||
      value > INT32_MAX)
    return -1;
  return static_cast<int32_t>(value);
}

// How the file stores its characters: 1-byte units, or 2-byte units in either order.
enum class Units { kBytes, kLittle, kBig };

Units detect_units(const unsigned char* d, size_t n) {
  if (n >= 2 && d[0] == 0xFF && d[1] == 0xFE)
    return Units::kLittle;
  if (n >= 2 && d[0] == 0xFE && d[1] == 0xFF)
    return Units::kBig;
  if (n >= 2 && d[0] == '<' && d[1] == 0)
    return Units::kLittle;
  if (n >= 2 && d[0] == 0 && d[1] == '<')
    return Units::kBig;
  return Units::kBytes;
}

// Turns every '&' that starts no entity or character reference into "&amp;", in the file's own
// units, so that texts written with a bare '&' still load with the '&' as text.
std::string repair_ampersands(const char* data, size_t size, Units units) {
  const size_t width = units == Units::kBytes ? 1 : 2;
  // The unit at unit index i.
  auto unit = [&](size_t i) -> int {
    if (width == 1)
      return static_cast<unsigned char>(data[i]);
    unsigned char a = static_cast<unsigned char>(data[2 * i]);
    unsigned char b = static_cast<unsigned char>(data[2 * i + 1]);
    return units == Units::kLittle ? a | (b << 8) : (a << 8) | b;
  };
  auto put = [&](std::string& out, char c) {
    if (width == 1) {
      out.push_back(c);
    } else if (units == Units::kLittle) {
      out.push_back(c);
      out.push_back('\0');
    } else {
      out.push_back('\0');
      out.push_back(c);
    }
  };
  const size_t count = size / width;
  // Is there an entity or character reference at unit i?
  auto is_reference = [&](size_t i) {
    static const char* const kNames[] = {"amp;", "quot;", "apos;", "lt;", "gt;"};
    for (const char* name : kNames) {
      size_t k = 0;
      while (name[k] && i + 1 + k < count && unit(i + 1 + k) == name[k])
        ++k;
      if (!name[k])
        return true;
    }
    if (i + 1 < count && unit(i + 1) == '#') {
      size_t k = i + 2;
      bool hex = k < count && unit(k) == 'x';
      if (hex)
        ++k;
      size_t digits = 0;
      while (k < count && digits < 10 && unit(k) < 128 &&
             (hex ? isxdigit(unit(k)) : isdigit(unit(k))))
        ++k, ++digits;
      return digits > 0 && k < count && unit(k) == ';';
    }
    return false;
  };
  std::string out;
  out.reserve(size + size / 16);
  if (width == 1) {
    // Whole runs up to each '&'.
    size_t i = 0;
    while (i < count) {
      const void* amp = memchr(data + i, '&', count - i);
      const size_t next = amp ? static_cast<size_t>(static_cast<const char*>(amp) - data) : count;
      out.append(data + i, next - i);
      if (next == count)
        break;
      out.push_back('&');
      if (!is_reference(next))
        out.append("amp;");
      i = next + 1;
    }
    return out;
  }
  for (size_t i = 0; i < count; ++i) {
    out.append(data + i * width, width);
    if (unit(i) == '&' && !is_reference(i)) {
      for (char c : std::string("amp;"))
        put(out, c);
    }
  }
  out.append(data + count * width, size - count * width);  // an odd last byte stays
  return out;
}

}  // namespace

// The reading state of one load.
struct LanguageReader {
  HEStringTable* table = nullptr;
  int32_t major = -1;
  int32_t minor = -1;
  int32_t language = HEStringTable::kUnknown;
  std::string text;

  static void Start(void* data, const XML_Char*, const XML_Char**) {
    static_cast<LanguageReader*>(data)->text.clear();
  }
  static void Characters(void* data, const XML_Char* s, int len) {
    static_cast<LanguageReader*>(data)->text.append(s, static_cast<size_t>(len));
  }
  static void End(void* data, const XML_Char* name) {
    auto* r = static_cast<LanguageReader*>(data);
    if (strcmp(name, "major") == 0) {
      r->major = whole_number(r->text);
    } else if (strcmp(name, "minor") == 0) {
      r->minor = whole_number(r->text);
    } else if (strcmp(name, "language") == 0) {
      r->language = HEStringTable::kUnknown;
      for (int32_t i = 0; i < HEStringTable::kUnknown; ++i)
        if (r->text == kLanguageNames[i])
          r->language = i;
    } else if (strcmp(name, "content") == 0) {
      if (r->language != HEStringTable::kUnknown && r->major != -1 && r->minor != -1)
        r->table->fEntries[{r->major, r->minor, r->language}] = r->text;
    } else if (strcmp(name, "item") == 0) {
      r->language = HEStringTable::kUnknown;
    } else if (strcmp(name, "row") == 0) {
      r->major = r->minor = -1;
    }
  }
};

HEStringTable::HEStringTable() = default;

HEStringTable::HEStringTable(const char* path) {
  Load(path);
}

bool HEStringTable::Load(const char* path) {
  BFile file(path, "rb");
  if (!file.IsOpen()) {
    HEConsolePrintf("cannot open the language file %s", path ? path : "");
    return false;
  }
  std::string data;
  char chunk[65536];
  for (;;) {
    int64_t n = file.ReadBytes(chunk, sizeof chunk);
    if (n <= 0)
      break;
    if (data.size() + static_cast<size_t>(n) > kMaxFileSize) {
      HEConsolePrintf("the language file %s is larger than %zu bytes", path, kMaxFileSize);
      return false;
    }
    data.append(chunk, static_cast<size_t>(n));
  }
  return LoadText(data.data(), data.size());
}

bool HEStringTable::LoadText(const char* data, size_t size) {
  if (size > kMaxFileSize)
    return false;
  // About one entry per 60 bytes of a language file: no rehashing on the way.
  fEntries.reserve(fEntries.size() + size / 60);
  const Units units = detect_units(reinterpret_cast<const unsigned char*>(data), size);
  const std::string repaired = repair_ampersands(data, size, units);
  // Expat finds the encoding from the byte-order mark or the declaration (UTF-8 without
  // either); 2-byte units without a mark are named, as Expat sees them only before "<?".
  const unsigned char* head = reinterpret_cast<const unsigned char*>(data);
  const bool marked = size >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) ||
                                    (head[0] == 0xFE && head[1] == 0xFF));
  const char* encoding = nullptr;
  if (!marked && units == Units::kLittle)
    encoding = "UTF-16LE";
  else if (!marked && units == Units::kBig)
    encoding = "UTF-16BE";
  XML_Parser parser = XML_ParserCreate(encoding);
  if (!parser)
    return false;
  LanguageReader reader;
  reader.table = this;
  XML_SetUserData(parser, &reader);
  XML_SetElementHandler(parser, LanguageReader::Start, LanguageReader::End);
  XML_SetCharacterDataHandler(parser, LanguageReader::Characters);
  bool ok = true;
  size_t done = 0;
  // In slices, so sizes beyond an int never reach the parser at once.
  do {
    const size_t n = std::min<size_t>(repaired.size() - done, 1u << 20);
    const bool last = done + n == repaired.size();
    if (XML_Parse(parser, repaired.data() + done, static_cast<int>(n), last) == XML_STATUS_ERROR) {
      fprintf(stderr, "%s at line %lu\n", XML_ErrorString(XML_GetErrorCode(parser)),
              static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)));
      ok = false;
      break;
    }
    done += n;
  } while (done < repaired.size());
  XML_ParserFree(parser);
  return ok;
}

bool HEStringTable::GetString(int32_t table, int32_t index, BString* text, bool replaceNewline,
                              bool replaceTab) const {
  auto it = fEntries.find({table, index, fLanguage});
  if (it == fEntries.end()) {
    if (text)
      text->Empty();
    return false;
  }
  if (text)
    *text = replace_escapes(it->second.c_str(), replaceNewline, replaceTab).c_str();
  return true;
}

bool HEStringTable::SetLanguage(const char* name) {
  fLanguage = kUnknown;
  for (int32_t i = 0; i < kUnknown; ++i)
    if (name && strcmp(name, kLanguageNames[i]) == 0)
      fLanguage = i;
  return true;
}

bool HEStringTable::SetLanguage(int32_t code) {
  return SetLanguage(code >= kJapanese && code <= kFrench ? kLanguageNames[code] : "English");
}

const char* HEStringTable::LanguageName() const {
  return kLanguageNames[fLanguage >= 0 && fLanguage <= kUnknown ? fLanguage : kUnknown];
}

BString GetStringResOrDefault(int32_t table, int32_t index, const char* defaultText) {
  // Sets no status: the caller's last status stays.
  const int16_t status = BLastStringResStatus();
  BString text = GetStringRes(table, index);
  const bool found = BLastStringResStatus() == 0;
  BSetLastStringResStatus(status);
  if (found)
    return BString(replace_escapes(text.String(), true, true).c_str());
  return BString(defaultText ? defaultText : "");
}

namespace {

std::unique_ptr<HEStringTable> gStringTable;

bool global_lookup(int32_t table, int32_t index, BString* text) {
  return gStringTable && gStringTable->GetString(table, index, text, true, true);
}

}  // namespace

HEStringTable* HEGlobalStringTable() {
  return gStringTable.get();
}

HEStringTable* HEEnsureGlobalStringTable(const char* contentFolder) {
  if (!gStringTable) {
    std::string path = contentFolder ? contentFolder : "";
    if (!path.empty() && path.back() != '/')
      path += '/';
    path += "Runtime/ui/languages.xml";
    gStringTable = std::make_unique<HEStringTable>(path.c_str());
    gStringTable->SetLanguage(HEStringTable::kEnglish);
  }
  SetStringResLookup(global_lookup);
  return gStringTable.get();
}

void HEConsolePrintf(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0)
    return;
  size_t length = strnlen(buffer, sizeof buffer - 1);
  while (length > 0 && isspace(static_cast<unsigned char>(buffer[length - 1])))
    --length;
  fprintf(stderr, "%.*s\n", static_cast<int>(length), buffer);
}

// Decimal separators.

void HEStringTable::LocalToDotDecimal(BString* text) const {
  if (!text || fSeparator == '.')
    return;
  std::string s = text->String();
  for (char& c : s)
    if (c == fSeparator)
      c = '.';
  *text = s.c_str();
}

void HEStringTable::LocalToDotDecimal(char* text) const {
  if (text && fSeparator != '.')
    if (char* p = strchr(text, fSeparator))
      *p = '.';
}

void HEStringTable::DotToLocalDecimal(BString* text) const {
  if (!text || fSeparator == '.')
    return;
  std::string s = text->String();
  for (char& c : s)
    if (c == '.')
      c = fSeparator;
  *text = s.c_str();
}

void HEStringTable::DotToLocalDecimal(char* text) const {
  if (text && fSeparator != '.')
    if (char* p = strchr(text, '.'))
      *p = fSeparator;
}

namespace {

// strtol's reading, narrowed to int32 with clamping.
int32_t leading_number(const char* text) {
  long value = strtol(text, nullptr, 10);
  return static_cast<int32_t>(std::max<long>(INT32_MIN, std::min<long>(INT32_MAX, value)));
}

}  // namespace

void HEStringTable::ParseTableIndex(const BString& text, int32_t* first, int32_t* second) {
  if (!first || !second)
    return;
  const char* s = text.String();
  const char* last = strrchr(s, ':');
  *first = leading_number(s);
  *second = leading_number(last ? last + 1 : s);
}

// Further forms of the string resources.

int32_t GetStringResEx(char* dest, size_t destSize, int32_t table, int32_t index,
                       bool expandNewlines, bool expandTabs) {
  BString text;
  bool found = gStringTable
                   ? gStringTable->GetString(table, index, &text, expandNewlines, expandTabs)
                   : false;
  BSetLastStringResStatus(found ? 0 : -1);
  if (found && dest && destSize > 0)
    BTruncateUtf8(dest, text.String(), destSize);
  return found ? 0 : -1;
}

unsigned char* CToPString(unsigned char* dest, const char* source) {
  if (!dest)
    return dest;
  size_t length = source ? strnlen(source, 255) : 0;
  // Moved from the last character to the first: the buffers may be the same.
  if (length > 0)
    memmove(dest + 1, source, length);
  dest[0] = static_cast<unsigned char>(length);
  return dest;
}

unsigned char* GetStringResAsPString(unsigned char* dest, size_t destSize, int32_t table,
                                     int32_t index) {
  if (!dest || destSize == 0)
    return dest;
  char* text = reinterpret_cast<char*>(dest);
  char found[4096];
  if (GetStringRes(found, sizeof found, table, index) == 0)
    BTruncateUtf8(text, found, destSize);
  // The text and its length byte must fit: keep room for the byte.
  if (strnlen(text, destSize) >= destSize - 1)
    text[destSize - 1 > 0 ? destSize - 2 : 0] = '\0';
  return CToPString(dest, text);
}

int32_t GetStringResAsInt(int32_t table, int32_t index) {
  char buffer[256] = "";  // a missing entry reads as 0
  GetStringRes(buffer, sizeof buffer, table, index);
  return static_cast<int32_t>(atoi(buffer));
}

namespace {

char gLocaleSeparator = 0;  // 0: not fetched yet

char locale_separator() {
  if (gLocaleSeparator == 0) {
    gLocaleSeparator = '.';
    locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (locale) {
      const char* radix = nl_langinfo_l(RADIXCHAR, locale);
      if (radix && radix[0])
        gLocaleSeparator = radix[0];
      freelocale(locale);
    }
  }
  return gLocaleSeparator;
}

}  // namespace

void HESetLocaleDecimalSeparator(char separator) {
  gLocaleSeparator = separator;
}

float ParseLocaleFloat(const char* text) {
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%s", text ? text : "");
  const char separator = locale_separator();
  if (separator != '.')
    for (char* p = buffer; *p; ++p)
      if (*p == separator)
        *p = '.';
  // In the "C" locale, whatever the process locale is.
  static locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return static_cast<float>(c_locale ? strtod_l(buffer, nullptr, c_locale) : atof(buffer));
}
