#include "archive/files/file.h"

#include "base/BFileReplacement.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {
namespace {
[[noreturn]] void fail_file(const char* message, const std::string& path, int code = 0) {
  throw filesystem_exception(message, path, code);
}

bool refused(unsigned char c) {
  return c < 0x20 || c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' ||
         c == '?' || c == '\\' || c == '|';
}
}  // namespace

// ==== filesystem_exception =======================================================================

filesystem_exception::filesystem_exception(const char* message, const std::string& path, int code)
    : nio::exception(message), fPath(path), fCode(code ? code : errno) {}

const char* filesystem_exception::what() const noexcept {
  if (fText.empty()) {
    try {
      char buf[256] = {};
      const char* sys = strerror_r(fCode, buf, sizeof buf);
      std::string text = sys ? std::string(sys).substr(0, 255) : std::string();
      while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == '.'))
        text.pop_back();
      fText = std::string(nio::exception::what()) + " (" + fPath + ") " + std::to_string(fCode) +
              " " + text;
    } catch (...) {
      return nio::exception::what();
    }
  }
  return fText.c_str();
}

// ==== file =======================================================================================

file::~file() {
  if (fHandle != kInvalidHandle) ::close(fHandle);
}

void file::set_handle(int handle) {
  if (fHandle != kInvalidHandle) ::close(fHandle);
  fHandle = handle;
  discard_pushback();
}

void file::open_path(const std::string& path, int mode) {
  fPath = path;
  set_handle(open_file(path, mode));
}

namespace {

// A new file at path, created in place or opened through the replacement; kInvalidHandle with
// errno set on failure.
int open_created(const std::string& path, BFileReplacement* replacement) {
  if (!replacement)
    return open_file(path, kCreateAlways);
  if (!replacement->Open(long_path(path).c_str())) {
    errno = replacement->Error();
    return kInvalidHandle;
  }
  const int h = ::dup(replacement->Descriptor());
  if (h < 0)
    replacement->Fail(errno);
  return h;
}

// Whether a refusal of a name may be one of the characters the file system does not take; a file
// the user may not write, or a folder, never moves to another name.
bool refused_name(int code) {
  return code != EACCES && code != EPERM && code != EROFS && code != EISDIR && code != ENOSPC;
}

}  // namespace

bool file::create(BFileReplacement* replacement) {
  const std::string original = fPath;
  fWriteFailed = false;
  make_parent_directories(fPath);
  int h = open_created(fPath, replacement);
  if (h != kInvalidHandle) {
    set_handle(h);
    return false;
  }
  int code = errno;
  const std::string escaped = escape_path(fPath);
  if (escaped != original && refused_name(code)) {
    h = open_created(escaped, replacement);
    code = errno;
  }
  if (h == kInvalidHandle) {
    fPath = original;
    fail_file("cannot create", original, code);
  }
  fPath = escaped;
  set_handle(h);
  return escaped != original;
}

