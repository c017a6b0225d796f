#include "base/CPB_Memory.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

// ==== Globals record and task table ====

namespace {

// Written under the lock, read without it: the record is stored before the id that publishes
// it, and the id cleared before the record.
struct TaskEntry {
  std::atomic<int32_t> id{0};
  std::atomic<CPB_GlobalsData*> record{nullptr};
};

constexpr int kTaskEntries = 32;
constexpr uint32_t kSlots = 32;

std::mutex& globals_lock() {
  static std::mutex* lock = new std::mutex;  // lives until the process ends
  return *lock;
}

TaskEntry gTasks[kTaskEntries];
// Retired records wait here for the next attach: a record is never freed, so CPB_GetGlobals
// may read the table without the lock.
CPB_GlobalsData* gSpare = nullptr;
// The record this module created (a shared record belongs to its creator).
CPB_GlobalsData* gOwned = nullptr;

TaskEntry* find_task(int32_t id) {
  for (TaskEntry& entry : gTasks)
    if (entry.id.load(std::memory_order_acquire) == id)
      return &entry;
  return nullptr;
}

CPB_GlobalsData* new_record() {
  CPB_GlobalsData* record = gSpare;
  gSpare = nullptr;
  if (record) {
    record->Clear();
    return record;
  }
  record = new (std::nothrow) CPB_GlobalsData;
  if (!gOwned)
    gOwned = record;
  return record;
}

}  // namespace

void CPB_GlobalsData::Clear() {
  osData = nullptr;
  memUsed.store(0);
  memLimit = 0;
  purgeCallback = nullptr;
  purgeBusy = 0;
  notifyCallback = nullptr;
  notifyBusy = 0;
  attachCount = 0;
  for (CPB_GlobalsSlot& slot : slots)
    slot = CPB_GlobalsSlot{0, nullptr};
}

int32_t CPB_CurrentTaskId() {
  return 1;
}

CPB_GlobalsData* CPB_GetGlobals() {
  const TaskEntry* entry = find_task(CPB_CurrentTaskId());
  return entry ? entry->record.load(std::memory_order_acquire) : nullptr;
}

bool CPB_GlobalsExist() {
  return CPB_GetGlobals() != nullptr;
}

// Counts one more attach of the current task's record, or puts a record (shared, or a new one
// when null) into the first free entry of the table.
bool attach_record(CPB_GlobalsData* shared) {
  std::lock_guard<std::mutex> hold(globals_lock());
  if (TaskEntry* entry = find_task(CPB_CurrentTaskId())) {
    ++entry->record.load()->attachCount;
    return true;
  }
  TaskEntry* free_entry = find_task(0);
  CPB_GlobalsData* record = free_entry ? (shared ? shared : new_record()) : nullptr;
  if (!record)
    return false;
  ++record->attachCount;
  free_entry->record.store(record, std::memory_order_release);
  free_entry->id.store(CPB_CurrentTaskId(), std::memory_order_release);
  return true;
}

bool CPB_GlobalsAttach() {
  return attach_record(nullptr);
}

bool CPB_GlobalsAttachWith(uint32_t limit, CPB_PurgeCallback purge, CPB_NotifyCallback notify) {
  if (!CPB_GlobalsAttach())
    return false;
  CPB_GlobalsData* record = CPB_GetGlobals();
  if (record->attachCount > 1)
    return true;
  if (limit)
    record->memLimit = limit;
  if (purge)
    record->purgeCallback = purge;
  if (notify)
    record->notifyCallback = notify;
  return true;
}

bool CPB_GlobalsShare(CPB_GlobalsData* record) {
  return record && attach_record(record);
}

bool CPB_GlobalsDetach() {
  std::lock_guard<std::mutex> hold(globals_lock());
  TaskEntry* entry = find_task(CPB_CurrentTaskId());
  if (!entry)
    return false;
  CPB_GlobalsData* record = entry->record.load();
  if (--record->attachCount == 0) {
    entry->id.store(0, std::memory_order_release);
    entry->record.store(nullptr, std::memory_order_release);
    // Kept, not freed: a racing CPB_GetGlobals may still hold the pointer.
    if (record == gOwned) {
      record->Clear();
      gSpare = record;
    }
  }
  return true;
}

