// BFileReplacement - the one way to write a user's file.

#include "base/BFileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

constexpr int kMostLinks = 40;  // as the kernel's own limit on a chain of links

// The folder part of path with its trailing '/'; empty for a bare name.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows a chain of links that ends at a name not made yet. 0 or an errno value.
int follow_to_missing(std::string* path) {
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return 0;
    if (hops == kMostLinks)
      return ELOOP;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t n = readlink(path->c_str(), &link[0], link.size());
    if (n < 0)
      return errno;
    link.resize(static_cast<size_t>(n));
    *path = !link.empty() && link[0] == '/' ? link : folder_of(*path) + link;
  }
}

bool write_all(int fd, const char* bytes, size_t count, int* error) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      *error = n < 0 ? errno : EIO;
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Copies what is left to read of in to out. 0 or an errno value.
int copy_bytes(int in, int out) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return errno;
    if (n == 0)
      return 0;
    int error = 0;
    if (!write_all(out, buffer, static_cast<size_t>(n), &error))
      return error;
  }
}

// An unnamed scratch file in the user's temporary folder, for content that cannot wait beside its
// target; -1 when none can be made.
int open_private_scratch() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp && *tmp == '/' ? tmp : "/tmp";
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0)
    return fd;
  std::string name = folder + "/.kivo-XXXXXX";
  fd = mkostemp(&name[0], O_CLOEXEC);
  if (fd >= 0)
    unlink(name.c_str());
  return fd;
}

}  // namespace

mode_t BCurrentUmask() {
  mode_t mask = 022;
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned value = 0;
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value & 0777);
        break;
      }
    std::fclose(status);
  }
  return mask;
}

// ============================================================================================
// BFileReplacement - opening
// ============================================================================================

BFileReplacement::~BFileReplacement() {
  Abort();
}

bool BFileReplacement::Refuse(int code) {
  Abort();
  fError = code ? code : EIO;
  return false;
}

bool BFileReplacement::Open(const char* path) {
  Abort();
  fError = 0;
  fInPlace = fRewriteTarget = fExisted = false;
  fTarget.clear();
  if (!path || !*path)
    return Refuse(ENOENT);
  struct stat st;
  if (stat(path, &st) == 0) {
    if (S_ISDIR(st.st_mode))
      return Refuse(EISDIR);
    // As the real user: a read-only file stays refused for a root that acts for a user.
    if (access(path, W_OK) != 0)
      return Refuse(errno);
    if (!S_ISREG(st.st_mode)) {
      // A pipe or a device is its reader's: it gets the bytes, not a new file in its place.
      fTarget = path;
      fFd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fFd < 0)
        return Refuse(errno);
      fInPlace = true;
      return true;
    }
    char real[PATH_MAX];
    if (!realpath(path, real))
      return Refuse(errno);
    fTarget = real;
    fExisted = true;
    fRewriteTarget = st.st_nlink > 1;
  } else if (errno == ENOENT) {
    fTarget = path;
    if (const int code = follow_to_missing(&fTarget))
      return Refuse(code);
  } else {
    return Refuse(errno);
  }
  // A short fixed name: the target's own name may already be as long as the folder allows.
  fTemporary = folder_of(fTarget) + ".kivo-XXXXXX";
  fFd = mkostemp(&fTemporary[0], O_CLOEXEC);
  if (fFd < 0) {
    const int code = errno;
    fTemporary.clear();
    // A file the user may write in a folder the user may not: the new content waits in a private
    // scratch file and goes into the file itself at Commit, as for a hard-linked file.
    if (!fExisted || (code != EACCES && code != EPERM) || (fFd = open_private_scratch()) < 0)
      return Refuse(code);
    fRewriteTarget = true;
  }
  mode_t mode = 0666 & ~BCurrentUmask();
  if (fExisted) {
    // The owner first: a change of owner clears the set-id bits that the mode then restores.
    if ((st.st_uid != geteuid() || st.st_gid != getegid()) &&
        fchown(fFd, st.st_uid, st.st_gid) != 0)
      (void)!fchown(fFd, static_cast<uid_t>(-1), st.st_gid);  // at least the group, if allowed
    mode = st.st_mode & 07777;
  }
  if (fchmod(fFd, mode) != 0)
    return Refuse(errno);
  return true;
}

void BFileReplacement::SetNewFileMode(mode_t mode) {
  if (fFd >= 0 && !fExisted && !fInPlace && fchmod(fFd, mode & 07777) != 0)
    Fail(errno);
}

// ============================================================================================
// BFileReplacement - writing
// ============================================================================================

