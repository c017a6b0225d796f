#include "foundation/QK_String.h"

#include "foundation/QK_StringList.h"
#include "foundation/QK_Text_p.h"

#include <uuid/uuid.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <locale.h>
#include <memory>
#include <string>

namespace {

constexpr int32_t kFirstCapacity = 32;

int32_t clamp_length(size_t n) {
  // Texts beyond 2 GiB cannot be held: the length is an int32 by design.
  return n > static_cast<size_t>(std::numeric_limits<int32_t>::max() - 1)
             ? std::numeric_limits<int32_t>::max() - 1
             : static_cast<int32_t>(n);
}

}  // namespace

// ================================================================================================
// QK_String - construction and assignment
// ================================================================================================

QK_String::QK_String() : fLength(0), fCapacity(kFirstCapacity), fBuffer(new char[kFirstCapacity]) {
  fBuffer[0] = 0;
}

QK_String::QK_String(const QK_String& other)
    : QK_Object(), fLength(other.fLength), fCapacity(other.fLength + 1),
      fBuffer(new char[other.fLength + 1]) {
  std::memcpy(fBuffer, other.fBuffer, static_cast<size_t>(fLength) + 1);
}

QK_String::QK_String(const char* text) {
  if (!text) {
    fCapacity = kFirstCapacity;
    fBuffer = new char[kFirstCapacity];
    fBuffer[0] = 0;
    return;
  }
  fLength = clamp_length(std::strlen(text));
  fCapacity = fLength + 1;
  fBuffer = new char[fCapacity];
  std::memcpy(fBuffer, text, static_cast<size_t>(fLength));
  fBuffer[fLength] = 0;
}

QK_String QK_String::Format(const char* format, ...) {
  QK_String out;
  if (!format) return out;
  char stack[1024];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(stack, sizeof stack, format, args);
  va_end(args);
  if (n >= 0 && n < static_cast<int>(sizeof stack)) {
    out.Assign(stack, n);
  } else if (n > 0) {
    std::unique_ptr<char[]> heap(new char[static_cast<size_t>(n) + 1]);
    std::vsnprintf(heap.get(), static_cast<size_t>(n) + 1, format, again);
    out.Assign(heap.get(), n);
  }
  va_end(again);
  return out;
}

QK_String::~QK_String() { delete[] fBuffer; }

void QK_String::Assign(const char* text, int32_t n) {
  if (n >= fCapacity) {
    char* buffer = new char[static_cast<size_t>(n) + 1];
    delete[] fBuffer;
    fBuffer = buffer;
    fCapacity = n + 1;
  }
  if (n > 0) std::memmove(fBuffer, text, static_cast<size_t>(n));
  fLength = n;
  fBuffer[n] = 0;
}

QK_String& QK_String::operator=(const QK_String& other) {
  if (this != &other) Assign(other.fBuffer, other.fLength);
  return *this;
}

QK_String& QK_String::Set(const char* text) {
  if (!text) {
    fLength = 0;
    fBuffer[0] = 0;
    return *this;
  }
  if (text >= fBuffer && text < fBuffer + fCapacity) {  // a piece of our own text
    const QK_String copy(text);
    return Set(copy.fBuffer);
  }
  Assign(text, clamp_length(std::strlen(text)));
  return *this;
}

QK_String& QK_String::SetBytes(const void* bytes, int32_t count) {
  if (!bytes || count <= 0) {
    fLength = 0;
    fBuffer[0] = 0;
    return *this;
  }
  Assign(static_cast<const char*>(bytes), count);
  return *this;
}

QK_String& QK_String::SetChar(char c) {
  Assign(&c, 1);
  return *this;
}

QK_String& QK_String::SetWide(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text & 0xFF);
  Assign(out.data(), clamp_length(out.size()));
  return *this;
}

QK_String& QK_String::SetInt(int32_t value) { return Set(FromInt(value).Buffer()); }
QK_String& QK_String::SetUInt(uint32_t value) { return Set(FromUInt(value).Buffer()); }
QK_String& QK_String::SetInt64(int64_t value) { return Set(FromInt64(value).Buffer()); }
QK_String& QK_String::SetUInt64(uint64_t value) { return Set(FromUInt64(value).Buffer()); }
QK_String& QK_String::SetFloat(double value) { return Set(FromFloat(value).Buffer()); }

void QK_String::SyncLength() {
  fBuffer[fCapacity - 1] = 0;
  fLength = static_cast<int32_t>(std::strlen(fBuffer));
}

