#include "foundation/QK_ImageCache.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

bool path_less(const std::unique_ptr<QK_ImageCacheEntry>& a, const char* path) {
  return std::strcmp(a->Buffer(), path) < 0;
}

} // namespace

void QK_ImageCacheEntry::ReleaseData() {
  if (fData) {
    if (fRelease)
      fRelease(Buffer(), fData, fSize);
    else
      std::free(fData);
  }
  fData = nullptr;
  fSize = 0;
}

QK_ImageCache::QK_ImageCache() {
  SetLimit(0);
  StartLowMemoryWatch();
}

QK_ImageCache::~QK_ImageCache() {
  if (fStopFd >= 0) {
    const uint64_t one = 1;
    if (write(fStopFd, &one, sizeof one) == sizeof one)
      fWatch.Wait();
  }
  for (auto& entry : fEntries)
    entry->ReleaseData();
  for (auto& entry : fRetired)
    entry->ReleaseData();
  if (fStopFd >= 0)
    close(fStopFd);
}

uint64_t QK_ImageCache::SetLimit(uint64_t bytes) {
  const uint64_t limit = bytes == 0 ? kDefaultLimit : bytes;
  QK_LockHolder hold(fLock);
  if (fLimit < limit) {
    fLimit = limit;
    return fLimit;
  }
  PurgeUnused();
  fLimit = limit;
  return fLimit;
}

uint64_t QK_ImageCache::Limit() const {
  QK_LockHolder hold(fLock);
  return fLimit;
}

uint64_t QK_ImageCache::InUse() const {
  QK_LockHolder hold(fLock);
  return fInUse;
}

int32_t QK_ImageCache::CountEntries() const {
  QK_LockHolder hold(fLock);
  return static_cast<int32_t>(fEntries.size());
}

int32_t QK_ImageCache::Find(const char* path) const {
  auto it = std::lower_bound(fEntries.begin(), fEntries.end(), path, path_less);
  if (it == fEntries.end() || std::strcmp((*it)->Buffer(), path) != 0)
    return -1;
  return static_cast<int32_t>(it - fEntries.begin());
}

int32_t QK_ImageCache::IndexOf(const char* path) const {
  if (!path)
    return -1;
  QK_LockHolder hold(fLock);
  return Find(path);
}

void QK_ImageCache::Touch(QK_ImageCacheEntry* entry) {
  entry->fLastUse = ++fClock;
}

bool QK_ImageCache::Add(const char* path, void* data, uint64_t size) {
  if (!path)
    return false;
  if (!data)
    size = 0;
  QK_LockHolder hold(fLock);
  const int32_t index = Find(path);
  if (index < 0) {
    auto entry = std::make_unique<QK_ImageCacheEntry>(path);
    entry->fData = data;
    entry->fSize = size;
    entry->fRelease = fRelease;
    Touch(entry.get());
    QK_ImageCacheEntry* added = entry.get();
    auto at = std::lower_bound(fEntries.begin(), fEntries.end(), path, path_less);
    fEntries.insert(at, std::move(entry));
    if (fInUse + size > fLimit)
      MakeRoom(fInUse + size - fLimit, added);
    fInUse += size;
    return true;
  }
  QK_ImageCacheEntry* entry = fEntries[index].get();
  if (!data) {
    Touch(entry);
    return true;
  }
  if (entry->fData == data) {
    // The same object again, also while in use: releasing it would free what the cache keeps
    // and its users read, and refusing would tell the caller it still owns it.
    fInUse -= std::min(fInUse, entry->fSize);
    if (fInUse + size > fLimit)
      MakeRoom(fInUse + size - fLimit, entry);
    fInUse += size;
    entry->fSize = size;
    Touch(entry);
    return true;
  }
  if (entry->fUses > 0)
    return false;
  fInUse -= std::min(fInUse, entry->fSize);
  entry->ReleaseData();
  if (fInUse + size > fLimit)
    MakeRoom(fInUse + size - fLimit, entry);
  fInUse += size;
  entry->fData = data;
  entry->fSize = size;
  entry->fUses = 0;
  Touch(entry);
  return true;
}

bool QK_ImageCache::Get(const char* path, void** data, uint64_t* size) {
  if (!data)
    return false;
  *data = nullptr;
  if (size)
    *size = 0;
  if (!path)
    return false;
  QK_LockHolder hold(fLock);
  const int32_t index = Find(path);
  if (index < 0)
    return false;
  QK_ImageCacheEntry* entry = fEntries[index].get();
  Touch(entry);
  if (!entry->fData && fReload) {
    void* loaded = nullptr;
    uint64_t loadedSize = 0;
    if (fReload(entry->Buffer(), &loaded, &loadedSize) && loaded) {
      entry->fData = loaded;
      entry->fSize = loadedSize;
      if (fInUse + loadedSize > fLimit)
        MakeRoom(fInUse + loadedSize - fLimit, entry);
      fInUse += loadedSize;
    }
  }
  if (!entry->fData)
    return false;
  ++entry->fUses;
  *data = entry->fData;
  if (size)
    *size = entry->fSize;
  return true;
}

