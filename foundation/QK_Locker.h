#pragma once
// Locks of the main program: the recursive mutex every lockable object owns, its scoped holder, a
// re-entrancy guard and named mutexes shared between processes.

#include <memory>
#include <mutex>

// The mutex behind QK_Locker. Like the Windows mutex it replaces, a thread that holds it may take
// it again and must release it as often.
using QK_Mutex = std::recursive_mutex;

// Owns one unnamed mutex, not held after construction. Objects embed it by value or own it.
class QK_Locker {
public:
  QK_Locker() = default;
  virtual ~QK_Locker() = default;
  QK_Locker(const QK_Locker&) = delete;
  QK_Locker& operator=(const QK_Locker&) = delete;

  // Waits without limit.
  void Lock() { fMutex.lock(); }
  void Unlock() { fMutex.unlock(); }
  // The mutex itself, for QK_LockHolder.
  QK_Mutex* Mutex() { return &fMutex; }

private:
  QK_Mutex fMutex;
};

// Holds a mutex for a scope. A null mutex is neither waited for nor released, and a mutex is
// released only when this holder took it.
class QK_LockHolder {
public:
  explicit QK_LockHolder(QK_Mutex* mutex) : fMutex(mutex), fHeld(false) {
    if (fMutex) {
      fMutex->lock();
      fHeld = true;
    }
  }
  explicit QK_LockHolder(QK_Locker& locker) : QK_LockHolder(locker.Mutex()) {}
  ~QK_LockHolder() { Release(); }
  QK_LockHolder(const QK_LockHolder&) = delete;
  QK_LockHolder& operator=(const QK_LockHolder&) = delete;

  // Releases early; the end of the scope then does nothing.
  void Release() {
    if (fHeld && fMutex)
      fMutex->unlock();
    fHeld = false;
  }
  bool IsHeld() const { return fHeld; }

private:
  QK_Mutex* fMutex;
  bool fHeld;
};

// Re-entrancy guard: the guarded function returns at once when Entered() is false; otherwise the
// flag stays set until the guard's scope ends, also on unwinding.
//
//   QK_ScopedFlag guard(fUpdating);
//   if (!guard.Entered()) return;
class QK_ScopedFlag {
public:
  explicit QK_ScopedFlag(bool& flag) : fFlag(flag), fEntered(!flag) {
    if (fEntered)
      fFlag = true;
  }
  ~QK_ScopedFlag() { Restore(); }
  QK_ScopedFlag(const QK_ScopedFlag&) = delete;
  QK_ScopedFlag& operator=(const QK_ScopedFlag&) = delete;

  bool Entered() const { return fEntered; }
  void Restore() {
    if (fEntered)
      fFlag = false;
    fEntered = false;
  }

private:
  bool& fFlag;
  bool fEntered;
};

class QK_NamedMutex;
// Opens the named mutex; *alreadyExisted (when given) tells whether another handle of that name
// was open, in this or another process. Caller owns the result; null on failure.
[[nodiscard]] QK_NamedMutex* QK_CreateNamedMutex(const char* name, bool* alreadyExisted = nullptr);

// A mutex with a name, shared by every process of the user that opens the same name: a lock file
// in $XDG_RUNTIME_DIR (else a private folder below the temporary folder). The file stays locked
// shared while any handle is open; deleting the handle closes it.
class QK_NamedMutex {
public:
  ~QK_NamedMutex();
  QK_NamedMutex(const QK_NamedMutex&) = delete;
  QK_NamedMutex& operator=(const QK_NamedMutex&) = delete;

private:
  friend QK_NamedMutex* QK_CreateNamedMutex(const char* name, bool* alreadyExisted);
  explicit QK_NamedMutex(int fd) : fFd(fd) {}
  int fFd;
};

// Number of processors online, at least 1; computed once.
[[nodiscard]] int QK_ProcessorCount();