QK_String QK_String::CurrentDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The ctime layout: "Wed Jun 30 21:49:08 1993"; the C locale keeps the English names.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  QK_String text = QK_String::Format("%s %s %2d %02d:%02d:%02d %d", kDays[local.tm_wday % 7],
                 kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                 local.tm_sec, local.tm_year + 1900);
  text.Trim();
  return text;
}

QK_String QK_String::NewUUID() {
  uuid_t id;
  uuid_generate(id);
  char text[37];
  uuid_unparse_lower(id, text);
  return QK_String(text);
}

// ================================================================================================
// QK_String - appending, insertion, removal
// ================================================================================================

void QK_String::Reserve(int32_t n) {
  if (n < fCapacity) return;
  char* buffer = new char[static_cast<size_t>(n) + 1];
  std::memcpy(buffer, fBuffer, static_cast<size_t>(fLength) + 1);
  delete[] fBuffer;
  fBuffer = buffer;
  fCapacity = n + 1;
}

void QK_String::AllocBuffer(int32_t n) {
  if (n < fCapacity) return;
  char* buffer = new char[static_cast<size_t>(n) + 1];
  delete[] fBuffer;
  fBuffer = buffer;
  fBuffer[0] = 0;
  fCapacity = n + 1;
  fLength = 0;
}

QK_String& QK_String::Append(const char* bytes, int32_t count) {
  if (!bytes || count <= 0) return *this;
  if (bytes >= fBuffer && bytes < fBuffer + fCapacity) {  // appending a piece of ourselves
    const QK_String copy(QK_String().SetBytes(bytes, count));
    return Append(copy.fBuffer, count);
  }
  Reserve(fLength + count);
  std::memcpy(fBuffer + fLength, bytes, static_cast<size_t>(count));
  fLength += count;
  fBuffer[fLength] = 0;
  return *this;
}

QK_String& QK_String::Append(const QK_String& text) { return Append(text.fBuffer, text.fLength); }

QK_String& QK_String::Append(const char* text) {
  if (!text) return *this;
  return Append(text, clamp_length(std::strlen(text)));
}

QK_String& QK_String::AppendChar(char c) { return Append(&c, 1); }

QK_String& QK_String::AppendInt(int32_t value) { return Append(FromInt(value)); }

void QK_String::Insert(int32_t position, const char* text) {
  if (!text || !*text) return;
  const QK_String piece(text);
  if (position < 0) position = 0;
  if (position > fLength) position = fLength;
  Reserve(fLength + piece.fLength);
  std::memmove(fBuffer + position + piece.fLength, fBuffer + position,
               static_cast<size_t>(fLength - position) + 1);
  std::memcpy(fBuffer + position, piece.fBuffer, static_cast<size_t>(piece.fLength));
  fLength += piece.fLength;
}

void QK_String::InsertChar(int32_t position, char c) {
  const char text[2] = {c, 0};
  if (c == 0) {  // a zero byte cuts the text there
    if (position < 0) position = 0;
    if (position < fLength) {
      fLength = position;
      fBuffer[fLength] = 0;
    }
    return;
  }
  Insert(position, text);
}

void QK_String::InsertEllipsis(int32_t position) { Insert(position, "\xE2\x80\xA6"); }

void QK_String::Remove(int32_t position, int32_t count) {
  if (fLength == 0 || count <= 0) return;
  if (position < 0) position = 0;
  if (position > fLength) position = fLength;
  if (count > fLength - position) count = fLength - position;
  std::memmove(fBuffer + position, fBuffer + position + count,
               static_cast<size_t>(fLength - position - count) + 1);
  fLength -= count;
}

// ================================================================================================
// QK_String - searching and testing
// ================================================================================================

int32_t QK_String::FindChar(char c) const {
  const void* p = std::memchr(fBuffer, c, static_cast<size_t>(fLength));
  return p ? static_cast<int32_t>(static_cast<const char*>(p) - fBuffer) : -1;
}

int32_t QK_String::Find(const char* text) const {
  if (!text) return -1;
  const size_t n = std::strlen(text);
  if (n == 0) return 0;
  if (n > static_cast<size_t>(fLength)) return -1;
  const char* p = std::strstr(fBuffer, text);
  return p ? static_cast<int32_t>(p - fBuffer) : -1;
}

