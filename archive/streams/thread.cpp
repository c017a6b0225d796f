#include "archive/streams/thread.h"

#include <system_error>

namespace basic {
namespace {
std::mutex& counter_lock() {
  static std::mutex m;
  return m;
}
std::mutex& raise_lock() {
  static std::mutex m;
  return m;
}
uint32_t gThreadCounter = 0;
}  // namespace

// ==== event ======================================================================================

void event::set() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fSignalled = true;
  }
  fCondition.notify_one();
}

void event::reset() {
  std::lock_guard<std::mutex> lock(fMutex);
  fSignalled = false;
}

void event::wait() {
  std::unique_lock<std::mutex> lock(fMutex);
  fCondition.wait(lock, [this] { return fSignalled; });
  fSignalled = false;
}

bool event::wait_unless(const std::atomic<bool>& stop) {
  std::unique_lock<std::mutex> lock(fMutex);
  fCondition.wait(lock, [&] { return fSignalled || stop.load(std::memory_order_acquire); });
  const bool was = fSignalled;
  fSignalled = false;
  return was;
}

// ==== thread =====================================================================================

thread::thread() {
  std::lock_guard<std::mutex> lock(counter_lock());
  fNumber = ++gThreadCounter;
}

thread::~thread() { join(); }

void thread::start(runnable* r) {
  if (fHandle.joinable()) fail<exception>("the thread is already running");
  fRunnable = r;
  fEnded.store(false, std::memory_order_release);
  try {
    fHandle = std::thread([this] { procedure(); });
  } catch (const std::system_error&) {
    fail<exception>("cannot create a thread");
  }
}

void thread::join() {
  if (fHandle.joinable()) fHandle.join();
}

void thread::raise_carried() {
  std::lock_guard<std::mutex> lock(raise_lock());
  if (fCarried) fCarried->raise();
}

void thread::procedure() {
  cloneable_exception* captured = nullptr;
  try {
    fRunnable->run();
  } catch (...) {
    captured = capture_current_exception();
  }
  if (captured) fCarried.reset(captured);
  fEnded.store(true, std::memory_order_release);
  if (fOnEnd) fOnEnd(fOnEndContext);
}

}  // namespace basic
