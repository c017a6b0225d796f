#include "base/BParallel.h"

#include <memory>
#include <vector>

#include "base/BThread.h"

namespace {

class DoForEachThread : public BThread {
public:
  explicit DoForEachThread(const BParallelJob& job) : BThread(false, 0x100000), fJob(job) {}
  void Run() override { RunItems(fJob); }

  static void RunItems(const BParallelJob& job) {
    for (int32_t i = job.counter->fetch_add(1) + 1; i < job.count; i = job.counter->fetch_add(1) + 1)
      job.function(job.items[i], job.data, i);
  }

private:
  BParallelJob fJob;
};

}  // namespace

void BRunParallelJob(BParallelJob* job) {
  if (!job || !job->function || job->count <= 0)
    return;
  // No positive count: one worker per processor.
  const int32_t threads = job->threadCount > 0 ? job->threadCount : BGetProcessorCount();
  const int32_t n = job->count < threads ? job->count : threads;
  std::atomic<int32_t> counter{-1};
  job->counter = &counter;
  std::vector<std::unique_ptr<DoForEachThread>> workers;
  workers.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    workers.push_back(std::make_unique<DoForEachThread>(*job));
  int32_t started = 0;
  for (auto& w : workers)
    if (w->Start())
      ++started;
  if (started == 0)
    DoForEachThread::RunItems(*job);
  for (auto& w : workers)
    w->Join();
  job->counter = nullptr;
}

BThreadedVoidPtrArray::BThreadedVoidPtrArray(const BVoidPtrArray& source) : BVoidPtrArray(8) {
  fOwnItems = fItems;
  fOwnCapacity = fCapacity;
  fItems = source.Items();
  fCount = source.Count();
  fCapacity = source.Count();
}

BThreadedVoidPtrArray::~BThreadedVoidPtrArray() {
  // The base destructor frees our own block, never the borrowed one.
  fItems = fOwnItems;
  fCapacity = fOwnCapacity;
  fCount = 0;
}

void BThreadedVoidPtrArray::ForEachParallel(BParallelFunction function, void* data,
                                            int32_t threadCount) {
  BParallelJob job;
  job.function = function;
  job.count = fCount;
  job.items = fItems;
  job.data = data;
  job.threadCount = threadCount == 0 ? BGetProcessorCount() : threadCount;
  BRunParallelJob(&job);
}
