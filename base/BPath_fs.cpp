// BPath - file-system operations, the desktop's file manager and the special folders.

#include "base/BPath.h"

#include "base/BArray.h"
#include "base/BFolderIterator.h"
#include "base/BHalvoPath.h"
#include "base/BPathUtils.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;

int64_t to_file_time(int64_t seconds, int64_t nanoseconds) {
  return seconds * 10000000LL + nanoseconds / 100 + kUnixEpochAsFileTime;
}

struct timespec from_file_time(int64_t value) {
  const int64_t units = value - kUnixEpochAsFileTime;
  int64_t seconds = units / 10000000LL;
  int64_t rest = units % 10000000LL;
  if (rest < 0) {
    rest += 10000000LL;
    --seconds;
  }
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>(rest * 100);
  return ts;
}

// The path as it exists (another letter case included), or the text itself when nothing is
// there yet.
BString existing_or_given(const char* path) {
  BString actual;
  if (BResolveCase(path, &actual))
    return actual;
  return BString(path);
}

bool stat_existing(const char* path, struct stat* st) {
  if (!path || !*path)
    return false;
  BString actual;
  return BResolveCase(path, &actual) && stat(actual.String(), st) == 0;
}

bool is_dir(const char* path) {
  struct stat st;
  return stat_existing(path, &st) && S_ISDIR(st.st_mode);
}

// The file a path names without following its shortcut components.
BString unresolved(const BPath& path) {
  return path.IsRelative() ? BString(path.GetNativePath()) : BString(path.GetPath());
}

void remove_entry(const char* path) {
  const BString actual = existing_or_given(path);
  if (is_dir(actual.String()))
    rmdir(actual.String());
  else
    unlink(actual.String());
}


// Runs a program with arguments (no shell) and waits for it; its exit status, -1 when it
// cannot be started.
int run_program(const char* const* argv) {
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int r =
      posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (r != 0)
    return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

BString file_uri(const char* path) {
  static const char kHex[] = "0123456789ABCDEF";
  BString uri("file://");
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
    if (std::isalnum(*p) || std::strchr("/-._~", *p)) {
      uri += static_cast<char>(*p);
    } else {
      uri += '%';
      uri += kHex[*p >> 4];
      uri += kHex[*p & 15];
    }
  }
  return uri;
}

BString env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? BString(v) : BString(fallback);
}

BString user_data_folder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/')
    return BString(xdg) + "/Halvo";
  return env_or("HOME", "/tmp") + "/.local/share/Halvo";
}

BString shared_data_folder() {
  BString dirs = env_or("XDG_DATA_DIRS", "/usr/local/share");
  BString first = dirs.BeforeFirst(':');
  if (first.IsEmpty() || first[0] != '/')
    first = "/usr/local/share";
  return first + "/Halvo";
}

}  // namespace

bool BCopyFileReplacing(const char* from, const char* to) {
  const int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return false;
  struct stat st;
  if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(in);
    return false;
  }
  const BString temp = BString(to) + ".~" + BMakeUniqueName();
  const int out = open(temp.String(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR)
        continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok)
      break;
  }
  close(in);
  if (close(out) != 0)
    ok = false;
  if (ok && std::rename(temp.String(), to) != 0)
    ok = false;
  if (!ok)
    unlink(temp.String());
  return ok;
}

// ============================================================================================
// Tests and folders
// ============================================================================================

bool BPath::DirExists() const {
  BString p = fNative;
  while (p.Length() > 1 && p[p.Length() - 1] == '/')
    p.Truncate(p.Length() - 1);
  return is_dir(p.String());
}

bool BPath::FileExists() const {
  struct stat st;
  return stat_existing(fNative.String(), &st) && !S_ISDIR(st.st_mode);
}

