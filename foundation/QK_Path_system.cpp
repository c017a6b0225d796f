// Program folders, temporary files, the command runner, the trash and show-in-folder.

#include "foundation/QK_Path.h"

#include "foundation/Localize.h"

#include <gio/gio.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

// ================================================================================================
// Command runner
// ================================================================================================

int32_t QK_RunShellCommand(const char* program, const QK_StringList& arguments) {
  if (!program || !*program) return -1;
  // The arguments go to the program as they are: no shell, so no character in them is special.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program));
  for (int32_t i = 0; i < arguments.Count(); ++i) argv.push_back(const_cast<char*>(arguments[i].Buffer()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// ================================================================================================
// Program folders and temporary files
// ================================================================================================

QK_Path QK_Path::ProgramFile() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return QK_Path();
  path[n] = 0;
  return QK_Path(path);
}

QK_Path QK_Path::ProgramFolder() { return ProgramFile().ParentFolder(); }

QK_Path QK_Path::PrivateTempFolder(const char* name) {
  const char* base = std::getenv("TMPDIR");
  QK_Path folder(base && *base == '/' ? base : "/tmp");
  while (folder.Length() > 1 && folder.EndsWith("/")) folder.Remove(folder.Length() - 1, 1);
  folder.Append(name);
  if (mkdir(folder.Buffer(), 0700) != 0 && errno != EEXIST) return QK_Path();
  // In a shared folder someone else may have made the name first, so that they can plant or
  // watch files in it: it is used only when it is a real folder of ours that only we can enter.
  struct stat st;
  if (lstat(folder.Buffer(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 077) != 0)
    return QK_Path();
  return folder;
}

QK_Path QK_Path::TempFolder() {
  return PrivateTempFolder(QK_String::Format("kivo-%u", static_cast<unsigned>(getuid())).Buffer());
}

QK_Path QK_Path::NewTempFilePath() {
  static std::atomic<uint32_t> counter{0};
  QK_Path path = TempFolder();
  if (path.IsEmpty()) return path;
  path.Append(QK_String::Format("qk_temp_%u_XXXXXX", counter.fetch_add(1)).Buffer());
  const int fd = mkostemp(path.MutableBuffer(), O_CLOEXEC);
  if (fd < 0) return QK_Path();
  close(fd);
  return path;
}

QK_PathList* QK_Path::ImageSequenceFiles(const char* path) {
  auto* list = new QK_PathList;
  const QK_Path p(path);
  const QK_Path folder = p.ParentFolder();
  // The extension as the file carries it: names differ by case here, so a lower-cased one
  // would miss shot0011.PNG. A name without extension gets no trailing '.', which would name a
  // different file.
  const QK_String base = p.BaseName();
  const int32_t dot = p.FindLast(".");
  const QK_String ext = dot >= 0 && dot > p.FindLast("/") ? p.Mid(dot, -1) : QK_String();
  if (base.Length() < 2) return list;
  int32_t digits = 0;
  for (int32_t i = base.Length() - 1; i >= 1 && base[i] >= '0' && base[i] <= '9'; --i) ++digits;
  if (digits == 0 || digits > 9) return list;
  const QK_String prefix = base.Left(base.Length() - digits);
  const long start = std::strtol(base.Buffer() + base.Length() - digits, nullptr, 10);
  QK_Path head = folder;
  head.Append(prefix.Buffer());
  for (long n = start; n < INT32_MAX; ++n) {
    const QK_Path candidate(QK_String::Format("%s%0*ld%s", head.Buffer(), static_cast<int>(digits), n, ext.Buffer()));
    if (!candidate.FileExists()) break;
    list->Add(candidate);
  }
  return list;
}

bool QK_Path::CanWrite() const {
  if (Length() <= 2 || !IsAbsolute()) return false;
  // The program's file, its folder and every folder above it are not writable; compared by whole
  // components, so /opt/ap is not above /opt/app/kivo.
  const QK_Path program = ProgramFile();
  QK_String mine(*this);
  while (mine.Length() > 1 && mine.EndsWith("/")) mine.Remove(mine.Length() - 1, 1);
  if (program.StartsWith(mine.Buffer()) &&
      (program.Length() == mine.Length() || program[mine.Length()] == '/' || mine.Equals("/")))
    return false;
  if (!IsFolder()) {
    if (FileExists()) return access(Buffer(), W_OK) == 0;
    const int fd = open(Buffer(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    close(fd);
    unlink(Buffer());
    return true;
  }
  QK_Path probe(*this);
  probe.Append(QK_String::NewUUID().Buffer());
  const int fd = open(probe.Buffer(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.Buffer());
  return true;
}

// ================================================================================================
// The desktop: kind descriptions, the trash and show-in-folder
// ================================================================================================

namespace {

std::string percent_encoded(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::strchr("/-_.~!*'()", c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The path the kernel means: the working folder put before a relative path, the folder resolved
// by realpath (symbolic links first, then ".."), the last component kept as it is, so that a link
// is the item and not its target. Empty when the folder does not exist.
QK_Path kernel_path(const QK_Path& path) {
  QK_Path absolute(path);
  absolute.MakeAbsolute();
  QK_Path folder = absolute.ParentFolder();
  QK_String name = absolute.FileName();
  if (name.IsEmpty() || name.Equals(".") || name.Equals("..")) {  // the item is itself a folder
    folder = absolute;
    name.Set("");
  }
  char resolved[PATH_MAX];
  if (!realpath(folder.IsEmpty() ? "/" : folder.Buffer(), resolved)) return QK_Path();
  QK_Path out(resolved);
  if (!name.IsEmpty()) out.Append(name.Buffer());
  return out;
}

struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};

}  // namespace

QK_String QK_Path::KindDescription() const {
  if (IsFolder()) return QK_String(Localize("/Strings/Folder=Folder"));
  QK_String ext = Extension();
  if (ext.IsEmpty()) return QK_String();
  // The desktop's description of the type the name stands for, from the shared MIME database.
  gboolean uncertain = FALSE;
  char* type = g_content_type_guess(Buffer(), nullptr, 0, &uncertain);
  char* text = type && !uncertain ? g_content_type_get_description(type) : nullptr;
  QK_String description(text);
  g_free(text);
  g_free(type);
  if (!description.IsEmpty()) return description;
  // A type the database does not know: "<EXT> File", as Windows names one.
  for (int32_t i = 0; i < ext.Length(); ++i)
    if (ext[i] >= 'a' && ext[i] <= 'z') ext.MutableBuffer()[i] = static_cast<char>(ext[i] - 32);
  ext.Append(" File");
  return ext;
}

bool QK_Path::MoveToRecycleBin() const {
  if (Length() == 0) return false;
  const QK_Path source = kernel_path(*this);
  struct stat st;
  if (source.IsEmpty() || lstat(source.Buffer(), &st) != 0) return false;
  // GIO puts the item in the trash of its own mount (the home trash, else the mount's
  // .Trash/<uid> or .Trash-<uid>) with its info file, and refuses where no trash can be had.
  std::unique_ptr<GFile, GObjectUnref> file(g_file_new_for_path(source.Buffer()));
  GError* error = nullptr;
  const bool moved = g_file_trash(file.get(), nullptr, &error);
  if (error) g_error_free(error);
  return moved;
}

bool QK_ShowInFolder(const char* path) {
  if (!path) return false;
  const QK_Path item = kernel_path(QK_Path(path));
  struct stat st;
  if (item.IsEmpty() || lstat(item.Buffer(), &st) != 0) return false;
  QK_StringList dbus;
  for (const char* a : {"--session", "--type=method_call", "--dest=org.freedesktop.FileManager1",
                        "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems"})
    dbus.Add(a);
  dbus.Add(("array:string:file://" + percent_encoded(item.Buffer())).c_str());
  dbus.Add("string:");
  if (QK_RunShellCommand("dbus-send", dbus) == 0) return true;
  QK_StringList open;
  open.Add(item.ParentFolder().IsEmpty() ? "/" : item.ParentFolder().Buffer());
  return QK_RunShellCommand("xdg-open", open) == 0;
}
