// Worker threads and events of the archive library. A worker runs a basic::runnable; whatever
// escapes it is captured (see basic::capture_current_exception) and raised again on the thread
// that joins the worker. Events are auto-reset: one `set` releases one `wait`, and setting an
// event that is already set is not counted.
#pragma once

#include "archive/streams/exception.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace basic {

class runnable {
 public:
  virtual ~runnable() = default;
  virtual void run() = 0;
};

// An auto-reset event, created non-signalled.
class event {
 public:
  void set();
  void reset();
  // Waits until the event is set and clears it.
  void wait();
  // Waits until the event is set (and clears it) or *stop becomes true (set() after storing it
  // wakes the wait). Returns false when it returned because of stop with the event not set.
  bool wait_unless(const std::atomic<bool>& stop);

 private:
  std::mutex fMutex;
  std::condition_variable fCondition;
  bool fSignalled = false;
  // Mirrors fSignalled so that a waiter can spin briefly before it sleeps: hand-overs between an
  // owner and its worker are short, and a sleep and wake-up costs far more.
  std::atomic<bool> fHint{false};
};

// The worker-thread record, embedded in its owner. Not copyable.
class thread {
 public:
  thread();
  thread(const thread&) = delete;
  thread& operator=(const thread&) = delete;
  // Joins a thread still running and deletes the carried exception.
  ~thread();

  // Runs r->run() on a new thread. Raises "the thread is already running" while a thread exists
  // that was not joined, "cannot create a thread" when the system refuses.
  void start(runnable* r);
  // Waits for the thread to end (nothing when none was started).
  void join();
  // Raises the carried exception, if any, under the library-wide raise lock. It stays carried.
  void raise_carried();
  bool has_handle() const { return fHandle.joinable(); }
  // True once run() has returned or raised; set before `on_end` runs.
  bool ended() const { return fEnded.load(std::memory_order_acquire); }
  const cloneable_exception* carried() const { return fCarried.get(); }
  uint32_t number() const { return fNumber; }
  // Called on the worker right after run() ends (also after a failure); used to wake waiters.
  void set_on_end(void (*hook)(void*), void* context) {
    fOnEnd = hook;
    fOnEndContext = context;
  }

 private:
  void procedure();

  uint32_t fNumber;
  runnable* fRunnable = nullptr;
  std::thread fHandle;
  std::unique_ptr<cloneable_exception> fCarried;
  std::atomic<bool> fEnded{false};
  void (*fOnEnd)(void*) = nullptr;
  void* fOnEndContext = nullptr;
};

}  // namespace basic
