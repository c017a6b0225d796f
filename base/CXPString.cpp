#include "base/CXPString.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/BAlert.h"

namespace {

constexpr uint32_t kPieceLimit = 1024;

uint32_t text_length(const char* t) {
  return t ? static_cast<uint32_t>(std::strlen(t)) : 0;
}

bool in_set(const char* set, char c) {
  return c != 0 && std::strchr(set, c) != nullptr;
}

}  // namespace

// ==== CXPString - storage ====

CXPString::CXPString(const char* t) {
  AssignText(t);
}

CXPString::CXPString(const CXPString& other) {
  AssignText(other.text);
}

CXPString& CXPString::operator=(const CXPString& other) {
  if (this != &other) {
    if (other.Length() == 0)
      CopyTextAt("", 0, 0);
    else
      AssignText(std::string(other.CStr()).c_str());
  }
  return *this;
}

bool CXPString::Reserve(uint32_t n, bool keep) {
  if (IsReadOnly())
    return false;
  if (sizeWord & (kFixedSize | kBorrowed))
    return text != nullptr && n < Length();
  if (n >= kCapacityMask)
    return false;
  if (text && !keep)
    Clear();
  char* grown = static_cast<char*>(text ? std::realloc(text, n + 1) : std::malloc(n + 1));
  if (!grown)
    return false;
  const bool hadText = text != nullptr;
  text = grown;
  if (keep && hadText)
    text[n] = 0;
  else
    text[0] = 0;
  sizeWord = n + 1;
  return true;
}

bool CXPString::EnsureCapacity(uint32_t n, bool keep) {
  if (n < Capacity())
    return true;
  return Reserve(std::max(2 * Capacity(), n), keep);
}

bool CXPString::MakeRoom(uint32_t needed, bool keep) {
  if (needed < Capacity())
    return true;
  return Reserve(std::max(2 * Capacity(), needed), keep);
}

void CXPString::Clear() {
  if (text && sizeWord < kBorrowed)
    std::free(text);
  text = nullptr;
  sizeWord = 0;
}

uint32_t CXPString::Length() const {
  return text_length(text);
}

void CXPString::Attach(const char* t, bool readOnly) {
  Clear();
  if (!t)
    return;
  text = const_cast<char*>(t);
  sizeWord = ((text_length(t) + 1) & kCapacityMask) | kBorrowed | (readOnly ? kReadOnly : 0);
}

char* CXPString::Detach() {
  char* t = text;
  text = nullptr;
  sizeWord = 0;
  return t;
}

bool CXPString::Swap(CXPString& other) {
  const bool ro = IsReadOnly(), otherRo = other.IsReadOnly();
  if ((!IsFixed() && !other.IsFixed()) || (ro && otherRo)) {
    std::swap(text, other.text);
    std::swap(sizeWord, other.sizeWord);
    return true;
  }
  if (ro != otherRo)
    return false;
  // Borrowed or fixed storage stays where it is: exchange the contents by copying.
  const std::string mine(CStr()), theirs(other.CStr());
  if (mine.size() >= other.Capacity() || theirs.size() >= Capacity())
    return false;
  std::memcpy(text, theirs.c_str(), theirs.size() + 1);
  std::memcpy(other.text, mine.c_str(), mine.size() + 1);
  return true;
}

// Puts a string built on the side in place of this one.
bool CXPString::SwapIn(CXPString& built) {
  if (!IsFixed())
    return Swap(built);
  const uint32_t len = built.Length();
  if (len >= Capacity())
    return false;
  std::memcpy(text, built.CStr(), len + 1);
  return true;
}

// ==== CXPString - writing ====

bool CXPString::CopyTextAt(const char* source, int32_t count, uint32_t position) {
  if (IsReadOnly())
    return false;
  const uint32_t length = Length();
  if (position > length)
    return false;
  // A counted source need not be terminated: never read past the count.
  const uint32_t n = count < 0 ? text_length(source)
                               : (source ? static_cast<uint32_t>(strnlen(source, static_cast<size_t>(count))) : 0);
  if (text && source && source >= text && source < text + Capacity()) {
    if (source == text && position == 0 && n == length)
      return true;
    // The source lies in this string: work from a copy of it.
    const std::string copy(source, n);
    CXPString built;
    if (!built.AssignText(std::string(CStr(), position).c_str()) ||
        !built.AppendText(copy.c_str(), static_cast<int32_t>(copy.size())))
      return false;
    return SwapIn(built);
  }
  if (n == 0) {
    if (text) {
      text[position] = 0;
      return true;
    }
    if (!MakeRoom(0, false))
      return false;
    text[0] = 0;
    return true;
  }
  if (position > kCapacityMask - n)
    return false;
  if (!MakeRoom(position + n, position > 0))
    return false;
  std::memcpy(text + position, source, n);
  text[position + n] = 0;
  return true;
}

