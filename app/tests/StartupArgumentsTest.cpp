#include "app/StartupArguments.h"

#include <catch2/catch.hpp>

TEST_CASE("invalid UTF-8 becomes U+FFFD, valid text is kept", "[app]") {
  const std::string R = "\xEF\xBF\xBD";
  struct Row { const char* in; std::string out; };
  const Row rows[] = {
      {"", ""},
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},                   // two-byte
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},           // three-byte
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},   // four-byte
      {"\xC0\xAF", R + R},                        // overlong '/'
      {"\xED\xA0\x80", R + R + R},                // surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},        // past U+10FFFF
      {"ab\xC3", "ab" + R},                       // cut short
      {"\x80x", R + "x"},                         // lone continuation byte
  };
  for (const Row& row : rows) {
    INFO(row.in);
    CHECK(SanitizeUtf8(row.in) == row.out);
  }
}

TEST_CASE("the test run gets every argument but --unittest", "[app]") {
  const char* argv[] = {"kivo", "--unittest", "[app]", "--unittest"};
  const auto args = GatherArguments(4, argv);
  CHECK(HasArgument(args, "--unittest"));
  const QK_ArgumentList forTests = UnitTestArguments(args);
  CHECK(std::string(forTests.Joined().Buffer()) == "kivo|[app]");

  const char* plain[] = {"--unittest"};   // the program name alone never counts as a flag
  CHECK_FALSE(HasArgument(GatherArguments(1, plain), "--unittest"));
  CHECK(GatherArguments(0, nullptr).Count() == 0);
}
