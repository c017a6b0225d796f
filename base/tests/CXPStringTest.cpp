#include "base/CXPString.h"

#include "base/CXPPtrArray.h"

#include <catch2/catch.hpp>

#include <algorithm>
#include <cstring>
#include <string>

TEST_CASE("CXP strings write, insert and remove text", "[base]") {
  CXPString s;
  CHECK(s.Length() == 0);
  CHECK(s.AppendText("abc"));
  CHECK(s.InsertChars(10, '*', 2));
  CHECK(s == "abc       **");
  CHECK(s.AssignText("abc"));
  CHECK(s.InsertText(1, "XY", -1));
  CHECK(s == "aXYbc");
  CHECK(s.PrependText(">", 1));
  CHECK(s.Delete(1, 3));
  CHECK(s == ">bc");
  CHECK_FALSE(s.Delete(3, 1));
  CHECK(s.AssignText("a-b--c"));
  CHECK(s.RemoveAll("--"));
  CHECK(s == "a-bc");
  CHECK(s.RemoveCharsInSet("-"));
  CHECK(s == "abc");

  CXPString part;
  CHECK(part.AssignRange(s, 2, 2));
  CHECK(part == "c");
  CHECK_FALSE(part.AssignRange(s, 3, 5));
  CHECK(part.AssignMid(s, 1, -1));
  CHECK(part == "bc");
  CHECK(part.AssignSpanEndingAt(s, 1, 5));
  CHECK(part == "ab");

  CHECK(s.CopyAt(s, -1, 0));  // onto itself: unchanged
  CHECK(s == "abc");
  CHECK(s.CopyTextAt(s.text + 1, -1, 1));  // overlapping source
  CHECK(s == "abc");
  CHECK(s.CopyTextAt(s.text, 2, 3));
  CHECK(s == "abcab");

  CXPString r;
  CHECK(r.ReplaceAll(CXPString("a.b.c"), ".", "::"));
  CHECK(r == "a::b::c");

  CHECK(s.AssignText("\t \t xyz  "));
  CHECK(s.TrimLeft(" \t"));
  CHECK(s.TrimRight(" "));
  CHECK(s.ToUpper());
  CHECK(s == "XYZ");
  CHECK(s.AssignText("   "));
  CHECK(s.TrimLeft(" "));
  CHECK(s.Length() == 0);
}

TEST_CASE("borrowed and read-only CXP strings keep their storage", "[base]") {
  char buffer[] = "abcdef";
  CXPString borrowed;
  borrowed.Attach(buffer, false);
  CHECK(borrowed.IsBorrowed());
  CHECK_FALSE(borrowed.InsertText(0, "0123456789", -1));  // does not fit the caller's buffer
  CHECK(borrowed == "abcdef");
  CHECK_FALSE(borrowed.InsertText(0, "z", -1));  // one byte too long
  CHECK(borrowed.Delete(0, 1));
  CHECK(borrowed.InsertText(0, "z", -1));
  CHECK(std::string(buffer) == "zbcdef");  // written into the caller's buffer
  borrowed.Clear();

  CXPString readOnly, owned("own");
  readOnly.AttachConst("const");
  CHECK_FALSE(readOnly.AppendText("x"));
  CHECK_FALSE(readOnly.ToUpper());
  CHECK_FALSE(readOnly.Swap(owned));
  CHECK(owned == "own");
  CXPString other("other");
  char* ownText = owned.text;
  CHECK(owned.Swap(other));
  CHECK(other.text == ownText);
  CHECK(owned == "other");
  char* detached = owned.Detach();
  CHECK(owned.text == nullptr);
  std::free(detached);
}

TEST_CASE("CXP formatting keeps pieces below 1,024 bytes and trims zeros", "[base]") {
  CXPString s;
  CHECK(s.AppendFormatFloat(3, "%f;%f", 1.5, 2.0));
  CHECK(s == "1.5;2");
  const std::string piece1023(1023, 'x'), piece1024(1024, 'x');
  CXPString f;
  CHECK(f.AppendFormat("%s", piece1023.c_str()));
  CHECK(f.Length() == 1023);
  CHECK_FALSE(f.AppendFormat("%s", piece1024.c_str()));
  CHECK(f.Length() == 1023);  // unchanged
  CHECK(f.Format("%d-%s", 42, "z"));
  CHECK(f == "42-z");

  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"a1.500 b2.000", "a1.5 b2"}, Case{"10.0", "10"},
                        Case{"1.000e+05", "1e+05"}, Case{"file.000", "file"}, Case{"100", "100"},
                        Case{"1.05", "1.05"}}) {
    CXPString t(c.in);
    CHECK(t.TrimTrailingZeros());
    CHECK(std::string(t.CStr()) == c.out);
  }
}

