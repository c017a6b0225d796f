#include "base/BPString.h"

#include <catch2/catch.hpp>

#include <cstring>
#include <string>
#include <vector>

TEST_CASE("length-prefixed strings keep both forms", "[base]") {
  const std::string long300(300, 'x');
  BPString big(long300.c_str());
  CHECK(big.Pascal()[0] == 255);
  CHECK(big.Length() == 300);
  CHECK(std::string(big.Text()) == long300);

  BPString s;
  const uint8_t pascal[] = {3, 'a', 'b', 'c'};
  s.SetPascal(pascal);
  CHECK(std::string(s.Text()) == "abc");
  CHECK(s.Length() == 3);
  CHECK(s.Capacity() == 5);
  s.Append("de");
  CHECK(s.Capacity() == 7);
  CHECK(std::string(s.Text()) == "abcde");
  s.Append("f");
  CHECK(s.Capacity() == 8);
  CHECK(s.Pascal()[0] == 6);
  s.Append(s);
  CHECK(std::string(s.Text()) == "abcdefabcdef");

  CHECK(BPString("abc") != BPString("abd"));
  BPString fromPascal;
  fromPascal.SetPascal(pascal);
  CHECK(BPString("abc") == fromPascal);
  CHECK(std::string((BPString("ab") + "cd").Text()) == "abcd");
  CHECK(*BPString("abc").CharAt(10) == 'c');
  s.Assign("q");
  CHECK(s.Length() == 1);
  CHECK(s.Pascal()[0] == 1);
}

TEST_CASE("query strings read tokens and numbers", "[base]") {
  struct Case {
    const char* text;
    const char* delimiters;
    std::vector<std::string> tokens;
  };
  for (const Case& c : {Case{"alpha beta", " ", {"alpha", "beta"}}, Case{"1, 2.55", ", ", {"1", "2.55"}},
                        Case{"ab,,cd", ",", {"ab", "cd"}}, Case{"1 2", " ", {"1", "2"}},
                        Case{"x", " ", {"x"}}, Case{"", " ", {}}}) {
    CAPTURE(c.text);
    BQueryString q(c.text);
    std::vector<std::string> got;
    while (q.NextToken(c.delimiters))
      got.push_back(q.Token());
    CHECK(got == c.tokens);
  }
  BQueryString numbers("7 2.5 x7");
  int32_t i = 0;
  float f = 0;
  CHECK(numbers.NextInt(&i, " "));
  CHECK(i == 7);
  CHECK(numbers.NextFloat(&f, " "));
  CHECK(f == 2.5f);
  CHECK_FALSE(numbers.NextInt(&i, " "));
  struct Park {
    const char* text;
    int32_t position;
  };
  for (const Park& c : {Park{"abc", 10}, Park{"abc", 3}, Park{"abc", -1}, Park{"", 0}}) {
    CAPTURE(c.text, c.position);
    BQueryString q(c.text);
    CHECK(q.SetCursor(c.position) == static_cast<int32_t>(std::strlen(c.text)));
    CHECK_FALSE(q.NextToken(" "));
  }
  CHECK(numbers.SetCursor(2) == 8);
  char buffer[255];
  CHECK(numbers.NextToken(buffer, " "));
  CHECK(std::string(buffer) == "2.5");
  const std::string longToken(300, 't');
  BQueryString longQuery(longToken.c_str());
  CHECK(longQuery.NextToken(" "));
  CHECK(std::string(longQuery.Token()).size() == 254);
}
