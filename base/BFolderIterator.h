// Folder listing and folder walks.
//
// BFolderIterator lists the names in one folder, filtered by a name pattern ('*' and '?',
// ignoring case; "*.*" and "" mean every name) and by kind. Names come in ascending order
// (ignoring case, as the Windows file systems of the content return them). Hidden entries are
// the dot-names. Traverse walks a tree depth first and reports every folder and file to a
// BDirRefTraverser; it never enters a folder twice (symbolic-link cycles) nor deeper than
// kMaxWalkDepth levels.
#pragma once

#include "base/BString.h"

#include <cstdint>
#include <memory>

class BPath;

// Kind filter of a listing (Restart) and kinds handed to Visit.
enum : int32_t {
  kFolderFiles = 1,    // files (listing) / the entry is a file (Visit)
  kFolderFolders = 2,  // folders / the entry is a folder
  kFolderHidden = 4,   // hidden entries too / the entry is hidden
  kFolderDots = 8,     // the "." and ".." entries too / a dot entry
};

constexpr int32_t kMaxWalkDepth = 256;

// The reference through which a walk hands an entry's full path to the visitor. It does not
// own the string, which lives only for the visitor call.
class BFSRef {
 public:
  explicit BFSRef(const BString* path) : fPath(path) {}
  virtual ~BFSRef() { fPath = nullptr; }
  const BString* GetPathString() const { return fPath; }
  // Sets path (native style) from the held string; false for a null path or string.
  bool GetPath(BPath* path) const;

 private:
  const BString* fPath;
};

class BDirRefTraverser {
 public:
  virtual ~BDirRefTraverser() = default;
  // Folders: 1 descend, 2 descend for folders only, -1 skip this folder, anything else ends the
  // folder pass of the current folder. Files: 0 ends the file pass of the current folder.
  virtual int32_t Visit(BFSRef* ref, const BString* name, int32_t kind) = 0;
  virtual void EnterFolder() { ++fDepth; }
  virtual void LeaveFolder() { --fDepth; }
  int32_t Depth() const { return fDepth; }

 protected:
  int32_t fDepth = 0;
};

// The visitor of TraverseByPath.
class BPathVisitor {
 public:
  virtual ~BPathVisitor() = default;
  virtual int32_t VisitFile(const BString& fullPath) = 0;    // non-zero: go on
  virtual int32_t VisitFolder(const BString& fullPath) = 0;  // 1 descend, -1 skip, else stop
};

class BFolderIterator {
 public:
  BFolderIterator();
  explicit BFolderIterator(const BString& folder);
  ~BFolderIterator();
  BFolderIterator(const BFolderIterator&) = delete;
  BFolderIterator& operator=(const BFolderIterator&) = delete;

  void Open(const BString& folder) { SetFolder(folder); }
  bool SetFolder(const BString& folder);
  bool IsOpen() const { return fState != nullptr; }
  // Starts a new listing with the pattern and kind flags; the first accepted name into name.
  // False when there is none, the folder cannot be listed, or name is null.
  bool Restart(BString* name, const BString& pattern, int32_t flags);
  bool Next(BString* name);
  // The folder with '/' separators and no trailing separator; "" without a folder.
  void GetFolder(BString* out) const;

  // Walk flags: 1 visit files, 2 visit folders, 4 hidden entries too. start null: this
  // iterator's folder. The number of file visits that did not answer 0.
  int64_t Traverse(BDirRefTraverser* visitor, const BFSRef* start, int32_t walkFlags,
                   bool followShortcuts, bool foldersOnly);
  int64_t TraverseByPath(BPathVisitor* visitor, const BString& pattern, int32_t walkFlags);

 private:
  struct State;
  bool Advance(BString* name);
  std::unique_ptr<State> fState;
};

// Windows-style name pattern: '*' any run, '?' one character, ignoring ASCII case; "*.*" and
// "" match every name.
bool BMatchesFilePattern(const char* name, const char* pattern);
// True when path names a folder (a letter-case fallback included).
bool BIsFolder(const char* path);
// The same after dropping one trailing ':' or '/' from a path of two characters or more.
bool BIsFolderByStat(const char* path);