void QK_ImageCache::Release(const char* path, const void* data) {
  if (!path)
    return;
  QK_LockHolder hold(fLock);
  const int32_t index = Find(path);
  if (index >= 0) {
    QK_ImageCacheEntry* entry = fEntries[index].get();
    if (entry->fUses > 0 && (!data || entry->fData == data)) {
      --entry->fUses;
      return;
    }
  }
  // A holder of data removed meanwhile releases it here.
  for (auto it = fRetired.begin(); it != fRetired.end(); ++it) {
    QK_ImageCacheEntry* entry = it->get();
    if (std::strcmp(entry->Buffer(), path) != 0 || (data && entry->fData != data))
      continue;
    if (--entry->fUses <= 0) {
      entry->ReleaseData();
      fRetired.erase(it);
    }
    return;
  }
}

bool QK_ImageCache::Purge(const char* path) {
  if (!path)
    return false;
  QK_LockHolder hold(fLock);
  const int32_t index = Find(path);
  if (index < 0 || fEntries[index]->fUses > 0)
    return false;
  fInUse -= std::min(fInUse, fEntries[index]->fSize);
  fEntries[index]->ReleaseData();
  return true;
}

void QK_ImageCache::PurgeUnused() {
  QK_LockHolder hold(fLock);
  for (auto& entry : fEntries) {
    if (entry->fUses > 0)
      continue;
    fInUse -= std::min(fInUse, entry->fSize);
    entry->ReleaseData();
  }
}

void QK_ImageCache::Remove(const char* path) {
  if (!path)
    return;
  QK_LockHolder hold(fLock);
  const int32_t index = Find(path);
  if (index < 0)
    return;
  std::unique_ptr<QK_ImageCacheEntry> entry = std::move(fEntries[index]);
  fEntries.erase(fEntries.begin() + index);
  fInUse -= std::min(fInUse, entry->fSize);
  if (entry->fUses > 0)
    fRetired.push_back(std::move(entry));
  else
    entry->ReleaseData();
}

bool QK_ImageCache::MakeRoom(uint64_t bytes, const QK_ImageCacheEntry* keep) {
  QK_LockHolder hold(fLock);
  if (fInUse == 0)
    return false;
  std::vector<QK_ImageCacheEntry*> order;
  order.reserve(fEntries.size());
  for (auto& entry : fEntries)
    order.push_back(entry.get());
  // Least recently used first: what was touched last is most likely wanted again.
  std::stable_sort(order.begin(), order.end(), [](const QK_ImageCacheEntry* a,
                                                  const QK_ImageCacheEntry* b) {
    return a->fLastUse < b->fLastUse;
  });
  for (QK_ImageCacheEntry* entry : order) {
    if (entry == keep)
      continue;
    if (entry->fUses == 0 && entry->fSize != 0) {
      const uint64_t size = entry->fSize;
      entry->ReleaseData();
      fInUse = size > fInUse ? 0 : fInUse - size;
      if (size >= bytes)
        return true;
      bytes -= size;
    }
    if (fInUse == 0)
      return false;
  }
  return false;
}

// ================================================================================================
// Low-memory watch
// ================================================================================================

void QK_ImageCache::StartLowMemoryWatch() {
  fStopFd = eventfd(0, EFD_CLOEXEC);
  if (fStopFd < 0)
    return;
  if (!QK_StartThread(LowMemoryThread, this, QK_THREAD_PRIORITY_NORMAL, &fWatch)) {
    close(fStopFd);
    fStopFd = -1;
  }
}

// Waits for memory pressure (a trigger on the kernel's pressure information: some task stalled on
// memory for 150 ms within 2 s) or the stop signal. Under pressure the entries without users lose
// their data, at most every 3 seconds. Without pressure information the thread just waits for the
// stop signal.
int QK_ImageCache::LowMemoryThread(void* argument) {
  auto* cache = static_cast<QK_ImageCache*>(argument);
  const int stop = cache->fStopFd;
  int pressure = open("/proc/pressure/memory", O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (pressure >= 0) {
    static const char kTrigger[] = "some 150000 2000000";
    if (write(pressure, kTrigger, sizeof kTrigger) < 0) {
      close(pressure);
      pressure = -1;
    }
  }
  for (;;) {
    pollfd fds[2] = {{stop, POLLIN, 0}, {pressure, POLLPRI, 0}};
    const int n = poll(fds, pressure >= 0 ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    if (fds[0].revents & POLLIN)
      break;
    if (pressure >= 0 && (fds[1].revents & POLLERR)) {
      close(pressure);
      pressure = -1;
      continue;
    }
    if (pressure >= 0 && (fds[1].revents & POLLPRI)) {
      cache->PurgeUnused();
      pollfd wait = {stop, POLLIN, 0};
      if (poll(&wait, 1, 3000) > 0)
        break;
    }
  }
  if (pressure >= 0)
    close(pressure);
  return 0;
}
