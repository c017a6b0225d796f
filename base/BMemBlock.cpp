#include "base/BMemBlock.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

std::atomic<bool> BMemFailed{false};

namespace {

std::mutex gAllocatorLock;
BMemAllocator gAllocator{&std::free, &std::malloc, &std::calloc, &std::realloc};
std::atomic<void*> gReserve{nullptr};
std::atomic<BMemOutOfMemoryCallback> gCallback{nullptr};

BMemAllocator current_allocator() {
  std::lock_guard<std::mutex> lock(gAllocatorLock);
  return gAllocator;
}

BMemBlockHeader* header_of(const void* block) {
  return const_cast<BMemBlockHeader*>(static_cast<const BMemBlockHeader*>(block) - 1);
}

void* block_of(BMemBlockHeader* header) {
  return header + 1;
}

// Bytes of a block of n elements, or 0 when that does not fit a size_t.
size_t block_bytes(int64_t n, int64_t elementSize) {
  if (n < 0 || elementSize < 0)
    return 0;
  const uint64_t un = static_cast<uint64_t>(n), es = static_cast<uint64_t>(elementSize);
  const uint64_t limit = std::numeric_limits<size_t>::max() - sizeof(BMemBlockHeader) - 4;
  if (es != 0 && un > limit / es)
    return 0;
  return sizeof(BMemBlockHeader) + static_cast<size_t>(un * es) + 4;
}

void write_trailer(BMemBlockHeader* h) {
  const uint32_t trail = kBMemTrailMagic;
  auto* room = static_cast<unsigned char*>(block_of(h));
  std::memcpy(room + (h->count + h->spare) * h->elementSize, &trail, 4);
}

// The latch is set: refuse the request.
bool refused() {
  if (!BMemFailed.load())
    return false;
  BMemReportFailure(0);
  return true;
}

// An allocation really failed.
void failed_now() {
  BMemReportFailure(1);
  BMemFailed.store(true);
}

void* make_block(int64_t count, int64_t elementSize, int64_t extra, bool clear, bool retry) {
  if (count < 0 || extra < 0 || elementSize < 0)
    return nullptr;
  if (refused())
    return nullptr;
  const size_t bytes = count > std::numeric_limits<int64_t>::max() - extra
                           ? 0 : block_bytes(count + extra, elementSize);
  const BMemAllocator a = current_allocator();
  void* raw = nullptr;
  if (bytes != 0) {
    raw = clear ? a.calloc(1, bytes) : a.malloc(bytes);
    if (!raw && retry) {
      BMemCompactHeap();
      raw = a.calloc(1, bytes);
    }
  }
  if (!raw) {
    failed_now();
    return nullptr;
  }
  auto* h = static_cast<BMemBlockHeader*>(raw);
  h->magic = kBMemHeadMagic;
  h->count = static_cast<uint64_t>(count);
  h->spare = static_cast<uint64_t>(extra);
  h->elementSize = static_cast<uint64_t>(elementSize);
  h->growth = static_cast<uint64_t>(extra);
  write_trailer(h);
  return block_of(h);
}

}  // namespace

void* BMemBlockNew(int64_t count, int64_t elementSize, int64_t extra) {
  return make_block(count, elementSize, extra, false, true);
}

void* BMemBlockNewClear(int64_t count, int64_t elementSize, int64_t extra) {
  return make_block(count, elementSize, extra, true, false);
}

void BMemBlockDispose(void* block) {
  if (block)
    current_allocator().free(header_of(block));
}

int32_t BMemBlockCount(const void* block) {
  return block ? static_cast<int32_t>(header_of(block)->count) : 0;
}

int32_t BMemBlockCapacity(const void* block) {
  if (!block)
    return 0;
  const BMemBlockHeader* h = header_of(block);
  return static_cast<int32_t>(h->count + h->spare);
}

int32_t BMemBlockGrowth(const void* block) {
  return block ? static_cast<int32_t>(header_of(block)->growth) : 0;
}

void BMemBlockSetGrowth(void* block, int64_t growth) {
  if (block && growth >= 0)
    header_of(block)->growth = static_cast<uint64_t>(growth);
}

bool BMemIsBlock(const void* block) {
  return block && header_of(block)->magic == kBMemHeadMagic;
}

void BMemBlockEmpty(void* block) {
  if (!block)
    return;
  BMemBlockHeader* h = header_of(block);
  h->spare += h->count;
  h->count = 0;
}

void* BMemBlockAppend(void* block, const void* source, int64_t n, bool* failed) {
  if (failed)
    *failed = false;
  if (refused()) {
    if (failed)
      *failed = true;
    return block;
  }
  if (!block || n <= 0 || !source)
    return block;
  BMemBlockHeader* h = header_of(block);
  const uint64_t es = h->elementSize;
  if (static_cast<uint64_t>(n) > h->spare) {
    const int64_t oldGrowth = static_cast<int64_t>(h->growth);
    void* grown = BMemBlockNew(static_cast<int64_t>(h->count), static_cast<int64_t>(es),
                               n + oldGrowth);
    if (!grown) {
      if (failed)
        *failed = true;
      return block;
    }
    std::memcpy(grown, block, h->count * es);
    BMemBlockDispose(block);
    block = grown;
    h = header_of(block);
    h->growth = static_cast<uint64_t>(oldGrowth);
  }
  std::memcpy(static_cast<unsigned char*>(block) + h->count * es, source,
              static_cast<size_t>(n) * es);
  h->count += static_cast<uint64_t>(n);
  h->spare -= static_cast<uint64_t>(n);
  return block;
}

