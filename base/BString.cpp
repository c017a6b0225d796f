// BString - storage, sharing, assignment, appending, comparison, formatting and numbers.

#include "base/BString.h"

#include "base/BNumbers_p.h"

#include <uuid/uuid.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <strings.h>
#include <unistd.h>

namespace {

struct StaticEmpty {
  BStringHeader header;
  char text[1];
};

// Never written, never freed: every empty string points at its text.
StaticEmpty gEmpty = {{{-1}, 0, 0, 0}, {0}};

char* empty_text() {
  return gEmpty.text;
}

constexpr int32_t kMaxShared = 0x7FFFFFFE;

// Capacities step by 16 and leave at least 5 spare bytes: 19, 35, 51, ...
uint64_t capacity_for(uint64_t n) {
  return (n - n % 16) + 19;
}

BStringHeader* header_of(char* text) {
  return reinterpret_cast<BStringHeader*>(text) - 1;
}

// A new buffer for length n with count 1, owned by this thread; null when the heap is out.
char* alloc_buffer(uint64_t n) {
  const uint64_t cap = capacity_for(n);
  void* block = std::malloc(sizeof(BStringHeader) + cap + 1);
  if (!block)
    return nullptr;
  auto* h = new (block) BStringHeader;
  h->refs.store(1, std::memory_order_relaxed);
  h->length = n;
  h->capacity = cap;
  h->owner = BCurrentThreadId();
  char* text = reinterpret_cast<char*>(h + 1);
  text[n] = 0;
  return text;
}

void free_buffer(BStringHeader* h) {
  h->~BStringHeader();
  std::free(h);
}

// Resizes an unshared buffer to the capacity for n; null when the heap is out (old kept).
char* realloc_buffer(char* text, uint64_t n) {
  BStringHeader* h = header_of(text);
  const uint64_t cap = capacity_for(n);
  const int32_t refs = h->refs.load(std::memory_order_relaxed);
  void* block = std::realloc(static_cast<void*>(h), sizeof(BStringHeader) + cap + 1);
  if (!block)
    return nullptr;
  h = static_cast<BStringHeader*>(block);
  h->refs.store(refs, std::memory_order_relaxed);
  h->capacity = cap;
  char* out = reinterpret_cast<char*>(h + 1);
  if (h->length > cap) {
    h->length = cap;
    out[cap] = 0;
  }
  return out;
}

bool points_into(const char* p, const char* text, uint64_t capacity) {
  return p >= text && p <= text + capacity;
}

std::atomic<int32_t> gUniqueCounter{0};

}  // namespace

uint32_t BCurrentThreadId() {
  thread_local uint32_t tid = static_cast<uint32_t>(gettid());
  return tid;
}

// ============================================================================================
// BString - construction and release
// ============================================================================================

BString::BString() : fText(empty_text()) {}

BString::BString(const BString& other) : fText(empty_text()) {
  ShareFrom(other, false);
}

BString::BString(BString&& other) noexcept : fText(other.fText), fWide(other.fWide) {
  other.fText = empty_text();
  other.fWide = nullptr;
}

BString::BString(const char* text) : fText(empty_text()) {
  if (text && *text)
    Assign(text, std::strlen(text));
}

BString::BString(const char* text, size_t start, size_t count) : fText(empty_text()) {
  if (!text)
    return;
  if (count == kNpos)
    count = std::strlen(text + start);
  if (count)
    Assign(text + start, count);
}

BString::BString(const char* text, size_t count) : BString(text, 0, count) {}

BString::BString(const char* begin, const char* end)
    : BString(begin, 0, begin && end > begin ? static_cast<size_t>(end - begin) : 0) {}

BString::BString(char c, size_t count) : fText(empty_text()) {
  AppendChars(c, count);
}

BString::BString(const char* format, va_list args) : fText(empty_text()) {
  FormatV(format, args);
}

BString BString::FromFormat(const char* format, ...) {
  BString s;
  va_list args;
  va_start(args, format);
  s.FormatV(format, args);
  va_end(args);
  return s;
}

BString::~BString() {
  Release();
  FreeWide();
}

