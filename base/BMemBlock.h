// Guarded memory blocks: heap arrays with a header in front of the first element, and the
// engine-wide out-of-memory policy (reserve, callback and the BMemFailed latch).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr uint32_t kBMemHeadMagic = 0xF1F2F3F4u;
constexpr uint32_t kBMemTrailMagic = 0xF4F3F2F1u;
constexpr size_t kBMemReserveBytes = 307200;

// Sits directly in front of the element room; padded so that elements are 16-byte aligned.
struct alignas(16) BMemBlockHeader {
  uint32_t magic;
  uint64_t count;
  uint64_t spare;
  uint64_t elementSize;
  uint64_t growth;
};

struct BMemAllocator {
  void (*free)(void*);
  void* (*malloc)(size_t);
  void* (*calloc)(size_t, size_t);
  void* (*realloc)(void*, size_t);
};

using BMemOutOfMemoryCallback = void (*)(int flag);

// Set by the first failed guarded allocation; while set, every guarded allocation is refused.
// Engine code tests it after large steps, reports the shortage and clears it.
extern std::atomic<bool> BMemFailed;

// A block is handed around as a pointer to its first element. Every call that may move a block
// returns the block to use from then on. Counts and sizes are element counts and bytes.
void* BMemBlockNew(int64_t count, int64_t elementSize, int64_t extra);
void* BMemBlockNewClear(int64_t count, int64_t elementSize, int64_t extra);
void BMemBlockDispose(void* block);
int32_t BMemBlockCount(const void* block);
int32_t BMemBlockCapacity(const void* block);
int32_t BMemBlockGrowth(const void* block);
void BMemBlockSetGrowth(void* block, int64_t growth);
bool BMemIsBlock(const void* block);
void BMemBlockEmpty(void* block);
// Appends n elements from source; on failure returns the unchanged block and sets *failed.
void* BMemBlockAppend(void* block, const void* source, int64_t n, bool* failed);
void* BMemBlockSetCount(void* block, int64_t n);
void* BMemBlockReserve(void* block, int64_t n);
void* BMemBlockSetCountExact(void* block, int64_t n);
// Null on failure; the old block then stays valid.
void* BMemBlockRealloc(void* block, int64_t count, int64_t elementSize, int64_t spare);
void* BMemBlockDuplicate(const void* source, void* target);

// Whether n more bytes (plus the reserve's size) could be allocated now.
bool BMemCanAllocate(int64_t n);
void BMemCompactHeap();
BMemOutOfMemoryCallback BMemSetOutOfMemoryCallback(BMemOutOfMemoryCallback callback);
// 0, or -1 for a null table.
int BMemSetAllocator(const BMemAllocator* table, BMemAllocator* old);
void BMemFreeReserve();
void BMemReportFailure(int flag);

template <typename T>
inline T* BMemBlockNewOf(int64_t count, int64_t extra = 0) {
  return static_cast<T*>(BMemBlockNew(count, static_cast<int64_t>(sizeof(T)), extra));
}
