// BThread - the engine's worker thread over POSIX threads, with process-wide thread queries.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

// A worker: override Run (once) and/or RunStep (repeated while it returns true). A detached
// thread deletes its object when it ends; a joinable one is deleted by its owner after Join.
class BThread {
public:
  // stackSize 0 uses the thread library's default.
  explicit BThread(bool detached = false, uint64_t stackSize = 0);
  virtual ~BThread();

  virtual void Run() {}
  // Called again and again after Run until it returns false or a stop is requested.
  virtual bool RunStep() { return false; }
  // Runs on the worker thread as its last act.
  virtual void OnExit() {}

  // Creates the thread. False when the thread library refuses, or when the object already has
  // a thread that was not joined; Join is then a no-op.
  [[nodiscard]] bool Start();
  void RequestStop() { fStop.store(true); }
  // Sets the stop flag only: no signal is sent; the thread ends after its current step.
  void Kill() { RequestStop(); }
  // Waits for the thread to end; returns at once when it never started.
  void Join();

  bool IsStopRequested() const { return fStop.load(); }
  bool IsDetached() const { return fDetached; }
  bool IsFinished() const { return fFinished.load(); }
  // False before Start; else whether the caller runs on this object's thread.
  bool IsCurrentThread() const;
  // The thread's id; 0 before a successful Start and after Join.
  pthread_t Handle() const { return fHasThread.load() ? fTid.load() : pthread_t(); }

  static void Sleep(uint32_t milliseconds);

private:
  static void* ThreadRoutine(void* arg);
  static void Cleanup(BThread* thread);

  std::atomic<pthread_t> fTid{};
  std::atomic<bool> fHasThread{false};
  std::atomic<bool> fStop{false};
  std::atomic<bool> fFinished{false};
  bool fDetached;
  uint64_t fStackSize;
};

// First attach records the calling thread as the main thread; the engine's universe attaches
// once when created and detaches when destroyed.
void BThreadProcessAttach();
void BThreadProcessDetach();
bool BIsMainThread();
// BCurrentThreadId (the operating system's id of the calling thread) is declared in
// base/BString.h, whose buffers record their owner thread with it.
// Processors the system reports (at least 1).
int32_t BGetProcessorCount();
