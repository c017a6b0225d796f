#include "foundation/QK_Locker.h"

#include "foundation/QK_Path.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// ================================================================================================
// Named mutexes
// ================================================================================================

namespace {

// The folder of the lock files: $XDG_RUNTIME_DIR, else a folder of our own below the temporary
// folder that only this user can enter. Empty when neither is usable.
std::string lock_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/')
    return runtime;
  const std::string name = "kivo-locks-" + std::to_string(getuid());
  return QK_Path::PrivateTempFolder(name.c_str()).Buffer();
}

} // namespace

QK_NamedMutex::~QK_NamedMutex() {
  if (fFd >= 0)
    close(fFd);
}

QK_NamedMutex* QK_CreateNamedMutex(const char* name, bool* alreadyExisted) {
  if (alreadyExisted)
    *alreadyExisted = false;
  if (!name || !name[0])
    return nullptr;
  const std::string folder = lock_folder();
  if (folder.empty())
    return nullptr;
  // Windows names may carry a namespace such as "Local\"; separators become plain characters.
  std::string file = "kivo-mutex-";
  for (const char* p = name; *p; ++p)
    file += (*p == '/' || *p == '\\') ? '_' : *p;
  file += ".lock";
  const std::string path = folder + "/" + file;

  // Existence is decided under the folder's gate: converting the exclusive lock to a shared one
  // is not atomic (flock drops the old lock first), and a second opener must not slip into that
  // moment and also find the name free.
  const int gate = open((folder + "/kivo-mutex.gate").c_str(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (gate < 0)
    return nullptr;
  while (flock(gate, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(gate);
      return nullptr;
    }
  }
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // Every open handle holds a shared lock, so an exclusive try succeeds only for the first one.
  bool existed = false;
  bool ok = fd >= 0;
  if (ok && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    existed = true;
    ok = errno == EWOULDBLOCK;
  }
  ok = ok && flock(fd, LOCK_SH) == 0;
  close(gate);  // releases the gate
  if (!ok) {
    if (fd >= 0)
      close(fd);
    return nullptr;
  }
  if (alreadyExisted)
    *alreadyExisted = existed;
  return new QK_NamedMutex(fd);
}

// ================================================================================================
// Processors
// ================================================================================================

int QK_ProcessorCount() {
  static std::atomic<int> gCount{0};
  int count = gCount.load(std::memory_order_relaxed);
  if (count <= 0) {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    count = n > 0 ? static_cast<int>(n) : 1;
    gCount.store(count, std::memory_order_relaxed);
  }
  return count;
}