int32_t QK_String::FindLast(const char* text) const {
  if (!text) return -1;
  const int32_t n = clamp_length(std::strlen(text));
  if (n == 0) return fLength;
  // Jump between occurrences of the first byte, from the back.
  size_t span = static_cast<size_t>(fLength - n + 1);
  while (n <= fLength && span > 0) {
    const void* p = memrchr(fBuffer, text[0], span);
    if (!p) return -1;
    const int32_t i = static_cast<int32_t>(static_cast<const char*>(p) - fBuffer);
    if (std::memcmp(fBuffer + i, text, static_cast<size_t>(n)) == 0) return i;
    span = static_cast<size_t>(i);
  }
  return -1;
}

bool QK_String::EndsWith(const char* text) const {
  if (!text) return false;
  const int32_t n = clamp_length(std::strlen(text));
  return n <= fLength && std::memcmp(fBuffer + fLength - n, text, static_cast<size_t>(n)) == 0;
}

bool QK_String::StartsWith(const char* text) const {
  if (!text) return false;
  const size_t n = std::strlen(text);
  return n <= static_cast<size_t>(fLength) && std::memcmp(fBuffer, text, n) == 0;
}

bool QK_String::IsBoolean() const {
  QK_String lower(*this);
  lower.ToLower();
  return lower.Equals("true") || lower.Equals("false");
}

bool QK_String::IsDigits() const {
  if (fLength == 0) return false;
  for (int32_t i = 0; i < fLength; ++i)
    if (fBuffer[i] < '0' || fBuffer[i] > '9') return false;
  return true;
}

bool QK_String::ToBool() const {
  QK_String lower(*this);
  lower.ToLower();
  return lower.Equals("true");
}

