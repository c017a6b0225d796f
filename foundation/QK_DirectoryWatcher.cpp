#include "foundation/QK_DirectoryWatcher.h"

#include "foundation/QK_Path.h"
#include "foundation/QK_Thread.h"
#include "foundation/QK_MainThread.h"
#include "foundation/QK_Handler.h"
#include "foundation/QK_Message.h"
#include "foundation/QK_Locker.h"

#include <algorithm>
#include <atomic>
#include <vector>
#include <string>
#include <mutex>
#include <memory>
#include <map>
#include <functional>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <tuple>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// ================================================================================================
// Registrations
// ================================================================================================

namespace {

// The changes that move a file's modification time forward as another program saves it: a write
// session ends, the times are set, or a file is renamed into place. These are reported at once.
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_TO;
// Writes by a program that keeps the file open, and truncate(2), are known only by IN_MODIFY.
// They are reported once the writes have had kModifyQuietMs to finish (or at the close, which
// comes first for an ordinary save), so that one save gives one report, not one per block.
constexpr uint32_t kModifyEvents = IN_MODIFY;
constexpr int kModifyQuietMs = 300;
// The changes that move a folder's own modification time forward: entries made, removed or
// renamed inside it. The kernel reports them only to a watch of that folder, not of its parent,
// so a registered folder gets a watch of its own whose notices count for its entry.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// A watched folder renamed away is let go (the kernel's watch would follow it to its new name);
// IN_CREATE tells a folder that a registered folder entry of it came back.
constexpr uint32_t kWatchEvents = kFileEvents | kModifyEvents | IN_CREATE | IN_MOVE_SELF;
// What a folder above a vanished watched folder is read for: the folder (or one above it)
// coming back.
constexpr uint32_t kAncestorEvents = IN_CREATE | IN_MOVED_TO | IN_MOVE_SELF;

// Names of 260 or more UTF-16 units are left out, as the system this program comes from cannot
// name them.
constexpr size_t kMaxNameUnits = 260;

// What identifies a file's content as last seen: its modification time (nanoseconds), size,
// inode and change time; all 0 when it cannot be examined.
struct Stamp {
  int64_t time = 0;
  int64_t size = 0;
  uint64_t inode = 0;
  int64_t changed = 0;
};

Stamp stamp_of(const std::string& path) {
  Stamp s;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    s.time = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.size = int64_t(st.st_size);
    s.inode = uint64_t(st.st_ino);
    s.changed = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  }
  return s;
}

// Later than the recorded stamp: a newer time, or the same time with another size, file or
// change time (a second save within the clock's resolution, or a replacement that kept the time,
// as `touch -r` does). A time that went backwards is not later. A file that cannot be examined is
// never later.
bool is_later(const Stamp& now, const Stamp& recorded) {
  if (now.time == 0)
    return false;
  if (now.time != recorded.time)
    return now.time > recorded.time;
  return now.size != recorded.size || now.inode != recorded.inode ||
         now.changed != recorded.changed;
}

size_t utf16_units(const char* name) {
  size_t units = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    if ((*p & 0xC0) != 0x80)
      units += (*p >= 0xF0) ? 2 : 1;
  }
  return units;
}


void split(const char* path, std::string* folder, std::string* name) {
  const QK_Path p(path);
  *folder = p.ParentFolder().Buffer();
  *name = p.FileName().Buffer();
}

} // namespace

// ================================================================================================
// The machinery behind the watcher
// ================================================================================================

struct QK_DirectoryWatcher::Impl {
  struct Entry;
  struct FolderWatch;

  explicit Impl(std::atomic<bool>& enabled);

  void WatchFile(QK_Handler* handler, int32_t code, void* userData, const char* path);
  void StopWatching(QK_Handler* handler, int32_t code, void* userData, const char* path,
                    bool includeSubfolders);
  void RemoveView(QK_Handler* handler);
  void IgnorePath(const char* path);
  void StopIgnoringPath(const char* path);
  void Flush();
  int32_t CountFolderWatches() const;