void* BMemBlockSetCount(void* block, int64_t n) {
  if (!block || n < 0)
    return block;
  BMemBlockHeader* h = header_of(block);
  const uint64_t capacity = h->count + h->spare;
  if (static_cast<uint64_t>(n) <= capacity) {
    h->count = static_cast<uint64_t>(n);
    h->spare = capacity - h->count;
    return block;
  }
  void* grown = BMemBlockNewClear(n, static_cast<int64_t>(h->elementSize),
                                  static_cast<int64_t>(h->growth));
  if (!grown)
    return block;
  std::memcpy(grown, block, h->count * h->elementSize);
  BMemBlockDispose(block);
  return grown;
}

void* BMemBlockReserve(void* block, int64_t n) {
  if (!block || n < 0)
    return block;
  const uint64_t oldCount = header_of(block)->count;
  const uint64_t oldGrowth = header_of(block)->growth;
  void* result = BMemBlockSetCount(block, n);
  BMemBlockHeader* h = header_of(result);
  const uint64_t capacity = h->count + h->spare;
  h->count = oldCount;
  h->spare = capacity - oldCount;
  h->growth = oldGrowth;
  return result;
}

void* BMemBlockSetCountExact(void* block, int64_t n) {
  if (!block || n < 0)
    return block;
  BMemBlockHeader* h = header_of(block);
  void* result = BMemBlockRealloc(block, n, static_cast<int64_t>(h->elementSize),
                                  static_cast<int64_t>(h->growth));
  return result ? result : block;
}

void* BMemBlockRealloc(void* block, int64_t count, int64_t elementSize, int64_t spare) {
  if (!block || count < 0 || spare < 0 || elementSize < 0)
    return nullptr;
  if (refused())
    return nullptr;
  const size_t bytes = count > std::numeric_limits<int64_t>::max() - spare
                           ? 0 : block_bytes(count + spare, elementSize);
  void* raw = bytes ? current_allocator().realloc(header_of(block), bytes) : nullptr;
  if (!raw) {
    failed_now();
    return nullptr;
  }
  auto* h = static_cast<BMemBlockHeader*>(raw);
  h->count = static_cast<uint64_t>(count);
  h->spare = static_cast<uint64_t>(spare);
  h->elementSize = static_cast<uint64_t>(elementSize);
  h->growth = static_cast<uint64_t>(spare);
  write_trailer(h);
  return block_of(h);
}

void* BMemBlockDuplicate(const void* source, void* target) {
  if (!source)
    return nullptr;
  const BMemBlockHeader* s = header_of(source);
  if (!target) {
    target = BMemBlockNew(static_cast<int64_t>(s->count), static_cast<int64_t>(s->elementSize), 0);
    if (!target)
      return nullptr;
  }
  BMemBlockEmpty(target);
  bool failed = false;
  return BMemBlockAppend(target, source, static_cast<int64_t>(s->count), &failed);
}

bool BMemCanAllocate(int64_t n) {
  if (n < 1)
    return true;
  if (refused())
    return false;
  if (static_cast<uint64_t>(n) > std::numeric_limits<size_t>::max() - kBMemReserveBytes)
    return false;
  // More than the machine's memory is never answered "can allocate", whatever overcommit says.
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0 &&
      static_cast<uint64_t>(n) + kBMemReserveBytes > static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize))
    return false;
  const BMemAllocator a = current_allocator();
  void* p = a.malloc(static_cast<size_t>(n) + kBMemReserveBytes);
  if (!p)
    return false;
  a.free(p);
  return true;
}

void BMemCompactHeap() {
  malloc_trim(0);
}

BMemOutOfMemoryCallback BMemSetOutOfMemoryCallback(BMemOutOfMemoryCallback callback) {
  BMemOutOfMemoryCallback old = gCallback.exchange(callback);
  BMemFreeReserve();
  void* reserve = current_allocator().malloc(kBMemReserveBytes);
  void* previous = gReserve.exchange(reserve);
  if (previous)
    current_allocator().free(previous);
  return old;
}

int BMemSetAllocator(const BMemAllocator* table, BMemAllocator* old) {
  std::lock_guard<std::mutex> lock(gAllocatorLock);
  if (old)
    *old = gAllocator;
  if (!table || !table->free || !table->malloc || !table->calloc || !table->realloc)
    return -1;
  gAllocator = *table;
  return 0;
}

void BMemFreeReserve() {
  void* reserve = gReserve.exchange(nullptr);
  if (reserve)
    current_allocator().free(reserve);
}

void BMemReportFailure(int flag) {
  BMemFreeReserve();
  if (BMemOutOfMemoryCallback cb = gCallback.load())
    cb(flag);
}
