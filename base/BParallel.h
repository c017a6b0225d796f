// Parallel for-each: a function runs over every item of a pointer list on several BThread
// workers. Each worker takes the next unprocessed index from one shared atomic counter, so fast
// and slow items balance out; the call returns when every item has been processed.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/BPtrArray.h"

// Called with an item, the user data and the item's index; runs on several threads at once, so
// it must not change the list and may use the data only in thread-safe ways.
using BParallelFunction = void (*)(void* item, void* data, int32_t index);

struct BParallelJob {
  BParallelFunction function = nullptr;
  int32_t count = 0;
  std::atomic<int32_t>* counter = nullptr;  // set by BRunParallelJob
  void** items = nullptr;
  void* data = nullptr;
  int32_t threadCount = 0;
};

// Runs the job on min(count, threadCount) workers with 1 MiB stacks and waits for them (a
// threadCount of 0 or less: one worker per processor). A
// worker that cannot be started leaves its share to the others; with none started the calling
// thread does the work itself.
void BRunParallelJob(BParallelJob* job);

// A view of another array's items (the source must outlive it and stay unchanged meanwhile).
class BThreadedVoidPtrArray : public BVoidPtrArray {
public:
  explicit BThreadedVoidPtrArray(const BVoidPtrArray& source);
  ~BThreadedVoidPtrArray() override;
  BThreadedVoidPtrArray(const BThreadedVoidPtrArray&) = delete;
  BThreadedVoidPtrArray& operator=(const BThreadedVoidPtrArray&) = delete;

  // threadCount 0 means one worker per processor.
  void ForEachParallel(BParallelFunction function, void* data, int32_t threadCount);

private:
  void** fOwnItems;
  int32_t fOwnCapacity;
};