  static int ThreadMain(void* watcher);
  void Queue(std::function<void()> request);
  void Begin(FolderWatch* watch);
  void End(FolderWatch* watch);
  void AddFolderEntryWatch(const std::string& folder, const std::string& name,
                           const std::string& target);
  int AcquireWatch(const std::string& folder, uint32_t events);
  void ReleaseWatch(int wd);
  void ReleaseWatches(FolderWatch* watch);
  void ReadEvents();
  void Notice(FolderWatch* watch, const std::string& changed);
  void NoticeAll(FolderWatch* watch);
  void Rearm(FolderWatch* watch);
  void Forget(int wd);
  void QueueModify(int wd, const std::string& name);
  int MillisecondsToNextModify() const;
  void DeliverModifies(bool all);
  void StopFolderWatch(FolderWatch* watch);
  FolderWatch* FindWatch(const std::string& folder) const;  // under fFolderLock
  bool IsIgnored(const std::string& path) const;
  bool StillRegistered(const std::string& folder, const std::string& name, QK_Handler* handler,
                       int32_t code, void* userData) const;

  mutable QK_Locker fFolderLock;
  std::vector<FolderWatch*> fWatches;  // owned; in folder order
  mutable QK_Locker fIgnoreLock;
  std::vector<std::string> fIgnored;   // sorted, repeats allowed

  int fInotify = -1;
  std::map<int, int> fWatchUses;  // users of each kernel watch; watcher thread only
  int fWake = -1;
  // Files written without a close yet, reported when due; watcher thread only.
  struct PendingModify {
    int wd;
    std::string name;
    std::chrono::steady_clock::time_point due;
  };
  std::vector<PendingModify> fModifies;
  std::mutex fRequestLock;
  std::vector<std::function<void()>> fRequests;
  std::atomic<bool>& fEnabled;  // the watcher's public flag
};

struct QK_DirectoryWatcher::Impl::Entry {
  QK_Handler* handler;
  int32_t code;
  void* userData;
  std::string name;
  Stamp time;
  int32_t uses = 1;

  // Order of the entries: name, then handler, code and user data.
  auto Key() const { return std::tie(name, handler, code, userData); }
};

struct QK_DirectoryWatcher::Impl::FolderWatch {
  std::string folder;
  std::vector<std::unique_ptr<Entry>> entries;  // in Entry::Key order
  QK_Locker lock;
  int wd = -1;
  // While the folder itself is gone: the watch of the nearest folder above it that exists.
  int ancestorWd = -1;
  // Registered entries that are folders: the kernel watch of each and the entry's name.
  std::vector<std::pair<int, std::string>> folderEntries;

  std::vector<std::unique_ptr<Entry>>::iterator Find(const Entry& e) {
    auto it = std::lower_bound(entries.begin(), entries.end(), e.Key(),
                               [](const std::unique_ptr<Entry>& a, const auto& key) {
                                 return a->Key() < key;
                               });
    return (it != entries.end() && (*it)->Key() == e.Key()) ? it : entries.end();
  }
  void Insert(std::unique_ptr<Entry> e) {
    auto it = std::lower_bound(entries.begin(), entries.end(), e->Key(),
                               [](const std::unique_ptr<Entry>& a, const auto& key) {
                                 return a->Key() < key;
                               });
    entries.insert(it, std::move(e));
  }
};

QK_DirectoryWatcher* QK_DirectoryWatcher::Shared() {
  static QK_DirectoryWatcher* gWatcher = new QK_DirectoryWatcher;
  return gWatcher;
}

QK_DirectoryWatcher::QK_DirectoryWatcher() : fImpl(new Impl(fEnabled)) {}

QK_DirectoryWatcher::Impl::Impl(std::atomic<bool>& enabled) : fEnabled(enabled) {
  fInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  fWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fInotify >= 0 && fWake >= 0)
    QK_StartThread(ThreadMain, this, QK_THREAD_PRIORITY_NORMAL);
}

