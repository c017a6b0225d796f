#pragma once
// The one entry through which every worker thread of the main program starts.

#include <memory>

// Thread priorities, as the starters name them. Raising a priority needs rights the program does
// not have, so only the lower ones change anything.
enum : int {
  QK_THREAD_PRIORITY_LOWEST = -2,
  QK_THREAD_PRIORITY_BELOW_NORMAL = -1,
  QK_THREAD_PRIORITY_NORMAL = 0,
};

using QK_ThreadFunction = int (*)(void* argument);

class QK_ThreadState;
struct QK_ThreadStartRecord;

// A handle to a started thread, for starters that wait for their worker to end. The thread itself
// is detached: dropping every handle neither waits nor stops it.
class QK_ThreadHandle {
public:
  QK_ThreadHandle() = default;
  bool IsValid() const { return fState != nullptr; }
  // True once the thread's function has returned (and for an invalid handle).
  [[nodiscard]] bool HasEnded() const;
  // Waits until the function has returned or the time has passed (negative: no limit). True when
  // the thread has ended.
  bool Wait(int milliseconds = -1) const;

private:
  friend int QK_ThreadStart(QK_ThreadStartRecord* record);
  friend bool QK_StartThread(QK_ThreadFunction, void*, int, QK_ThreadHandle*);
  std::shared_ptr<QK_ThreadState> fState;
};

// The start record: allocated by the starter, owned by the thread once started.
struct QK_ThreadStartRecord {
  QK_ThreadHandle thread;
  QK_ThreadFunction function = nullptr;
  void* argument = nullptr;
  int priority = QK_THREAD_PRIORITY_NORMAL;
};

// The body of every worker: sets its priority, calls function(argument), marks the handle ended
// and deletes the record. Returns 0.
int QK_ThreadStart(QK_ThreadStartRecord* record);

// Starts function(argument) on a new detached thread through QK_ThreadStart. The handle, when
// asked for, lets the starter wait for the end. False when no thread could be made (the record is
// then freed and nothing runs).
bool QK_StartThread(QK_ThreadFunction function, void* argument,
                    int priority = QK_THREAD_PRIORITY_NORMAL, QK_ThreadHandle* handle = nullptr);