FILE* BFileReplacement::Stream(bool readable) {
  if (!fStream)
    fStream = NewStream(readable);
  return fStream;
}

FILE* BFileReplacement::NewStream(bool readable) {
  if (fFd < 0)
    return nullptr;
  // A pipe or a device opened in place cannot be read back.
  readable = readable && (fcntl(fFd, F_GETFL) & O_ACCMODE) == O_RDWR;
  const int fd = dup(fFd);
  FILE* stream = fd >= 0 ? fdopen(fd, readable ? "w+b" : "wb") : nullptr;
  if (!stream) {
    Fail(errno);
    if (fd >= 0)
      close(fd);
  }
  return stream;
}

bool BFileReplacement::Write(const void* bytes, size_t count) {
  if (fFd < 0)
    return false;
  if (fStream && std::fflush(fStream) != 0) {
    Fail(errno);
    return false;
  }
  int error = 0;
  if (!write_all(fFd, static_cast<const char*>(bytes), count, &error)) {
    Fail(error);
    return false;
  }
  return true;
}

void BFileReplacement::Fail(int code) {
  if (fError == 0)
    fError = code ? code : EIO;
}

// ============================================================================================
// BFileReplacement - committing
// ============================================================================================

void BFileReplacement::CloseAll() {
  if (fStream) {
    if (std::fclose(fStream) != 0)
      Fail(errno);
    fStream = nullptr;
  }
  if (fFd >= 0) {
    if (close(fFd) != 0)
      Fail(errno);
    fFd = -1;
  }
}

void BFileReplacement::Abort() {
  CloseAll();
  if (!fTemporary.empty())
    unlink(fTemporary.c_str());
  fTemporary.clear();
}

// The old file's other names must see the new content: the bytes go into the file itself.
bool BFileReplacement::CopyIntoTarget() {
  const int out = open(fTarget.c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0) {
    Fail(errno);
    return false;
  }
  int code = lseek(fFd, 0, SEEK_SET) == 0 ? copy_bytes(fFd, out) : errno;
  const off_t end = code == 0 ? lseek(out, 0, SEEK_CUR) : -1;
  if (code == 0 && (end < 0 || ftruncate(out, end) != 0 || fsync(out) != 0))
    code = errno;
  if (close(out) != 0 && code == 0)
    code = errno;
  if (code != 0)
    Fail(code);
  return code == 0;
}

bool BFileReplacement::Commit() {
  if (fFd < 0)
    return Refuse(fError ? fError : EBADF);
  if (fStream) {
    if (std::fflush(fStream) != 0)
      Fail(errno);
    if (std::fclose(fStream) != 0)
      Fail(errno);
    fStream = nullptr;
  }
  if (fInPlace) {
    // Pipes and most devices cannot be synced; what they were handed is theirs.
    if (fError == 0 && fsync(fFd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
      Fail(errno);
    CloseAll();
    return fError == 0;
  }
  if (fError == 0 && fsync(fFd) != 0)
    Fail(errno);
  if (fError == 0 && fRewriteTarget)
    CopyIntoTarget();
  CloseAll();
  if (fError == 0 && !fRewriteTarget && rename(fTemporary.c_str(), fTarget.c_str()) != 0)
    Fail(errno);
  if (fError != 0 || fRewriteTarget) {
    Abort();
    return fError == 0;
  }
  fTemporary.clear();
  // The rename itself reaches the disk only with its folder.
  const std::string folder = folder_of(fTarget);
  const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    if (fsync(dir) != 0 && errno != EINVAL)
      Fail(errno);
    close(dir);
  }
  return fError == 0;
}

// ============================================================================================
// Copying
// ============================================================================================

bool BReplaceWithCopy(const char* from, const char* to, int* error) {
  int code = 0;
  const int in = from ? open(from, O_RDONLY | O_CLOEXEC) : -1;
  struct stat st;
  if (in < 0)
    code = from ? errno : ENOENT;
  else if (fstat(in, &st) != 0)
    code = errno;
  else if (S_ISDIR(st.st_mode))
    code = EISDIR;
  BFileReplacement replacement;
  if (code == 0 && !replacement.Open(to))
    code = replacement.Error();
  if (code == 0) {
    replacement.SetNewFileMode(st.st_mode & ~BCurrentUmask());
    if (const int copied = copy_bytes(in, replacement.Descriptor()))
      replacement.Fail(copied);
    if (!replacement.Commit())
      code = replacement.Error();
  }
  if (in >= 0)
    close(in);
  if (error)
    *error = code;
  return code == 0;
}