uint64_t file::do_read(void* buffer, uint64_t count) {
  if (count == 0) return 0;
  if (fHandle == kInvalidHandle) fail_file("cannot read", fPath, EBADF);
  ssize_t n;
  do {
    n = ::read(fHandle, buffer, count > 0x40000000 ? 0x40000000 : count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) fail_file("cannot read", fPath);
  fPosition += uint64_t(n);
  return uint64_t(n);
}

void file::write(const void* buffer, uint64_t count) {
  if (count == 0) return;
  if (fHandle == kInvalidHandle) fail_file("cannot write", fPath, EBADF);
  const char* p = static_cast<const char*>(buffer);
  while (count > 0) {
    const ssize_t n = ::write(fHandle, p, count > 0x40000000 ? 0x40000000 : count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fWriteFailed = true;
      fail_file("cannot write", fPath, n == 0 ? EIO : 0);
    }
    p += n;
    count -= uint64_t(n);
  }
}

int64_t file::size() {
  if (fHandle == kInvalidHandle) fail_file("cannot determine the size", fPath, EBADF);
  struct stat st;
  if (::fstat(fHandle, &st) != 0) fail_file("cannot determine the size", fPath);
  return int64_t(st.st_size);
}

uint64_t file::tell() {
  if (fHandle == kInvalidHandle) return ~uint64_t(0);
  const off_t p = ::lseek(fHandle, 0, SEEK_CUR);
  if (p < 0) fail_file("cannot get position", fPath);
  return uint64_t(p);
}

bool file::seek(uint64_t offset) {
  if (fHandle == kInvalidHandle || offset > uint64_t(INT64_MAX)) return false;
  if (::lseek(fHandle, off_t(offset), SEEK_SET) < 0) return false;
  discard_pushback();
  return true;
}

bool file::truncate(uint64_t length) {
  if (fHandle == kInvalidHandle) return false;
  const uint64_t noted = position();
  if (!seek(length)) return false;
  if (::ftruncate(fHandle, off_t(length)) != 0) return false;
  seek(noted < length ? noted : length);
  return true;
}

// ==== file-system functions ======================================================================

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(long_path(path).c_str(), &st) == 0;
}

std::string long_path(const std::string& path) { return path; }

int open_file(const std::string& path, int mode) {
  int flags;
  switch (mode) {
    case kReadShared: flags = O_RDONLY; break;
    case kReadWrite: flags = O_RDWR; break;
    case kCreateNew: flags = O_RDWR | O_CREAT | O_EXCL; break;
    case kCreateAlways: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    case kReadAny: flags = O_RDONLY; break;
    case kWriteAny: flags = O_WRONLY; break;
    default: basic::fail<nio::exception>("unknown file open mode");
  }
  int h;
  do {
    h = ::open(long_path(path).c_str(), flags | O_CLOEXEC, 0666);
  } while (h < 0 && errno == EINTR);
  if (h < 0) {
    if (mode == kCreateNew || mode == kCreateAlways) return kInvalidHandle;
    fail_file("cannot open file", path);
  }
  if (mode == kReadShared || mode == kReadWrite || mode == kCreateNew || mode == kCreateAlways) {
    // A directory opens read-only on Linux; these modes mean a file.
    struct stat st;
    if (::fstat(h, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(h);
      if (mode == kCreateNew || mode == kCreateAlways) {
        errno = EISDIR;
        return kInvalidHandle;
      }
      fail_file("cannot open file", path, EISDIR);
    }
  }
  return h;
}

bool create_directory(const std::string& path) {
  return ::mkdir(long_path(path).c_str(), 0777) == 0;
}

void make_parent_directories(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return;
  const std::string dir = path.substr(0, slash);
  if (!exists(dir)) make_parent_directories(dir);
  if (exists(dir)) return;
  if (create_directory(dir)) return;
  const std::string escaped = escape_path(dir);
  if (escaped != dir && !create_directory(escaped) && !exists(escaped))
    fail_file("cannot create", dir);
}

std::string escape_path(const std::string& path) {
  std::string p = path;
  while (!p.empty() && p.back() == ' ') p.pop_back();
  std::string out;
  size_t begin = 0;
  bool first = true;
  for (;;) {
    const size_t end = p.find('/', begin);
    const std::string part = p.substr(begin, end == std::string::npos ? std::string::npos
                                                                      : end - begin);
    if (first && part.size() == 2 && part[1] == ':') {
      out += part;
    } else {
      bool open = false;
      static const char kHex[] = "0123456789abcdef";
      for (unsigned char c : part) {
        if (refused(c)) {
          if (!open) out += '[', open = true;
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          if (open) out += ']', open = false;
          out += char(c);
        }
      }
      if (open) out += ']';
    }
    first = false;
    if (end == std::string::npos) break;
    out += '/';
    begin = end + 1;
  }
  return out;
}

}  // namespace fs