void BString::Release() {
  BStringHeader* h = Header();
  const int32_t refs = h->refs.load(std::memory_order_acquire);
  if (refs < 0) {
    // the static empty buffer
  } else if (refs == 0) {
    free_buffer(h);  // a lent buffer has exactly one holder
  } else if (h->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    free_buffer(h);
  }
  fText = empty_text();
}

void BString::FreeWide() {
  delete[] fWide;
  fWide = nullptr;
}

void BString::Empty() {
  Release();
  FreeWide();
}

void BString::ShareFrom(const BString& other, bool copyWholeLength) {
  BStringHeader* h = other.Header();
  if (h->length == 0) {
    fText = empty_text();
    return;
  }
  const int32_t refs = h->refs.load(std::memory_order_relaxed);
  if (h->owner == BCurrentThreadId() && refs > 0 && refs < kMaxShared) {
    h->refs.fetch_add(1, std::memory_order_relaxed);
    fText = other.fText;
    return;
  }
  const size_t n = copyWholeLength ? h->length : std::strlen(other.fText);
  if (n == 0) {
    fText = empty_text();
    return;
  }
  char* text = alloc_buffer(n);
  if (!text) {
    fText = empty_text();
    return;
  }
  std::memcpy(text, other.fText, n);
  fText = text;
}

// ============================================================================================
// BString - buffer management
// ============================================================================================

void BString::MakeUnique() {
  BStringHeader* h = Header();
  if (h->refs.load(std::memory_order_relaxed) < 2)
    return;
  char* text = alloc_buffer(h->length);
  if (!text)
    return;
  std::memcpy(text, fText, h->length);
  Release();
  fText = text;
}

char* BString::CharPtrAt(size_t index) {
  if (Header()->refs.load(std::memory_order_relaxed) < 0)
    Reserve(0);  // never hand out the shared empty text for writing
  MakeUnique();
  FreeWide();
  return fText + index;
}

char* BString::LastCharPtr() {
  MakeUnique();
  FreeWide();
  return fText + Length() - 1;
}

bool BString::Reserve(size_t n) {
  BStringHeader* h = Header();
  if (h->capacity > n)
    return true;
  const int32_t refs = h->refs.load(std::memory_order_relaxed);
  if (refs < 0) {
    char* text = alloc_buffer(n);
    if (!text)
      return false;
    header_of(text)->length = 0;
    text[0] = 0;
    fText = text;
    return true;
  }
  if (refs <= 1) {
    char* text = realloc_buffer(fText, n);
    if (!text)
      return false;
    fText = text;
    return true;
  }
  char* text = alloc_buffer(n);
  if (!text)
    return false;
  header_of(text)->length = h->length;
  std::memcpy(text, fText, h->length + 1);
  Release();
  fText = text;
  return true;
}

bool BString::PrepareWrite(size_t n) {
  FreeWide();
  BStringHeader* h = Header();
  const int32_t refs = h->refs.load(std::memory_order_relaxed);
  if (refs < 0 || refs >= 2) {
    char* text = alloc_buffer(n);
    if (!text)
      return false;
    Release();
    fText = text;
    return true;
  }
  if (n > h->capacity) {
    char* text = realloc_buffer(fText, n);
    if (!text)
      return false;
    fText = text;
  }
  return true;
}

char* BString::GetBuffer(size_t n) {
  FreeWide();
  BStringHeader* h = Header();
  const int32_t refs = h->refs.load(std::memory_order_relaxed);
  if (refs < 0 || refs >= 2) {
    const size_t len = h->length;
    char* text = alloc_buffer(n > len ? n : len);
    if (!text)
      return nullptr;
    std::memcpy(text, fText, len + 1);
    header_of(text)->length = len;
    Release();
    fText = text;
  } else if (!Reserve(n)) {
    return nullptr;
  }
  Header()->refs.store(0, std::memory_order_relaxed);
  return fText;
}

void BString::ReleaseBuffer() {
  BStringHeader* h = Header();
  if (h->refs.load(std::memory_order_relaxed) < 0)
    return;
  size_t n = strnlen(fText, h->capacity + 1);
  if (n > h->capacity)
    n = h->capacity;
  fText[n] = 0;
  h->length = n;
  h->refs.store(1, std::memory_order_relaxed);
}

