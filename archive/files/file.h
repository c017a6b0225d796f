// The byte channel over an operating-system file on which every archive stream stands, and the
// small file-system layer of the archive library. Paths are UTF-8 with '/' separators.
#pragma once

#include "archive/streams/stream.h"

#include <string>

class BFileReplacement;

namespace fs {

// A failing file operation: the short message, the path and the system's error code and text.
class filesystem_exception : public nio::exception {
 public:
  // code 0 takes the thread's last system error (errno).
  filesystem_exception(const char* message, const std::string& path, int code);
  filesystem_exception* clone() const override { return new filesystem_exception(*this); }
  [[noreturn]] void raise() const override { throw *this; }
  // "<message> (<path>) <code> <system text>", built on first request.
  const char* what() const noexcept override;
  const std::string& path() const { return fPath; }
  int code() const { return fCode; }

 private:
  std::string fPath;
  int fCode;
  mutable std::string fText;
};

// Open modes of open_file.
enum open_mode : int {
  kReadShared = 1,     // read an existing file; others may read and write it
  kReadWrite = 2,      // read and write an existing file
  kCreateNew = 3,      // read and write a new file; fails when it exists
  kCreateAlways = 4,   // read and write, created or truncated
  kReadAny = 5,        // read an existing file or directory
  kWriteAny = 6,       // write an existing file or directory
};

constexpr int kInvalidHandle = -1;

class file : public nio::channel {
 public:
  file() = default;
  // Closes the handle when open.
  ~file() override;

  const std::string& path() const { return fPath; }
  void set_path(const std::string& path) { fPath = path; }
  int handle() const { return fHandle; }
  // Takes over a handle from open_file (a handle already held is closed first).
  void set_handle(int handle);
  // Opens path in the given mode (see open_file) and keeps the handle.
  void open_path(const std::string& path, int mode);
  // Creates the file at path() for a new archive: makes missing parent directories, and when the
  // name is refused retries under its escaped form. Returns whether the path had to be escaped;
  // raises "cannot create" (path unchanged, channel closed) when both attempts fail. Given a
  // replacement (not owned), the file is opened through it, and the old file stays until the
  // caller commits it; else it is created (or truncated) in place.
  bool create(BFileReplacement* replacement = nullptr);
  // True once a write failed: what went out is not the whole of what was written.
  bool write_failed() const { return fWriteFailed; }
  bool is_open() const { return fHandle != kInvalidHandle; }

  // One system read; 0 at the end. Raises "cannot read".
  uint64_t do_read(void* buffer, uint64_t count) override;
  // Writes all count bytes. Raises "cannot write".
  void write(const void* buffer, uint64_t count) override;
  // Raises "cannot determine the size" (also when closed).
  int64_t size() override;
  // The system file offset; all ones while closed. Raises "cannot get position".
  uint64_t tell() override;
  // False while closed or when the system refuses; discards the pushback on success.
  bool seek(uint64_t offset) override;
  bool truncate(uint64_t length) override;

 private:
  std::string fPath;
  int fHandle = kInvalidHandle;
  bool fWriteFailed = false;
};

// True when something (file or directory) exists at path.
bool exists(const std::string& path);
// The form of path handed to the system. Linux has no length prefix: path unchanged.
std::string long_path(const std::string& path);
// Opens path in a mode of open_mode. A mode outside 1-6 raises nio::exception "unknown file open
// mode". On failure modes 3 and 4 return kInvalidHandle, the others raise "cannot open file".
int open_file(const std::string& path, int mode);
// Creates every missing directory above path, top down.
void make_parent_directories(const std::string& path);
bool create_directory(const std::string& path);
// Replaces bytes that file systems refuse in a name by hexadecimal digits in brackets, per
// component ("a:b" -> "a[3a]b"), and drops trailing spaces of the whole path.
std::string escape_path(const std::string& path);

}  // namespace fs