bool CXPString::CopyAt(const CXPString& source, int32_t count, uint32_t position) {
  return CopyTextAt(source.text ? source.text : "", count, position);
}

bool CXPString::FillAt(char byte, uint32_t count, uint32_t position) {
  if (IsReadOnly())
    return false;
  if (count == 0)
    return true;
  if (position > Length() || position > kCapacityMask - count)
    return false;
  if (!MakeRoom(position + count, position > 0))
    return false;
  std::memset(text + position, byte, count);
  text[position + count] = 0;
  return true;
}

// ==== CXPString - parts ====

bool CXPString::AssignMid(const CXPString& source, uint32_t start, int32_t count) {
  const uint32_t length = source.Length();
  if (!source.text || start >= length || count == 0)
    return true;
  uint32_t n = length - start;
  if (count > 0 && static_cast<uint32_t>(count) < n)
    n = static_cast<uint32_t>(count);
  const std::string part(source.text + start, n);
  return AssignText(part.c_str(), static_cast<int32_t>(n));
}

bool CXPString::AssignSpanEndingAt(const CXPString& source, uint32_t lastIndex, int32_t count) {
  const uint32_t length = source.Length();
  const uint32_t end = lastIndex >= length ? length : lastIndex + 1;
  uint32_t start = 0;
  if (count >= 0 && static_cast<uint32_t>(count) < end)
    start = end - static_cast<uint32_t>(count);
  const std::string part(source.CStr() + start, end - start);
  return AssignText(part.c_str(), static_cast<int32_t>(part.size()));
}

bool CXPString::AssignRange(const CXPString& source, uint32_t first, uint32_t last) {
  const uint32_t length = source.Length();
  if (length == 0 || first > last || first > length - 1)
    return false;
  last = std::min(last, length - 1);
  const std::string part(source.text + first, last - first + 1);
  return AssignText(part.c_str(), static_cast<int32_t>(part.size()));
}

// ==== CXPString - inserting and removing ====

bool CXPString::InsertText(int32_t position, const char* t, int32_t count) {
  if (IsReadOnly())
    return false;
  const uint32_t n = count < 0 ? text_length(t)
                               : (t ? static_cast<uint32_t>(strnlen(t, static_cast<size_t>(count))) : 0);
  if (n == 0)
    return true;
  const std::string insertion(t, n);
  std::string result(CStr());
  if (position <= 0)
    result.insert(0, insertion);
  else if (static_cast<uint32_t>(position) >= result.size())
    result.append(static_cast<uint32_t>(position) - result.size(), ' ').append(insertion);
  else
    result.insert(static_cast<size_t>(position), insertion);
  CXPString built;
  if (!built.AssignText(result.c_str(), static_cast<int32_t>(result.size())))
    return false;
  return SwapIn(built);
}

bool CXPString::InsertString(int32_t position, const CXPString& other) {
  return InsertText(position, other.CStr(), -1);
}

bool CXPString::InsertChars(int32_t position, char byte, int32_t count) {
  if (count <= 0 || byte == 0)
    return !IsReadOnly();
  const std::string chars(static_cast<size_t>(count), byte);
  return InsertText(position, chars.c_str(), count);
}

bool CXPString::Delete(uint32_t position, uint32_t count) {
  if (IsReadOnly())
    return false;
  const uint32_t length = Length();
  if (length == 0 || position >= length)
    return false;
  count = std::min(count, length - position);
  std::memmove(text + position, text + position + count, length - position - count + 1);
  return true;
}

bool CXPString::RemoveCharsInSet(const char* set) {
  if (IsReadOnly() || Length() == 0 || !set)
    return false;
  char* out = text;
  for (const char* p = text; *p; ++p)
    if (!in_set(set, *p))
      *out++ = *p;
  *out = 0;
  return true;
}