void BString::ReleaseBuffer(size_t n) {
  BStringHeader* h = Header();
  if (h->refs.load(std::memory_order_relaxed) < 0)
    return;
  if (n > h->capacity)
    n = h->capacity;
  fText[n] = 0;
  h->length = n;
  h->refs.store(1, std::memory_order_relaxed);
}

void BString::Compact() {
  const size_t n = Length();
  if (n == 0) {
    Empty();
    return;
  }
  char* text = alloc_buffer(n);
  if (!text)
    return;
  std::memcpy(text, fText, n);
  Release();
  fText = text;
}

// ============================================================================================
// BString - assignment and appending
// ============================================================================================

BString& BString::operator=(const BString& other) {
  if (other.fText == fText)
    return *this;
  FreeWide();
  Release();
  ShareFrom(other, true);
  return *this;
}

BString& BString::operator=(BString&& other) noexcept {
  if (this != &other) {
    Release();
    FreeWide();
    fText = other.fText;
    fWide = other.fWide;
    other.fText = empty_text();
    other.fWide = nullptr;
  }
  return *this;
}

BString& BString::operator=(const char* text) {
  if (!text || !*text) {
    Empty();
    return *this;
  }
  return Assign(text, std::strlen(text));
}

BString& BString::operator=(char c) {
  return Assign(&c, 1);
}

BString& BString::Assign(const char* text, size_t count) {
  if (!text || count == 0) {
    Empty();
    return *this;
  }
  if (points_into(text, fText, Header()->capacity)) {
    BString copy(text, 0, count);  // the source lies in the buffer about to be rewritten
    return *this = copy;
  }
  if (!PrepareWrite(count))
    return *this;
  std::memcpy(fText, text, count);
  fText[count] = 0;
  Header()->length = count;
  return *this;
}

BString& BString::Append(const char* text, size_t count) {
  if (!text || count == 0)
    return *this;
  if (count == kNpos)
    count = std::strlen(text);
  if (count == 0)
    return *this;
  BStringHeader* h = Header();
  if (h->refs.load(std::memory_order_relaxed) > 0 && points_into(text, fText, h->capacity)) {
    BString copy(text, 0, count);
    return Append(copy.fText, count);
  }
  FreeWide();
  const size_t old = h->length;
  const size_t total = old + count;
  if (h->refs.load(std::memory_order_relaxed) >= 2) {
    char* fresh = alloc_buffer(total);
    if (!fresh)
      return *this;
    std::memcpy(fresh, fText, old);
    Release();
    fText = fresh;
  } else if (h->capacity < total && !Reserve(total)) {
    return *this;
  }
  std::memcpy(fText + old, text, count);
  fText[total] = 0;
  Header()->length = total;
  return *this;
}

BString& BString::operator+=(const BString& other) {
  if (other.IsEmpty())
    return *this;
  if (other.fText == fText) {
    BString copy(fText, 0, Length());
    return Append(copy.fText, copy.Length());
  }
  return Append(other.fText, other.Length());
}

BString& BString::operator+=(const char* text) {
  if (text)
    Append(text, std::strlen(text));
  return *this;
}

BString& BString::operator+=(char c) {
  return Append(&c, 1);
}

BString& BString::AppendChars(char c, size_t count) {
  if (count == 0)
    return *this;
  MakeUnique();
  if (!Reserve(Length() + count))
    return *this;
  FreeWide();
  const size_t old = Length();
  std::memset(fText + old, c, count);
  fText[old + count] = 0;
  Header()->length = old + count;
  return *this;
}

BString& BString::AppendInt(int32_t value) {
  char buf[16];
  const int n = std::snprintf(buf, sizeof buf, "%d", value);
  return Append(buf, static_cast<size_t>(n));
}

BString& BString::AppendULong(uint32_t value) {
  char buf[16];
  const int n = std::snprintf(buf, sizeof buf, "%u", value);
  return Append(buf, static_cast<size_t>(n));
}

BString operator+(const BString& a, const BString& b) {
  BString s(a);
  s += b;
  return s;
}

BString operator+(const BString& a, char c) {
  BString s(a);
  s += c;
  return s;
}

BString operator+(char c, const BString& b) {
  BString s(c, 1);
  s += b;
  return s;
}

BString operator+(const BString& a, const char* b) {
  BString s(a);
  s += b;
  return s;
}

