// BString - searching, substrings, editing, case and tests.

#include "base/BString.h"

#include <cstring>

namespace {

bool is_space(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_alpha(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char to_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
char to_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool in_set(char c, const char* set) {
  return c && set && std::strchr(set, c) != nullptr;
}

// First occurrence of needle[0..n) in the zero-terminated hay, or null.
const char* find_bytes(const char* hay, const char* needle, size_t n) {
  if (n == 0)
    return hay;
  const size_t len = std::strlen(hay);
  if (n > len)
    return nullptr;
  const void* p = memmem(hay, len, needle, n);
  return static_cast<const char*>(p);
}

const char* find_bytes_no_case(const char* hay, const char* needle, size_t n) {
  if (n == 0)
    return hay;
  for (const char* h = hay; *h; ++h) {
    size_t i = 0;
    while (i < n && h[i] && to_lower(h[i]) == to_lower(needle[i]))
      ++i;
    if (i == n)
      return h;
  }
  return nullptr;
}

// The walk of MatchesWildcard; see the header for the no-backtracking rule.
bool match_wildcard(const char* s, const char* p, bool noCase) {
  if (!p)
    p = "";
  for (;;) {
    if (*p == 0)
      return *s == 0;
    if (*p == '?') {
      if (*s == 0)
        return false;
      ++p;
      ++s;
      continue;
    }
    if (*p == '*') {
      while (*p == '*' || *p == '?')
        ++p;
      if (*p == 0)
        return true;
      size_t seg = 0;
      while (p[seg] && p[seg] != '*' && p[seg] != '?')
        ++seg;
      const char* at = noCase ? find_bytes_no_case(s, p, seg) : find_bytes(s, p, seg);
      if (!at)
        return false;
      s = at + seg;
      p += seg;
      continue;
    }
    if (noCase ? to_lower(*p) != to_lower(*s) : *p != *s)
      return false;
    if (*s == 0)
      return false;
    ++p;
    ++s;
  }
}

size_t utf8_sequence_length(unsigned char b) {
  if (b < 0xC0)
    return 1;
  if (b < 0xE0)
    return 2;
  if (b < 0xF0)
    return 3;
  if (b < 0xF8)
    return 4;
  if (b < 0xFC)
    return 5;
  if (b < 0xFE)
    return 6;
  return 1;
}

// Bytes of whole sequences of text that fit in limit together with a terminator.
size_t utf8_fit(const char* text, size_t limit) {
  size_t room = limit, n = 0;
  while (text[n]) {
    const size_t len = utf8_sequence_length(static_cast<unsigned char>(text[n]));
    if (len >= room)
      break;
    size_t k = 0;
    while (k < len && text[n + k])
      ++k;
    if (k < len)
      break;  // a sequence cut short by the terminator
    n += len;
    room -= len;
  }
  return n;
}

}  // namespace

// ============================================================================================
// Searching
// ============================================================================================

int32_t BString::Find(const char* text) const {
  if (!text)
    return -1;
  const char* at = std::strstr(fText, text);
  return at ? static_cast<int32_t>(at - fText) : -1;
}

int32_t BString::FindNoCase(const char* text) const {
  if (!text)
    return -1;
  const BString a = LowerCopy();
  const BString b = BString(text).LowerCopy();
  return a.Find(b.String());
}

int32_t BString::FindChar(char c, bool fromEnd) const {
  const char* at = fromEnd ? std::strrchr(fText, c) : std::strchr(fText, c);
  return at ? static_cast<int32_t>(at - fText) : -1;
}

size_t BString::CountChar(char c) const {
  size_t n = 0;
  for (size_t i = 0; i < Length(); ++i)
    n += fText[i] == c;
  return n;
}

size_t BString::FindAt(const BString& text, size_t pos) const {
  return FindAt(text.fText, text.Length(), pos);
}

size_t BString::FindAt(const char* text, size_t count, size_t pos) const {
  if (!text)
    return kNpos;
  if (count == kNpos)
    count = std::strlen(text);
  const size_t len = std::strlen(fText);
  if (pos > len)
    return kNpos;
  const char* at = find_bytes(fText + pos, text, count);
  return at ? static_cast<size_t>(at - fText) : kNpos;
}

size_t BString::FindCharAt(char c, size_t pos) const {
  const size_t len = std::strlen(fText);
  if (pos >= len)
    return kNpos;
  const char* at = std::strchr(fText + pos, c);
  return at && *at ? static_cast<size_t>(at - fText) : kNpos;
}

size_t BString::FindLastBefore(const BString& text, size_t pos) const {
  return FindLastBefore(text.fText, text.Length(), pos);
}

size_t BString::FindLastBefore(const char* text, size_t count, size_t pos) const {
  if (!text)
    return kNpos;
  if (count == kNpos)
    count = std::strlen(text);
  const size_t len = std::strlen(fText);
  if (pos == kNpos || pos > len)
    pos = len;
  if (count > pos)
    return kNpos;
  for (size_t i = pos - count + 1; i-- > 0;)
    if (std::memcmp(fText + i, text, count) == 0)
      return i;
  return kNpos;
}

size_t BString::FindLastChar(char c, size_t pos) const {
  const char* at = std::strrchr(fText, c);
  if (!at || !c)
    return kNpos;
  const size_t i = static_cast<size_t>(at - fText);
  return (pos != kNpos && i > pos) ? kNpos : i;
}

size_t BString::FindFirstOf(const char* set, size_t pos) const {
  const size_t len = std::strlen(fText);
  for (size_t i = pos; i < len; ++i)
    if (in_set(fText[i], set))
      return i;
  return kNpos;
}

size_t BString::FindLastOf(const char* set) const {
  for (size_t i = std::strlen(fText); i-- > 0;)
    if (in_set(fText[i], set))
      return i;
  return kNpos;
}

size_t BString::FindFirstNotOf(const char* set, size_t pos) const {
  const size_t len = std::strlen(fText);
  if (pos == kNpos)
    return kNpos;
  for (size_t i = pos; i < len; ++i)
    if (!in_set(fText[i], set))
      return i;
  return kNpos;
}

size_t BString::FindFirstNotChar(char c, size_t pos) const {
  const size_t len = std::strlen(fText);
  for (size_t i = pos; i < len; ++i)
    if (fText[i] != c)
      return i;
  return kNpos;
}

size_t BString::FindLastNotOf(const char* set, size_t pos) const {
  const size_t len = std::strlen(fText);
  if (pos == kNpos || pos > len)
    pos = len;
  for (size_t i = pos; i-- > 0;)
    if (!in_set(fText[i], set))
      return i;
  return kNpos;
}

size_t BString::FindLastNotChar(char c, size_t pos) const {
  const size_t len = std::strlen(fText);
  if (pos == kNpos || pos > len)
    pos = len;
  for (size_t i = pos; i-- > 0;)
    if (fText[i] != c)
      return i;
  return kNpos;
}

int32_t BString::DigitsAfterPoint() const {
  const char* dot = std::strrchr(fText, '.');
  if (!dot || !dot[1])
    return 0;
  return static_cast<int32_t>(std::strlen(dot + 1));
}

// ============================================================================================
// Substrings
// ============================================================================================

BString BString::Left(size_t n) const {
  if (n >= Length())
    return *this;
  return BString(fText, 0, n);
}

BString BString::Right(size_t n) const {
  if (n >= Length())
    return *this;
  return BString(fText, Length() - n, n);
}

BString BString::Mid(size_t start, size_t count) const {
  const size_t len = Length();
  if (start >= len)
    return BString();
  if (count == kNpos || count > len - start)
    count = len - start;
  if (start == 0 && count == len)
    return *this;
  return BString(fText, start, count);
}

BString BString::BeforeFirst(char c, bool emptyIfAbsent) const {
  const int32_t i = FindChar(c);
  if (i < 0)
    return emptyIfAbsent ? BString() : *this;
  return Left(static_cast<size_t>(i));
}

BString BString::AfterFirst(char c, bool wholeIfEmpty) const {
  const int32_t i = FindChar(c);
  BString r;
  if (i >= 0)
    r = Mid(static_cast<size_t>(i) + 1);
  if (wholeIfEmpty && r.IsEmpty())
    return *this;
  return r;
}

BString BString::BeforeLast(char c, bool wholeIfEmpty) const {
  const int32_t i = FindChar(c, true);
  BString r;
  if (i > 0)
    r = Left(static_cast<size_t>(i));
  if (wholeIfEmpty && r.IsEmpty())
    return *this;
  return r;
}

BString BString::AfterLast(char c, bool emptyIfWhole) const {
  const int32_t i = FindChar(c, true);
  if (i < 0)
    return emptyIfWhole && !IsEmpty() ? BString() : *this;
  return Mid(static_cast<size_t>(i) + 1);
}

bool BString::SplitAt(BString* left, BString* right, char c) const {
  const int32_t i = FindChar(c);
  if (i < 0)
    return false;
  const BString l = Mid(0, static_cast<size_t>(i));
  const BString r = Mid(static_cast<size_t>(i) + 1, kNpos);
  if (left)
    *left = l;
  if (right)
    *right = r;
  return true;
}

bool BString::StartsWith(const char* prefix, BString* rest) const {
  if (!prefix)
    return false;
  const size_t n = std::strlen(prefix);
  if (std::strncmp(fText, prefix, n) != 0)
    return false;
  if (rest)
    *rest = Mid(n);
  return true;
}

BString BString::Trimmed(int flags) const {
  size_t b = 0, e = Length();
  if (flags & 1)
    while (b < e && is_space(static_cast<unsigned char>(fText[b])))
      ++b;
  if (flags & 2)
    while (e > b && is_space(static_cast<unsigned char>(fText[e - 1])))
      --e;
  return Mid(b, e - b);
}

BString BString::UpperCopy() const {
  BString s(*this);
  s.ToUpper();
  return s;
}

BString BString::LowerCopy() const {
  BString s(*this);
  s.ToLower();
  return s;
}

// ============================================================================================
// Editing in place
// ============================================================================================

int32_t BString::Replace(const char* pattern, const char* replacement, bool all) {
  if (!pattern || !*pattern)
    return 0;
  const size_t p = std::strlen(pattern);
  const size_t r = replacement ? std::strlen(replacement) : 0;
  const char* scan = fText;
  const char* at = std::strstr(scan, pattern);
  if (!at)
    return 0;
  BString result;
  int32_t count = 0;
  while (at) {
    result.Append(scan, static_cast<size_t>(at - scan));
    result.Append(replacement, r);
    ++count;
    scan = at + p;
    if (!all || !*scan)
      break;
    at = std::strstr(scan, pattern);
  }
  result.Append(scan, std::strlen(scan));
  *this = result;
  return count;
}

BString& BString::Insert(size_t pos, const BString& other) {
  if (other.IsEmpty())
    return *this;
  return ReplaceRange(pos, 0, other.fText, other.Length());
}

BString& BString::ReplaceRange(size_t pos, size_t count, const char* text, size_t textCount) {
  const size_t len = Length();
  if (pos > len)
    pos = len;  // past the end (or kNpos): at the end
  if (count == kNpos || count > len - pos)
    count = len - pos;
  if (!text)
    textCount = 0;
  else if (textCount == kNpos)
    textCount = std::strlen(text);
  BString result;
  result.Reserve(len - count + textCount);
  result.Append(fText, pos);
  result.Append(text, textCount);
  result.Append(fText + pos + count, len - pos - count);
  *this = result;
  return *this;
}

BString& BString::ReplaceRange(size_t pos, size_t count, size_t n, char c) {
  const BString fill(c, n);
  return ReplaceRange(pos, count, fill.fText, fill.Length());
}

BString& BString::ReplaceRange(size_t pos, size_t count, const BString& other, size_t start,
                               size_t otherCount) {
  const BString part = other.Mid(start, otherCount);
  return ReplaceRange(pos, count, part.fText, part.Length());
}

BString& BString::EraseTo(size_t pos) {
  if (pos == kNpos || pos >= Length()) {
    Empty();
    return *this;
  }
  if (pos > 0)
    *this = Mid(pos);
  return *this;
}

BString& BString::Resize(size_t n, char fill) {
  if (n < Length())
    return Truncate(n);
  return AppendChars(fill, n - Length());
}

BString& BString::Truncate(size_t n) {
  if (n >= Length())
    return *this;
  if (n == 0) {
    Empty();
    return *this;
  }
  MakeUnique();
  FreeWide();
  fText[n] = 0;
  Header()->length = n;
  return *this;
}

BString& BString::TrimWhiteSpace(bool fromEnd) {
  *this = Trimmed(fromEnd ? 2 : 1);
  return *this;
}

BString& BString::ToUpper() {
  if (IsEmpty())
    return *this;
  MakeUnique();
  FreeWide();
  for (size_t i = 0; i < Length(); ++i)
    fText[i] = to_upper(fText[i]);
  return *this;
}

BString& BString::ToLower() {
  if (IsEmpty())
    return *this;
  MakeUnique();
  FreeWide();
  for (size_t i = 0; i < Length(); ++i)
    fText[i] = to_lower(fText[i]);
  return *this;
}

BString& BString::PrependBackslash() {
  return ReplaceRange(0, 0, "\\", 1);
}

void BString::Swap(BString& other) noexcept {
  char* t = fText;
  fText = other.fText;
  other.fText = t;
  char16_t* w = fWide;
  fWide = other.fWide;
  other.fWide = w;
}

BString& BString::TruncateUtf8(size_t limit) {
  const size_t n = utf8_fit(fText, limit);
  return Truncate(n);
}

void BTruncateUtf8(char* dest, const char* text, size_t limit) {
  if (!dest || limit == 0)
    return;
  if (!text) {
    dest[0] = 0;
    return;
  }
  const size_t n = utf8_fit(text, limit);
  std::memmove(dest, text, n);
  dest[n] = 0;
}

// ============================================================================================
// Tests
// ============================================================================================

bool BString::IsAscii() const {
  for (size_t i = 0; i < Length(); ++i)
    if (static_cast<unsigned char>(fText[i]) >= 0x80)
      return false;
  return true;
}

bool BString::IsAlpha() const {
  for (const char* p = fText; *p; ++p)
    if (!is_alpha(static_cast<unsigned char>(*p)))
      return false;
  return true;
}

bool BString::IsInteger() const {
  const char* p = fText;
  if (*p == '+' || *p == '-')
    ++p;
  for (; *p; ++p)
    if (*p < '0' || *p > '9')
      return false;
  return true;
}

bool BString::MatchesWildcard(const char* pattern) const {
  return match_wildcard(fText, pattern, false);
}

bool BString::MatchesWildcardNoCase(const char* pattern) const {
  return match_wildcard(fText, pattern, true);
}