bool CXPString::RemoveAll(const char* pattern) {
  if (IsReadOnly())
    return false;
  if (!pattern || !*pattern || !text)
    return true;
  const size_t plen = std::strlen(pattern);
  char* out = text;
  const char* p = text;
  while (*p) {
    if (std::strncmp(p, pattern, plen) == 0) {
      p += plen;
    } else {
      *out++ = *p++;
    }
  }
  *out = 0;
  return true;
}

bool CXPString::ReplaceAll(const CXPString& source, const char* find, const char* replacement) {
  std::string result(source.CStr());
  if (find && *find) {
    const std::string f(find), r(replacement ? replacement : "");
    std::string out;
    size_t pos = 0;
    for (;;) {
      const size_t hit = result.find(f, pos);
      if (hit == std::string::npos) {
        out.append(result, pos, std::string::npos);
        break;
      }
      out.append(result, pos, hit - pos).append(r);
      pos = hit + f.size();
    }
    result.swap(out);
  }
  CXPString built;
  if (!built.AssignText(result.c_str(), static_cast<int32_t>(result.size())) || !SwapIn(built))
    return true;  // a string that cannot take the result stays as it was
  return true;
}

bool CXPString::TrimLeft(const char* set) {
  if (!set || IsReadOnly())
    return false;
  if (!text)
    return true;
  const char* p = text;
  while (in_set(set, *p))
    ++p;
  std::memmove(text, p, std::strlen(p) + 1);
  return true;
}

bool CXPString::TrimRight(const char* set) {
  if (!set || IsReadOnly())
    return false;
  if (!text)
    return true;
  size_t n = std::strlen(text);
  while (n > 0 && in_set(set, text[n - 1]))
    --n;
  text[n] = 0;
  return true;
}

bool CXPString::ToLower() {
  if (IsReadOnly())
    return false;
  for (char* p = text; p && *p; ++p)
    if (*p >= 'A' && *p <= 'Z')
      *p = static_cast<char>(*p + 32);
  return true;
}

bool CXPString::ToUpper() {
  if (IsReadOnly())
    return false;
  for (char* p = text; p && *p; ++p)
    if (*p >= 'a' && *p <= 'z')
      *p = static_cast<char>(*p - 32);
  return true;
}

bool CXPString::SwapCase() {
  if (IsReadOnly())
    return false;
  for (char* p = text; p && *p; ++p) {
    if (*p >= 'a' && *p <= 'z')
      *p = static_cast<char>(*p - 32);
    else if (*p >= 'A' && *p <= 'Z')
      *p = static_cast<char>(*p + 32);
  }
  return true;
}

// ==== CXPString - formatting ====

namespace {
// Formats one piece; false when it needs 1,024 bytes or more or the format fails.
bool format_piece(char (&piece)[kPieceLimit], const char* format, va_list args) {
  if (!format)
    return false;
  const int n = std::vsnprintf(piece, sizeof piece, format, args);
  return n >= 0 && static_cast<uint32_t>(n) < kPieceLimit;
}
}  // namespace

bool CXPString::Format(const char* format, ...) {
  if (IsReadOnly())
    return false;
  char piece[kPieceLimit];
  va_list args;
  va_start(args, format);
  const bool ok = format_piece(piece, format, args);
  va_end(args);
  return ok && AssignText(piece);
}

bool CXPString::VAppendFormat(const char* format, va_list args) {
  if (IsReadOnly())
    return false;
  char piece[kPieceLimit];
  return format_piece(piece, format, args) && AppendText(piece);
}

bool CXPString::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = VAppendFormat(format, args);
  va_end(args);
  return ok;
}

bool CXPString::AppendFormatFloat(int precision, const char* format, ...) {
  if (!format || IsReadOnly())
    return false;
  std::string fmt(format);
  if (precision >= 0) {
    const std::string with = "%." + std::to_string(precision) + "f";
    for (size_t pos = 0; (pos = fmt.find("%f", pos)) != std::string::npos; pos += with.size())
      fmt.replace(pos, 2, with);
  }
  va_list args;
  va_start(args, format);
  const bool ok = VAppendFormat(fmt.c_str(), args);
  va_end(args);
  return ok && TrimTrailingZeros();
}