int32_t QK_String::ToInt() const {
  char* end = nullptr;
  const long long v = std::strtoll(fBuffer, &end, 10);
  if (end == fBuffer) return 0;
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

bool QK_String::Equals(const char* text) const {
  return text != nullptr && std::strcmp(fBuffer, text) == 0;
}

// ================================================================================================
// QK_String - substrings
// ================================================================================================

QK_String QK_String::Left(int32_t n) const {
  QK_String out;
  if (n <= 0) return out;
  if (n >= fLength) return *this;
  out.SetBytes(fBuffer, n);
  return out;
}

QK_String QK_String::Right(int32_t n) const {
  QK_String out;
  if (n <= 0) return out;
  if (n >= fLength) return *this;
  out.SetBytes(fBuffer + fLength - n, n);
  return out;
}

QK_String QK_String::Mid(int32_t start, int32_t end) const {
  QK_String out;
  if (end < 0 || end > fLength) end = fLength;
  if (start < 0) start = 0;
  if (start >= end) return out;
  out.SetBytes(fBuffer + start, end - start);
  return out;
}

QK_String QK_String::BeforeFirst(char c) const {
  const int32_t i = FindChar(c);
  return i < 0 ? QK_String() : Left(i);
}

QK_String QK_String::BeforeLast(char c) const {
  for (int32_t i = fLength - 1; i >= 0; --i)
    if (fBuffer[i] == c) return Left(i);
  return *this;
}

QK_String QK_String::AfterFirst(char c) const {
  const int32_t i = FindChar(c);
  return i < 0 ? QK_String() : Mid(i + 1, -1);
}

QK_String QK_String::AfterLast(char c) const {
  for (int32_t i = fLength - 1; i >= 0; --i)
    if (fBuffer[i] == c) return Mid(i + 1, -1);
  return QK_String();
}

QK_String QK_String::Field(int32_t n, char delimiter) const {
  if (n < 0) return QK_String();
  int32_t start = 0;
  for (int32_t k = 0; k < n; ++k) {
    const void* p = std::memchr(fBuffer + start, delimiter, static_cast<size_t>(fLength - start));
    if (!p) return QK_String();
    start = static_cast<int32_t>(static_cast<const char*>(p) - fBuffer) + 1;
  }
  const void* p = std::memchr(fBuffer + start, delimiter, static_cast<size_t>(fLength - start));
  const int32_t end = p ? static_cast<int32_t>(static_cast<const char*>(p) - fBuffer) : fLength;
  return Mid(start, end);
}

// ================================================================================================
// QK_String - in-place edits
// ================================================================================================

void QK_String::ToLower() {
  for (int32_t i = 0; i < fLength; ++i)
    if (fBuffer[i] >= 'A' && fBuffer[i] <= 'Z') fBuffer[i] = static_cast<char>(fBuffer[i] + 32);
}

void QK_String::TrimLeft() {
  int32_t i = 0;
  while (i < fLength && qk_text::is_space(static_cast<unsigned char>(fBuffer[i]))) ++i;
  Remove(0, i);
}

void QK_String::TrimRight() {
  while (fLength > 0 && qk_text::is_space(static_cast<unsigned char>(fBuffer[fLength - 1]))) --fLength;
  fBuffer[fLength] = 0;
}

void QK_String::RemoveWhitespace() {
  int32_t j = 0;
  for (int32_t i = 0; i < fLength; ++i)
    if (!qk_text::is_space(static_cast<unsigned char>(fBuffer[i]))) fBuffer[j++] = fBuffer[i];
  fLength = j;
  fBuffer[j] = 0;
}

void QK_String::RemoveChar(char c) {
  int32_t j = 0;
  for (int32_t i = 0; i < fLength; ++i)
    if (fBuffer[i] != c) fBuffer[j++] = fBuffer[i];
  fLength = j;
  fBuffer[j] = 0;
}

void QK_String::Replace(const char* find, const char* replacement) {
  if (!find || !replacement || !*find) return;
  const size_t n = std::strlen(find);
  if (n > static_cast<size_t>(fLength)) return;
  const char* end = fBuffer + fLength;
  const char* hit = static_cast<const char*>(memmem(fBuffer, static_cast<size_t>(fLength), find, n));
  if (!hit) return;
  // The result is built once in a scratch that grows geometrically, then assigned once.
  const size_t r = std::strlen(replacement);
  std::string out;
  out.reserve(static_cast<size_t>(fLength) + (r > n ? (r - n) * 4 : 0));
  const char* from = fBuffer;
  while (hit) {
    out.append(from, static_cast<size_t>(hit - from));
    out.append(replacement, r);
    from = hit + n;
    hit = static_cast<const char*>(memmem(from, static_cast<size_t>(end - from), find, n));
  }
  out.append(from, static_cast<size_t>(end - from));
  Assign(out.data(), clamp_length(out.size()));
}

void QK_String::ReplaceChar(char from, char to) {
  for (int32_t i = 0; i < fLength; ++i)
    if (fBuffer[i] == from) fBuffer[i] = to;
}

// ================================================================================================
// QK_String - number texts
// ================================================================================================

int32_t QK_FormatFixed(double value, char* out, int32_t size) {
  if (!out || size <= 0) return 0;
  char text[352];
  int32_t n;
  if (std::isnan(value)) {
    n = std::signbit(value) ? 4 : 3;
    std::memcpy(text, std::signbit(value) ? "-nan" : "nan", static_cast<size_t>(n));
  } else if (std::isinf(value)) {
    n = value < 0 ? 4 : 3;
    std::memcpy(text, value < 0 ? "-inf" : "inf", static_cast<size_t>(n));
  } else {
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    n = r.ec == std::errc() ? static_cast<int32_t>(r.ptr - text) : 0;
  }
  if (n > size - 1) n = size - 1;
  std::memcpy(out, text, static_cast<size_t>(n));
  out[n] = 0;
  return n;
}

bool QK_ScanFloat(const char*& text, double* out) {
  if (!text) return false;
  const char* p = text;
  while (qk_text::is_space(static_cast<unsigned char>(*p))) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char* begin = p;
  double v = 0;
  // Only the forms scanf's "%f" takes: no hexadecimal, no second sign.
  const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  const auto word = [&](const char* w) {
    size_t i = 0;
    for (; w[i]; ++i)
      if (lower(begin[i]) != w[i]) return size_t(0);
    return i;
  };
  if (size_t n = word("infinity"); n || (n = word("inf"))) {
    v = HUGE_VAL;
    p = begin + n;
  } else if ((n = word("nan"))) {
    v = std::nan("");
    p = begin + n;
  } else {
    if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9'))) return false;
    const char* end = p;
    while (*end >= '0' && *end <= '9') ++end;
    if (*end == '.') {
      ++end;
      while (*end >= '0' && *end <= '9') ++end;
    }
    if (*end == 'e' || *end == 'E') {
      const char* e = end + 1;
      if (*e == '+' || *e == '-') ++e;
      if (*e >= '0' && *e <= '9') {
        while (*e >= '0' && *e <= '9') ++e;
        end = e;
      }
    }
    const auto r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
      // Too large gives infinity, too small zero or the subnormal, as strtod does: its C-locale
      // form decides, as the text is already known to be a plain number.
      static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
      const std::string number(p, end);
      v = cLocale ? strtod_l(number.c_str(), nullptr, cLocale) : 0.0;
    } else if (r.ec != std::errc()) {
      return false;
    }
    p = end;
  }
  if (out) *out = negative ? -v : v;
  text = p;
  return true;
}