void QK_DirectoryWatcher::WatchFile(QK_Handler* handler, int32_t code, void* userData,
                                    const char* path) {
  fImpl->WatchFile(handler, code, userData, path);
}

void QK_DirectoryWatcher::StopWatching(QK_Handler* handler, int32_t code, void* userData,
                                       const char* path, bool includeSubfolders) {
  fImpl->StopWatching(handler, code, userData, path, includeSubfolders);
}

void QK_DirectoryWatcher::RemoveView(QK_Handler* handler) { fImpl->RemoveView(handler); }
void QK_DirectoryWatcher::IgnorePath(const char* path) { fImpl->IgnorePath(path); }
void QK_DirectoryWatcher::StopIgnoringPath(const char* path) { fImpl->StopIgnoringPath(path); }
void QK_DirectoryWatcher::Flush() { fImpl->Flush(); }
int32_t QK_DirectoryWatcher::CountFolderWatches() const { return fImpl->CountFolderWatches(); }

QK_DirectoryWatcher::Impl::FolderWatch*
QK_DirectoryWatcher::Impl::FindWatch(const std::string& folder) const {
  auto it = std::lower_bound(fWatches.begin(), fWatches.end(), folder,
                             [](const FolderWatch* w, const std::string& f) { return w->folder < f; });
  return (it != fWatches.end() && (*it)->folder == folder) ? *it : nullptr;
}

int32_t QK_DirectoryWatcher::Impl::CountFolderWatches() const {
  QK_LockHolder hold(fFolderLock);
  return static_cast<int32_t>(fWatches.size());
}

void QK_DirectoryWatcher::Impl::WatchFile(QK_Handler* handler, int32_t code, void* userData,
                                          const char* path) {
  if (!path || !path[0])
    return;
  auto entry = std::make_unique<Entry>();
  entry->handler = handler;
  entry->code = code;
  entry->userData = userData;
  std::string folder;
  split(path, &folder, &entry->name);
  const std::string name = entry->name;
  // Known from the start, so a notice about an unchanged file reports nothing.
  entry->time = stamp_of(path);
  struct stat st;
  const bool isFolder = stat(path, &st) == 0 && S_ISDIR(st.st_mode);

  QK_LockHolder hold(fFolderLock);
  FolderWatch* watch = FindWatch(folder);
  if (!watch) {
    // The watch enters the list at once, so a second registration for the folder finds it even
    // before the watcher thread has started reading it.
    watch = new FolderWatch;
    watch->folder = folder;
    watch->entries.push_back(std::move(entry));
    auto at = std::lower_bound(fWatches.begin(), fWatches.end(), folder,
                               [](const FolderWatch* w, const std::string& f) { return w->folder < f; });
    fWatches.insert(at, watch);
    Queue([this, watch] { Begin(watch); });
  } else {
    QK_LockHolder entries(watch->lock);
    auto it = watch->Find(*entry);
    if (it != watch->entries.end())
      ++(*it)->uses;
    else
      watch->Insert(std::move(entry));
  }
  if (isFolder) {
    const std::string target = path;
    Queue([this, folder, name, target] { AddFolderEntryWatch(folder, name, target); });
  }
}

void QK_DirectoryWatcher::Impl::StopFolderWatch(FolderWatch* watch) {
  // Under the folder lock: out of the list now, freed by the watcher thread after its last read.
  fWatches.erase(std::remove(fWatches.begin(), fWatches.end(), watch), fWatches.end());
  Queue([this, watch] { End(watch); });
}

