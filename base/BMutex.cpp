#include "base/BMutex.h"

#include <cerrno>

BMutex::BMutex() : fHandle(std::make_unique<std::recursive_timed_mutex>()) {}

BMutex::~BMutex() = default;

bool BMutex::Lock() {
  if (!fHandle)
    return false;
  fHandle->lock();
  return true;
}

bool BMutex::TryLock() {
  return fHandle && fHandle->try_lock();
}

void BMutex::Unlock() {
  if (fHandle)
    fHandle->unlock();
}

void BMutex::Create() {
  fHandle = std::make_unique<std::recursive_timed_mutex>();
}

void BMutex::Close() {
  fHandle.reset();
}

BSemaphore::BSemaphore(unsigned int initialCount) {
  sem_init(&fSem, 0, initialCount);
}

BSemaphore::~BSemaphore() {
  sem_destroy(&fSem);
}

int BSemaphore::Init(unsigned int count) {
  sem_destroy(&fSem);
  return sem_init(&fSem, 0, count);
}

int BSemaphore::Post() {
  return sem_post(&fSem);
}

int BSemaphore::Wait() {
  int rc;
  while ((rc = sem_wait(&fSem)) != 0 && errno == EINTR) {
  }
  return rc;
}

int BSemaphore::GetValue(int* count) {
  if (!count)
    return -1;
  return sem_getvalue(&fSem, count);
}