namespace qk_text {

namespace {

// Digits after an optional sign, held at the int64 limits; false without a digit.
bool to_int64(const char* text, int64_t* out) {
  if (!text) return false;
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (*p < '0' || *p > '9') return false;
  uint64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    v = v > (UINT64_MAX - 9) / 10 ? UINT64_MAX : v * 10 + static_cast<uint64_t>(*p - '0');
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  if (v > limit) v = limit;
  *out = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

}  // namespace

bool to_int32(const char* text, int32_t* out) {
  int64_t v;
  if (!to_int64(text, &v)) return false;
  if (out) *out = static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
  return true;
}

bool to_uint32(const char* text, uint32_t* out) {
  int64_t v;
  if (!to_int64(text, &v)) return false;
  if (v > int64_t(UINT32_MAX)) v = UINT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  if (out) *out = static_cast<uint32_t>(v);  // a negative value wraps, as "%u" does
  return true;
}

bool to_float(const char* text, float* out) {
  double v;
  const char* p = text;
  if (!QK_ScanFloat(p, &v)) return false;
  // Narrowing a double beyond the float range is undefined: it becomes infinity of its sign.
  if (std::fabs(v) > std::numeric_limits<float>::max() && std::isfinite(v))
    v = std::copysign(HUGE_VAL, v);
  if (out) *out = static_cast<float>(v);
  return true;
}

}  // namespace qk_text

QK_String QK_String::FromFloat(double value) {
  char text[64];
  QK_FormatFixed(value, text, sizeof text);
  return QK_String(text);
}

QK_String QK_String::FromInt(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%i", value);
  return QK_String(text);
}

QK_String QK_String::FromUInt(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  return QK_String(text);
}

QK_String QK_String::FromInt64(int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  return QK_String(text);
}

QK_String QK_String::FromUInt64(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
  return QK_String(text);
}

QK_String QK_String::FromInt64Hex(int64_t value, bool hex) {
  if (!hex) return FromInt64(value);
  char text[24];
  std::snprintf(text, sizeof text, "%0*llx", 16, static_cast<unsigned long long>(value));
  return QK_String(text);
}

// ================================================================================================
// QK_String - QK_Object
// ================================================================================================

const char* QK_String::ClassName() const { return "QK_String"; }

bool QK_String::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_String") || QK_Object::IsKindOf(name);
}

const char* QK_String::Description() const {
  QK_String text = QK_String::Format("%s (%p) \"", ClassName(), static_cast<const void*>(this));
  text.Append(*this);
  text.AppendChar('"');
  return StoreDescription(text.Buffer());
}

QK_StringList* QK_String::Split(const char* separator) const {
  auto* list = new QK_StringList;
  const int32_t n = separator ? clamp_length(std::strlen(separator)) : 0;
  if (n == 0 || n > fLength) {
    list->Add(fBuffer);
    return list;
  }
  int32_t start = 0;
  for (int32_t i = 0; i <= fLength - n;) {
    if (std::memcmp(fBuffer + i, separator, static_cast<size_t>(n)) == 0) {
      list->Add(Mid(start, i));
      i += n;
      start = i;
    } else {
      ++i;
    }
  }
  list->Add(Mid(start, -1));
  return list;
}

// ================================================================================================
// Free functions
// ================================================================================================

QK_String operator+(const QK_String& a, const QK_String& b) {
  QK_String out(a);
  return out.Append(b);
}

QK_String operator+(const QK_String& a, const char* b) {
  QK_String out(a);
  return out.Append(b);
}

QK_String operator+(const char* a, const QK_String& b) {
  QK_String out(a);
  return out.Append(b);
}

bool operator==(const QK_String& a, const QK_String& b) {
  return a.Length() == b.Length() &&
         std::memcmp(a.Buffer(), b.Buffer(), static_cast<size_t>(a.Length())) == 0;
}

bool operator==(const QK_String& a, const char* b) { return a.Equals(b); }

static int sign_of(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int QK_CompareStrings(const void* a, const void* b) {
  return sign_of(std::strcmp(static_cast<const QK_String*>(a)->Buffer(),
                             static_cast<const QK_String*>(b)->Buffer()));
}

int QK_CompareStringPtrs(const void* a, const void* b) {
  if (!a) return -1;
  if (!b) return 1;
  const QK_String* sa = *static_cast<const QK_String* const*>(a);
  const QK_String* sb = *static_cast<const QK_String* const*>(b);
  return sign_of(std::strcmp(sa->Buffer(), sb->Buffer()));
}