bool BPath::CreateDir() const {
  if (DirExists())
    return true;
  BString native = fNative;
  if (native.IsEmpty() || native.Length() >= PATH_MAX)
    return false;
  // Level by level; a level that exists in another letter case is used as it is.
  BString current = native[0] == '/' ? BString("/") : BString();
  size_t start = 0;
  while (start < native.Length()) {
    size_t end = native.FindCharAt('/', start);
    if (end == kNpos)
      end = native.Length();
    if (end > start) {
      BString level = current;
      if (!level.IsEmpty() && level[level.Length() - 1] != '/')
        level += '/';
      level += native.Mid(start, end - start);
      BString actual;
      if (BResolveCase(level.String(), &actual)) {
        if (!is_dir(actual.String()))
          return false;
        current = actual;
      } else {
        if (mkdir(level.String(), 0777) != 0 && errno != EEXIST)
          return false;
        current = level;
      }
    }
    start = end + 1;
  }
  return is_dir(current.String());
}

void BPath::DeleteFolderContents() const {
  if (!DirExists())
    return;
  BFolderIterator it(BString(fNative.String()));
  BArray<BString> names(8, 4);
  BString name;
  for (bool more = it.Restart(&name, BString(), kFolderFiles | kFolderHidden); more;
       more = it.Next(&name))
    names.Append(name);
  for (int64_t i = 0; i < names.GetCount(); ++i) {
    BPath file(*this);
    file.AppendPath(names[i].String(), kPathNative, true);
    remove_entry(unresolved(file).String());
  }
}

// ============================================================================================
// Files
// ============================================================================================

void BPath::DeleteThisFile() const {
  if (DirExists()) {
    BString p = existing_or_given(fNative.String());
    rmdir(p.String());
    return;
  }
  const BString target = unresolved(*this);
  if (unlink(target.String()) != 0 && errno == ENOENT) {
    BString actual;
    if (BResolveCase(target.String(), &actual))
      unlink(actual.String());
  }
}

bool BPath::MoveTo(const BPath& destination, bool followShortcuts) const {
  const BString source = (!followShortcuts && !fRelative && fPath.Find(".lnk") >= 0)
                             ? fPath
                             : existing_or_given(fNative.String());
  const char* to = destination.GetNativePath();
  if (source.IsEmpty() || !to || !*to)
    return false;
  if (renameat2(AT_FDCWD, source.String(), AT_FDCWD, to, RENAME_NOREPLACE) == 0)
    return true;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without the no-replace flag: a hard link never replaces either.
    if (link(source.String(), to) == 0)
      return unlink(source.String()) == 0;
    if (errno == EPERM && access(to, F_OK) != 0)
      return std::rename(source.String(), to) == 0;
    return false;
  }
  if (errno == EXDEV && access(to, F_OK) != 0) {
    // Another volume: files are copied and the source removed.
    if (!BCopyFileReplacing(source.String(), to))
      return false;
    return unlink(source.String()) == 0;
  }
  return false;
}

bool BPath::CopyTo(const BPath& destination) const {
  const char* to = destination.GetNativePath();
  if (!to || !*to)
    return false;
  return BCopyFileReplacing(existing_or_given(fNative.String()).String(), to);
}

