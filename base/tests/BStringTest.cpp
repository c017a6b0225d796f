#include "base/BString.h"

#include <catch2/catch.hpp>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

TEST_CASE("copies share on the owner thread and copy on others", "[base][BString]") {
  BString a("hello");
  BString b(a);
  CHECK(b.String() == a.String());
  CHECK(a.Header()->refs.load() == 2);

  BString other;
  std::thread([&] { other = BString(a); }).join();
  CHECK(other.String() != a.String());
  CHECK(other == "hello");
  CHECK(a.Header()->refs.load() == 2);

  // Writing to a shared copy leaves the other holder untouched.
  b.ToUpper();
  CHECK(a == "hello");
  CHECK(b == "HELLO");

  // Empty strings never allocate.
  BString e1, e2(e1);
  BString e3 = "";
  CHECK(e1.String() == e2.String());
  CHECK(e3.String() == e1.String());
  CHECK(e1.Header()->refs.load() == -1);
}

TEST_CASE("a copy ending on another thread releases the buffer safely", "[base][BString]") {
  // Copies made on the owner thread and destroyed by workers: the count must stay exact.
  BString source("shared text that lives on");
  for (int round = 0; round < 20; ++round) {
    std::vector<BString> copies(32, source);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
      workers.emplace_back([&copies, t] {
        for (int i = t; i < 32; i += 4)
          copies[i] = BString();
      });
    for (auto& w : workers)
      w.join();
    REQUIRE(source.Header()->refs.load() == 1);
  }
}

TEST_CASE("buffer rules: capacity steps, lent buffers, the share limit", "[base][BString]") {
  for (size_t n : {1, 15, 16, 31, 32}) {
    BString fresh;
    fresh.AppendChars('x', n);
    CHECK(fresh.Header()->capacity == (n < 16 ? 19u : (n < 32 ? 35u : 51u)));
  }
  BString s;
  s.AppendChars('x', 16);

  char* buf = s.GetBuffer(40);
  REQUIRE(buf);
  CHECK(s.Header()->refs.load() == 0);
  BString copy(s);  // a lent buffer is never shared
  CHECK(copy.String() != s.String());
  std::strcpy(buf, "written");
  s.ReleaseBuffer();
  CHECK(s == "written");
  CHECK(s.Length() == 7);
  CHECK(s.Header()->refs.load() == 1);

  s.Header()->refs.store(0x7FFFFFFE);
  BString limited(s);
  CHECK(limited.String() != s.String());
  s.Header()->refs.store(1);

  // A zero byte inside the stored length: copy on another thread keeps the part before it,
  // assignment keeps everything.
  BString z("ab\0cd", 5);
  BString assigned;
  assigned = z;
  CHECK(assigned.Length() == 5);
  BString across;
  std::thread([&] { across = BString(z); }).join();
  CHECK(across.Length() == 2);

  CHECK(BString(nullptr, 0, kNpos).IsEmpty());
  CHECK(BString("abcdef", 2, 3) == "cde");
}

TEST_CASE("appending text that lies in the string itself", "[base][BString]") {
  BString s("abcdefghijklmnop");  // capacity 35: the next append reallocates the block
  s.Append(s.String() + 2, 14);
  CHECK(s == "abcdefghijklmnopcdefghijklmnop");
  s += s;
  CHECK(s.Length() == 60);
  s.Assign(s.String() + 58, 2);
  CHECK(s == "op");
}

