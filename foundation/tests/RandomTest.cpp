#include "foundation/QK_Random.h"
#include "foundation/QK_StdRandom.h"

#include <catch2/catch.hpp>

#include <thread>
#include <vector>

TEST_CASE("the standard generator draws the Windows run-time library's sequence", "[foundation]") {
  // rand() of the Windows C run-time library without srand (seed 1).
  const std::vector<int32_t> expected = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  QK_StdRandom random;
  for (int32_t v : expected)
    CHECK(random.Next() == v);

  // Seeding again restarts the sequence, and every value stays within 0..32767.
  random.Seed(1);
  CHECK(random.Next() == 41);
  random.Seed(0xFFFFFFFFu);
  for (int i = 0; i < 10000; ++i) {
    const int32_t v = random.Next();
    REQUIRE(v >= 0);
    REQUIRE(v <= QK_RAND_MAX);
  }
}

TEST_CASE("each thread has its own standard generator state", "[foundation]") {
  QK_SRand(1);
  CHECK(QK_Rand() == 41);
  QK_SRand(12345);
  int32_t other = -1;
  // A thread that never seeds starts as if seeded with 1, whatever this thread did.
  std::thread([&] { other = QK_Rand(); }).join();
  CHECK(other == 41);
  QK_StdRandom same(12345);
  CHECK(QK_Rand() == same.Next());
}

TEST_CASE("QK_Random is the published MT19937", "[foundation]") {
  QK_Random random;
  random.Seed(5489);
  CHECK(random.Next() == 3499211612u);
  random.Seed(5489);
  uint32_t v = 0;
  for (int i = 0; i < 10000; ++i)
    v = random.Next();
  CHECK(v == 4123659995u);

  // Two generators seeded alike agree; NextSigned stays within -1..1.
  QK_Random a, b;
  a.Seed(77);
  b.Seed(77);
  for (int i = 0; i < 1000; ++i) {
    const float s = a.NextSigned();
    REQUIRE(s >= -1.0f);
    REQUIRE(s <= 1.0f);
    REQUIRE(b.NextSigned() == s);
  }
}