bool BPath::GetTimeStamp(int32_t kind, int64_t* out) const {
  const BString p = existing_or_given(fNative.String());
  struct statx sx;
  if (statx(AT_FDCWD, p.String(), 0, STATX_BTIME | STATX_MTIME | STATX_ATIME, &sx) != 0)
    return false;
  switch (kind) {
    case 0:
      if (!(sx.stx_mask & STATX_BTIME))
        return false;  // the file system keeps no creation time
      if (out)
        *out = to_file_time(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
      break;
    case 1:
      if (out)
        *out = to_file_time(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
      break;
    case 2:
      if (out)
        *out = to_file_time(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
      break;
    default:
      break;
  }
  return true;
}

bool BPath::SetTimeStamp(int32_t kind, int64_t value) const {
  const BString p = existing_or_given(fNative.String());
  if (kind == 0)
    return false;  // a creation time cannot be set here
  struct timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  times[0].tv_sec = times[1].tv_sec = 0;
  if (kind == 1)
    times[1] = from_file_time(value);
  else if (kind == 2)
    times[0] = from_file_time(value);
  if (access(p.String(), W_OK) != 0)
    return false;
  return utimensat(AT_FDCWD, p.String(), times, 0) == 0;
}

// ============================================================================================
// Shell
// ============================================================================================

bool BPath::RevealInExplorer() const {
  const BString native = existing_or_given(fNative.String());
  if (FileExists()) {
    const BString uri = file_uri(native.String());
    const BString items = BString("array:string:") + uri;
    const char* argv[] = {"dbus-send",
                          "--session",
                          "--print-reply",
                          "--dest=org.freedesktop.FileManager1",
                          "--type=method_call",
                          "/org/freedesktop/FileManager1",
                          "org.freedesktop.FileManager1.ShowItems",
                          items.String(),
                          "string:",
                          nullptr};
    if (run_program(argv) == 0)
      return true;
    BString folder;
    GetFolderFullPath(&folder);
    const char* open[] = {"xdg-open", folder.String(), nullptr};
    return run_program(open) == 0;
  }
  if (DirExists()) {
    const char* open[] = {"xdg-open", native.String(), nullptr};
    return run_program(open) == 0;
  }
  return false;
}

bool BPath::CreateShortcut(BPath* shortcutPath) const {
  if (!shortcutPath)
    return false;
  const BString target = fRelative ? fNative : fResolved;
  if (shortcutPath->GetPathLength() > 0) {
    BString ext;
    shortcutPath->GetExtension(&ext);
    if (ext.CompareNoCase("lnk") != 0) {
      shortcutPath->fPath += ".lnk";
      shortcutPath->Rebuild(false);
    }
  }
  const BString file = shortcutPath->fRelative ? shortcutPath->fNative : shortcutPath->fPath;
  shortcutPath->MoveUpOneFolder();
  if (target.IsEmpty() || file.IsEmpty())
    return false;
  // A link made beside the name and renamed over it replaces an older shortcut.
  const BString temp = file + ".~" + BMakeUniqueName();
  if (symlink(target.String(), temp.String()) != 0)
    return false;
  if (std::rename(temp.String(), file.String()) != 0) {
    unlink(temp.String());
    return false;
  }
  return true;
}

// ============================================================================================
// Special folders
// ============================================================================================

void BGetSpecialFolder(BString* out, int32_t kind) {
  if (!out)
    return;
  if (kind == 0) {
    BString tmp = env_or("TMPDIR", "/tmp");
    if (tmp[tmp.Length() - 1] != '/')
      tmp += '/';
    *out = tmp;
  } else if (kind >= 1 && kind <= 5) {
    *out = user_data_folder();
  } else if (kind >= 6 && kind <= 8) {
    *out = shared_data_folder();
  } else if (kind == 9) {
    *out = shared_data_folder() + "/Public";
  } else {
    out->Empty();
  }
}

BPath BPath::TempFolder(const char* subfolder) {
  BString folder;
  BGetSpecialFolder(&folder, 0);
  BPath path(folder.String(), kPathNative);
  if (subfolder && *subfolder) {
    path.AppendPath(subfolder, kPathNative);
    if (!path.DirExists())
      path.CreateDir();
  }
  return path;
}

BPath BPath::DataFolder(const char* subfolder, bool flag) {
  BString folder;
  BGetSpecialFolder(&folder, flag ? 3 : 2);
  BPath path(folder.String(), kPathNative);
  if (subfolder && *subfolder) {
    path.AppendPath(subfolder, kPathNative);
    if (!path.DirExists())
      path.CreateDir();
  }
  return path;
}

void BDeleteCompressedTwin(const char* path) {
  if (!path)
    return;
  BString twin;
  BCompressedTwinName(path, &twin);
  if (twin == path || twin.IsEmpty())
    return;
  BHalvoPath halvo(twin.String(), kPathNative);
  if (halvo.DirExists())
    rmdir(existing_or_given(halvo.GetNativePath()).String());
  else
    unlink(existing_or_given(halvo.GetNativePath()).String());
}
