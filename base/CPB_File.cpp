#include "base/CPB_File.h"

#include "base/BPathUtils.h"
#include "base/BFileReplacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Attribute bits this platform has no field for are kept in an extended attribute.
constexpr const char* kAttrName = "user.cpb.attributes";
constexpr uint8_t kStoredAttrs = CPB_File::kAttrArchive | CPB_File::kAttrHidden |
                                 CPB_File::kAttrSystem | CPB_File::kAttrTemporary;

void system_path(const CPB_FileLocation& spec, char* out) {
  std::memcpy(out, spec.path, kCPB_PathBytes);
  for (char* c = out; *c; ++c)
    if (*c == '\\')
      *c = '/';
}

int open_retrying(const char* path, int flags) {
  int fd;
  while ((fd = open(path, flags, 0644)) < 0 && errno == EINTR) {
  }
  return fd;
}
}  // namespace

// ==== CPB_File ====

CPB_File::CPB_File(const CPB_FileLocation* spec) {
  CPB_InitFileSpec(&fSpec);
  if (spec)
    fValid = CPB_AssignFileSpec(&fSpec, spec) ? 1 : 0;
  else
    fValid = CPB_TempFileSpec(&fSpec) ? 1 : 0;
  system_path(fSpec, fPath);
}

CPB_File::~CPB_File() {
  if (fIsOpen)
    Close();
  fValid = 0;
  CPB_ClearFileSpec(&fSpec);
}

bool CPB_File::Open(int mode) {
  if (fIsOpen || fHandle >= 0 || !fPath[0])
    return false;
  int flags = O_CLOEXEC;
  switch (mode) {
    case kReadExisting:
      flags |= O_RDONLY;
      break;
    case kWriteExisting:
      flags |= O_WRONLY;
      break;
    case kCreateReadWrite:
      flags |= O_RDWR | O_CREAT;
      break;
    case kReadWriteExisting:
      flags |= O_RDWR;
      break;
    case kOpenOrCreate:
      flags |= O_RDWR | O_CREAT;
      break;
    default:
      return false;
  }
  const int fd = open_retrying(fPath, flags);
  if (fd < 0)
    return false;
  struct stat st;
  // The lock comes before the truncation: a file another opener holds is left as it is.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      (mode == kCreateReadWrite && ftruncate(fd, 0) != 0)) {
    close(fd);
    return false;
  }
  fHandle = fd;
  fIsOpen = 1;
  return true;
}

bool CPB_File::Close() {
  if (!fIsOpen || fHandle < 0)
    return false;
  const int rc = close(fHandle);
  fHandle = -1;
  fIsOpen = 0;
  return rc == 0;
}

bool CPB_File::Read(void* buffer, uint32_t count, uint32_t* done) {
  if (!done || !fIsOpen || fHandle < 0 || !buffer)
    return false;
  *done = 0;
  ssize_t n;
  while ((n = read(fHandle, buffer, count)) < 0 && errno == EINTR) {
  }
  if (n < 0)
    return false;
  *done = static_cast<uint32_t>(n);
  return true;
}

bool CPB_File::Write(const void* buffer, uint32_t count, uint32_t* done) {
  if (!done || !fIsOpen || fHandle < 0 || !buffer)
    return false;
  *done = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (*done < count) {
    const ssize_t n = write(fHandle, p + *done, count - *done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    *done += static_cast<uint32_t>(n);
  }
  return true;
}

bool CPB_File::Seek64(int64_t distance, int origin) {
  if (!fIsOpen || fHandle < 0)
    return false;
  static const int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2)
    return false;
  return lseek(fHandle, static_cast<off_t>(distance), kWhence[origin]) != static_cast<off_t>(-1);
}

bool CPB_File::Seek(int32_t distance, int origin) {
  return Seek64(distance, origin);
}

bool CPB_File::Tell64(int64_t* position) {
  if (!fValid || !fIsOpen || fHandle < 0 || !position)
    return false;
  const off_t at = lseek(fHandle, 0, SEEK_CUR);
  *position = at;
  return at >= 0;
}

bool CPB_File::Tell(int32_t* position) {
  int64_t at = -1;
  if (!position)
    return false;
  const bool ok = Tell64(&at) && at <= INT32_MAX;
  *position = ok ? static_cast<int32_t>(at) : -1;
  return ok;
}

