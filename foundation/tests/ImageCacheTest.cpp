#include "foundation/QK_ImageCache.h"

#include <catch2/catch.hpp>

#include <map>
#include <string>

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// Records what the cache frees and reloads, and hands out blocks that are real heap memory, so
// the sanitizers see a block used after the cache freed it.
struct Ledger {
  std::map<std::string, int> released;
  std::map<std::string, int> reloaded;
  uint64_t reloadSize = 3 * kMiB;
};
Ledger* gLedger = nullptr;

void release_block(const char* path, void* data, uint64_t) {
  ++gLedger->released[path];
  delete[] static_cast<char*>(data);
}

bool reload_block(const char* path, void** data, uint64_t* size) {
  ++gLedger->reloaded[path];
  *data = new char[16];
  *size = gLedger->reloadSize;
  return true;
}

void* block() {
  return new char[16];
}

struct CacheFixture {
  Ledger ledger;
  QK_ImageCache cache;
  CacheFixture() {
    gLedger = &ledger;
    cache.SetReleaseCallback(release_block);
  }
};

} // namespace

TEST_CASE_METHOD(CacheFixture, "the image cache keeps its budget, dropping the least recently used",
                 "[foundation]") {
  CHECK(cache.Limit() == 10485760);
  CHECK(cache.SetLimit(0) == 10485760);

  REQUIRE(cache.Add("/a.png", block(), 4 * kMiB));
  REQUIRE(cache.Add("/b.png", block(), 4 * kMiB));
  void* data = nullptr;
  uint64_t size = 0;
  REQUIRE(cache.Get("/a.png", &data, &size)); // a is now more recent than b
  cache.Release("/a.png");
  REQUIRE(cache.Add("/c.png", block(), 4 * kMiB));
  // b was used longest ago: its data goes, a and the new entry stay.
  CHECK(ledger.released["/b.png"] == 1);
  CHECK(ledger.released["/a.png"] == 0);
  CHECK(cache.InUse() == 8 * kMiB);
  CHECK(cache.CountEntries() == 3); // a dropped entry keeps its path
  CHECK(cache.IndexOf("/b.png") == 1);
  CHECK(cache.IndexOf("/d.png") == -1);

  // Raising the limit drops nothing; lowering it drops what is unused.
  CHECK(cache.SetLimit(104857600) == 104857600);
  CHECK(cache.InUse() == 8 * kMiB);
  CHECK(cache.SetLimit(5 * kMiB) == 5 * kMiB);
  CHECK(cache.InUse() == 0);
}

TEST_CASE_METHOD(CacheFixture, "entries in use keep their data", "[foundation]") {
  REQUIRE(cache.Add("/a.png", block(), 6 * kMiB));
  void* held = nullptr;
  uint64_t size = 0;
  REQUIRE(cache.Get("/a.png", &held, &size));
  CHECK(size == 6 * kMiB);

  CHECK_FALSE(cache.Add("/a.png", reinterpret_cast<void*>(1), 1)); // refused, nothing changed
  CHECK_FALSE(cache.Purge("/a.png"));
  cache.PurgeUnused();
  REQUIRE(cache.Add("/b.png", block(), 6 * kMiB)); // over budget, but a is held
  CHECK(ledger.released["/a.png"] == 0);
  CHECK(static_cast<char*>(held)[0] == static_cast<char*>(held)[0]);

  // Removing the held entry frees its data only when the holder lets go.
  cache.Remove("/a.png");
  CHECK(ledger.released["/a.png"] == 0);
  CHECK(cache.IndexOf("/a.png") == -1);
  static_cast<char*>(held)[3] = 'x'; // still valid
  cache.Release("/a.png");
  CHECK(ledger.released["/a.png"] == 1);

  // Release below zero stays at zero: a later purge still works.
  cache.Release("/b.png");
  CHECK(cache.Purge("/b.png"));
  CHECK(cache.InUse() == 0);
}

