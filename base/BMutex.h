// BCriticalSection, BMutex, BSemaphore - the engine's locks. Mutexes and critical sections are
// recursive: a thread that holds one may take it again and must release it as often.
#pragma once

#include <semaphore.h>

#include <memory>
#include <mutex>

class BCriticalSection {
public:
  void Enter() { fMutex.lock(); }
  void Leave() { fMutex.unlock(); }

private:
  std::recursive_mutex fMutex;
};

class BMutex {
public:
  BMutex();
  virtual ~BMutex();
  BMutex(const BMutex&) = delete;
  BMutex& operator=(const BMutex&) = delete;

  // Waits without a time limit. False only for a closed mutex.
  bool Lock();
  // Takes the mutex when no other thread holds it; never waits.
  [[nodiscard]] bool TryLock();
  void Unlock();
  // Replaces the mutex by a new one (the old one must not be held).
  void Create();
  // Releases the mutex; Lock and TryLock then answer false.
  void Close();

private:
  std::unique_ptr<std::recursive_timed_mutex> fHandle;
};

// Holds a BMutex for a scope.
class BMutexLocker {
public:
  explicit BMutexLocker(BMutex& mutex) : fMutex(mutex), fHeld(mutex.Lock()) {}
  ~BMutexLocker() {
    if (fHeld)
      fMutex.Unlock();
  }
  BMutexLocker(const BMutexLocker&) = delete;
  BMutexLocker& operator=(const BMutexLocker&) = delete;

private:
  BMutex& fMutex;
  bool fHeld;
};

// A counting semaphore of this process.
class BSemaphore {
public:
  explicit BSemaphore(unsigned int initialCount = 0);
  virtual ~BSemaphore();
  BSemaphore(const BSemaphore&) = delete;
  BSemaphore& operator=(const BSemaphore&) = delete;

  // Re-initialises with a count; no thread may be waiting. 0, or -1 on failure.
  int Init(unsigned int count);
  int Post();
  // Waits until the count is above 0 and decrements it; resumes after signals.
  int Wait();
  // 0 and the count, or -1.
  int GetValue(int* count);

private:
  sem_t fSem;
};
