#include "base/CPB_File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

// ==== CPB_File ====

CPB_File::CPB_File(const CPB_FileLocation* spec) {
  if (spec)
    fSpec = *spec;
  else
    CPB_MakeFileSpec(&fSpec, nullptr, 0);
  fPath = fSpec.valid ? fSpec.text : "";
  for (char& c : fPath)
    if (c == '\\')
      c = '/';
}

CPB_File::~CPB_File() {
  Close();
  CPB_ClearFileSpec(&fSpec);
}

bool CPB_File::Exists() const {
  struct stat st;
  return fSpec.valid && !fPath.empty() && stat(fPath.c_str(), &st) == 0;
}

bool CPB_File::Open(int mode) {
  if (fFd >= 0 || !fSpec.valid || fPath.empty())
    return false;
  int flags = O_CLOEXEC;
  switch (mode) {
    case kReadExisting: flags |= O_RDONLY; break;
    case kWriteExisting: flags |= O_WRONLY; break;
    case kCreateReadWrite: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case kReadWriteExisting: flags |= O_RDWR; break;
    case kOpenOrCreate: flags |= O_RDWR | O_CREAT; break;
    default: return false;
  }
  int fd;
  while ((fd = open(fPath.c_str(), flags, 0644)) < 0 && errno == EINTR) {
  }
  if (fd < 0)
    return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return false;
  }
  fFd = fd;
  return true;
}

bool CPB_File::Read(void* buffer, uint32_t count, uint32_t* done) {
  if (fFd < 0 || !buffer || !done)
    return false;
  *done = 0;
  auto* p = static_cast<char*>(buffer);
  while (*done < count) {
    const ssize_t n = read(fFd, p + *done, count - *done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    if (n == 0)
      break;
    *done += static_cast<uint32_t>(n);
  }
  return true;
}

bool CPB_File::Write(const void* buffer, uint32_t count, uint32_t* done) {
  if (fFd < 0 || !buffer || !done)
    return false;
  *done = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (*done < count) {
    const ssize_t n = write(fFd, p + *done, count - *done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    *done += static_cast<uint32_t>(n);
  }
  return true;
}

bool CPB_File::GetSize64(uint64_t* size) {
  if (!size)
    return false;
  *size = 0;
  struct stat st;
  if (!fSpec.valid || fFd < 0 || fstat(fFd, &st) != 0)
    return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool CPB_File::GetSize(uint32_t* size) {
  uint64_t full = 0;
  const bool ok = GetSize64(&full);
  if (size)
    *size = static_cast<uint32_t>(full);
  return ok;
}

bool CPB_File::SetEnd() {
  if (!fSpec.valid || fFd < 0)
    return false;
  const off_t pos = lseek(fFd, 0, SEEK_CUR);
  return pos >= 0 && ftruncate(fFd, pos) == 0;
}

bool CPB_File::Close() {
  if (fFd < 0)
    return false;
  const int rc = close(fFd);
  fFd = -1;
  return rc == 0;
}

// ==== Counted memory ====

namespace {
std::atomic<int64_t> gMemInUse{0};
// Each block carries its size in front, so frees keep the count right.
constexpr size_t kMemHeader = 16;
}  // namespace

void* CPB_MemAlloc(size_t bytes, bool zeroFill) {
  if (bytes > SIZE_MAX - kMemHeader)
    return nullptr;
  void* raw = zeroFill ? std::calloc(1, bytes + kMemHeader) : std::malloc(bytes + kMemHeader);
  if (!raw)
    return nullptr;
  std::memcpy(raw, &bytes, sizeof bytes);
  gMemInUse += static_cast<int64_t>(bytes);
  return static_cast<char*>(raw) + kMemHeader;
}

void CPB_MemFree(void* block) {
  if (!block)
    return;
  char* raw = static_cast<char*>(block) - kMemHeader;
  size_t bytes;
  std::memcpy(&bytes, raw, sizeof bytes);
  gMemInUse -= static_cast<int64_t>(bytes);
  std::free(raw);
}

void* CPB_MemRealloc(void* block, size_t bytes, bool zeroFill) {
  if (!block)
    return CPB_MemAlloc(bytes, zeroFill);
  if (bytes > SIZE_MAX - kMemHeader)
    return nullptr;
  char* raw = static_cast<char*>(block) - kMemHeader;
  size_t old;
  std::memcpy(&old, raw, sizeof old);
  void* grown = std::realloc(raw, bytes + kMemHeader);
  if (!grown)
    return nullptr;
  std::memcpy(grown, &bytes, sizeof bytes);
  gMemInUse += static_cast<int64_t>(bytes) - static_cast<int64_t>(old);
  char* data = static_cast<char*>(grown) + kMemHeader;
  if (zeroFill && bytes > old)
    std::memset(data + old, 0, bytes - old);
  return data;
}

void CPB_MemClear(void* address, size_t bytes) {
  if (address && bytes)
    std::memset(address, 0, bytes);
}

int64_t CPB_MemInUse() {
  return gMemInUse.load();
}