TEST_CASE("formatting switches buffers at 1,024 characters and ignores the locale",
          "[base][BString]") {
  BString s;
  CHECK(s.Format("%s", std::string(1023, 'a').c_str()) == 1023);
  CHECK(s.Length() == 1023);
  CHECK(s.Format("%s", std::string(1024, 'b').c_str()) == 1024);
  CHECK(s.Header()->capacity == 1024 + 19);
  CHECK(s.Format("%s", std::string(5000, 'c').c_str()) == 5000);
  CHECK(s.Format("%s", "") == 0);
  CHECK(s.IsEmpty());

  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    CHECK(BString::FromFormat("%.2f", 1.5) == "1.50");
    double d = 0;
    CHECK(BString("2.25").ToDouble(&d));
    CHECK(d == 2.25);
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_CASE("formatting may take the string's own text as an argument", "[base][BString]") {
  // Short results go through the stack buffer, long ones through a heap buffer of their own.
  for (size_t n : {10u, 700u, 3000u}) {
    CAPTURE(n);
    const std::string q(n, 'q');
    BString s(q.c_str());
    CHECK(s.Format("%s|%s", s.String(), s.String()) == static_cast<int32_t>(2 * n + 1));
    CHECK(std::string(s.String()) == q + "|" + q);
    BString path(q.c_str());
    path.Format("%s/%s", path.String(), "name.obj");
    CHECK(std::string(path.String()) == q + "/name.obj");
  }
}

TEST_CASE("number parsing needs the whole text and a fitting value", "[base][BString]") {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  for (const Case& c :
       {Case{"42", true, 42}, Case{"  -7", true, -7}, Case{"12ab", false, 12}, Case{"", false, 0},
        Case{"abc", false, 0}, Case{"-", false, 0}, Case{"2147483647", true, 2147483647},
        Case{"2147483648", false, 2147483647}, Case{"99999999999999999999", false, 2147483647}}) {
    int32_t v = -1;
    INFO(c.text);
    CHECK(BString(c.text).ToLong(&v) == c.ok);
    CHECK(v == c.value);
  }
  uint32_t u = 0;
  CHECK(BString("4294967295").ToULong(&u));
  CHECK(u == 4294967295u);
  CHECK_FALSE(BString("-1").ToULong(&u));
  CHECK_FALSE(BString("4294967296").ToULong(&u));
  double d = 0;
  CHECK(BString("1.5e-3").ToDouble(&d));
  CHECK(d == 0.0015);
  CHECK_FALSE(BString("1.5x").ToDouble(&d));

  BString n("n=");
  n.AppendInt(-12);
  n.AppendULong(4000000000u);
  CHECK(n == "n=-124000000000");
}

TEST_CASE("trimming decimals, unique names and UUIDs", "[base][BString]") {
  CHECK(BTrimDecimals("1.2300", 1) == "1.23");
  CHECK(BTrimDecimals("1.000", 0) == "1.");
  CHECK(BTrimDecimals("1.500", 2) == "1.50");
  CHECK(BTrimDecimals("abc.000", 0) == "abc.000");
  CHECK(BTrimDecimals("100", 0) == "100");

  const BString a = BMakeUniqueName(), b = BMakeUniqueName();
  CHECK(a != b);
  // Names made on several threads at once never agree.
  std::vector<std::vector<std::string>> names(4);
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&names, t] {
      for (int i = 0; i < 500; ++i)
        names[t].push_back(BMakeUniqueName().String());
    });
  for (auto& w : workers)
    w.join();
  std::set<std::string> all;
  for (auto& v : names)
    all.insert(v.begin(), v.end());
  CHECK(all.size() == 2000);

  const BString uuid = BMakeUuidString();
  REQUIRE(uuid.Length() == 36);
  CHECK(uuid == uuid.UpperCopy());
  CHECK(uuid[8] == '-');
  CHECK(uuid != BMakeUuidString());
  // Python's uuid module reads it back to the same value.
  const std::string check = std::string("python3 -c \"import sys, uuid; t = sys.argv[1]; ") +
                            "sys.exit(0 if str(uuid.UUID(t)).upper() == t else 1)\" " +
                            uuid.String();
  CHECK(std::system(check.c_str()) == 0);
}

TEST_CASE("index and position searches", "[base][BString]") {
  const BString s("a.b.c/d.txt");
  CHECK(s.Find("zz") == -1);
  CHECK(s.Find(".b") == 1);
  CHECK(BString("Hello World").FindNoCase("WORLD") == 6);
  CHECK(s.FindChar('.') == 1);
  CHECK(s.FindChar('.', true) == 7);
  CHECK(s.CountChar('.') == 3);
  CHECK(s.FindAt(BString("zz")) == kNpos);
  CHECK(s.FindAt(BString("."), 2) == 3);
  CHECK(s.FindCharAt('.', 4) == 7);
  CHECK(s.FindLastBefore(BString(""), 4) == 4);
  CHECK(s.FindLastBefore(BString("a.b.c/d"), 3) == kNpos);
  CHECK(s.FindLastBefore(BString("."), 5) == 3);
  CHECK(s.FindLastBefore(BString(".")) == 7);
  CHECK(s.FindLastChar('.', 5) == kNpos);  // the last one lies beyond 5
  CHECK(s.FindLastChar('.') == 7);
  CHECK(s.FindFirstOf("/.", 2) == 3);
  CHECK(s.FindLastOf("/") == 5);
  CHECK(BString("aaa").FindFirstNotOf("a") == kNpos);
  CHECK(BString("aab").FindFirstNotChar('a') == 2);
  CHECK(BString("baa").FindLastNotOf("a") == 0);
  CHECK(BString("baa").FindLastNotChar('a', 1) == 0);
  CHECK(BString("1.250").DigitsAfterPoint() == 3);
  CHECK(BString("1.").DigitsAfterPoint() == 0);
}

