#include "engine/strings/GetStringRes.h"
#include "engine/strings/HEStringTable.h"

#include <catch2/catch.hpp>

#include <string>

TEST_CASE("Decimal separators, table pairs and locale numbers") {
  HEStringTable table;
  BString text;
  CHECK_FALSE(table.GetString(1, 1, &text, true, true));  // an empty table answers nothing
  BString many("1,2,3");
  char buffer[] = "1,2,3";
  table.LocalToDotDecimal(&many);
  table.LocalToDotDecimal(buffer);
  CHECK((many == "1,2,3" && std::string(buffer) == "1,2,3"));
  table.SetDecimalSeparator(',');
  table.LocalToDotDecimal(&many);
  table.LocalToDotDecimal(buffer);
  CHECK(many == "1.2.3");
  CHECK(std::string(buffer) == "1.2,3");
  table.DotToLocalDecimal(&many);
  CHECK(many == "1,2,3");

  struct Pair {
    const char* text;
    int32_t first, second;
  };
  for (Pair p : {Pair{"1024:5", 1024, 5}, Pair{"1:2:3", 1, 3}, Pair{"7", 7, 7},
                 Pair{"abc", 0, 0}, Pair{"5:", 5, 0}, Pair{" -3: +4x", -3, 4},
                 Pair{"99999999999:1", INT32_MAX, 1}}) {
    int32_t a = -9, b = -9;
    HEStringTable::ParseTableIndex(BString(p.text), &a, &b);
    INFO(p.text);
    CHECK((a == p.first && b == p.second));
  }

  HESetLocaleDecimalSeparator(',');
  CHECK(ParseLocaleFloat("1,5") == 1.5f);
  CHECK(ParseLocaleFloat("1.5") == 1.5f);
  CHECK(ParseLocaleFloat("1,234.5") == Approx(1.234f));
  // 63 characters are read: the digit after 63 blanks is cut away.
  CHECK(ParseLocaleFloat((std::string(62, ' ') + "7").c_str()) == 7.0f);
  CHECK(ParseLocaleFloat((std::string(63, ' ') + "7").c_str()) == 0.0f);
  HESetLocaleDecimalSeparator('.');
  CHECK(ParseLocaleFloat("1,5") == 1.0f);
  CHECK(ParseLocaleFloat(nullptr) == 0.0f);
  HESetLocaleDecimalSeparator(0);
}

TEST_CASE("Length-prefixed texts and numbers from the string resources") {
  unsigned char p[8];
  CToPString(p, "abc");
  CHECK((p[0] == 3 && std::string(reinterpret_cast<char*>(p + 1), 3) == "abc"));
  CToPString(p, "");
  CHECK(p[0] == 0);
  unsigned char same[8] = "xyz";
  CToPString(same, reinterpret_cast<char*>(same));
  CHECK((same[0] == 3 && same[1] == 'x' && same[3] == 'z'));

  SetStringResLookup([](int32_t table, int32_t index, BString* text) {
    if (table != 5)
      return false;
    *text = index == 1 ? " 42abc" : "Long text here";
    return true;
  });
  CHECK(GetStringResAsInt(5, 1) == 42);
  CHECK(GetStringResAsInt(6, 1) == 0);  // missing: an empty buffer
  unsigned char kept[8] = "old";
  GetStringResAsPString(kept, sizeof kept, 6, 1);
  CHECK((kept[0] == 3 && kept[1] == 'o'));
  GetStringResAsPString(kept, sizeof kept, 5, 2);
  CHECK(kept[0] == 6);  // 7 bytes hold the length and six characters
  CHECK(std::string(reinterpret_cast<char*>(kept + 1), 6) == "Long t");
  SetStringResLookup(nullptr);

  // Without the process table the extended form fails and leaves the buffer.
  char dest[8] = "same";
  if (!HEGlobalStringTable()) {
    CHECK(GetStringResEx(dest, sizeof dest, 1, 1, false, false) == -1);
    CHECK(std::string(dest) == "same");
  }
}
