// Checks compiled into the program and run by "kivo --unittest": they verify the binary itself,
// as built and linked for this machine.

#include "app/StartupArguments.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

TEST_CASE("arguments reach the program as UTF-8", "[app][startup]") {
  const char* argv[] = {"kivo", "--unittest", "Dokument \xC3\xA9t\xC3\xA9.kivo", "bad\xFF"};
  const auto args = GatherArguments(4, argv);
  REQUIRE(args.Count() == 4);
  CHECK(std::string(args.ClassName()) == "QK_StringList");
  CHECK(HasArgument(args, "--unittest"));
  CHECK(args[2] == "Dokument \xC3\xA9t\xC3\xA9.kivo");
  CHECK(args[3] == "bad\xEF\xBF\xBD");
}

TEST_CASE("floating point is not contracted or reordered", "[app][startup]") {
  // a*b+c rounds twice unless the compiler fuses it; documents compare such results exactly.
  volatile double a = 1.0 + std::ldexp(1.0, -30), b = 1.0 - std::ldexp(1.0, -30), c = -1.0;
  CHECK(a * b + c == 0.0);
  CHECK(std::fma(a, b, c) == -std::ldexp(1.0, -60));
}

TEST_CASE("numbers are formatted in the C locale", "[app][startup]") {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", 1.5);
  CHECK(std::string(buf) == "1.500");
  CHECK(std::strtod("2.25", nullptr) == 2.25);
}