void QK_DirectoryWatcher::Impl::StopWatching(QK_Handler* handler, int32_t code,
                                             void* userData, const char* path,
                                             bool includeSubfolders) {
  QK_LockHolder hold(fFolderLock);
  if (!path) {
    std::vector<FolderWatch*> emptied;
    for (FolderWatch* watch : fWatches) {
      QK_LockHolder entries(watch->lock);
      auto& list = watch->entries;
      list.erase(std::remove_if(list.begin(), list.end(),
                                [&](const std::unique_ptr<Entry>& e) {
                                  return e->handler == handler && e->code == code &&
                                         e->userData == userData;
                                }),
                 list.end());
      if (list.empty())
        emptied.push_back(watch);
    }
    for (FolderWatch* watch : emptied)
      StopFolderWatch(watch);
    return;
  }
  if (includeSubfolders) {
    std::string below = path;
    if (below.empty() || below.back() != '/')
      below += '/';
    std::vector<std::string> folders;
    for (FolderWatch* watch : fWatches)
      if (watch->folder.compare(0, below.size(), below) == 0 && watch->folder.size() > below.size())
        folders.push_back(watch->folder);
    for (const std::string& folder : folders)
      StopWatching(handler, code, userData, folder.c_str(), false);
  }
  Entry key{handler, code, userData, std::string(), Stamp()};
  std::string folder;
  split(path, &folder, &key.name);
  FolderWatch* watch = FindWatch(folder);
  if (!watch)
    return;
  bool empty;
  {
    QK_LockHolder entries(watch->lock);
    auto it = watch->Find(key);
    if (it != watch->entries.end() && --(*it)->uses < 1)
      watch->entries.erase(it);
    empty = watch->entries.empty();
  }
  if (empty)
    StopFolderWatch(watch);
}

void QK_DirectoryWatcher::Impl::RemoveView(QK_Handler* handler) {
  QK_LockHolder hold(fFolderLock);
  std::vector<FolderWatch*> emptied;
  for (FolderWatch* watch : fWatches) {
    QK_LockHolder entries(watch->lock);
    auto& list = watch->entries;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::unique_ptr<Entry>& e) { return e->handler == handler; }),
               list.end());
    if (list.empty())
      emptied.push_back(watch);
  }
  for (FolderWatch* watch : emptied)
    StopFolderWatch(watch);
}

bool QK_DirectoryWatcher::Impl::StillRegistered(const std::string& folder,
                                                const std::string& name, QK_Handler* handler,
                                                int32_t code, void* userData) const {
  QK_LockHolder hold(fFolderLock);
  FolderWatch* watch = FindWatch(folder);
  if (!watch)
    return false;
  QK_LockHolder entries(watch->lock);
  const Entry key{handler, code, userData, name, Stamp()};
  return watch->Find(key) != watch->entries.end();
}

// ================================================================================================
// Ignore list
// ================================================================================================

void QK_DirectoryWatcher::Impl::IgnorePath(const char* path) {
  if (!path)
    return;
  QK_LockHolder hold(fIgnoreLock);
  fIgnored.insert(std::upper_bound(fIgnored.begin(), fIgnored.end(), std::string(path)), path);
}

bool QK_DirectoryWatcher::Impl::IsIgnored(const std::string& path) const {
  QK_LockHolder hold(fIgnoreLock);
  return std::binary_search(fIgnored.begin(), fIgnored.end(), path);
}

void QK_DirectoryWatcher::Impl::StopIgnoringPath(const char* path) {
  if (!path || !IsIgnored(path))
    return;
  const Stamp now = stamp_of(path);
  std::string folder, name;
  split(path, &folder, &name);
  {
    QK_LockHolder hold(fFolderLock);
    FolderWatch* watch = FindWatch(folder);
    const bool itself = !watch;
    if (itself)
      watch = FindWatch(path);
    if (watch) {
      QK_LockHolder entries(watch->lock);
      for (auto& e : watch->entries)
        if ((!itself && e->name == name) || (itself && e->name.empty()))
          e->time = now;
    }
  }
  QK_LockHolder hold(fIgnoreLock);
  auto it = std::lower_bound(fIgnored.begin(), fIgnored.end(), std::string(path));
  if (it != fIgnored.end() && *it == path)
    fIgnored.erase(it);
}

// ================================================================================================
// The watcher thread
// ================================================================================================

