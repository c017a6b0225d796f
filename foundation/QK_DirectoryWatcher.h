#pragma once
// QK_DirectoryWatcher: tells handlers when a file they depend on was changed by someone else.
// A registrant names a handler, a message code, a user-data pointer and a file path; when the
// file's modification time moves forward (or its size, inode or change time changes at the same
// time), the handler gets a QK_Message with that code on the main thread, holding "path" (the
// changed file), "UserData" and "handler". The program's own writes stay unreported while their path is on the ignore list.
//
// One watcher per process, with one thread that reads the kernel's change notices (inotify) for
// every watched folder; reports reach the main thread through its queue, and only while the main
// window exists.

#include <atomic>
#include <cstdint>

class QK_Handler;

class QK_DirectoryWatcher {
public:
  // The watcher; the first call makes it and starts its thread.
  static QK_DirectoryWatcher* Shared();

  // Registers for changes of the file at path. A registered folder also reports when entries are
  // made, removed or renamed inside it (its own modification time moves). Registering the same
  // handler, code, data and path again counts one more use of the same registration.
  void WatchFile(QK_Handler* handler, int32_t code, void* userData, const char* path);
  // With a path: one use fewer of that registration; also, with includeSubfolders, removes the
  // registration of every watched folder below path from its parent's watch. Without a path:
  // removes every registration of handler, code and data. A folder left without registrations
  // stops being watched.
  void StopWatching(QK_Handler* handler, int32_t code, void* userData, const char* path,
                    bool includeSubfolders);
  // Removes every registration of the handler; a handler calls it before it is destroyed.
  // Reports already on their way to it are dropped.
  void RemoveView(QK_Handler* handler);
  // Bracket a write by the program itself: changes of the path are not reported in between, and
  // StopIgnoringPath takes the file's new time as known.
  void IgnorePath(const char* path);
  void StopIgnoringPath(const char* path);

  // Waits until the watcher thread has handled every request and every change notice that came
  // before the call, reporting writes still waiting for their writer's close at once (tests use
  // it instead of sleeping).
  void Flush();
  // Number of folders watched.
  int32_t CountFolderWatches() const;

  // While false, changes are read but not reported. Callers clear it around operations of their
  // own and restore the previous value.
  std::atomic<bool> fEnabled{true};

private:
  struct Impl;
  QK_DirectoryWatcher();

  Impl* fImpl;  // lives as long as the process, as the watcher does
};
