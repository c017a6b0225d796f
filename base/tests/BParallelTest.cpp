#include "base/BParallel.h"

#include "base/BThread.h"

#include <catch2/catch.hpp>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Record {
  std::mutex lock;
  std::vector<int> hits;
  std::set<std::thread::id> threads;
  int mismatches = 0;
};

void visit(void* item, void* data, int32_t index) {
  auto* record = static_cast<Record*>(data);
  std::lock_guard<std::mutex> guard(record->lock);
  ++record->hits[static_cast<size_t>(index)];
  // Catch assertions are not thread-safe: count, check on the calling thread.
  if (*static_cast<int*>(item) != index)
    ++record->mismatches;
  record->threads.insert(std::this_thread::get_id());
}

}  // namespace

TEST_CASE("parallel for-each visits every item exactly once", "[base]") {
  for (int32_t items : {0, 2, 100}) {
    for (int32_t threads : {-3, 0, 1, 4, 8}) {  // 0 or less: one worker per processor
      CAPTURE(items, threads);
      std::vector<int> values(static_cast<size_t>(items));
      BVoidPtrArray source;
      for (int32_t i = 0; i < items; ++i) {
        values[static_cast<size_t>(i)] = i;
        source.AddItem(&values[static_cast<size_t>(i)]);
      }
      Record record;
      record.hits.assign(static_cast<size_t>(items), 0);
      {
        BThreadedVoidPtrArray view(source);
        CHECK(view.Count() == items);
        view.ForEachParallel(&visit, &record, threads);
      }
      CHECK(record.mismatches == 0);
      for (int hit : record.hits)
        CHECK(hit == 1);
      const size_t workers = static_cast<size_t>(threads <= 0 ? BGetProcessorCount() : threads);
      CHECK(record.threads.size() <= std::min(workers, static_cast<size_t>(items)));
      CHECK_FALSE(record.threads.count(std::this_thread::get_id()));
      // The view leaves the source untouched.
      CHECK(source.Count() == items);
      for (int32_t i = 0; i < items; ++i)
        CHECK(source.ItemAt(i) == &values[static_cast<size_t>(i)]);
    }
  }
}
