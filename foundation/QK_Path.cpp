#include "foundation/QK_Path.h"


#include "base/BFileReplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// ================================================================================================
// QK_Path - text operations
// ================================================================================================

QK_Path QK_Path::FromStoredText(const char* text) {
  QK_Path path(text);
  ToNativeSeparators(path);
  return path;
}

void QK_Path::ToNativeSeparators(QK_String& text) { text.ReplaceChar('\\', '/'); }

QK_Path QK_Path::ParentFolder() const {
  for (int32_t i = Length() - 1; i >= 0; --i)
    if (Buffer()[i] == '/') return QK_Path(Left(i));
  return QK_Path();
}

QK_Path& QK_Path::Append(const char* component) {
  if (!component) return *this;
  if (Length() > 0 && !EndsWith("/") && component[0] != '/') QK_String::AppendChar('/');
  QK_String::Append(component);
  return *this;
}

std::string QK_Path::Joined(const std::string& folder, const std::string& component) {
  QK_Path path(folder.c_str());
  return path.Append(component.c_str()).Buffer();
}

QK_String QK_Path::FileName() const {
  if (FindChar('/') < 0) return QK_String();
  return AfterLast('/');
}

QK_String QK_Path::BaseName() const {
  QK_String name = AfterLast('/');
  if (name.IsEmpty()) name = *this;  // no separator, or a trailing one
  if (name.FindChar('/') >= 0) name = AfterLast('/');
  if (name.FindChar('.') < 0) return name;
  return name.BeforeLast('.');
}

QK_String QK_Path::Extension() const {
  const int32_t dot = FindLast(".");
  const int32_t slash = FindLast("/");
  if (dot < 0 || dot < slash) return QK_String();
  QK_String ext = Mid(dot + 1, -1);
  ext.ToLower();
  return ext;
}

void QK_Path::AddExtension(const char* extension) {
  if (EndsWith("/")) Remove(Length() - 1, 1);
  QK_String::AppendChar('.');
  QK_String::Append(extension);
}

QK_StringList* QK_Path::SplitComponents() const { return Split("/"); }

QK_Path QK_Path::WithNumber(int32_t n, const char* separator) const {
  QK_Path path = ParentFolder();
  QK_String name = BaseName();
  name.Append(separator);
  name.AppendInt(n);
  const QK_String ext = Extension();
  if (!ext.IsEmpty()) {
    name.AppendChar('.');
    name.Append(ext);
  }
  path.Append(name.Buffer());
  return path;
}