bool CXPString::TrimTrailingZeros() {
  if (IsReadOnly())
    return false;
  uint32_t index = 0;
  while (text) {
    const char* dot = std::strchr(text + index, '.');
    if (!dot)
      break;
    const uint32_t dotIndex = static_cast<uint32_t>(dot - text);
    uint32_t end = dotIndex + static_cast<uint32_t>(std::strspn(dot, "1234567890."));
    while (end - 1 > dotIndex && text[end - 1] == '0') {
      Delete(end - 1, 1);
      --end;
    }
    if (end - 1 == dotIndex)
      Delete(dotIndex, 1);
    index = dotIndex + 1;
    if (index > Length())
      break;
  }
  return true;
}

// ==== CXPString - reading ====

const char* CXPString::CharAddressAt(uint32_t index) const {
  return index < Length() ? text + index : nullptr;
}

char CXPString::CharAt(uint32_t index) const {
  return index < Length() ? text[index] : 0;
}

uint32_t CXPString::IndexOfAddress(const char* address) const {
  if (!text || !address || address < text || address >= text + Length())
    return kNotFound;
  return static_cast<uint32_t>(address - text);
}

const char* CXPString::FindChar(char byte, uint32_t from) const {
  const uint32_t i = FindCharIndex(byte, from);
  return i == kNotFound ? nullptr : text + i;
}

uint32_t CXPString::FindCharIndex(char byte, uint32_t from) const {
  const uint32_t length = Length();
  for (uint32_t i = from; i < length; ++i)
    if (text[i] == byte)
      return i;
  return kNotFound;
}

uint32_t CXPString::FindLastChar(char byte, uint32_t from) const {
  const uint32_t length = Length();
  if (length == 0)
    return kNotFound;
  for (int64_t i = std::min(from, length - 1); i >= 0; --i)
    if (text[i] == byte)
      return static_cast<uint32_t>(i);
  return kNotFound;
}

uint32_t CXPString::FindAnyOfIndex(const char* set, uint32_t from, bool* found) const {
  const uint32_t length = Length();
  if (set)
    for (uint32_t i = from; i < length; ++i)
      if (in_set(set, text[i]))
        return i;
  if (found)
    *found = false;
  return kNotFound;
}

const char* CXPString::FindAnyOf(const char* set, uint32_t from, bool* found) const {
  const uint32_t i = FindAnyOfIndex(set, from, found);
  return i == kNotFound ? nullptr : text + i;
}

uint32_t CXPString::FindTextIndex(const char* pattern, uint32_t from) const {
  if (!pattern || from >= Length())
    return kNotFound;
  const char* hit = std::strstr(text + from, pattern);
  return hit ? static_cast<uint32_t>(hit - text) : kNotFound;
}

const char* CXPString::FindText(const char* pattern, uint32_t from) const {
  const uint32_t i = FindTextIndex(pattern, from);
  return i == kNotFound ? nullptr : text + i;
}

uint32_t CXPString::SkipSpaceIndex(uint32_t from) const {
  const uint32_t length = Length();
  for (uint32_t i = from; i < length; ++i)
    if (!CXPIsSpace(text[i]))
      return i;
  return kNotFound;
}

const char* CXPString::SkipSpace(uint32_t from, uint32_t* index) const {
  const uint32_t i = SkipSpaceIndex(from);
  if (index)
    *index = i;
  return i == kNotFound ? nullptr : text + i;
}

uint32_t CXPString::Hash() const {
  uint32_t h = 0;
  for (const char* p = text; p && *p; ++p) {
    h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    const uint32_t g = h & 0xF0000000u;
    if (g != 0)
      h = (h ^ (g >> 24)) & 0x0FFFFFFFu;
  }
  return h;
}

bool CXPString::CopyTo(char* buffer, uint32_t size) const {
  const uint32_t length = Length();
  if (!buffer || size < length + 1)
    return false;
  std::memcpy(buffer, CStr(), length + 1);
  return true;
}

bool CXPString::Duplicate(char** out) const {
  if (!out)
    return false;
  *out = nullptr;
  if (Length() == 0)
    return true;
  *out = strdup(text);
  return *out != nullptr;
}

bool CXPString::Tokenize(CXPString* target, uint32_t from, uint32_t* next,
                         const char* delimiters) const {
  const uint32_t length = Length();
  if (!target || from >= length)
    return false;
  const char* set = delimiters ? delimiters : "";
  uint32_t start = from;
  while (start < length && in_set(set, text[start]))
    ++start;
  if (start >= length)
    return false;
  uint32_t end = start;
  while (end < length) {
    if (in_set(set, text[end]) && !(end > start && text[end - 1] == '\\'))
      break;
    ++end;
  }
  const std::string token(text + start, end - start);
  if (!target->AssignText(token.c_str(), static_cast<int32_t>(token.size())))
    return false;
  if (next)
    *next = end + 1;
  return true;
}

