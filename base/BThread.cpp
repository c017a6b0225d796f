#include "base/BThread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {
std::atomic<int32_t> gAttachCount{0};
std::atomic<int64_t> gMainThreadId{0};

int64_t current_thread_id() {
  return static_cast<int64_t>(syscall(SYS_gettid));
}
}  // namespace

BThread::BThread(bool detached, uint64_t stackSize) : fDetached(detached), fStackSize(stackSize) {}

BThread::~BThread() {
  fFinished.store(true);
}

bool BThread::Start() {
  // One thread per object at a time: a second start would lose the first thread's handle.
  if (fHasThread.load())
    return false;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0)
    return false;
  pthread_attr_setdetachstate(&attr, fDetached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
  if (fStackSize != 0)
    pthread_attr_setstacksize(&attr, static_cast<size_t>(fStackSize));
  fFinished.store(false);
  fHasThread.store(true);
  const bool detached = fDetached;
  pthread_t tid;
  const int rc = pthread_create(&tid, &attr, &BThread::ThreadRoutine, this);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    fHasThread.store(false);
    return false;
  }
  // A detached thread may already have deleted this object; the thread records its own id.
  if (!detached)
    fTid.store(tid);
  return true;
}

void BThread::Join() {
  if (!fHasThread.load() || fDetached)
    return;
  pthread_join(fTid.load(), nullptr);
  fHasThread.store(false);
}

bool BThread::IsCurrentThread() const {
  if (!fHasThread.load())
    return false;
  return pthread_equal(pthread_self(), fTid.load()) != 0;
}

void BThread::Sleep(uint32_t milliseconds) {
  timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void* BThread::ThreadRoutine(void* arg) {
  auto* thread = static_cast<BThread*>(arg);
  if (!thread)
    return nullptr;
  thread->fTid.store(pthread_self());
  thread->Run();
  // At least one step, even when Run asked to stop; the stop flag is read only between steps,
  // so a step in progress always completes.
  do {
    if (!thread->RunStep())
      thread->fStop.store(true);
  } while (!thread->fStop.load());
  Cleanup(thread);
  return nullptr;
}

void BThread::Cleanup(BThread* thread) {
  if (!thread)
    return;
  thread->OnExit();
  thread->fFinished.store(true);
  if (thread->fDetached)
    delete thread;
}

void BThreadProcessAttach() {
  if (gAttachCount.fetch_add(1) == 0)
    gMainThreadId.store(current_thread_id());
}

void BThreadProcessDetach() {
  if (gAttachCount.load() > 0)
    gAttachCount.fetch_sub(1);
}

bool BIsMainThread() {
  return gMainThreadId.load() == current_thread_id();
}

int32_t BGetProcessorCount() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int32_t>(n) : 1;
}
