#include "engine/raster/common/CPB_Array.h"

#include <catch2/catch.hpp>

#include <vector>

TEST_CASE("arrays grow by their step and keep counts and blocks", "[engine][raster][CPB_Array]") {
  for (const uint32_t step : {0u, 8u}) {
    CPB_Array<int32_t> a;
    a.SetGrowStep(step);
    std::vector<int32_t> capacities;
    for (int32_t i = 0; i < 20; ++i) {
      REQUIRE(a.Append(i));
      if (capacities.empty() || capacities.back() != a.Capacity())
        capacities.push_back(a.Capacity());
    }
    CHECK(capacities ==
          (step ? std::vector<int32_t>{8, 16, 24} : std::vector<int32_t>{1, 2, 4, 8, 16, 32}));
    CHECK(*a.ElementAt(19) == 19);
  }

  CPB_Array<int32_t> a;
  REQUIRE(a.SetCount(7));
  REQUIRE(a.Reserve(5, false));
  CHECK((a.Count() == 5 && a.Capacity() == 5));
  CHECK_FALSE(a.Reserve(-1, false));
  CHECK_FALSE(a.SetCount(-1));
  REQUIRE(a.SetCount(0));
  CHECK(a.Capacity() == 5);  // lowering the count keeps the block
  REQUIRE(a.Compact());
  CHECK(a.Capacity() == 0);

  CPB_Array<int32_t> zeroed;
  zeroed.SetZeroFill(true);
  REQUIRE(zeroed.SetCount(3));
  for (int32_t i = 0; i < 3; ++i)
    zeroed[i] = 99;
  REQUIRE(zeroed.SetCount(0));
  REQUIRE(zeroed.SetCount(10));
  for (int32_t i = 0; i < 10; ++i)
    CHECK(zeroed[i] == 0);
  CHECK(zeroed.Free());
  CHECK((zeroed.Count() == 0 && zeroed.Capacity() == 0 && zeroed.IsZeroFill()));
  CHECK(zeroed.Free());  // without a block
}

TEST_CASE("an external block is never resized or freed", "[engine][raster][CPB_Array]") {
  int32_t storage[4] = {1, 2, 3, 4};
  CPB_Array<int32_t> a;
  a.UseExternal(storage, 4);
  CHECK(a.IsExternal());
  CHECK_FALSE(a.Reserve(8, true));
  CHECK_FALSE(a.SetCount(2));
  CHECK_FALSE(a.Append(5));
  CHECK(a.Count() == 4);
  CHECK(a.Free());
  CHECK_FALSE(a.IsExternal());
  CHECK(storage[3] == 4);
  CHECK(a.Append(7));  // owns a block of its own again
}