TEST_CASE("CXP tokenizing, searching and hashing", "[base]") {
  CXPString s("a,b"), token;
  uint32_t next = 0;
  REQUIRE(s.Tokenize(&token, 0, &next, ","));
  CHECK(token == "a");
  CHECK(next == 2);
  REQUIRE(s.Tokenize(&token, next, &next, ","));
  CHECK(token == "b");
  CHECK(next == 4);
  CHECK_FALSE(s.Tokenize(&token, next, &next, ","));
  CXPString escaped("a\\,b,c");
  REQUIRE(escaped.Tokenize(&token, 0, &next, ","));
  CHECK(token == "a\\,b");

  CXPString t("hello world");
  CHECK(t.FindCharIndex('o', 5) == 7);
  CHECK(t.FindLastChar('o', 100) == 7);
  CHECK(t.FindTextIndex("wor", 0) == 6);
  CHECK(t.FindTextIndex("xyz", 0) == CXPString::kNotFound);
  CHECK(t.SkipSpaceIndex(5) == 6);
  bool found = true;
  CHECK(t.FindAnyOfIndex("qz", 0, &found) == CXPString::kNotFound);
  CHECK_FALSE(found);
  CHECK(CXPString().Hash() == 0);
  // PJW hash with sign-extended bytes.
  CHECK(CXPString("a").Hash() == 0x61u);
  CHECK(CXPString("\x80").Hash() == 0x0FFFFF70u);  // 0xFFFFFF80 folded
  char small[4];
  CHECK_FALSE(t.CopyTo(small, sizeof small));
}

TEST_CASE("CXP number parsers", "[base]") {
  float f = 0;
  const char* end = nullptr;
  CHECK(CXPParseFloat("5e2", &f, nullptr));
  CHECK(f == 500.0f);
  CHECK(CXPParseFloat("  -1.25E-1", &f, nullptr));
  CHECK(f == -0.125f);
  CHECK(CXPParseFloat("3.5D1 rest", &f, &end));
  CHECK(f == 35.0f);
  CHECK(std::string(end) == " rest");
  CHECK_FALSE(CXPParseFloat("12x", &f, nullptr));
  CHECK(CXPParseFloat("12x", &f, &end));
  CHECK(f == 12.0f);
  CHECK(*end == 'x');
  CHECK_FALSE(CXPParseFloat("-.", &f, nullptr));

  int32_t i = 0;
  CHECK(CXPParseInt("-42", &i, nullptr));
  CHECK(i == -42);
  CHECK_FALSE(CXPParseInt("4-2", &i, nullptr));
  CHECK_FALSE(CXPParseInt("", &i, nullptr));
  uint32_t u = 0;
  CHECK(CXPParseUnsigned("4294967295", &u, nullptr));
  CHECK(u == 4294967295u);
  CHECK_FALSE(CXPParseUnsigned("-1", &u, nullptr));

  CXPString s("x 17 y");
  uint32_t stop = 0;
  CHECK(s.ParseIntAt(&i, 1, &stop));
  CHECK(i == 17);
  CHECK(stop == 4);
  CHECK(CXPNegPow10(2) == 0.01);
  CHECK(CXPPow10Int(9) == 1000000000u);
}

TEST_CASE("CXP representations convert between UTF-8 and UTF-16", "[base]") {
  CXPSysRepStr wide("a\xC3\xA9\xF0\x9F\x98\x80");
  REQUIRE(wide.Get());
  CHECK(wide.Get()[0] == u'a');
  CHECK(wide.Get()[1] == 0xE9);
  CHECK(wide.Get()[2] == 0xD83D);
  CHECK(wide.Get()[3] == 0xDE00);
  CHECK(wide.Get()[4] == 0);
  CXPIntRepStr back(wide.Get());
  CHECK(std::string(back.Get()) == "a\xC3\xA9\xF0\x9F\x98\x80");
  CXPSysRepStr none("");
  CHECK(none.Get() == nullptr);
}

TEST_CASE("CXP pointer arrays grow by step or doubling and keep fixed storage", "[base]") {
  struct Case {
    uint32_t step;
    int32_t start, request;
    bool grow;
    int32_t capacity;
  };
  const Case cases[] = {
      {0, 4, 5, true, 8},      // doubles
      {0, 4, 20, true, 20},    // the request beats doubling
      {100, 4, 5, true, 104},  // by the step
      {100, 4, 3, true, 4},    // already large enough
      {100, 8, 3, false, 3},   // exact, and the count is cut
      {0, 4, 0, false, 0},     // frees the block
  };
  for (const Case& c : cases) {
    CXPPtrArray a;
    a.SetGrowStep(c.step);
    REQUIRE(a.Reserve(c.start, false));
    REQUIRE(a.SetCount(c.start));
    REQUIRE(a.Reserve(c.request, c.grow));
    CHECK(a.Capacity() == c.capacity);
    CHECK(a.Count() == std::min(c.start, c.capacity));
    CHECK((a.Items() == nullptr) == (c.capacity == 0));
  }

  CXPPtrArray zeroing(CXPPtrArray::kZeroNewSlots);
  int x = 0;
  REQUIRE(zeroing.Append(&x));
  REQUIRE(zeroing.SetCount(0));
  REQUIRE(zeroing.SetCount(3));
  CHECK(zeroing.At(0) == nullptr);
  CHECK(zeroing.At(2) == nullptr);
  CHECK_FALSE(zeroing.Reserve(-1, true));

  void* storage[2] = {};
  CXPPtrArray fixed;
  fixed.UseFixedStorage(storage, 2);
  CHECK(fixed.Append(&x));
  CHECK(fixed.Append(&x));
  CHECK_FALSE(fixed.Append(&x));  // may not resize borrowed storage
  CHECK(storage[1] == &x);
  fixed.Release();
  CHECK((fixed.Count() == 0 && fixed.Flags() == 0));
}
