#pragma once
// QK_ImageCache: decoded images kept in memory by the path they came from, within a byte budget.
// Users store an object with its size, count themselves as users while they hold it, and let the
// cache drop the data of unused entries when the budget is exceeded; a dropped entry keeps its
// path and is reloaded on the next request through the reload callback.

#include "foundation/QK_Locker.h"
#include "foundation/QK_String.h"
#include "foundation/QK_Thread.h"

#include <cstdint>
#include <memory>
#include <vector>

// Fills *data and *size for a path whose data was dropped; false when it cannot.
typedef bool (*QK_ImageCacheReload)(const char* path, void** data, uint64_t* size);
// Frees one entry's data. Without it the data is freed with free().
typedef void (*QK_ImageCacheRelease)(const char* path, void* data, uint64_t size);

// One cached path. Its text is the path.
class QK_ImageCacheEntry : public QK_String {
public:
  explicit QK_ImageCacheEntry(const char* path) : QK_String(path) {}
  // Frees the data through the release callback (or free()) and clears data and size.
  void ReleaseData();

  void* fData = nullptr;       // the cached object; null after a purge
  uint64_t fSize = 0;          // bytes charged to the budget; 0 when data is null
  int32_t fUses = 0;           // current users, never below 0
  int64_t fLastUse = 0;        // when last stored or asked for (a counter that only grows)
  QK_ImageCacheRelease fRelease = nullptr;
};

class QK_ImageCache {
public:
  static constexpr uint64_t kDefaultLimit = 0xA00000; // 10 MiB

  QK_ImageCache();
  // Stops the low-memory watch and waits for it, then releases every entry's data (also of
  // entries removed while still in use).
  ~QK_ImageCache();
  QK_ImageCache(const QK_ImageCache&) = delete;
  QK_ImageCache& operator=(const QK_ImageCache&) = delete;

  void SetReloadCallback(QK_ImageCacheReload reload) { fReload = reload; }
  // Given to every entry made afterwards.
  void SetReleaseCallback(QK_ImageCacheRelease release) { fRelease = release; }

  // Raising the limit only raises it; lowering it first drops the data of unused entries. 0 means
  // 10 MiB. Returns the limit.
  uint64_t SetLimit(uint64_t bytes);
  uint64_t Limit() const;
  uint64_t InUse() const;

  // Stores data of `size` bytes under path (the cache then owns it); null data makes or touches
  // an empty entry, and the data the entry already holds only has its size and time updated.
  // False for a null path, or when the path's entry is in use (the caller then still owns its
  // data).
  [[nodiscard]] bool Add(const char* path, void* data, uint64_t size);
  // Hands out the path's data (reloading it when it was dropped) and counts one user, to be
  // balanced by Release. False, counting no user, when there is no data.
  bool Get(const char* path, void** data, uint64_t* size);
  // One user fewer (never below 0) for the entry whose data Get handed out: pass that data, as an
  // entry removed while in use and a new entry of the same path then both hold users. Without
  // data, the path's current entry when it has users, else the oldest removed one still in use.
  void Release(const char* path, const void* data = nullptr);
  // Drops the data of the path's entry when it has no users; true when it did.
  bool Purge(const char* path);
  // Drops the data of every entry without users.
  void PurgeUnused();
  // Forgets the path. Data still in use is released only when its last user releases it.
  void Remove(const char* path);
  // Drops the data of unused entries other than keep, least recently used first, until `bytes`
  // are free; true when that much was freed.
  bool MakeRoom(uint64_t bytes, const QK_ImageCacheEntry* keep);
  // The index of the path's entry in path order, or -1.
  int32_t IndexOf(const char* path) const;
  int32_t CountEntries() const;

private:
  int32_t Find(const char* path) const; // under the lock
  void Touch(QK_ImageCacheEntry* entry);
  void StartLowMemoryWatch();
  static int LowMemoryThread(void* cache);

  uint64_t fLimit = kDefaultLimit;
  uint64_t fInUse = 0;
  int64_t fClock = 0;
  std::vector<std::unique_ptr<QK_ImageCacheEntry>> fEntries;  // in path order
  std::vector<std::unique_ptr<QK_ImageCacheEntry>> fRetired;  // removed while in use
  mutable QK_Locker fLock;
  QK_ImageCacheReload fReload = nullptr;
  QK_ImageCacheRelease fRelease = nullptr;
  int fStopFd = -1;
  QK_ThreadHandle fWatch;
};