namespace {
template <typename T, typename Parse>
bool parse_at(const CXPString& s, T* out, uint32_t from, uint32_t* end, Parse parse) {
  const uint32_t length = s.Length();
  if (from >= length)
    return false;
  const char* stop = nullptr;
  const bool ok = parse(s.text + from, out, &stop);
  if (end) {
    const uint32_t i = stop ? static_cast<uint32_t>(stop - s.text) : CXPString::kNotFound;
    *end = i < length ? i : CXPString::kNotFound;
  }
  return ok;
}
}  // namespace

bool CXPString::ParseIntAt(int32_t* out, uint32_t from, uint32_t* end) const {
  return parse_at(*this, out, from, end, &CXPParseInt);
}

bool CXPString::ParseFloatAt(float* out, uint32_t from, uint32_t* end) const {
  return parse_at(*this, out, from, end, &CXPParseFloat);
}

bool CXPString::ParseUnsignedAt(uint32_t* out, uint32_t from, uint32_t* end) const {
  return parse_at(*this, out, from, end, &CXPParseUnsigned);
}

bool CXPString::operator==(const char* other) const {
  return std::strcmp(CStr(), other ? other : "") == 0;
}

// ==== Free functions ====

bool CXPIsSpace(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool CXPIsSpaceOrNul(char c) {
  return c == 0 || CXPIsSpace(c);
}

const char* CXPSkipSpace(const char* t) {
  if (!t)
    return nullptr;
  while (CXPIsSpace(*t))
    ++t;
  return t;
}

const char* CXPSkipWord(const char* t) {
  t = CXPSkipSpace(t);
  if (!t || !*t)
    return nullptr;
  while (!CXPIsSpaceOrNul(*t))
    ++t;
  return t;
}

double CXPNegPow10(uint32_t n) {
  static const double kTable[9] = {1, 0.1, 0.01, 0.001, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8};
  if (n <= 8)
    return kTable[n];
  double r = 1e-8;
  for (uint32_t i = 8; i < n && r != 0; ++i)
    r *= static_cast<double>(0.1f);
  return r;
}

double CXPPow10(uint32_t n) {
  static const double kTable[9] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  if (n <= 8)
    return kTable[n];
  double r = 1e8;
  for (uint32_t i = 8; i < n && r < 1e308; ++i)
    r *= 10;
  return r;
}

uint32_t CXPPow10Int(uint32_t n) {
  uint32_t r = 1;
  for (uint32_t i = 0; i < n && i < 64; ++i)
    r *= 10u;
  return r;
}

bool CXPParseInt(const char* t, int32_t* out, const char** end) {
  const char* p = CXPSkipSpace(t ? t : "");
  uint32_t value = 0;
  bool negative = false;
  int digits = 0;
  bool ok = true;
  for (; !CXPIsSpaceOrNul(*p); ++p) {
    if (*p >= '0' && *p <= '9') {
      value = value * 10u + static_cast<uint32_t>(*p - '0');
      ++digits;
    } else if ((*p == '+' || *p == '-') && digits == 0) {
      negative = *p == '-';
    } else {
      ok = end != nullptr;
      break;
    }
  }
  if (negative)
    value = 0u - value;
  if (out)
    *out = static_cast<int32_t>(value);
  if (end)
    *end = p;
  return ok && digits > 0;
}

bool CXPParseUnsigned(const char* t, uint32_t* out, const char** end) {
  const char* p = CXPSkipSpace(t ? t : "");
  uint32_t value = 0;
  int digits = 0;
  bool ok = true;
  for (; !CXPIsSpaceOrNul(*p); ++p) {
    if (*p >= '0' && *p <= '9') {
      value = value * 10u + static_cast<uint32_t>(*p - '0');
      ++digits;
    } else {
      ok = end != nullptr;
      break;
    }
  }
  if (out)
    *out = value;
  if (end)
    *end = p;
  return ok && digits > 0;
}

bool CXPParseFloat(const char* t, float* out, const char** end) {
  const char* p = CXPSkipSpace(t ? t : "");
  bool negative = false, seenDot = false, seenExp = false, expNegative = false;
  uint32_t group = 0, groupDigits = 0;
  uint32_t intPart = 0;
  double mantissa = 0;
  int digits = 0;
  bool ok = true;
  for (; !CXPIsSpaceOrNul(*p); ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      if (groupDigits < 9) {
        group = group * 10u + static_cast<uint32_t>(c - '0');
        ++groupDigits;
      }
      ++digits;
    } else if ((c == '+' || c == '-') && digits == 0 && !seenDot && !seenExp) {
      negative = c == '-';
    } else if (c == '.' && !seenDot && !seenExp) {
      seenDot = true;
      intPart = group;
      group = 0;
      groupDigits = 0;
    } else if ((c == 'D' || c == 'E' || c == 'd' || c == 'e') && !seenExp) {
      seenExp = true;
      mantissa = seenDot ? intPart + group * CXPNegPow10(groupDigits) : group;
      group = 0;
      groupDigits = 0;
      if (p[1] == '+' || p[1] == '-') {
        expNegative = p[1] == '-';
        ++p;
      }
    } else {
      ok = end != nullptr;
      break;
    }
  }
  double value;
  if (seenExp)
    value = mantissa * (expNegative ? CXPNegPow10(group) : CXPPow10(group));
  else if (seenDot)
    value = intPart + group * CXPNegPow10(groupDigits);
  else
    value = group;
  if (out)
    *out = static_cast<float>(negative ? -value : value);
  if (end)
    *end = p;
  return ok && digits > 0;
}