void QK_DirectoryWatcher::Impl::Queue(std::function<void()> request) {
  {
    std::lock_guard<std::mutex> hold(fRequestLock);
    fRequests.push_back(std::move(request));
  }
  const uint64_t one = 1;
  if (fWake >= 0 && write(fWake, &one, sizeof one) < 0) {
    // The counter cannot overflow in practice; a failed wake-up leaves the request for the next.
  }
}

void QK_DirectoryWatcher::Impl::Flush() {
  if (fInotify < 0 || fWake < 0)
    return;
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  Queue([&] {
    ReadEvents();
    DeliverModifies(true);
    std::lock_guard<std::mutex> hold(lock);
    finished = true;
    done.notify_all();
  });
  std::unique_lock<std::mutex> hold(lock);
  done.wait(hold, [&] { return finished; });
}

int QK_DirectoryWatcher::Impl::ThreadMain(void* argument) {
  auto* self = static_cast<QK_DirectoryWatcher::Impl*>(argument);
  for (;;) {
    pollfd fds[2] = {{self->fWake, POLLIN, 0}, {self->fInotify, POLLIN, 0}};
    if (poll(fds, 2, self->MillisecondsToNextModify()) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    if (fds[1].revents & POLLIN)
      self->ReadEvents();
    if (fds[0].revents & POLLIN) {
      uint64_t count;
      if (read(self->fWake, &count, sizeof count) < 0 && errno != EAGAIN)
        break;
      std::vector<std::function<void()>> requests;
      {
        std::lock_guard<std::mutex> hold(self->fRequestLock);
        requests.swap(self->fRequests);
      }
      for (auto& request : requests)
        request();
    }
    self->DeliverModifies(false);
  }
  return 0;
}

int QK_DirectoryWatcher::Impl::AcquireWatch(const std::string& folder, uint32_t events) {
  // Masks add up: one folder may be read for its files and for its own entry at once.
  const int wd = inotify_add_watch(fInotify, folder.c_str(), events | IN_MASK_ADD | IN_ONLYDIR);
  if (wd >= 0)
    ++fWatchUses[wd];
  return wd;
}

void QK_DirectoryWatcher::Impl::ReleaseWatch(int wd) {
  auto it = fWatchUses.find(wd);
  if (wd < 0 || it == fWatchUses.end())
    return;
  if (--it->second == 0) {
    inotify_rm_watch(fInotify, wd);
    fWatchUses.erase(it);
  }
}

void QK_DirectoryWatcher::Impl::ReleaseWatches(FolderWatch* watch) {
  ReleaseWatch(watch->wd);
  ReleaseWatch(watch->ancestorWd);
  watch->ancestorWd = -1;
  for (const auto& folderEntry : watch->folderEntries)
    ReleaseWatch(folderEntry.first);
  watch->wd = -1;
  watch->folderEntries.clear();
}

void QK_DirectoryWatcher::Impl::Begin(FolderWatch* watch) {
  const int wd = AcquireWatch(watch->folder, kWatchEvents);
  QK_LockHolder hold(fFolderLock);
  const bool listed = std::find(fWatches.begin(), fWatches.end(), watch) != fWatches.end();
  if (wd >= 0) {
    watch->wd = wd;
    return;
  }
  // A folder that cannot be read is dropped with its registrations; nothing retries. A watch
  // already taken out of the list is freed by its pending End.
  if (listed) {
    fWatches.erase(std::remove(fWatches.begin(), fWatches.end(), watch), fWatches.end());
    ReleaseWatches(watch);
    delete watch;
  }
}

void QK_DirectoryWatcher::Impl::AddFolderEntryWatch(const std::string& folder,
                                                    const std::string& name,
                                                    const std::string& target) {
  const int wd = AcquireWatch(target, kFolderEvents | IN_MOVE_SELF);
  if (wd < 0)
    return;
  QK_LockHolder hold(fFolderLock);
  FolderWatch* watch = FindWatch(folder);
  if (!watch) {
    ReleaseWatch(wd);
    return;
  }
  QK_LockHolder entries(watch->lock);
  const std::pair<int, std::string> folderEntry(wd, name);
  auto& list = watch->folderEntries;
  if (std::find(list.begin(), list.end(), folderEntry) != list.end())
    ReleaseWatch(wd);
  else
    list.push_back(folderEntry);
}

void QK_DirectoryWatcher::Impl::End(FolderWatch* watch) {
  {
    QK_LockHolder hold(fFolderLock);
    ReleaseWatches(watch);
  }
  delete watch;
}

void QK_DirectoryWatcher::Impl::Notice(FolderWatch* watch, const std::string& changed) {
  // Under the folder lock.
  QK_LockHolder entries(watch->lock);
  for (auto& e : watch->entries) {
    if (e->name != changed)
      continue;
    const std::string full = QK_Path::Joined(watch->folder, changed);
    const Stamp now = stamp_of(full);
    if (!is_later(now, e->time) || IsIgnored(full))
      continue;
    e->time = now;
    auto* message = new QK_Message(e->code);
    message->SetPtr("UserData", static_cast<const void*>(e->userData));
    message->SetPtr("handler", static_cast<const void*>(e->handler));
    message->Set("path", full.c_str());
    const std::string folder = watch->folder;
    QK_Handler* handler = e->handler;
    const int32_t code = e->code;
    void* userData = e->userData;
    QK_PostToMainThread([this, message, folder, changed, handler, code, userData] {
      // A handler that stopped watching (or was destroyed after RemoveView) meanwhile is not
      // called.
      if (StillRegistered(folder, changed, handler, code, userData))
        handler->SendMessage(message);
      delete message;
    });
  }
}

// ================================================================================================
// Watched folders that go away
// ================================================================================================

void QK_DirectoryWatcher::Impl::NoticeAll(FolderWatch* watch) {
  // Under the folder lock.
  if (!fEnabled || !gMainWnd)
    return;
  std::vector<std::string> names;
  {
    QK_LockHolder entries(watch->lock);
    for (const auto& e : watch->entries)
      if (names.empty() || names.back() != e->name)
        names.push_back(e->name);
  }
  for (const std::string& name : names)
    Notice(watch, name);
}

void QK_DirectoryWatcher::Impl::Rearm(FolderWatch* watch) {
  // Under the folder lock, on the watcher thread.
  if (watch->wd < 0) {
    const int wd = AcquireWatch(watch->folder, kWatchEvents);
    if (wd >= 0) {
      watch->wd = wd;
      ReleaseWatch(watch->ancestorWd);
      watch->ancestorWd = -1;
      // What changed while the folder was away is read from the files themselves.
      NoticeAll(watch);
      return;
    }
  }
  // Until the folder comes back, the nearest folder above it that exists is read for its
  // return (or for the return of a folder between them).
  QK_Path above(watch->folder.c_str());
  for (;;) {
    above = above.ParentFolder();
    const char* folder = above.IsEmpty() ? "/" : above.Buffer();
    const int wd = AcquireWatch(folder, kAncestorEvents);
    if (wd >= 0) {
      ReleaseWatch(watch->ancestorWd);
      watch->ancestorWd = wd;
      return;
    }
    if (above.IsEmpty())
      return;
  }
}

void QK_DirectoryWatcher::Impl::Forget(int wd) {
  // Under the folder lock: the kernel dropped the watch (its folder was deleted, or the watch
  // was removed after the folder moved away).
  fWatchUses.erase(wd);
  std::vector<FolderWatch*> orphaned;
  for (FolderWatch* w : fWatches) {
    if (w->wd == wd) {
      w->wd = -1;
      orphaned.push_back(w);
    } else if (w->ancestorWd == wd) {
      w->ancestorWd = -1;
      orphaned.push_back(w);
    }
    auto& list = w->folderEntries;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& fe) { return fe.first == wd; }),
               list.end());
  }
  for (FolderWatch* w : orphaned)
    Rearm(w);
}