TEST_CASE("substrings around a character", "[base][BString]") {
  const BString p("dir/sub/file.obj");
  CHECK(p.Left(3) == "dir");
  CHECK(p.Right(3) == "obj");
  CHECK(p.Left(99) == p);
  CHECK(p.Mid(4, 3) == "sub");
  CHECK(p.Mid(8, kNpos) == "file.obj");
  CHECK(p.Mid(99).IsEmpty());
  CHECK(p.BeforeFirst('/') == "dir");
  CHECK(p.BeforeFirst('#') == p);
  CHECK(p.BeforeFirst('#', true).IsEmpty());
  CHECK(p.AfterFirst('/') == "sub/file.obj");
  CHECK(BString("a/").AfterFirst('/').IsEmpty());
  CHECK(BString("a/").AfterFirst('/', true) == "a/");
  CHECK(BString("/a").BeforeLast('/').IsEmpty());
  CHECK(BString("/a").BeforeLast('/', true) == "/a");
  CHECK(BString("name").AfterLast('/') == "name");
  CHECK(BString("name").AfterLast('/', true).IsEmpty());
  BString l, r;
  CHECK(p.SplitAt(&l, &r, '.'));
  CHECK(l == "dir/sub/file");
  CHECK(r == "obj");
  CHECK_FALSE(p.SplitAt(&l, &r, '#'));
  BString rest;
  CHECK(p.StartsWith("dir/", &rest));
  CHECK(rest == "sub/file.obj");
  CHECK(p.StartsWith("", &rest));
  CHECK(rest == p);
  CHECK_FALSE(p.StartsWith(nullptr));
  CHECK(BString(" \t x \n").Trimmed(1) == "x \n");
  CHECK(BString(" \t x \n").Trimmed(3) == "x");
}

TEST_CASE("editing: replace, insert, ranges, truncation", "[base][BString]") {
  BString s("aaa");
  CHECK(s.Replace("aa", "b", true) == 1);
  CHECK(s == "ba");

  BString shared("xyz");
  BString holder(shared);
  CHECK(shared.Replace("q", "r", true) == 0);
  CHECK(shared.String() == holder.String());

  BString t("one two two");
  CHECK(t.Replace("two", "", true) == 2);
  CHECK(t == "one  ");
  CHECK(t.Replace("", "x", true) == 0);

  BString e("hello");
  e.Insert(5, BString("!"));
  e.ReplaceRange(0, 1, "J");
  e.ReplaceRange(1, 0, 2, '_');
  CHECK(e == "J__ello!");
  e.ReplaceRange(99, 0, "?");  // past the end appends
  CHECK(e == "J__ello!?");
  e.EraseTo(3);
  CHECK(e == "ello!?");
  e.EraseTo(kNpos);
  CHECK(e.IsEmpty());

  BString w("   ");
  w.TrimWhiteSpace();
  CHECK(w.IsEmpty());
  BString r("ab");
  r.Resize(4, '-');
  CHECK(r == "ab--");
  r.Truncate(1);
  CHECK(r == "a");
  r.PrependBackslash();
  CHECK(r == "\\a");

  BString u("abc\xC3\xA9\xE2\x82\xAC");  // abc, e-acute (2 bytes), euro sign (3 bytes)
  BString u4(u);
  u4.TruncateUtf8(4);
  CHECK(u4 == "abc");
  BString u2("\xC3\xA9\xE2\x82\xAC");
  u2.TruncateUtf8(4);
  CHECK(u2 == "\xC3\xA9");
  char dest[8] = "keep";
  BTruncateUtf8(dest, "xyz", 0);
  CHECK(std::string(dest) == "keep");
  BTruncateUtf8(dest, "xyz", 3);
  CHECK(std::string(dest) == "xy");
}

TEST_CASE("tests and wildcard matching", "[base][BString]") {
  CHECK(BString("abc").IsAscii());
  CHECK_FALSE(BString("\xC3\xA9").IsAscii());
  CHECK(BString("").IsAlpha());
  CHECK_FALSE(BString("ab1").IsAlpha());
  CHECK(BString("-").IsInteger());
  CHECK(BString("+12").IsInteger());
  CHECK_FALSE(BString("--1").IsInteger());

  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  };
  for (const Case& c :
       {Case{"", "*", true}, Case{"abc", "*", true}, Case{"", "", true}, Case{"a", "", false},
        Case{"ab", "ab?", false}, Case{"abc", "ab?", true}, Case{"x.qmp", "*.qmp", true},
        Case{"x.QMP", "*.qmp", false}, Case{"abXcd", "a*?cd", true}, Case{"aXbYb", "a*b", false},
        Case{"file.obj", "f*e.o?j", true}}) {
    INFO(c.text << " ~ " << c.pattern);
    CHECK(BString(c.text).MatchesWildcard(c.pattern) == c.match);
  }
  CHECK(BString("x.QMP").MatchesWildcardNoCase("*.qmp"));
}