BString operator+(const char* a, const BString& b) {
  BString s;
  const size_t na = a ? std::strlen(a) : 0;
  s.Reserve(na + b.Length());
  s.Append(a, na);
  s += b;
  return s;
}

// ============================================================================================
// BString - comparison
// ============================================================================================

int BString::Compare(const char* text) const {
  const auto* a = reinterpret_cast<const unsigned char*>(fText);
  const auto* b = reinterpret_cast<const unsigned char*>(text ? text : "");
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

int BString::CompareNoCase(const char* text) const {
  return strcasecmp(fText, text ? text : "");
}

bool BString::Equals(const char* text, bool caseSensitive) const {
  if (caseSensitive)
    return Compare(text) == 0;
  return CompareNoCase(text) == 0;
}

// ============================================================================================
// BString - formatting and numbers
// ============================================================================================

int32_t BString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t n = FormatV(format, args);
  va_end(args);
  return n;
}

int32_t BString::FormatV(const char* format, va_list args) {
  char local[1024];
  va_list copy;
  va_copy(copy, args);
  const int n = BVsnprintf(local, sizeof local, format ? format : "", copy);
  va_end(copy);
  if (n >= 0 && n <= 1023) {
    if (n == 0)
      Empty();
    else
      Assign(local, static_cast<size_t>(n));
    Compact();
    return static_cast<int32_t>(Length());
  }
  if (n < 0) {
    Empty();
    return -1;
  }
  // Heap path: vsnprintf reports the full length, so one pass with the exact size suffices;
  // the doubling loop of older runtimes is kept for safety.
  size_t size = 2048;
  while (size <= static_cast<size_t>(n))
    size *= 2;
  // Into a fresh buffer: the arguments may point into this string's own text.
  BString fresh;
  if (!fresh.PrepareWrite(size)) {
    Empty();
    return -1;
  }
  fresh.Header()->refs.store(0, std::memory_order_relaxed);
  va_copy(copy, args);
  BVsnprintf(fresh.fText, size, format, copy);
  va_end(copy);
  fresh.ReleaseBuffer();
  fresh.Compact();
  Swap(fresh);
  return static_cast<int32_t>(Length());
}

bool BString::ToLong(int32_t* out) const {
  if (!out)
    return false;
  char* end = nullptr;
  errno = 0;
  const long v = BStrToL(fText, &end);
  const bool range = errno != ERANGE && v >= INT32_MIN && v <= INT32_MAX;
  *out = static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
  return end != fText && *end == 0 && range;
}

bool BString::ToULong(uint32_t* out) const {
  if (!out)
    return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long v = BStrToUL(fText, &end);
  // strtoul accepts a sign and wraps negative values; a leading minus is no unsigned number.
  const char* p = fText;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
    ++p;
  const bool range = errno != ERANGE && v <= UINT32_MAX && *p != '-';
  *out = static_cast<uint32_t>(v > UINT32_MAX ? UINT32_MAX : v);
  return end != fText && *end == 0 && range;
}

bool BString::ToDouble(double* out) const {
  if (!out)
    return false;
  char* end = nullptr;
  *out = BStrToD(fText, &end);
  return end != fText && *end == 0;
}

// ============================================================================================
// Free functions
// ============================================================================================

BString BMakeUuidString() {
  uuid_t id;
  uuid_generate(id);
  char text[37];
  uuid_unparse_upper(id, text);
  return BString(text);
}

BString BMakeUniqueName() {
  const uint32_t seconds = static_cast<uint32_t>(std::time(nullptr));
  const int32_t n = gUniqueCounter.fetch_add(1, std::memory_order_relaxed);
  return BString::FromFormat("%u_%d", seconds, n);
}

BString BTrimDecimals(const char* text, int32_t maxDecimals) {
  BString s(text);
  double value = 0;
  if (!s.ToDouble(&value) || s.FindChar('.') < 0)
    return s;
  while (s.DigitsAfterPoint() > maxDecimals) {
    const char last = s[s.Length() - 1];
    if (last == '0') {
      s.Truncate(s.Length() - 1);
    } else {
      if (last == '.')
        s.Truncate(s.Length() - 1);
      break;
    }
  }
  return s;
}
