// BFileReplacement - the one way to write a user's file: every save of the program and the
// engine goes through it.
//
// Open prepares the new content of a path; Commit makes it the file. A regular file is written
// to a temporary in its own folder (a short name, so names up to the longest the folder allows
// work) and renamed over the old one only after the bytes are on the disk; the folder is synced
// after the rename. The replacement keeps what the user set up around the file:
//   - a symbolic link is followed to its final target, which is replaced; the link stays,
//   - the old file's mode (and its owner and group, where the process may set them) carry over;
//     a new file gets 0666 less the umask,
//   - a file with a second hard link, or one in a folder the user may not write, is rewritten in
//     place at Commit, so every name sees the new content (until Commit the old content stays
//     whole; the new content waits in a scratch file),
//   - anything that is not a regular file (a named pipe, a device) is written in place.
// A folder and a file the user may not write are refused at Open. Abort, or destruction without
// Commit, removes the temporary and leaves the old file untouched.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

class BFileReplacement {
 public:
  BFileReplacement() = default;
  // Abort() unless committed.
  ~BFileReplacement();
  BFileReplacement(const BFileReplacement&) = delete;
  BFileReplacement& operator=(const BFileReplacement&) = delete;

  // Opens a replacement for path (UTF-8). False with Error() set: EISDIR for a folder, EACCES
  // (or EROFS) for a target the real user may not write, ENOENT for a missing folder, ELOOP for
  // a circle of links. Reopening first aborts what is open.
  [[nodiscard]] bool Open(const char* path);
  // Before writing: the mode of the file when the target does not exist yet (a copy takes its
  // source's). Ignored for an existing target, which keeps its own.
  void SetNewFileMode(mode_t mode);

  bool IsOpen() const { return fFd >= 0; }
  // The descriptor to write through; owned by the replacement (a caller that needs its own
  // closes a dup()). -1 when not open.
  int Descriptor() const { return fFd; }
  // A stdio stream over the descriptor, made on the first call ("w+b" when readable and the
  // target can be read back, else "wb"); owned by the replacement. Null when not open.
  FILE* Stream(bool readable = false);
  // A new stream of the same kind over a duplicate of the descriptor; the caller closes it
  // before Commit. Null, and the replacement failed, when none can be made.
  FILE* NewStream(bool readable = false);
  // Writes all count bytes (after what the stream holds). False, and the replacement failed,
  // when they could not be written.
  bool Write(const void* bytes, size_t count);
  // Marks the replacement failed with errno value code (a write of the caller's own that
  // failed): Commit then refuses. The first failure is kept.
  void Fail(int code);

  // Makes the written bytes the file: flushes the stream, syncs the file, renames it into place
  // and syncs the folder. False with Error() set when any step failed (the old file is then
  // untouched, except in place, where the bytes already went out). Closes in every case.
  [[nodiscard]] bool Commit();
  // Drops the replacement; nothing happens when none is open.
  void Abort();

  // The errno value of the first failure; 0 when none.
  int Error() const { return fError; }
  // The file the replacement stands for: the path with its links followed.
  const std::string& Target() const { return fTarget; }
  // True when the bytes go straight into the target (a named pipe or a device).
  bool InPlace() const { return fInPlace; }

 private:
  bool Refuse(int code);
  bool CopyIntoTarget();
  void CloseAll();

  std::string fTarget;
  std::string fTemporary;  // empty when writing in place
  int fFd = -1;
  FILE* fStream = nullptr;
  int fError = 0;
  bool fInPlace = false;
  bool fRewriteTarget = false;  // a hard-linked target: copied into at Commit
  bool fExisted = false;
};

// Copies the regular file from over to through a replacement. A new to gets from's mode. False
// with *error (when given) set to the errno value of the failing step.
[[nodiscard]] bool BReplaceWithCopy(const char* from, const char* to, int* error = nullptr);

// The process's file-creation mask, read without changing it.
mode_t BCurrentUmask();
