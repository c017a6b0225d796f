#include "foundation/QK_Number.h"

#include <catch2/catch.hpp>

#include <cstring>
#include <limits>
#include <string>

TEST_CASE("tagged numbers convert by their type", "[foundation]") {
  struct Case {
    QK_Number n;
    int32_t type;
    bool b;
    int32_t i;
    uint32_t u;
    float f;
    const char* text;
  };
  const Case cases[] = {
      {QK_Number(true), 0, true, 1, 1, 1.0f, "1"},
      {QK_Number(false), 0, false, 0, 0, 0.0f, "0"},
      {QK_Number(int8_t(-1)), 1, true, -1, 4294967295u, -1.0f, "-1"},
      {QK_Number(int16_t(-300)), 2, true, -300, uint32_t(-300), -300.0f, "-300"},
      {QK_Number(int32_t(7)), 3, true, 7, 7, 7.0f, "7"},
      {QK_Number(int64_t(0x100000005LL)), 4, true, 5, 5, 4294967301.0f, "4294967301"},
      {QK_Number(uint8_t(200)), 5, true, 200, 200, 200.0f, "200"},
      {QK_Number(uint16_t(65535)), 6, true, 65535, 65535, 65535.0f, "65535"},
      {QK_Number(uint32_t(4000000000u)), 7, true, int32_t(4000000000u), 4000000000u, 4e9f,
       "4000000000"},
      {QK_Number(std::numeric_limits<uint64_t>::max()), 8, true, -1, 4294967295u, 1.8446744e19f,
       "18446744073709551615"},
      {QK_Number(0.0000005f), 9, false, 0, 0, 0.0000005f, "0.000000"},
      {QK_Number(0.000001f), 9, true, 0, 0, 0.000001f, "0.000001"},
      {QK_Number(3.9), 10, true, 3, 3, 3.9f, "3.900000"},
      {QK_Number(-3.9), 10, true, -3, uint32_t(-3), -3.9f, "-3.900000"},
      {QK_Number(reinterpret_cast<const void*>(0x1234)), 11, true, 0x1234, 0x1234, 4660.0f,
       "0000000000001234"},
      {QK_Number(static_cast<const void*>(nullptr)), 11, false, 0, 0, 0.0f, "0000000000000000"},
      {QK_Number(" -12abc"), 12, true, -12, uint32_t(-12), -12.0f, " -12abc"},
      {QK_Number("2.5e1"), 12, true, 2, 2, 25.0f, "2.5e1"},
      {QK_Number(static_cast<const char*>(nullptr)), 12, false, 0, 0, 0.0f, ""},
  };
  for (const Case& c : cases) {
    INFO("type " << c.type << " text " << c.text);
    CHECK(c.n.NumberType() == c.type);
    CHECK(c.n.BoolValue() == c.b);
    CHECK(c.n.IntValue() == c.i);
    CHECK(c.n.UIntValue() == c.u);
    CHECK(c.n.FloatValue() == Approx(c.f));
    CHECK(std::string(c.n.Text()) == c.text);
  }
}

TEST_CASE("tagged numbers keep their text until the value changes", "[foundation]") {
  QK_Number n(int32_t(5));
  const char* first = n.Text();
  CHECK(n.Text() == first); // the same text on every request
  n.Set(int32_t(6));
  CHECK(std::string(n.Text()) == "6");

  // A double whose "%lf" form has hundreds of digits comes out whole.
  n.Set(1e300);
  const std::string text = n.Text();
  CHECK(text.size() == 301 + 7);
  CHECK(text.compare(0, 4, "1000") == 0);

  // Far out of the int range a float is held at the limit instead of being undefined.
  n.Set(1e20f);
  CHECK(n.IntValue() == std::numeric_limits<int32_t>::max());
  n.Set(std::numeric_limits<double>::quiet_NaN());
  CHECK(n.IntValue() == 0);

  QK_Number copy(n);
  copy.Set("abc");
  QK_Number assigned;
  assigned = copy;
  CHECK(std::string(assigned.Text()) == "abc");
  CHECK(assigned.Text() != copy.Text()); // its own copy
}

TEST_CASE("QK_Number names its kind and describes itself", "[foundation]") {
  QK_Number n(int16_t(42));
  CHECK(std::string(n.ClassName()) == "QK_Number");
  CHECK(n.IsKindOf("QK_Number"));
  CHECK(n.IsKindOf("QK_Object"));
  CHECK_FALSE(n.IsKindOf("QK_String"));
  char expected[128];
  std::snprintf(expected, sizeof expected, "QK_Number (%p) - Type 2. Value: 42",
                static_cast<const void*>(&n));
  CHECK(std::string(n.Description()) == expected);
  n.Set(true);
  CHECK(std::string(n.Description()).find("Type 0. Value: 1") != std::string::npos);
}
