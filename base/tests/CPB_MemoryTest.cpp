#include "base/CPB_Memory.h"

#include <catch2/catch.hpp>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// Attaches the record for one test case and detaches it again.
struct Attached {
  Attached() { REQUIRE(CPB_GlobalsStartup()); }
  ~Attached() { CPB_GlobalsShutdown(); }
};

}  // namespace

TEST_CASE("counted blocks keep the total at the sizes the heap reports", "[base][CPB_Memory]") {
  void* early = CPB_MemAlloc(64, false);  // counted before the record exists: never counted
  REQUIRE(early);
  CHECK(CPB_MemInUse() == 0);
  Attached attached;
  CPB_MemFree(early);
  CHECK(CPB_MemInUse() == 0);  // clamped, not negative

  void* block = CPB_MemAlloc(100, false);
  REQUIRE(block);
  CHECK(CPB_MemSize(block) >= 100);
  CHECK(CPB_MemInUse() == static_cast<int64_t>(CPB_MemSize(block)));
  std::memset(block, 0xAB, 100);

  block = CPB_MemRealloc(block, 4000, true);
  REQUIRE(block);
  const auto* bytes = static_cast<const unsigned char*>(block);
  CHECK(bytes[99] == 0xAB);
  CHECK(bytes[3999] == 0);
  CHECK(CPB_MemInUse() == static_cast<int64_t>(CPB_MemSize(block)));

#ifndef __SANITIZE_ADDRESS__  // the sanitizer's allocator stops at a refused request
  CHECK(CPB_MemRealloc(block, SIZE_MAX / 2, false) == nullptr);
  CHECK(bytes[99] == 0xAB);  // the old block stays valid and counted
  CHECK(CPB_MemInUse() == static_cast<int64_t>(CPB_MemSize(block)));
#endif

  CHECK(CPB_MemRealloc(nullptr, 10, false) == nullptr);  // not an allocation
  CPB_MemFree(nullptr);
  CPB_MemFree(block);
  CHECK(CPB_MemInUse() == 0);

  void* handle = CPB_HandleAlloc(10, true);
  REQUIRE(CPB_HandleLock(handle) != nullptr);
  CHECK(CPB_HandleUnlock(handle));
  CHECK_FALSE(CPB_HandleUnlock(nullptr));
  CHECK(CPB_HandleSize(nullptr) == 0);
  CPB_HandleFree(handle);
  CHECK(CPB_MemInUse() == 0);

  const unsigned char a[] = {1, 2, 0x80}, b[] = {1, 2, 0x7F};
  CHECK(CPB_MemCompare(a, b, 3) > 0);  // unsigned bytes
  CHECK(CPB_MemCompare(a, nullptr, 3) == 0);
  uint16_t words[3] = {0, 0, 9};
  CPB_MemFill16(words, 0x1234, 2);
  CHECK((words[0] == 0x1234 && words[1] == 0x1234 && words[2] == 9));
}

TEST_CASE("the total stays exact while threads allocate at once", "[base][CPB_Memory]") {
  Attached attached;
  std::vector<std::thread> threads;
  std::vector<std::vector<void*>> kept(8);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &kept] {
      for (int i = 0; i < 20000; ++i) {
        void* block = CPB_MemAlloc(static_cast<size_t>(1 + (i * 37 + t) % 500), false);
        if (i % 100 == 0)
          kept[t].push_back(block);
        else
          CPB_MemFree(block);
      }
    });
  for (std::thread& thread : threads)
    thread.join();
  int64_t held = 0;
  for (auto& blocks : kept)
    for (void* block : blocks)
      held += static_cast<int64_t>(CPB_MemSize(block));
  CHECK(CPB_MemInUse() == held);
  for (auto& blocks : kept)
    for (void* block : blocks)
      CPB_MemFree(block);
  CHECK(CPB_MemInUse() == 0);
}

namespace {
int gPurgeCalls = 0;
int64_t gPurgeExcess = 0;
int64_t gPurgeFrees = 0;
bool purge(int64_t excess) {
  ++gPurgeCalls;
  gPurgeExcess = excess;
  CPB_MemFree(CPB_MemAlloc(5000, false));  // allocating inside does not re-enter
  CPB_MemAddUsage(-gPurgeFrees);
  return true;
}
}  // namespace

TEST_CASE("the budget gives the purge callback a chance and never refuses", "[base][CPB_Memory]") {
  Attached attached;
  CPB_GlobalsData* record = CPB_GetGlobals();
  REQUIRE(CPB_SetMemoryBudget(&purge, 1000));
  record->memUsed = 900;

  gPurgeFrees = 200;
  void* block = CPB_MemAlloc(300, false);
  CHECK(block != nullptr);
  CHECK(gPurgeCalls == 1);
  CHECK(gPurgeExcess == 200);
  CPB_MemFree(block);

  record->memUsed = 900;
  gPurgeFrees = 100;  // says true but frees less than asked
  CHECK_FALSE(CPB_MemPurge(200));
  gPurgeFrees = 200;
  CHECK(CPB_MemPurge(200));
  record->memUsed = 1200;
  CHECK(CPB_MemOverBudget() == 200);
  CHECK(CPB_MemCheckBudget(-300));  // within the budget: no purge
  CHECK(gPurgeCalls == 3);

  REQUIRE(CPB_SetMemoryBudget(nullptr, 0));
  CHECK_FALSE(CPB_MemPurge(10));  // no budget
}

TEST_CASE("attaches count, later arguments are ignored, slots hold values", "[base][CPB_Memory]") {
  CHECK_FALSE(CPB_GlobalsExist());
  CHECK_FALSE(CPB_GlobalsDetach());
  CHECK_FALSE(CPB_SlotReserve(0));
  REQUIRE(CPB_GlobalsAttachWith(0, nullptr, nullptr));
  REQUIRE(CPB_GlobalsAttachWith(5000, &purge, [] {}));
  CPB_GlobalsData* record = CPB_GetGlobals();
  CHECK(record->attachCount == 2);
  CHECK(record->memLimit == 0);
  CHECK(record->purgeCallback == nullptr);
  CHECK(record->notifyCallback == nullptr);

  static int notified = 0;
  REQUIRE(CPB_SetNotifyCallback([] {
    ++notified;
    CHECK_FALSE(CPB_Notify());  // no re-entry
  }));
  CHECK(CPB_Notify());
  CHECK(notified == 1);

  CHECK(CPB_SlotReserve(3));
  CHECK_FALSE(CPB_SlotReserve(3));
  CHECK_FALSE(CPB_SlotReserve(32));
  int value = 0;
  CHECK(CPB_SlotSet(3, &value));
  CHECK_FALSE(CPB_SlotSet(4, &value));
  CHECK(CPB_SlotGet(3) == &value);
  CHECK(CPB_SlotCount() == 1);
  CHECK(CPB_SlotRelease(3));
  CHECK_FALSE(CPB_SlotRelease(3));
  CHECK(CPB_SlotGet(3) == nullptr);

  CHECK(CPB_GlobalsDetach());
  CHECK(CPB_GlobalsExist());
  CHECK(CPB_GlobalsDetach());
  CHECK_FALSE(CPB_GlobalsExist());
  CHECK_FALSE(CPB_GlobalsDetach());
  CHECK_FALSE(CPB_GlobalsShutdown());

  // A record of another module becomes the current one.
  CPB_GlobalsData shared;
  REQUIRE(CPB_GlobalsShare(&shared));
  CHECK(CPB_GetGlobals() == &shared);
  CHECK(CPB_GlobalsRelease());
  CHECK_FALSE(CPB_GlobalsExist());
}
