#pragma once
// QK_Number: one value of a fixed-width integer type, float, double, bool, pointer or text, tagged
// with its type, converted on request. Code that accepts any object as a value tests
// IsKindOf("QK_Number") and reads the value in the form it needs.

#include "foundation/QK_Object.h"

#include <cstdint>

class QK_Number : public QK_Object {
public:
  enum Type : int32_t {
    kBool = 0,
    kInt8 = 1,
    kInt16 = 2,
    kInt32 = 3,
    kInt64 = 4,
    kUInt8 = 5,
    kUInt16 = 6,
    kUInt32 = 7,
    kUInt64 = 8,
    kFloat = 9,
    kDouble = 10,
    kPointer = 11,
    kText = 12,
  };

  QK_Number() { Set(int32_t(0)); }
  explicit QK_Number(bool v) { Set(v); }
  explicit QK_Number(int8_t v) { Set(v); }
  explicit QK_Number(int16_t v) { Set(v); }
  explicit QK_Number(int32_t v) { Set(v); }
  explicit QK_Number(int64_t v) { Set(v); }
  explicit QK_Number(uint8_t v) { Set(v); }
  explicit QK_Number(uint16_t v) { Set(v); }
  explicit QK_Number(uint32_t v) { Set(v); }
  explicit QK_Number(uint64_t v) { Set(v); }
  explicit QK_Number(float v) { Set(v); }
  explicit QK_Number(double v) { Set(v); }
  explicit QK_Number(const void* v) { Set(v); }
  // A text value; null is a text-typed number without text.
  explicit QK_Number(const char* text) { Set(text); }
  QK_Number(const QK_Number& other);
  QK_Number& operator=(const QK_Number& other);
  ~QK_Number() override;

  // Each setter drops the cached text, clears the slot and stores the type and the value.
  void Set(bool v);
  void Set(int8_t v);
  void Set(int16_t v);
  void Set(int32_t v);
  void Set(int64_t v);
  void Set(uint8_t v);
  void Set(uint16_t v);
  void Set(uint32_t v);
  void Set(uint64_t v);
  void Set(float v);
  void Set(double v);
  void Set(const void* v);
  void Set(const char* text);

  Type NumberType() const { return fType; }

  // Numbers: not zero (floats: |v| >= 1e-6); text: its leading integer is not zero.
  bool BoolValue() const;
  // Integers cut to their low 32 bits (small ones sign- or zero-extended), floats truncated toward
  // zero and held within the int32 range, text read as a decimal integer (0 without a text).
  int32_t IntValue() const;
  // As IntValue; floats truncated to a 64-bit integer and cut to the low 32 bits; text read as an
  // unsigned decimal.
  uint32_t UIntValue() const;
  // Integers with their own signedness, the pointer as a signed 64-bit integer, double narrowed,
  // text read with '.' as the decimal point (0 without a text).
  float FloatValue() const;
  // The text form of the value ("1"/"0", the printf form of the type, the pointer as 16 upper-case
  // hex digits, the text itself or ""). Made on the first call and kept until the value changes.
  const char* Text() const;

  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;
  // "QK_Number (%p) - Type %d. Value: %s", rebuilt on every call.
  const char* Description() const override;

private:
  void Reset(Type type);

  union {
    bool b;
    int8_t i8;
    int16_t i16;
    int32_t i32;
    int64_t i64;
    uint8_t u8;
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    float f;
    double d;
    const void* p;
    unsigned char bytes[8];
  } fValue;
  mutable char* fText = nullptr;
  Type fType = kInt32;
};
