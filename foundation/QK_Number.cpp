#include "foundation/QK_Number.h"

#include "foundation/QK_String.h"
#include "foundation/QK_Text_p.h"

#include <cstdarg>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

char* copy_text(const char* text) {
  const size_t n = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy)
    std::memcpy(copy, text, n + 1);
  return copy;
}

// printf into a new heap text of the exact length.
char* format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  char* text = nullptr;
  if (n >= 0) {
    text = static_cast<char*>(std::malloc(size_t(n) + 1));
    if (text)
      std::vsnprintf(text, size_t(n) + 1, format, again);
  }
  va_end(again);
  return text;
}

// The leading decimal integer of a text as sscanf("%d") and ("%u") take it: blanks, an optional
// sign, digits. Values beyond 64 bits are held at the limit instead of being undefined.
int64_t leading_integer(const char* text, bool* negative) {
  const char* s = text;
  while (qk_text::is_space(static_cast<unsigned char>(*s)))
    ++s;
  *negative = false;
  if (*s == '+' || *s == '-')
    *negative = (*s++ == '-');
  uint64_t v = 0;
  bool overflow = false;
  for (; *s >= '0' && *s <= '9'; ++s) {
    if (v > (std::numeric_limits<uint64_t>::max() - 9) / 10)
      overflow = true;
    else
      v = v * 10 + uint64_t(*s - '0');
  }
  if (overflow || v > uint64_t(std::numeric_limits<int64_t>::max()))
    v = uint64_t(std::numeric_limits<int64_t>::max());
  return *negative ? -int64_t(v) : int64_t(v);
}

int32_t text_int(const char* text) {
  bool negative;
  const int64_t v = leading_integer(text, &negative);
  if (v > std::numeric_limits<int32_t>::max())
    return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min())
    return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

uint32_t text_uint(const char* text) {
  // Like strtoul, a minus sign negates the magnitude in unsigned arithmetic.
  bool negative;
  const int64_t v = leading_integer(text, &negative);
  return uint32_t(uint64_t(v));
}

// The text's leading number with '.' as the decimal point, whatever the process locale; 0 when
// there is none.
float text_float(const char* text) {
  float v = 0.0f;
  return qk_text::to_float(text, &v) ? v : 0.0f;
}

// Truncation toward zero into int64, NaN giving 0 and the far ends held at the limits.
int64_t truncate_to_int64(double v) {
  if (std::isnan(v))
    return 0;
  if (v >= 9223372036854775807.0)
    return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0)
    return std::numeric_limits<int64_t>::min();
  return int64_t(v);
}

int32_t truncate_to_int32(double v) {
  const int64_t i = truncate_to_int64(v);
  if (i > std::numeric_limits<int32_t>::max())
    return std::numeric_limits<int32_t>::max();
  if (i < std::numeric_limits<int32_t>::min())
    return std::numeric_limits<int32_t>::min();
  return int32_t(i);
}

} // namespace

QK_Number::QK_Number(const QK_Number& other) : QK_Object(other) {
  fValue = other.fValue;
  fType = other.fType;
  if (fType == kText && other.fText)
    fText = copy_text(other.fText);
}

QK_Number& QK_Number::operator=(const QK_Number& other) {
  if (this == &other)
    return *this;
  QK_Object::operator=(other);
  Reset(other.fType);
  fValue = other.fValue;
  if (fType == kText && other.fText)
    fText = copy_text(other.fText);
  return *this;
}

QK_Number::~QK_Number() {
  std::free(fText);
}

void QK_Number::Reset(Type type) {
  std::free(fText);
  fText = nullptr;
  std::memset(&fValue, 0, sizeof fValue);
  fType = type;
}

void QK_Number::Set(bool v) { Reset(kBool); fValue.b = v; }
void QK_Number::Set(int8_t v) { Reset(kInt8); fValue.i8 = v; }
void QK_Number::Set(int16_t v) { Reset(kInt16); fValue.i16 = v; }
void QK_Number::Set(int32_t v) { Reset(kInt32); fValue.i32 = v; }
void QK_Number::Set(int64_t v) { Reset(kInt64); fValue.i64 = v; }
void QK_Number::Set(uint8_t v) { Reset(kUInt8); fValue.u8 = v; }
void QK_Number::Set(uint16_t v) { Reset(kUInt16); fValue.u16 = v; }
void QK_Number::Set(uint32_t v) { Reset(kUInt32); fValue.u32 = v; }
void QK_Number::Set(uint64_t v) { Reset(kUInt64); fValue.u64 = v; }
void QK_Number::Set(float v) { Reset(kFloat); fValue.f = v; }
void QK_Number::Set(double v) { Reset(kDouble); fValue.d = v; }
void QK_Number::Set(const void* v) { Reset(kPointer); fValue.p = v; }