static bool exists_at(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

QK_Path QK_Path::MakeUnique(const char* separator) const {
  if (!exists_at(Buffer())) return *this;
  for (int32_t n = 1; n <= 10000; ++n) {
    QK_Path candidate = WithNumber(n, separator);
    if (!exists_at(candidate.Buffer())) return candidate;
  }
  return QK_Path();  // every numbered name is taken
}

void QK_Path::MakeAbsolute() {
  if (IsAbsolute()) return;
  // Only the working folder goes in front: "." and ".." stay for the kernel, which resolves ".."
  // after symbolic links where a textual rule would name another file.
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return;
  QK_Path absolute(cwd);
  if (!IsEmpty()) absolute.Append(Buffer());
  Set(absolute.Buffer());
}

QK_Path QK_Path::FromFileURL(const char* url) {
  if (!url || std::strncmp(url, "file://", 7) != 0) return QK_Path();
  const char* p = url + 7;
  if (std::strncmp(p, "localhost/", 10) == 0) p += 9;
  if (*p != '/') return QK_Path();  // another host
  // Decode every percent code, then the path is native text.
  std::string out;
  for (; *p && *p != '?' && *p != '#'; ++p) {
    if (*p == '%' && std::isxdigit(static_cast<unsigned char>(p[1])) &&
        std::isxdigit(static_cast<unsigned char>(p[2]))) {
      const char hex[3] = {p[1], p[2], 0};
      const char c = static_cast<char>(std::strtol(hex, nullptr, 16));
      if (c == 0) return QK_Path();
      out += c;
      p += 2;
    } else {
      out += *p;
    }
  }
  return QK_Path(out.c_str());
}

// ================================================================================================
// QK_Path - file-system queries
// ================================================================================================

bool QK_Path::FileExists() const {
  struct stat st;
  return Length() > 0 && stat(Buffer(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool QK_Path::IsFolder() const {
  struct stat st;
  return Length() > 0 && stat(Buffer(), &st) == 0 && S_ISDIR(st.st_mode);
}

static uint32_t to_seconds(time_t t) {
  return t <= 0 ? 0 : (t > static_cast<time_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(t));
}

uint32_t QK_Path::ModificationTime() const {
  struct stat st;
  if (Length() == 0 || stat(Buffer(), &st) != 0) return 0;
  return to_seconds(st.st_mtime);
}

uint32_t QK_Path::CreationTime() const {
  struct statx st;
  if (Length() == 0 || statx(AT_FDCWD, Buffer(), 0, STATX_BTIME, &st) != 0) return 0;
  if (!(st.stx_mask & STATX_BTIME)) return 0;
  return to_seconds(static_cast<time_t>(st.stx_btime.tv_sec));
}

int32_t QK_Path::FileSize() const {
  struct stat st;
  if (Length() == 0 || stat(Buffer(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  return st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
}

bool QK_Path::CanRead() const {
  if (Length() <= 2 || !IsAbsolute() || !FileExists()) return false;
  const int fd = open(Buffer(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool QK_Path::IsShortcut() const {
  struct stat st;
  return Length() > 0 && lstat(Buffer(), &st) == 0 && S_ISLNK(st.st_mode);
}

QK_Path QK_Path::ResolveShortcut() const {
  if (!IsShortcut()) return *this;
  char target[PATH_MAX];
  const ssize_t n = readlink(Buffer(), target, sizeof target - 1);
  if (n <= 0) return *this;
  target[n] = 0;
  if (target[0] == '/') return QK_Path(target);
  QK_Path resolved = ParentFolder();
  resolved.Append(target);
  return resolved;
}

// ================================================================================================
// QK_Path - file-system changes
// ================================================================================================

bool QK_Path::CreateFolder(bool shared, bool recursive) const {
  if (Length() == 0) return false;
  if (IsFolder()) return true;
  const mode_t mode = shared ? 0775 : 0755;
  if (recursive) {
    const QK_Path parent = ParentFolder();
    if (parent.Length() > 0 && !parent.IsFolder() && !parent.CreateFolder(shared, true))
      return false;
  }
  return mkdir(Buffer(), mode) == 0 || (errno == EEXIST && IsFolder());
}

bool QK_Path::Delete() const {
  if (Length() == 0) return false;
  if (unlink(Buffer()) == 0) return true;
  if (errno != ENOENT) return false;
  // A missing file counts as deleted; a missing folder above it does not.
  return ParentFolder().Length() == 0 || ParentFolder().IsFolder();
}

bool QK_Path::CopyTo(const char* destination) const {
  if (!destination) return false;
  if (Equals(destination)) return true;
  if (!FileExists()) return false;
  return BReplaceWithCopy(Buffer(), destination);
}

bool QK_Path::Rename(const char* newName) {
  // A name, not a path: anything that would leave the folder is refused.
  if (!newName || !*newName || std::strchr(newName, '/') || std::strchr(newName, '\\') ||
      std::strcmp(newName, ".") == 0 || std::strcmp(newName, "..") == 0)
    return false;
  QK_Path target = ParentFolder();
  target.Append(newName);
  if (target == *this) return true;
  // A move never replaces a file that is already there: that file would be lost.
  if (renameat2(AT_FDCWD, Buffer(), AT_FDCWD, target.Buffer(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace form.
    struct stat st;
    if (lstat(target.Buffer(), &st) == 0 || rename(Buffer(), target.Buffer()) != 0) return false;
  }
  Set(target.Buffer());
  return true;
}

int32_t QK_Path::CreateShortcut(const char* shortcutFile) const {
  if (!shortcutFile || Length() == 0) return -5;
  return symlink(Buffer(), shortcutFile) == 0 ? 0 : -5;
}

const char* QK_Path::ClassName() const { return "QK_Path"; }

bool QK_Path::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_Path") || QK_String::IsKindOf(name);
}

// ================================================================================================
// QK_FileListing
// ================================================================================================

QK_FileListing::QK_FileListing(const char* folder, bool includeHidden)
    : QK_Path(folder), fIncludeHidden(includeHidden) {
  if (IsFolder()) fFindHandle = opendir(Buffer());
}

QK_FileListing::~QK_FileListing() {
  if (fFindHandle) closedir(static_cast<DIR*>(fFindHandle));
}

const char* QK_FileListing::NextFile() {
  while (fFindHandle) {
    const dirent* entry = readdir(static_cast<DIR*>(fFindHandle));
    if (!entry) {
      closedir(static_cast<DIR*>(fFindHandle));
      fFindHandle = nullptr;
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (!fIncludeHidden && name[0] == '.') continue;
    fName.Set(name);
    return fName.Buffer();
  }
  return nullptr;
}