bool CPB_GlobalsRelease() {
  return CPB_GlobalsExist() && CPB_GlobalsDetach();
}

bool CPB_GlobalsStartup() {
  return CPB_GlobalsAttachWith(0, nullptr, nullptr);
}

bool CPB_GlobalsShutdown() {
  if (!CPB_GlobalsExist())
    return false;
  CPB_GlobalsDetach();
  return true;
}

bool CPB_SetNotifyCallback(CPB_NotifyCallback callback) {
  CPB_GlobalsData* record = CPB_GetGlobals();
  if (!record)
    return false;
  record->notifyCallback = callback;
  return true;
}

bool CPB_Notify() {
  CPB_GlobalsData* record = CPB_GetGlobals();
  if (!record || record->notifyBusy || !record->notifyCallback)
    return false;
  record->notifyBusy = 1;
  record->notifyCallback();
  record->notifyBusy = 0;
  return true;
}

// ==== User slots ====

bool CPB_SlotReserve(uint32_t index) {
  CPB_GlobalsData* record = CPB_GetGlobals();
  if (!record || index >= kSlots || record->slots[index].used)
    return false;
  record->slots[index].used = 1;
  return true;
}

uint8_t CPB_SlotIsUsed(uint32_t index) {
  CPB_GlobalsData* record = CPB_GetGlobals();
  return record && index < kSlots ? record->slots[index].used : 0;
}

uint32_t CPB_SlotCount() {
  CPB_GlobalsData* record = CPB_GetGlobals();
  uint32_t count = 0;
  if (record)
    for (const CPB_GlobalsSlot& slot : record->slots)
      count += slot.used == 1 ? 1 : 0;
  return count;
}

bool CPB_SlotRelease(uint32_t index) {
  CPB_GlobalsData* record = CPB_GetGlobals();
  if (!record || index >= kSlots || !record->slots[index].used)
    return false;
  record->slots[index] = CPB_GlobalsSlot{0, nullptr};
  return true;
}

void* CPB_SlotGet(uint32_t index) {
  CPB_GlobalsData* record = CPB_GetGlobals();
  return record && index < kSlots && record->slots[index].used ? record->slots[index].value
                                                               : nullptr;
}

bool CPB_SlotSet(uint32_t index, void* value) {
  CPB_GlobalsData* record = CPB_GetGlobals();
  if (!record || index >= kSlots || !record->slots[index].used)
    return false;
  record->slots[index].value = value;
  return true;
}

// ==== Accounting and budget ====

void CPB_MemAddUsage(int64_t delta) {
  CPB_GlobalsData* record = CPB_GetGlobals();
  if (!record)
    return;
  int64_t used = record->memUsed.load(std::memory_order_relaxed);
  int64_t next;
  do {
    next = used + delta;
    if (next < 0)  // a block counted before the record existed and freed after
      next = 0;
  } while (!record->memUsed.compare_exchange_weak(used, next, std::memory_order_relaxed));
}

bool CPB_MemPurge(int64_t excess) {
  CPB_GlobalsData* record = CPB_GetGlobals();
  if (!record || record->memLimit == 0 || record->purgeBusy)
    return false;
  record->purgeBusy = 1;
  const uint64_t before = static_cast<uint64_t>(record->memUsed.load());
  const bool freed = record->purgeCallback && record->purgeCallback(excess);
  const uint64_t after = static_cast<uint64_t>(record->memUsed.load());
  record->purgeBusy = 0;
  return freed && after + static_cast<uint64_t>(excess) <= before;
}

