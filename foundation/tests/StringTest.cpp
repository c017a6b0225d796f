#include "foundation/QK_String.h"
#include "foundation/QK_StringList.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

static std::string S(const QK_String& s) { return std::string(s.Buffer(), static_cast<size_t>(s.Length())); }

TEST_CASE("strings grow to exactly the needed size", "[foundation][string]") {
  QK_String s;
  CHECK(s.Capacity() == 32);
  s.Set(std::string(31, 'x').c_str());
  CHECK(s.Capacity() == 32);
  s.Set(std::string(32, 'x').c_str());
  CHECK(s.Capacity() == 33);
  s.AppendChar('y');
  CHECK(s.Length() == 33);
  CHECK(s.Capacity() == 34);
  s.Set(nullptr);
  CHECK(s.Length() == 0);
  CHECK(s.Capacity() == 34);
  CHECK(QK_String("abc").Capacity() == 4);

  // Appending a piece of itself survives the reallocation.
  QK_String t("abcdefghijklmnopqrstuvwxyz012345");
  t.Append(t.Buffer() + 3);
  CHECK(S(t) == "abcdefghijklmnopqrstuvwxyz012345defghijklmnopqrstuvwxyz012345");
  t.Set(t.Buffer() + 30);
  CHECK(S(t) == "45defghijklmnopqrstuvwxyz012345");
}

TEST_CASE("formatting, numbers and dates", "[foundation][string]") {
  const QK_String big = QK_String::Format("%s|%d", std::string(5000, 'a').c_str(), 42);
  CHECK(big.Length() == 5003);
  CHECK(S(big).substr(4998) == "aa|42");
  CHECK(S(QK_String::FromFloat(1.5)) == "1.500000");
  CHECK(QK_String::FromFloat(1e300).Length() == 63);
  CHECK(S(QK_String::FromInt64Hex(255, true)) == "00000000000000ff");
  CHECK(S(QK_String::FromInt64Hex(-1, true)) == "ffffffffffffffff");
  CHECK(S(QK_String::FromInt64Hex(-5, false)) == "-5");
  CHECK(S(QK_String::FromUInt64(18446744073709551615ull)) == "18446744073709551615");
  QK_String s;
  CHECK(S(s.SetUInt(4294967295u)) == "4294967295");
  CHECK(S(s.SetWide(u"ABC")) == "ABC");

  const QK_String uuid = QK_String::NewUUID();
  CHECK(uuid.Length() == 36);
  CHECK(uuid[8] == '-');
  CHECK(S(uuid) != S(QK_String::NewUUID()));

  const QK_String now = QK_String::CurrentDateTime();  // "Thu Dec 17 20:09:36 2026"
  CHECK(now.Length() == 24);
  CHECK(now[3] == ' ');
  CHECK(now[13] == ':');
}