bool CPB_File::GetSize64(uint64_t* size) {
  if (!fValid || !fIsOpen || fHandle < 0 || !size)
    return false;
  *size = 0;
  struct stat st;
  if (fstat(fHandle, &st) != 0)
    return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool CPB_File::GetSize(uint32_t* size) {
  if (!size)
    return false;
  *size = 0;
  uint64_t full = 0;
  // 0xFFFFFFFF and above do not fit: the caller must not take a cut size for the real one.
  if (!GetSize64(&full) || full >= 0xFFFFFFFFull)
    return false;
  *size = static_cast<uint32_t>(full);
  return true;
}

bool CPB_File::SetEnd() {
  if (!fValid || !fIsOpen || fHandle < 0)
    return false;
  const off_t at = lseek(fHandle, 0, SEEK_CUR);
  return at >= 0 && ftruncate(fHandle, at) == 0;
}

bool CPB_File::Extend(uint32_t count) {
  uint64_t size = 0;
  if (!GetSize64(&size))
    return false;
  const off_t end = static_cast<off_t>(size + count);
  return lseek(fHandle, end, SEEK_SET) == end && ftruncate(fHandle, end) == 0;
}

bool CPB_File::Flush() {
  return fHandle >= 0 && fsync(fHandle) == 0;
}

bool CPB_File::Exists() const {
  struct stat st;
  return fPath[0] && stat(fPath, &st) == 0;
}

bool CPB_File::Delete() {
  if (fIsOpen || fHandle >= 0 || !fPath[0])
    return false;
  return unlink(fPath) == 0;
}

bool CPB_File::CopyTo(const CPB_FileLocation* target) {
  if (fIsOpen || fHandle >= 0 || !target || !fPath[0])
    return false;
  char targetPath[kCPB_PathBytes];
  system_path(*target, targetPath);
  return targetPath[0] && BReplaceWithCopy(fPath, targetPath);
}

bool CPB_File::GetFileSpec(CPB_FileLocation* out) const {
  if (!fValid || !out)
    return false;
  CPB_AssignFileSpec(out, &fSpec);
  return true;
}

bool CPB_File::GetAttributes(uint8_t* attributes) const {
  if (!fValid || !attributes)
    return false;
  struct stat st;
  if (!fPath[0] || stat(fPath, &st) != 0)
    return false;
  uint8_t bits = 0;
  uint8_t stored = 0;
  if (getxattr(fPath, kAttrName, &stored, 1) == 1)
    bits |= stored & kStoredAttrs;
  const char* slash = std::strrchr(fPath, '/');
  const char* name = slash ? slash + 1 : fPath;
  if (name[0] == '.')
    bits |= kAttrHidden;
  if (S_ISDIR(st.st_mode))
    bits |= kAttrFolder;
  if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
    bits |= kAttrReadOnly;
  if (!bits)
    bits = kAttrNormal;
  *attributes = static_cast<uint8_t>((*attributes & kAttrKeep) | bits);
  return true;
}

bool CPB_File::SetAttributes(const uint8_t* attributes) {
  if (!fValid || !attributes || !fPath[0])
    return false;
  struct stat st;
  if (stat(fPath, &st) != 0)
    return false;
  mode_t mode = st.st_mode & 07777;
  if (*attributes & kAttrReadOnly)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  if (chmod(fPath, mode) != 0)
    return false;
  const uint8_t stored = *attributes & kStoredAttrs;
  if (stored)
    return setxattr(fPath, kAttrName, &stored, 1, 0) == 0;
  if (removexattr(fPath, kAttrName) != 0 && errno != ENODATA && errno != ENOTSUP)
    return false;
  return true;
}

// ==== CPB_Disk ====

CPB_Disk::CPB_Disk(const CPB_FileLocation* spec) {
  CPB_ClearFileSpec(&fSpec);
  std::memset(fRoot, 0, sizeof fRoot);
  if (!spec || !spec->valid || !CPB_AssignFileSpec(&fSpec, spec))
    return;
  CPB_FileSpecParts parts;
  CPB_SplitFileSpec(&fSpec, &parts);
  // Without a folder the volume is the current folder's.
  std::snprintf(fRoot, sizeof fRoot, "%s", parts.folder[0] ? parts.folder : ".");
  for (char* c = fRoot; *c; ++c)
    if (*c == '\\')
      *c = '/';
  fValid = 1;
}

CPB_Disk::~CPB_Disk() {
  fValid = 0;
  CPB_ClearFileSpec(&fSpec);
}

bool CPB_Disk::Query(uint64_t* freeBytes, uint64_t* totalBytes) const {
  struct statvfs vfs;
  if (!fValid || statvfs(fRoot, &vfs) != 0)
    return false;
  *freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  *totalBytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  return true;
}

bool CPB_Disk::GetDriveType(int32_t* kind) const {
  if (!kind)
    return false;
  uint64_t free = 0, total = 0;
  *kind = Query(&free, &total) ? 2 : 0;
  return *kind != 0;
}

namespace {
int32_t saturate(uint64_t bytes) {
  return bytes > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(bytes);
}
}  // namespace

bool CPB_Disk::GetFreeBytes64(uint64_t* bytes) const {
  uint64_t total = 0;
  return bytes && Query(bytes, &total);
}

bool CPB_Disk::GetTotalBytes64(uint64_t* bytes) const {
  uint64_t free = 0;
  return bytes && Query(&free, bytes);
}

bool CPB_Disk::GetFreeBytes(int32_t* bytes) const {
  uint64_t free = 0, total = 0;
  if (!bytes || !Query(&free, &total))
    return false;
  *bytes = saturate(free);
  return true;
}

bool CPB_Disk::GetTotalBytes(int32_t* bytes) const {
  uint64_t free = 0, total = 0;
  if (!bytes || !Query(&free, &total))
    return false;
  *bytes = saturate(total);
  return true;
}

bool CPB_Disk::GetUsedBytes(int32_t* bytes) const {
  uint64_t free = 0, total = 0;
  if (!bytes || !Query(&free, &total))
    return false;
  *bytes = saturate(total > free ? total - free : 0);
  return true;
}