bool CPB_MemCheckBudget(int64_t n) {
  CPB_GlobalsData* record = CPB_GetGlobals();
  if (!record)
    return false;
  const int64_t excess = static_cast<int64_t>(
      static_cast<uint64_t>(n) + static_cast<uint64_t>(record->memUsed.load()) - record->memLimit);
  return excess <= 0 || CPB_MemPurge(excess);
}

int64_t CPB_MemOverBudget() {
  CPB_GlobalsData* record = CPB_GetGlobals();
  if (!record)
    return 0;
  const int64_t over = record->memUsed.load() - static_cast<int64_t>(record->memLimit);
  return over > 0 ? over : 0;
}

bool CPB_SetMemoryBudget(CPB_PurgeCallback purge, uint32_t limit) {
  CPB_GlobalsData* record = CPB_GetGlobals();
  if (!record)
    return false;
  record->purgeCallback = purge;
  record->memLimit = limit;
  return true;
}

int64_t CPB_MemInUse() {
  CPB_GlobalsData* record = CPB_GetGlobals();
  return record ? record->memUsed.load() : 0;
}

// ==== Counted blocks ====

void* CPB_MemAlloc(size_t bytes, bool zeroFill) {
  CPB_MemCheckBudget(static_cast<int64_t>(bytes));  // a chance to purge; never refuses
  void* block = zeroFill ? std::calloc(1, bytes) : std::malloc(bytes);
  if (!block)
    return nullptr;
  CPB_MemAddUsage(static_cast<int64_t>(malloc_usable_size(block)));
  return block;
}

void* CPB_MemRealloc(void* block, size_t bytes, bool zeroFill) {
  if (!block)
    return nullptr;
  const size_t old = malloc_usable_size(block);
  if (bytes > old)
    CPB_MemCheckBudget(static_cast<int64_t>(bytes - old));
  void* grown = std::realloc(block, bytes);
  if (!grown)
    return nullptr;  // the old block stays valid and counted
  const size_t now = malloc_usable_size(grown);
  if (zeroFill && now > old)
    std::memset(static_cast<char*>(grown) + old, 0, now - old);
  CPB_MemAddUsage(static_cast<int64_t>(now) - static_cast<int64_t>(old));
  return grown;
}

void CPB_MemFree(void* block) {
  if (!block)
    return;
  const size_t size = malloc_usable_size(block);
  std::free(block);
  CPB_MemAddUsage(-static_cast<int64_t>(size));
}

size_t CPB_MemSize(void* block) {
  return malloc_usable_size(block);
}

void* CPB_MemClear(void* address, size_t bytes) {
  if (bytes)
    std::memset(address, 0, bytes);
  return address;
}

void CPB_MemFill(void* address, uint8_t value, size_t bytes) {
  if (address && bytes)
    std::memset(address, value, bytes);
}

void CPB_MemFill16(void* address, uint16_t value, size_t count) {
  auto* p = static_cast<uint16_t*>(address);
  if (p)
    for (size_t i = 0; i < count; ++i)
      p[i] = value;
}

void CPB_MemFill32(void* address, uint32_t value, size_t count) {
  auto* p = static_cast<uint32_t*>(address);
  if (p)
    for (size_t i = 0; i < count; ++i)
      p[i] = value;
}

int CPB_MemCompare(const void* a, const void* b, size_t bytes) {
  if (!a || !b || !bytes)
    return 0;
  return std::memcmp(a, b, bytes);
}

void* CPB_HandleAlloc(size_t bytes, bool zeroFill) {
  return CPB_MemAlloc(bytes, zeroFill);
}

void* CPB_HandleRealloc(void* handle, size_t bytes, bool zeroFill) {
  return CPB_MemRealloc(handle, bytes, zeroFill);
}

void CPB_HandleFree(void* handle) {
  CPB_MemFree(handle);
}

size_t CPB_HandleSize(void* handle) {
  return handle ? malloc_usable_size(handle) : 0;
}

void* CPB_HandleLock(void* handle) {
  return handle;
}

bool CPB_HandleUnlock(void* handle) {
  return handle != nullptr;
}
