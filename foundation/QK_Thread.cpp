#include "foundation/QK_Thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

class QK_ThreadState {
public:
  std::mutex fMutex;
  std::condition_variable fEnded;
  bool fDone = false;
};

bool QK_ThreadHandle::HasEnded() const {
  if (!fState)
    return true;
  std::lock_guard<std::mutex> lock(fState->fMutex);
  return fState->fDone;
}

bool QK_ThreadHandle::Wait(int milliseconds) const {
  if (!fState)
    return true;
  std::unique_lock<std::mutex> lock(fState->fMutex);
  if (milliseconds < 0) {
    fState->fEnded.wait(lock, [&] { return fState->fDone; });
    return true;
  }
  return fState->fEnded.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [&] { return fState->fDone; });
}

int QK_ThreadStart(QK_ThreadStartRecord* record) {
  if (record->priority < QK_THREAD_PRIORITY_NORMAL) {
    // Linux gives each thread its own nice value; below normal is a few steps nicer.
    const int nice = -record->priority * 5;
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
  }
  if (record->function)
    record->function(record->argument);
  if (record->thread.fState) {
    std::lock_guard<std::mutex> lock(record->thread.fState->fMutex);
    record->thread.fState->fDone = true;
    record->thread.fState->fEnded.notify_all();
  }
  delete record;
  return 0;
}

bool QK_StartThread(QK_ThreadFunction function, void* argument, int priority,
                    QK_ThreadHandle* handle) {
  auto* record = new QK_ThreadStartRecord;
  record->function = function;
  record->argument = argument;
  record->priority = priority;
  record->thread.fState = std::make_shared<QK_ThreadState>();
  // The handle is known before the thread runs, so nothing needs to hand it over later.
  QK_ThreadHandle started = record->thread;
  try {
    std::thread(QK_ThreadStart, record).detach();
  } catch (const std::system_error&) {
    delete record;
    return false;
  }
  if (handle)
    *handle = started;
  return true;
}