// ================================================================================================
// Reading the kernel's notices
// ================================================================================================

void QK_DirectoryWatcher::Impl::QueueModify(int wd, const std::string& name) {
  for (const PendingModify& p : fModifies)
    if (p.wd == wd && p.name == name)
      return;  // due at the first write's deadline, however many follow
  fModifies.push_back({wd, name, std::chrono::steady_clock::now() +
                                     std::chrono::milliseconds(kModifyQuietMs)});
}

int QK_DirectoryWatcher::Impl::MillisecondsToNextModify() const {
  if (fModifies.empty())
    return -1;
  auto next = fModifies.front().due;
  for (const PendingModify& p : fModifies)
    next = std::min(next, p.due);
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
      next - std::chrono::steady_clock::now());
  return wait.count() < 0 ? 0 : static_cast<int>(wait.count()) + 1;
}

void QK_DirectoryWatcher::Impl::DeliverModifies(bool all) {
  if (fModifies.empty())
    return;
  const auto now = std::chrono::steady_clock::now();
  std::vector<PendingModify> due;
  auto keep = std::partition(fModifies.begin(), fModifies.end(),
                             [&](const PendingModify& p) { return !all && p.due > now; });
  due.assign(keep, fModifies.end());
  fModifies.erase(keep, fModifies.end());
  QK_LockHolder hold(fFolderLock);
  if (!fEnabled || !gMainWnd)
    return;
  for (const PendingModify& p : due)
    for (FolderWatch* watch : fWatches)
      if (watch->wd == p.wd)
        Notice(watch, p.name);
}