// ==== Representations ====

namespace {

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(const char16_t* w) {
  std::string out;
  for (; w && *w; ++w) {
    uint32_t c = *w;
    if (c >= 0xD800 && c <= 0xDBFF && w[1] >= 0xDC00 && w[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(w[1]) - 0xDC00);
      ++w;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// UTF-8 to UTF-16; malformed sequences become U+FFFD.
std::u16string utf8_to_utf16(const char* s) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (p && *p) {
    uint32_t c = *p;
    int extra = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2
              : c >= 0xF0 && c < 0xF5 ? 3 : -1;
    if (extra < 0) {
      out += u'\uFFFD';
      ++p;
      continue;
    }
    c &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
    int i = 1;
    for (; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80)
        break;
      c = (c << 6) | (p[i] & 0x3F);
    }
    const bool bad = i <= extra || (extra == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
                     (extra == 3 && (c < 0x10000 || c > 0x10FFFF));
    p += i;
    if (bad) {
      out += u'\uFFFD';
    } else if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace

CXPIntRepStr::CXPIntRepStr(const char16_t* wide) {
  Set(wide);
}

CXPIntRepStr::~CXPIntRepStr() {
  delete[] fBytes;
}

void CXPIntRepStr::Set(const char16_t* wide) {
  delete[] fBytes;
  fBytes = nullptr;
  const std::string bytes = utf16_to_utf8(wide);
  if (bytes.empty())
    return;
  fBytes = new char[bytes.size() + 1];
  std::memcpy(fBytes, bytes.c_str(), bytes.size() + 1);
}

void CXPSetIntRep(CXPIntRepStr* rep, const char* t) {
  if (!rep)
    return;
  delete[] rep->fBytes;
  rep->fBytes = nullptr;
  if (!t)
    return;
  const size_t n = std::strlen(t);
  rep->fBytes = new char[n + 1];
  std::memcpy(rep->fBytes, t, n + 1);
}

CXPSysRepStr::CXPSysRepStr(const char* utf8) {
  Set(utf8);
}

CXPSysRepStr::~CXPSysRepStr() {
  delete[] fWide;
}

void CXPSysRepStr::Set(const char* utf8) {
  delete[] fWide;
  fWide = nullptr;
  const std::u16string w = utf8_to_utf16(utf8);
  if (w.empty())
    return;
  fWide = new char16_t[w.size() + 1];
  std::memcpy(fWide, w.c_str(), (w.size() + 1) * sizeof(char16_t));
}

bool CXPAlert(void*, const char* caption, const char* t) {
  if (!caption || !t)
    return false;
  BAlert* alert = BSetAlertObject(nullptr);
  if (!alert)
    return false;
  const std::string message = std::string(caption) + "\n" + t;
  alert->ShowText(0, 0, message.c_str());
  return true;
}