TEST_CASE("number texts match the C library's %f in the C locale", "[foundation][string]") {
  // The C library is the reference here (the test runs in the "C" locale); the functions under
  // test give the same texts whatever locale the process has.
  for (const double v : {0.0, -0.0, 0.5, -2.25, 1.0 / 3.0, 123456789.125, 1e-7, 5e-7, 2.5e-6, 1e20,
                         -1e300, 0.1f * 3.0, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    char expected[400], text[400];
    std::snprintf(expected, sizeof expected, "%f", v);
    INFO(expected);
    CHECK(QK_FormatFixed(v, text, sizeof text) == static_cast<int32_t>(std::string(expected).size()));
    CHECK(std::string(text) == expected);
  }
  CHECK(QK_String::FromFloat(1e100).Length() == 63);  // cut to 63 characters

  for (const char* input : {"2.5", "  -0.25x", "+7", "1e3", "1E-2,", "2.e1", ".5", "5.", "1e", "1e+",
                            "-", "+-1", "x1", "", ".", "0x10", "inf", "-Infinity", "nan", "1e999",
                            "-1e999", "1e-999", "3.4e38", "12 13", "\t\n9"}) {
    INFO(input);
    float expected = 42.0f;
    int consumed = -1;
    const int matched = std::sscanf(input, "%f%n", &expected, &consumed);
    const char* p = input;
    double v = 42.0;
    const bool ok = QK_ScanFloat(p, &v);
    // glibc's scanf takes "0x10" as hexadecimal; "%f" on the platform this format comes from
    // does not, and neither does this reader: it reads the 0.
    if (std::string(input) == "0x10") {
      CHECK(ok);
      CHECK(v == 0.0);
      CHECK(p == input + 1);
      continue;
    }
    if (matched != 1) {
      CHECK_FALSE(ok);
      CHECK(p == input);
      CHECK(v == 42.0);
      continue;
    }
    REQUIRE(ok);
    if (std::isnan(expected)) {
      CHECK(std::isnan(v));
    } else {
      CHECK(static_cast<float>(v) == expected);
    }
    // glibc's scanf swallows the letters of an exponent without digits ("1e", "1e+"); this reader
    // leaves them unread, as the file stream's number scan does.
    const std::string in(input);
    CHECK(p - input == (in == "1e" || in == "1e+" ? 1 : consumed));
  }
}

TEST_CASE("editing and searching", "[foundation][string]") {
  QK_String s("0123456789");
  s.Remove(5, 100);
  CHECK(S(s) == "01234");
  s.InsertChar(-3, 'a');
  s.InsertChar(99, 'z');
  CHECK(S(s) == "a01234z");
  s.InsertEllipsis(1);
  CHECK(S(s) == "a\xE2\x80\xA6" "01234z");

  const QK_String t("abcabc");
  CHECK(t.Find("") == 0);
  CHECK(t.Find("ca") == 2);
  CHECK(t.Find("abcabcx") == -1);
  CHECK(t.FindLast("abc") == 3);
  CHECK(t.FindLast("") == 6);
  CHECK(t.FindLast(nullptr) == -1);
  CHECK(t.EndsWith("bc"));
  CHECK(t.EndsWith(""));
  CHECK_FALSE(t.EndsWith(nullptr));
  CHECK(t.FindChar('c') == 2);
  CHECK(t.FindChar('x') == -1);

  CHECK_FALSE(QK_String("").IsDigits());
  CHECK(QK_String("0123").IsDigits());
  CHECK(QK_String("12ab").ToInt() == 12);
  CHECK(QK_String("  -7").ToInt() == -7);
  CHECK(QK_String("ab").ToInt() == 0);
  CHECK(QK_String("TrUe").ToBool());
  CHECK(QK_String("FALSE").IsBoolean());
  CHECK_FALSE(QK_String("yes").IsBoolean());

  QK_String r("aaa");
  r.Replace("aa", "b");
  CHECK(S(r) == "ba");
  r.Set("a.b.c");
  r.Replace(".", "..");
  CHECK(S(r) == "a..b..c");

  QK_String w(" \t a b \r\n");
  w.TrimLeft();
  CHECK(S(w) == "a b \r\n");
  w.TrimRight();
  CHECK(S(w) == "a b");
  w.RemoveWhitespace();
  CHECK(S(w) == "ab");
  QK_String high("\xA0x\xA0");  // bytes above 0x7F are never white space
  high.Trim();
  CHECK(high.Length() == 3);
}

TEST_CASE("substrings", "[foundation][string]") {
  const QK_String s("abcdef");
  struct Row { QK_String got; const char* want; };
  const Row rows[] = {
      {s.Left(0), ""}, {s.Left(2), "ab"}, {s.Left(99), "abcdef"},
      {s.Right(-1), ""}, {s.Right(2), "ef"}, {s.Right(99), "abcdef"},
      {s.Mid(2, -1), "cdef"}, {s.Mid(1, 3), "bc"}, {s.Mid(-4, 2), "ab"}, {s.Mid(4, 99), "ef"},
      {s.BeforeFirst('x'), ""}, {s.BeforeLast('x'), "abcdef"},
      {s.AfterFirst('x'), ""}, {s.AfterLast('x'), ""},
      {QK_String("a/b/c").BeforeLast('/'), "a/b"}, {QK_String("a/b/c").AfterFirst('/'), "b/c"},
      {QK_String("a,b,c").Field(0, ','), "a"}, {QK_String("a,b,c").Field(2, ','), "c"},
      {QK_String("a,b,c").Field(3, ','), ""}, {QK_String("abc").Field(0, ','), "abc"},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    INFO(i);
    CHECK(S(rows[i].got) == rows[i].want);
  }
}

TEST_CASE("splitting and joining", "[foundation][string]") {
  struct Row { const char* text; const char* sep; std::vector<std::string> parts; };
  const Row rows[] = {
      {"a,b,,c", ",", {"a", "b", "", "c"}},
      {"a,b,", ",", {"a", "b", ""}},
      {"abc", ",", {"abc"}},
      {"", ",", {""}},
      {"a--b", "--", {"a", "b"}},
      {"ab", "abc", {"ab"}},
      {"ab", nullptr, {"ab"}},
  };
  for (const Row& row : rows) {
    INFO(row.text);
    std::unique_ptr<QK_StringList> list(QK_String(row.text).Split(row.sep));
    std::vector<std::string> got;
    for (int32_t i = 0; i < list->Count(); ++i) got.push_back((*list)[i].Buffer());
    CHECK(got == row.parts);
  }
  QK_StringList list;
  list.Add("a");
  list.Add("b c");
  list.Add("\"d e\"");
  CHECK(S(list.CommandLine()) == "a \"b c\" \"d e\" ");
  CHECK(S(list.Joined()) == "a|b c|\"d e\"");
  std::unique_ptr<QK_String> bars(list.JoinWithBars());
  CHECK(S(*bars) == "a|b c|\"d e\"");
  CHECK(QK_HasBar("x|y"));
  CHECK_FALSE(QK_HasBar("xy"));
}

TEST_CASE("comparators order bytes unsigned", "[foundation][string]") {
  const QK_String a("a"), high("\xC3\xA9"), b("B");
  CHECK(QK_CompareStrings(&a, &high) == -1);  // 0xC3 sorts after 'a' as an unsigned byte
  CHECK(QK_CompareStrings(&b, &a) == -1);
  CHECK(QK_CompareStrings(&a, &a) == 0);
  const QK_String* pa = &a;
  const QK_String* ph = &high;
  CHECK(QK_CompareStringPtrs(&ph, &pa) == 1);
}
