// BPath - the engine's file path.
//
// A root folder plus a path text in one of four styles, with a relative flag and three derived
// forms rebuilt after every change:
//   native   - the path handed to every file-system call ('/' separators; a relative text is
//              joined to the root folder),
//   colon    - the content-reference form (":Runtime:geometries:props:constraint.obj"),
//   resolved - the text with its ".lnk" shortcut components followed.
// Colon texts are stored converted to '/'. A '\' from a text written on Windows becomes '/'.
// An absolute path begins with '/'; drive letters never make a path absolute.
#pragma once

#include "base/BString.h"

#include <cstdint>

enum BPathStyle : int32_t {
  kPathNative = 0,  // '/' text ('\' accepted); relative unless it begins with '/'
  kPathColon = 1,   // ":a:b" is relative, "a:b" absolute ("/a/b")
  kPathSlash = 2,   // '/' text, stored unchanged
  kPathDetect = 3,  // colon when it begins with ':' or has ':' but no separator, else native
};

class BPath {
 public:
  BPath();
  BPath(const char* text, int32_t style, const char* rootFolder = nullptr);
  // Null text sets only the root.
  BPath(const BString* text, int32_t style, const char* rootFolder = nullptr);
  // A length-prefixed colon text (first byte the length).
  BPath(const uint8_t* pascalColonText, const char* rootFolder);
  // Copies root folder and path text; the text is set again in native style.
  BPath(const BPath& other);
  BPath& operator=(const BPath& other);
  virtual ~BPath();

  // --- special folders (file-system operations, BPath_fs.cpp) ---
  // The temporary folder, with the named subfolder appended and created when missing.
  static BPath TempFolder(const char* subfolder = nullptr);
  // The per-user data folder ($XDG_DATA_HOME/Halvo), subfolder appended and created.
  static BPath DataFolder(const char* subfolder = nullptr, bool flag = false);

  // --- accessors ---
  const char* GetPath() const { return fPath.String(); }
  const char* GetRootPath() const { return fHasRoot ? fRoot.String() : nullptr; }
  const char* GetNativePath() const { return fNative.String(); }
  const char* GetColonPath() const { return fColon.String(); }
  const char* GetResolvedPath() const { return fResolved.String(); }
  bool IsRelative() const { return fRelative; }
  size_t GetPathLength() const { return fPath.Length(); }

  // --- changing the path ---
  // Trailing separators removed (a lone "/" stays); null removes the root. Does not rebuild.
  void SetRootPath(const char* root);
  void SetPath(const char* text, int32_t style = kPathNative);
  void AppendPath(const char* text, int32_t style = kPathNative, bool followShortcuts = true);
  // Cuts the last component off; removed (optional) receives it.
  void MoveUpOneFolder(BString* removed = nullptr);
  void SetExtension(const char* extension, bool replaceOld = true);
  bool MakeRelativeToRoot();
  // Appends "_<seconds>_<counter>" to the base name.
  void MakeUniqueName();
  void Rebuild(bool followShortcuts = true);

  // --- splitting ---
  void GetFolder(BString* out) const;
  void GetFolderFullPath(BString* out) const;
  void GetFileName(BString* out, bool withExtension = true) const;
  void GetExtension(BString* out) const;

  // --- comparison (ignoring case, as the content does) ---
  bool IsSamePath(const BPath& other) const;
  bool IsInside(const BPath& folder, bool useStoredForm = false) const;

  // --- file-system operations (BPath_fs.cpp) ---
  bool DirExists() const;
  bool FileExists() const;
  uint32_t GetFileTypeCode() const { return 0; }
  bool CreateDir() const;
  void DeleteFolderContents() const;
  void DeleteThisFile() const;
  // Never replaces an existing destination.
  bool MoveTo(const BPath& destination, bool followShortcuts = true) const;
  // Replaces an existing destination (written beside it and renamed into place).
  bool CopyTo(const BPath& destination) const;
  // kind 0 creation (birth), 1 last write, 2 last access; 100-ns units since 1601 (Windows
  // file time). Setting the creation time is not possible here: false.
  bool GetTimeStamp(int32_t kind, int64_t* out) const;
  bool SetTimeStamp(int32_t kind, int64_t value) const;
  // Shows the file (selected) or folder in the desktop's file manager; false when nothing
  // could be started.
  bool RevealInExplorer() const;
  // Makes shortcutPath (".lnk" added) a symbolic link to this path; shortcutPath is then moved
  // up to the folder that holds it. True on success.
  bool CreateShortcut(BPath* shortcutPath) const;

 private:
  BString fRoot;
  bool fHasRoot = false;
  bool fRelative = false;
  BString fPath;
  BString fColon;
  BString fNative;
  BString fResolved;
};

// Deletes the compressed twin of a content file (or a folder of that name), relative names
// counting from the application root.
void BDeleteCompressedTwin(const char* path);

// Special folders: 0 temporary ($TMPDIR or /tmp, ending in '/'), 1-5 per-user data
// ($XDG_DATA_HOME/Halvo), 6-8 data shared by all users, 9 public; others "".
void BGetSpecialFolder(BString* out, int32_t kind);