void QK_DirectoryWatcher::Impl::ReadEvents() {
  alignas(inotify_event) char buffer[32768];
  for (;;) {
    const ssize_t n = read(fInotify, buffer, sizeof buffer);
    if (n <= 0)
      return;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      QK_LockHolder hold(fFolderLock);
      if (event->mask & IN_IGNORED) {
        Forget(event->wd);
        continue;
      }
      if (event->mask & IN_MOVE_SELF) {
        // The kernel answers with IN_IGNORED, which re-arms the watches that read it.
        inotify_rm_watch(fInotify, event->wd);
        continue;
      }
      const bool named = event->len > 0 && event->name[0];
      if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
        // A vanished watched folder, or one above it, came back.
        std::vector<FolderWatch*> waiting;
        for (FolderWatch* watch : fWatches)
          if (watch->ancestorWd == event->wd)
            waiting.push_back(watch);
        for (FolderWatch* watch : waiting)
          Rearm(watch);
        // A registered folder entry came back: its contents are read again.
        if (named && (event->mask & IN_ISDIR)) {
          for (FolderWatch* watch : fWatches) {
            if (watch->wd != event->wd)
              continue;
            bool registered = false, watched = false;
            {
              QK_LockHolder entries(watch->lock);
              for (const auto& e : watch->entries)
                registered = registered || e->name == event->name;
              for (const auto& fe : watch->folderEntries)
                watched = watched || fe.second == event->name;
            }
            if (registered && !watched)
              AddFolderEntryWatch(watch->folder, event->name,
                                  QK_Path::Joined(watch->folder, event->name));
          }
        }
      }
      if (!fEnabled || !gMainWnd)
        continue;
      const bool nameable = named && utf16_units(event->name) < kMaxNameUnits;
      if ((event->mask & kModifyEvents) && nameable)
        QueueModify(event->wd, event->name);
      // A file of a watched folder.
      if ((event->mask & kFileEvents) && nameable) {
        const std::string changed = event->name;
        for (FolderWatch* watch : fWatches)
          if (watch->wd == event->wd)
            Notice(watch, changed);
      }
      // The contents of a registered folder.
      if (event->mask & kFolderEvents) {
        for (FolderWatch* watch : fWatches) {
          std::vector<std::string> names;
          {
            QK_LockHolder entries(watch->lock);
            for (const auto& fe : watch->folderEntries)
              if (fe.first == event->wd)
                names.push_back(fe.second);
          }
          for (const std::string& name : names)
            Notice(watch, name);
        }
      }
    }
  }
}