TEST_CASE_METHOD(CacheFixture, "dropped entries reload on the next request", "[foundation]") {
  void* data = nullptr;
  uint64_t size = 0;
  REQUIRE(cache.Add("/empty.png", nullptr, 5 * kMiB)); // null data stores size 0
  CHECK(cache.InUse() == 0);
  CHECK_FALSE(cache.Get("/empty.png", &data, &size)); // no reload callback yet
  CHECK(data == nullptr);
  CHECK_FALSE(cache.Purge("/missing.png"));
  // A failed Get counts no user, so the entry can still be purged and replaced.
  REQUIRE(cache.Add("/empty.png", block(), kMiB));
  CHECK(cache.Purge("/empty.png"));

  cache.SetReloadCallback(reload_block);
  REQUIRE(cache.Get("/empty.png", &data, &size));
  CHECK(ledger.reloaded["/empty.png"] == 1);
  CHECK(size == 3 * kMiB);
  CHECK(cache.InUse() == 3 * kMiB);
  REQUIRE(cache.Get("/empty.png", &data, &size)); // cached now: no second reload
  CHECK(ledger.reloaded["/empty.png"] == 1);
  cache.Release("/empty.png");
  cache.Release("/empty.png");
  CHECK_FALSE(cache.Get("/nothing.png", &data, &size));
  CHECK_FALSE(cache.Get("/empty.png", nullptr, &size));
}

TEST_CASE("an image cache without callbacks frees with free() and stops its watch",
          "[foundation]") {
  for (int i = 0; i < 3; ++i) {
    QK_ImageCache cache;
    REQUIRE(cache.Add("/x", std::malloc(10), 10));
    REQUIRE(cache.Add("/x", std::malloc(20), 20)); // replaces and frees the old block
    CHECK(cache.InUse() == 20);
  } // destroyed while its low-memory thread waits: the thread is stopped first
}

TEST_CASE_METHOD(CacheFixture, "a release reaches the entry its Get came from", "[foundation]") {
  char* first = new char[16];
  REQUIRE(cache.Add("/p.png", first, kMiB));
  void* a = nullptr;
  REQUIRE(cache.Get("/p.png", &a, nullptr));  // holder A
  cache.Remove("/p.png");                     // retired while A reads it
  REQUIRE(cache.Add("/p.png", block(), kMiB));
  void* b = nullptr;
  REQUIRE(cache.Get("/p.png", &b, nullptr));  // holder B, of the new entry
  REQUIRE(a == first);

  cache.Release("/p.png", b);  // B's release must not free A's data
  CHECK(ledger.released["/p.png"] == 0);
  static_cast<char*>(a)[0] = 1;  // still ours (the sanitizers watch this)
  CHECK(cache.Purge("/p.png"));  // B's entry has no users left
  CHECK(ledger.released["/p.png"] == 1);
  cache.Release("/p.png", a);
  CHECK(ledger.released["/p.png"] == 2);

  // Without data, a release goes to the current entry while it has users.
  REQUIRE(cache.Add("/r.png", block(), kMiB));
  REQUIRE(cache.Get("/r.png", &a, nullptr));
  cache.Remove("/r.png");
  REQUIRE(cache.Add("/r.png", block(), kMiB));
  REQUIRE(cache.Get("/r.png", &b, nullptr));
  cache.Release("/r.png");
  CHECK(ledger.released["/r.png"] == 0);
  CHECK(cache.Purge("/r.png"));
  cache.Release("/r.png");
  CHECK(ledger.released["/r.png"] == 2);
}

TEST_CASE_METHOD(CacheFixture, "adding the object an entry holds again only updates it", "[foundation]") {
  void* data = block();
  REQUIRE(cache.Add("/q.png", data, kMiB));
  REQUIRE(cache.Add("/q.png", data, 2 * kMiB));
  CHECK(ledger.released["/q.png"] == 0);
  CHECK(cache.InUse() == 2 * kMiB);
  void* got = nullptr;
  uint64_t size = 0;
  REQUIRE(cache.Get("/q.png", &got, &size));
  CHECK(got == data);
  CHECK(size == 2 * kMiB);
  static_cast<char*>(got)[0] = 1;
  // Also while in use: the cache keeps it, and says so.
  REQUIRE(cache.Add("/q.png", data, kMiB));
  CHECK(ledger.released["/q.png"] == 0);
  CHECK(cache.InUse() == kMiB);
  static_cast<char*>(got)[0] = 2;
  cache.Release("/q.png", got);
}
