#pragma once
// Source roots: named folders against which JSON documents store the files they refer to, so a
// document and its media can move together. Paths use '/' in memory; '\' read from files
// written on Windows is turned into '/' before it reaches a set.

#include <string>
#include <utility>
#include <vector>

enum SourceRootKind : int {
  kRootAbsolute = 0,
  kRootCustom = 1,
  kRootProject = 2,
  kRootLibrary = 3,
  kRootContent = 4,
  kRootApplication = 5,
};

struct SourceRoot {
  std::string name;  // stored in "relativeTo"
  std::string path;  // the folder, with or without a final separator
  int kind = kRootAbsolute;
};

// Ordered by kind ascending, then by path in descending byte order, so a deeper folder comes
// before the folders it lies in. Identity is kind and path; names need not be unique.
class SourceRootSet {
 public:
  // Ignored for an empty path; a null name stands for the kind's name. Keeps the first entry of
  // a kind and path.
  void AddRoot(const char* path, int kind, const char* name = nullptr);
  void RemoveRoot(const char* path, int kind);
  bool HasCustomRoot(const char* path) const;
  // Kind of the first root with that name; 2 (Project) when there is none.
  int KindOfRoot(const char* name) const;
  // Path of the first root of that kind and name, else ProjectRootPath().
  std::string RootPath(int kind, const char* name) const;
  std::string ProjectRootPath() const;
  // The path a stored (root name, relative path) pair stands for.
  std::string ResolveAgainstRoot(const std::string& path, const char* rootName) const;
  // The (root name, relative path) under which a path is written; ("Absolute", path) when no
  // root holds it.
  std::pair<std::string, std::string> FindRootFor(const std::string& path) const;

  const std::vector<SourceRoot>& Roots() const { return fRoots; }
  bool IsEmpty() const { return fRoots.empty(); }

  // "Absolute", "Custom", "Project", "Library", "Content", "Application"; "" above 5.
  static const char* RootKindName(int kind);

 private:
  std::vector<SourceRoot> fRoots;
};

// For its lifetime the folder of the document path is a root named "Project" (kind 2).
class ProjectRootScope {
 public:
  ProjectRootScope(SourceRootSet& set, const std::string& documentPath);
  ~ProjectRootScope();
  ProjectRootScope(const ProjectRootScope&) = delete;
  ProjectRootScope& operator=(const ProjectRootScope&) = delete;

 private:
  SourceRootSet& fSet;
  std::string fFolder;
};

// Path helpers shared by the reader and the writer.
namespace kivo_path {
// The text before the last '/' or '\'; empty when there is none.
std::string ParentFolder(const std::string& path);
// The text after the last '/' or '\'.
std::string FileName(const std::string& path);
// True for "/x", "\x" and drive paths "C:...".
bool IsAbsolute(const std::string& path);
// Every '\' turned into '/'.
std::string ToSlashes(std::string path);
// True when a regular file (not a folder) exists at the path.
bool FileExists(const std::string& path);
}  // namespace kivo_path
