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

namespace {
constexpr int kSpins = 4000;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}
}  // namespace

void event::set() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fSignalled = true;
    fHint.store(true, std::memory_order_release);
  }
  fCondition.notify_one();
}

void event::reset() {
  std::lock_guard<std::mutex> lock(fMutex);
  fSignalled = false;
  fHint.store(false, std::memory_order_release);
}

void event::wait() {
  for (int i = 0; i < kSpins && !fHint.load(std::memory_order_acquire); ++i) cpu_relax();
  std::unique_lock<std::mutex> lock(fMutex);
  fCondition.wait(lock, [this] { return fSignalled; });
  fSignalled = false;
  fHint.store(false, std::memory_order_release);
}

bool event::wait_unless(const std::atomic<bool>& stop) {
  for (int i = 0; i < kSpins && !fHint.load(std::memory_order_acquire) &&
                  !stop.load(std::memory_order_acquire);
       ++i)
    cpu_relax();
  std::unique_lock<std::mutex> lock(fMutex);
  fCondition.wait(lock, [&] { return fSignalled || stop.load(std::memory_order_acquire); });
  const bool was = fSignalled;
  fSignalled = false;
  fHint.store(false, std::memory_order_release);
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