void QK_Number::Set(const char* text) {
  Reset(kText);
  if (text)
    fText = copy_text(text);
}

bool QK_Number::BoolValue() const {
  switch (fType) {
  case kBool: return fValue.b;
  case kInt8: return fValue.i8 != 0;
  case kInt16: return fValue.i16 != 0;
  case kInt32: return fValue.i32 != 0;
  case kInt64: return fValue.i64 != 0;
  case kUInt8: return fValue.u8 != 0;
  case kUInt16: return fValue.u16 != 0;
  case kUInt32: return fValue.u32 != 0;
  case kUInt64: return fValue.u64 != 0;
  case kFloat: return std::fabs(fValue.f) >= 1e-6f;
  case kDouble: return std::fabs(fValue.d) >= double(1e-6f);
  case kPointer: return fValue.p != nullptr;
  case kText: return fText && text_int(fText) != 0;
  }
  return false;
}

int32_t QK_Number::IntValue() const {
  switch (fType) {
  case kBool: return fValue.b ? 1 : 0;
  case kInt8: return fValue.i8;
  case kInt16: return fValue.i16;
  case kInt32: return fValue.i32;
  case kInt64: return int32_t(uint32_t(uint64_t(fValue.i64)));
  case kUInt8: return fValue.u8;
  case kUInt16: return fValue.u16;
  case kUInt32: return int32_t(fValue.u32);
  case kUInt64: return int32_t(uint32_t(fValue.u64));
  case kFloat: return truncate_to_int32(fValue.f);
  case kDouble: return truncate_to_int32(fValue.d);
  case kPointer: return int32_t(uint32_t(reinterpret_cast<uintptr_t>(fValue.p)));
  case kText: return fText ? text_int(fText) : 0;
  }
  return 0;
}

uint32_t QK_Number::UIntValue() const {
  switch (fType) {
  case kUInt32: return fValue.u32;
  case kFloat: return uint32_t(uint64_t(truncate_to_int64(fValue.f)));
  case kDouble: return uint32_t(uint64_t(truncate_to_int64(fValue.d)));
  case kText: return fText ? text_uint(fText) : 0;
  default: return uint32_t(IntValue());
  }
}

float QK_Number::FloatValue() const {
  switch (fType) {
  case kBool: return fValue.b ? 1.0f : 0.0f;
  case kInt8: return float(fValue.i8);
  case kInt16: return float(fValue.i16);
  case kInt32: return float(fValue.i32);
  case kInt64: return float(fValue.i64);
  case kUInt8: return float(fValue.u8);
  case kUInt16: return float(fValue.u16);
  case kUInt32: return float(fValue.u32);
  case kUInt64: return float(fValue.u64);
  case kFloat: return fValue.f;
  case kDouble: return float(fValue.d);
  case kPointer: return float(int64_t(reinterpret_cast<intptr_t>(fValue.p)));
  case kText: return fText ? text_float(fText) : 0.0f;
  }
  return 0.0f;
}

const char* QK_Number::Text() const {
  if (fType == kText)
    return fText ? fText : "";
  if (!fText) {
    switch (fType) {
    case kBool: fText = copy_text(fValue.b ? "1" : "0"); break;
    case kInt8: fText = format_text("%hhd", fValue.i8); break;
    case kInt16: fText = format_text("%hd", fValue.i16); break;
    case kInt32: fText = format_text("%d", fValue.i32); break;
    case kInt64: fText = format_text("%" PRId64, fValue.i64); break;
    case kUInt8: fText = format_text("%hhu", fValue.u8); break;
    case kUInt16: fText = format_text("%hu", fValue.u16); break;
    case kUInt32: fText = format_text("%u", fValue.u32); break;
    case kUInt64: fText = format_text("%" PRIu64, fValue.u64); break;
    case kFloat:
    case kDouble: {
      char number[352];
      QK_FormatFixed(fType == kFloat ? double(fValue.f) : fValue.d, number, sizeof number);
      fText = copy_text(number);
      break;
    }
    // The Windows form of %p, so the text is the same on every platform.
    case kPointer:
      fText = format_text("%016" PRIX64, uint64_t(reinterpret_cast<uintptr_t>(fValue.p)));
      break;
    case kText: break;
    }
  }
  return fText ? fText : "";
}

const char* QK_Number::ClassName() const {
  return "QK_Number";
}

bool QK_Number::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_Number") || QK_Object::IsKindOf(name);
}

const char* QK_Number::Description() const {
  const QK_String text = QK_String::Format("QK_Number (%p) - Type %d. Value: %s",
                                           static_cast<const void*>(this),
                                           int(fType), Text());
  return StoreDescription(text.Buffer());
}
