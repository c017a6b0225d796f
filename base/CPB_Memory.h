// The CPB library's counted memory and the process-wide globals record that keeps its books:
// the bytes held, an optional budget with a purge callback, a notify callback and 32 user slots.
// The record is attached when the engine library loads and once more by the first universe.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct CPB_GlobalsOSData;

using CPB_PurgeCallback = bool (*)(int64_t excess);
using CPB_NotifyCallback = void (*)();

struct CPB_GlobalsSlot {
  uint8_t used;
  void* value;
};

// The globals record. Created by the first attach (general allocator, not counted); after the
// last detach it is emptied and kept for the next attach, so a reader that found it through
// CPB_GetGlobals never meets freed memory.
class CPB_GlobalsData {
 public:
  CPB_GlobalsData() { Clear(); }
  virtual ~CPB_GlobalsData() { Clear(); }
  CPB_GlobalsData(const CPB_GlobalsData&) = delete;
  CPB_GlobalsData& operator=(const CPB_GlobalsData&) = delete;
  // Every field back to zero.
  void Clear();

  CPB_GlobalsOSData* osData;
  std::atomic<int64_t> memUsed;  // never below 0
  uint64_t memLimit;             // 0: no budget
  CPB_PurgeCallback purgeCallback;
  uint8_t purgeBusy;
  CPB_NotifyCallback notifyCallback;
  uint8_t notifyBusy;
  uint64_t attachCount;
  CPB_GlobalsSlot slots[32];
};

// ---- Globals. Attach, share and detach take the process-wide lock; lookups do not.
// Always 1: a process has at most one live record.
int32_t CPB_CurrentTaskId();
CPB_GlobalsData* CPB_GetGlobals();
bool CPB_GlobalsExist();
// Creates the record or counts one more attach. False when the task table is full.
[[nodiscard]] bool CPB_GlobalsAttach();
// Attach; on the first attach stores each argument that is not zero or null.
[[nodiscard]] bool CPB_GlobalsAttachWith(uint32_t limit, CPB_PurgeCallback purge,
                                         CPB_NotifyCallback notify);
// Makes another module's record the current one (or counts an attach on the current one).
[[nodiscard]] bool CPB_GlobalsShare(CPB_GlobalsData* record);
// One attach less; the last one retires the record. False when there is none.
bool CPB_GlobalsDetach();
bool CPB_GlobalsRelease();
// Library load and unload.
[[nodiscard]] bool CPB_GlobalsStartup();
bool CPB_GlobalsShutdown();
bool CPB_SetNotifyCallback(CPB_NotifyCallback callback);
// Calls the notify callback unless it is running already. False without record or callback.
bool CPB_Notify();

// ---- User slots, index 0..31. False, 0 or null without a record.
bool CPB_SlotReserve(uint32_t index);
uint8_t CPB_SlotIsUsed(uint32_t index);
uint32_t CPB_SlotCount();
bool CPB_SlotRelease(uint32_t index);
void* CPB_SlotGet(uint32_t index);
bool CPB_SlotSet(uint32_t index, void* value);

// ---- Counted memory. Blocks are counted at the size the heap reports for them; a block from
// CPB_MemAlloc or CPB_MemRealloc goes back through CPB_MemFree only. Any thread may call these.
// Null on failure. The budget check runs first but never refuses the allocation.
[[nodiscard]] void* CPB_MemAlloc(size_t bytes, bool zeroFill);
// Null block: null, nothing allocated. Null on failure, the old block then staying valid and
// counted. With zeroFill the grown tail reads as zeros.
[[nodiscard]] void* CPB_MemRealloc(void* block, size_t bytes, bool zeroFill);
void CPB_MemFree(void* block);
// The block must be live.
size_t CPB_MemSize(void* block);
void* CPB_MemClear(void* address, size_t bytes);
void CPB_MemFill(void* address, uint8_t value, size_t bytes);
void CPB_MemFill16(void* address, uint16_t value, size_t count);
void CPB_MemFill32(void* address, uint32_t value, size_t count);
// Unsigned byte order: negative, 0 or positive; 0 when either address is null.
int CPB_MemCompare(const void* a, const void* b, size_t bytes);
// Movable handles: on this platform a handle is its block, and locking gives its address.
[[nodiscard]] void* CPB_HandleAlloc(size_t bytes, bool zeroFill);
[[nodiscard]] void* CPB_HandleRealloc(void* handle, size_t bytes, bool zeroFill);
void CPB_HandleFree(void* handle);
size_t CPB_HandleSize(void* handle);
void* CPB_HandleLock(void* handle);
bool CPB_HandleUnlock(void* handle);

// ---- Accounting and budget. Without a record nothing is counted.
void CPB_MemAddUsage(int64_t delta);
// True when n more bytes stay within the budget, or when the purge callback freed the excess.
bool CPB_MemCheckBudget(int64_t n);
// Asks the purge callback to free excess bytes; true only when it really did.
bool CPB_MemPurge(int64_t excess);
int64_t CPB_MemOverBudget();
bool CPB_SetMemoryBudget(CPB_PurgeCallback purge, uint32_t limit);
// The record's memUsed, 0 without a record.
int64_t CPB_MemInUse();

// Base of the CPB heap objects: their storage is counted memory, and a refused allocation
// gives a null object without running the constructor.
class CPB_BaseObject {
 public:
  static void* operator new(size_t bytes) noexcept { return CPB_MemAlloc(bytes, false); }
  static void operator delete(void* block) { CPB_MemFree(block); }
};
