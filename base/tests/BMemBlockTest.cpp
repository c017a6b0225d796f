#include "base/BMemBlock.h"

#include <catch2/catch.hpp>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<int> gCalls;
void record_callback(int flag) {
  gCalls.push_back(flag);
}

// Installs the callback and clears the latch for one test, and restores both afterwards.
struct LatchFixture {
  LatchFixture() {
    gCalls.clear();
    BMemFailed = false;
    BMemSetOutOfMemoryCallback(&record_callback);
  }
  ~LatchFixture() {
    BMemFailed = false;
    BMemSetOutOfMemoryCallback(nullptr);
    BMemFreeReserve();
  }
};

uint32_t trailer_of(void* block) {
  uint32_t t;
  std::memcpy(&t, static_cast<unsigned char*>(block) + BMemBlockCapacity(block) *
                      static_cast<int64_t>(reinterpret_cast<BMemBlockHeader*>(block)[-1].elementSize), 4);
  return t;
}

}  // namespace

TEST_CASE("a block carries its header and trailer", "[base]") {
  void* b = BMemBlockNew(3, 12, 0);
  REQUIRE(b);
  CHECK(BMemIsBlock(b));
  CHECK(BMemBlockCount(b) == 3);
  CHECK(BMemBlockCapacity(b) == 3);
  uint32_t trail;
  std::memcpy(&trail, static_cast<unsigned char*>(b) + 36, 4);
  CHECK(trail == kBMemTrailMagic);
  CHECK(reinterpret_cast<uintptr_t>(b) % 16 == 0);
  BMemBlockDispose(b);
  BMemBlockDispose(nullptr);
  CHECK(BMemBlockCount(nullptr) == 0);
  CHECK_FALSE(BMemIsBlock(nullptr));
}

TEST_CASE("append, set count and reserve keep the elements", "[base]") {
  LatchFixture fixture;
  int* b = BMemBlockNewOf<int>(0, 2);
  REQUIRE(b);
  bool failed = true;
  CHECK(BMemBlockAppend(b, nullptr, 0, &failed) == b);
  CHECK_FALSE(failed);

  const int values[5] = {1, 2, 3, 4, 5};
  b = static_cast<int*>(BMemBlockAppend(b, values, 2, &failed));
  CHECK_FALSE(failed);
  CHECK(BMemBlockCapacity(b) == 2);
  b = static_cast<int*>(BMemBlockAppend(b, values + 2, 3, &failed));  // must grow
  REQUIRE_FALSE(failed);
  CHECK(BMemBlockCount(b) == 5);
  CHECK(BMemBlockCapacity(b) == 5 + 2);  // n + growth of spare
  CHECK(BMemBlockGrowth(b) == 2);
  CHECK(std::memcmp(b, values, sizeof values) == 0);
  CHECK(trailer_of(b) == kBMemTrailMagic);

  int* same = static_cast<int*>(BMemBlockSetCount(b, 2));
  CHECK(same == b);
  CHECK(BMemBlockCount(b) == 2);
  CHECK(BMemBlockCapacity(b) == 7);
  b = static_cast<int*>(BMemBlockSetCount(b, 20));  // beyond the room: new zeroed elements
  CHECK(BMemBlockCount(b) == 20);
  CHECK(b[0] == 1);
  CHECK(b[1] == 2);
  for (int i = 2; i < 20; ++i)
    CHECK(b[i] == 0);

  b = static_cast<int*>(BMemBlockReserve(b, 100));
  CHECK(BMemBlockCount(b) == 20);
  CHECK(BMemBlockCapacity(b) >= 100);

  b = static_cast<int*>(BMemBlockSetCountExact(b, 4));
  CHECK(BMemBlockCount(b) == 4);
  CHECK(BMemBlockCapacity(b) == 6);
  CHECK(trailer_of(b) == kBMemTrailMagic);

  int* copy = static_cast<int*>(BMemBlockDuplicate(b, nullptr));
  REQUIRE(copy);
  CHECK(BMemBlockCount(copy) == 4);
  CHECK(std::memcmp(copy, b, 4 * sizeof(int)) == 0);
  BMemBlockEmpty(copy);
  CHECK(BMemBlockCount(copy) == 0);
  CHECK(BMemBlockCapacity(copy) == 4);
  BMemBlockDispose(copy);
  BMemBlockDispose(b);
  CHECK(gCalls.empty());
}

TEST_CASE("the latch refuses requests until it is cleared", "[base]") {
  LatchFixture fixture;
  void* b = BMemBlockNew(1, 4, 0);
  REQUIRE(b);
  BMemFailed = true;
  CHECK(BMemBlockNew(1, 4, 0) == nullptr);
  bool failed = false;
  CHECK(BMemBlockAppend(b, nullptr, 0, &failed) == b);
  CHECK(failed);
  CHECK_FALSE(BMemCanAllocate(16));
  CHECK(gCalls == std::vector<int>{0, 0, 0});
  BMemFailed = false;
  void* again = BMemBlockNew(1, 4, 0);
  CHECK(again);
  BMemBlockDispose(again);
  BMemBlockDispose(b);
}

TEST_CASE("a real failure latches once and calls back with 1", "[base]") {
  LatchFixture fixture;
  // Sizes that overflow the address space fail without wrapping into a small request.
  CHECK(BMemBlockNew(INT64_MAX / 2, 16, 0) == nullptr);
  CHECK(BMemFailed);
  CHECK(gCalls == std::vector<int>{1});
  CHECK(BMemBlockNewClear(1, 1, 0) == nullptr);
  CHECK(gCalls == std::vector<int>{1, 0});
}

TEST_CASE("BMemCanAllocate answers without latching", "[base]") {
  LatchFixture fixture;
  CHECK(BMemCanAllocate(0));
  CHECK(BMemCanAllocate(-5));
  CHECK(BMemCanAllocate(1024));
  // Close to the top of the range: must not wrap into a small, answerable request.
  CHECK_FALSE(BMemCanAllocate(INT64_MAX));
  CHECK_FALSE(BMemCanAllocate(INT64_MAX - 1000));
  CHECK_FALSE(BMemFailed);
  CHECK(gCalls.empty());
}

TEST_CASE("the allocator table can be exchanged", "[base]") {
  static int mallocs = 0;
  BMemAllocator old{};
  BMemAllocator counting{&std::free,
                         [](size_t n) -> void* {
                           ++mallocs;
                           return std::malloc(n);
                         },
                         &std::calloc, &std::realloc};
  CHECK(BMemSetAllocator(nullptr, &old) == -1);
  REQUIRE(BMemSetAllocator(&counting, &old) == 0);
  void* b = BMemBlockNew(2, 2, 0);
  CHECK(mallocs == 1);
  BMemBlockDispose(b);
  REQUIRE(BMemSetAllocator(&old, nullptr) == 0);
}
