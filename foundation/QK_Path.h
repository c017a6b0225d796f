#pragma once

#include "foundation/QK_String.h"
#include "foundation/QK_StringList.h"

#include <cstdint>
#include <string>

// A file path: a QK_String holding UTF-8 with '/' as the separator, plus the operations that take
// paths apart and join them and those that ask the file system or change it. A path read from a
// file written on Windows goes through FromStoredText, which turns '\' into '/'. Comparisons are
// byte-exact and case-sensitive.
class QK_Path : public QK_String {
 public:
  QK_Path() = default;
  QK_Path(const char* text) : QK_String(text) {}
  QK_Path(const QK_String& text) : QK_String(text) {}
  QK_Path(const QK_Path& other) = default;
  QK_Path& operator=(const QK_String& other) { QK_String::operator=(other); return *this; }
  QK_Path& operator=(const QK_Path& other) { QK_String::operator=(other); return *this; }
  QK_Path& operator=(const char* text) { Set(text); return *this; }

  // A path as stored by a document or settings file: every '\' becomes '/'.
  static QK_Path FromStoredText(const char* text);
  // Turns every '\' into '/' in place.
  static void ToNativeSeparators(QK_String& text);

  // --- text operations
  // The text before the last '/', empty when there is none (a trailing '/' is not special).
  QK_Path ParentFolder() const;
  // Appends with a '/' between unless the path is empty, ends with '/' or the component begins
  // with '/'.
  QK_Path& Append(const char* component);
  // A new path: `folder` with `component` appended as by Append.
  static std::string Joined(const std::string& folder, const std::string& component);
  QK_String FileName() const;   // after the last '/'; empty without a separator
  QK_String BaseName() const;   // the file name (the whole path without a separator) before its last '.'
  QK_String Extension() const;  // after the last '.' of the last component, lower-cased; else empty
  void AddExtension(const char* extension);  // removes one trailing '/', appends '.' + extension
  // The parts between the separators; a new list owned by the caller.
  QK_StringList* SplitComponents() const;
  // parent/base + separator + n (+ '.' + extension); the extension comes back lower-cased.
  QK_Path WithNumber(int32_t n, const char* separator) const;
  // The path itself when nothing exists under it, else the first free WithNumber(1..10000); the
  // empty path when all of them are taken.
  QK_Path MakeUnique(const char* separator) const;
  // Puts the current folder before a relative path; "." and ".." stay for the kernel to resolve
  // (after symbolic links). An absolute path stays as it is.
  void MakeAbsolute();
  bool IsAbsolute() const { return Length() > 0 && Buffer()[0] == '/'; }
  // The path of a "file://" URL with its percent codes decoded; empty for anything else.
  static QK_Path FromFileURL(const char* url);

  // --- file-system queries
  bool FileExists() const;  // exists and is not a folder
  bool IsFolder() const;
  uint32_t ModificationTime() const;  // whole seconds since 1970 UTC; 0 when unknown
  uint32_t CreationTime() const;      // birth time where the file system keeps one, else 0
  int32_t FileSize() const;           // bytes, 0 for a missing file; clamped to the int32 range
  bool CanRead() const;               // absolute, an existing file, opens for reading
  // "Folder" (localized), else the desktop's description of the type the name stands for ("PNG
  // image"), "<EXT> File" for a type it does not know; empty without extension.
  QK_String KindDescription() const;
  QK_String LocalizedFolderName() const { return FileName(); }
  bool IsShortcut() const;        // a symbolic link (the shortcuts of this platform)
  QK_Path ResolveShortcut() const;  // the link's target, else the path itself

  // --- file-system changes
  // True when the folder exists or was created (with missing parents when `recursive`). Shared
  // folders are group-writable (0775), others 0755; both pass through the umask.
  [[nodiscard]] bool CreateFolder(bool shared, bool recursive) const;
  // Deletes the file; true also when it did not exist.
  [[nodiscard]] bool Delete() const;
  // Moves the file or folder into the trash of its mount (freedesktop layout: the home trash, or
  // the mount's own); false when there is no trash for it. Never deletes for good. ".." is
  // resolved after symbolic links, as the kernel does.
  [[nodiscard]] bool MoveToRecycleBin() const;
  // Copies the file, replacing the destination through a temporary file beside it.
  bool CopyTo(const char* destination) const;
  // Renames within the parent folder; on success the path becomes the new one. Fails, touching
  // nothing, when something already exists under the new name, or when the new name is not a
  // plain name (empty, ".", "..", or holding '/' or '\\').
  [[nodiscard]] bool Rename(const char* newName);
  // Makes `shortcutFile` a symbolic link to this path; 0 or -5.
  int32_t CreateShortcut(const char* shortcutFile) const;

  // --- MIME types and document file kinds
  QK_String MimeType() const;
  QK_String MimeTypeOf() const { return MimeType(); }
  QK_String MimeCategory() const;  // the MIME type before its '/'
  // Replaces the extension of the last component; a path without one stays unchanged.
  static QK_Path ReplaceExtension(const char* path, const char* extension);
  static QK_Path WithFileType(const char* path, int32_t fileType);

  // --- program folders and temporary files
  static QK_Path ProgramFile();    // from /proc/self/exe
  static QK_Path ProgramFolder();  // its parent folder
  // A new, empty file created exclusively (mode 0600) in TempFolder, under a name no other call
  // or run can get ("qk_temp_<n>_XXXXXX"). The caller removes it. Empty path on failure.
  static QK_Path NewTempFilePath();
  // The user's own folder for temporary files, "kivo-<uid>" below $TMPDIR (else /tmp), made with
  // mode 0700; empty when it cannot be made or belongs to someone else.
  static QK_Path TempFolder();
  // The folder `name` below $TMPDIR (else /tmp), made with mode 0700 when missing; empty when it
  // cannot be made or is not a real folder of this user closed to everyone else.
  static QK_Path PrivateTempFolder(const char* name);
  // The given numbered file and the unbroken run of numbered files after it; caller owns.
  static QK_PathList* ImageSequenceFiles(const char* path);
  // Whether the program may write the file or into the folder; never the program's own folder.
  bool CanWrite() const;

  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;
};

// Shows the folder holding `path` in the file manager with the item selected; false when the path
// is null or missing or no file manager could be asked.
bool QK_ShowInFolder(const char* path);

// Runs a program (no shell: the arguments reach it as they are) and waits for its exit code;
// -1 when it cannot be started, 128 + signal when a signal ended it.
int32_t QK_RunShellCommand(const char* program, const QK_StringList& arguments);

// The entries of a folder, in the order the file system gives them, without "." and "..".
class QK_FileListing : public QK_Path {
 public:
  QK_FileListing(const char* folder, bool includeHidden);
  ~QK_FileListing() override;
  QK_FileListing(const QK_FileListing&) = delete;
  QK_FileListing& operator=(const QK_FileListing&) = delete;

  // The next entry name, valid until the next call, or null when there is none. Names beginning
  // with '.' are hidden.
  const char* NextFile();

  bool fIncludeHidden;

 private:
  void* fFindHandle = nullptr;  // DIR*
  QK_String fName;
};

// Document file kinds by numeric file-type id (the document format table).
enum : int32_t { QK_FILE_TYPE_UNKNOWN = 200 };
QK_String QK_FileTypeExtension(int32_t id, bool withDot);
QK_String QK_FileTypePattern(int32_t id);
int32_t QK_FileTypeOfExtension(const char* extension);  // 200 when unknown
int32_t QK_FileTypeOfPath(const char* path);
bool QK_FileTypeFlag(int32_t id);  // stored as JSON
