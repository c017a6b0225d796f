#include <catch2/catch.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/geometry/BIntegrate.h"
#include "engine/geometry/BRandom.h"

namespace {

struct Log {
  std::vector<std::pair<float, int32_t>> constraints;
  int evaluations = 0;
};

void constant_one(const VERTEX*, VERTEX* first, VERTEX* second, int32_t count, void* user) {
  ++static_cast<Log*>(user)->evaluations;
  for (int32_t i = 0; i < count; ++i) {
    first[i] = VERTEX(1, 1, 1);
    second[i] = VERTEX(2, 2, 2);
  }
}

void growth(const VERTEX* x, VERTEX* first, VERTEX* second, int32_t count, void*) {
  for (int32_t i = 0; i < count; ++i) {
    first[i] = x[i];
    second[i] = VERTEX(0, 0, 0);
  }
}

void record(const VERTEX*, VERTEX*, VERTEX*, VERTEX*, int32_t, void* user, float step,
            int32_t final) {
  static_cast<Log*>(user)->constraints.emplace_back(step, final);
}

}  // namespace

TEST_CASE("the Runge-Kutta step", "[geometry]") {
  Log log;
  std::vector<VERTEX> x = {VERTEX(1, 2, 3), VERTEX(-1, 0, 4)}, out(2), d1(2), d2(2);
  REQUIRE(BIntegrateRK4(x.data(), out.data(), d1.data(), d2.data(), 2, 0.5f, constant_one, record,
                        &log, 7));
  for (int i = 0; i < 2; ++i) {
    CHECK(out[i].x == x[i].x + 0.5f);
    CHECK(out[i].z == x[i].z + 0.5f);
    CHECK(d1[i].y == 1.0f);  // the four weights add up to exactly 1
    CHECK(d2[i].y == Approx(2));
  }
  CHECK(log.evaluations == 4);
  CHECK(log.constraints ==
        std::vector<std::pair<float, int32_t>>{{0.25f, 0}, {0.25f, 0}, {0.5f, 0}, {0.5f, 7}});

  std::vector<VERTEX> one = {VERTEX(1, 1, 1)}, next(1), f(1), s(1);
  REQUIRE(BIntegrateRK4(one.data(), next.data(), f.data(), s.data(), 1, 0.1f, growth, nullptr,
                        nullptr, 0));
  CHECK(next[0].x == Approx(1.1051708f).epsilon(1e-7));

  Log empty;
  REQUIRE(
      BIntegrateRK4(nullptr, nullptr, nullptr, nullptr, 0, 0.1f, constant_one, record, &empty, 1));
  CHECK(empty.evaluations == 4);
  CHECK(empty.constraints.size() == 4);
}

TEST_CASE("BRandom is MT19937 with the 1998 seeding", "[geometry]") {
  BRandom unseeded, fixed;
  fixed.Seed(4357);
  for (int i = 0; i < 1000; ++i) REQUIRE(unseeded.Next(0xffffffffu) == fixed.Next(0xffffffffu));
  CHECK(unseeded.GetSeed() == 4357);

  BRandom a, b;
  a.Seed(-12345);
  b.Seed(-12345);
  CHECK(a.GetSeed() == -12345);
  // Python's random module is MT19937: given our seeded state it must draw the same words.
  const std::string path = std::string(KIVO_TEST_BINARY_DIR) + "/mt_state.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  REQUIRE(f);
  for (int i = 0; i < 624; ++i) std::fprintf(f, "%u\n", a.State()[i]);
  std::fclose(f);
  const std::string command =
      "/usr/bin/python3 -c \"import random\n"
      "s=[int(l) for l in open('" +
      path +
      "')]\n"
      "r=random.Random(); r.setstate((3, tuple(s)+(624,), None))\n"
      "print(' '.join(str(r.getrandbits(32)) for _ in range(1300)))\"";
  FILE* p = popen(command.c_str(), "r");
  REQUIRE(p);
  std::vector<uint32_t> expected;
  unsigned long v;
  while (std::fscanf(p, "%lu", &v) == 1) expected.push_back(static_cast<uint32_t>(v));
  pclose(p);
  REQUIRE(expected.size() == 1300);
  for (uint32_t e : expected) {
    // Next(2^32 - 1) maps only 2^32 - 1 itself differently.
    const uint32_t got = a.Next(0xffffffffu);
    REQUIRE(got == (e == 0xffffffffu ? 0 : e));
    REQUIRE(b.Next(0xffffffffu) == got);
  }
  for (int i = 0; i < 1000; ++i) {
    CHECK(a.Next(1) == 0);
    const float u = a.NextFloat();
    CHECK((u >= 0 && u <= 1));
  }
  const uint32_t before = a.State()[0];
  CHECK(a.Next(0) == 0);
  CHECK(a.State()[0] == before);
}
