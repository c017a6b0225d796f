// Helpers shared by the two halves of BFileSearch.
#pragma once

#include "base/BFileSearch.h"

#include <cstdarg>
#include <cstdint>

// Writes a formatted trace to the search log while the debug mode is on.
void BFileSearchLogf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True when a search path of entryKind serves a request of requestKind.
bool BFileSearchEntryServes(int32_t entryKind, int32_t requestKind);
// True for the entry that ends a scan of the list (null or of the invalid kind).
bool BFileSearchListEnded(const BFileSearch::BSearchPath* entry);

// The lock of the process-wide search state. Parallel loaders and render threads (movie and
// texture sources) search at once, so every stage holds it. It is recursive, because the stages
// call each other, and it is let go while the host's locate handler runs, so that a handler that
// waits for another thread that searches cannot deadlock.
class BFileSearchLock {
 public:
  static void Lock();
  static void Unlock();
  // Lets go of every level the calling thread holds; returns them for Resume.
  static int32_t Suspend();
  static void Resume(int32_t levels);
};

class BFileSearchGuard {
 public:
  BFileSearchGuard() { BFileSearchLock::Lock(); }
  ~BFileSearchGuard() { BFileSearchLock::Unlock(); }
  BFileSearchGuard(const BFileSearchGuard&) = delete;
  BFileSearchGuard& operator=(const BFileSearchGuard&) = delete;
};
