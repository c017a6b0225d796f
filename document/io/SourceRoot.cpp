#include "document/io/SourceRoot.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

// ================================================================================================
// kivo_path
// ================================================================================================

namespace kivo_path {

std::string ParentFolder(const std::string& path) {
  const size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string FileName(const std::string& path) {
  const size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

bool IsAbsolute(const std::string& path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
         (path.size() >= 2 && path[1] == ':');
}

std::string ToSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace kivo_path

// ================================================================================================
// SourceRootSet
// ================================================================================================

const char* SourceRootSet::RootKindName(int kind) {
  static const char* const kNames[] = {"Absolute", "Custom", "Project",
                                       "Library",  "Content", "Application"};
  return kind >= 0 && kind <= 5 ? kNames[kind] : "";
}

void SourceRootSet::AddRoot(const char* path, int kind, const char* name) {
  if (!path || !*path) return;
  for (const SourceRoot& r : fRoots)
    if (r.kind == kind && r.path == path) return;
  SourceRoot root{name ? name : RootKindName(kind), path, kind};
  // Kind ascending, then path in descending unsigned byte order (std::string compares bytes as
  // unsigned char).
  const auto before = [&](const SourceRoot& r) {
    return r.kind < root.kind || (r.kind == root.kind && r.path.compare(root.path) > 0);
  };
  auto at = std::find_if_not(fRoots.begin(), fRoots.end(), before);
  fRoots.insert(at, std::move(root));
}

void SourceRootSet::RemoveRoot(const char* path, int kind) {
  if (!path) return;
  fRoots.erase(std::remove_if(fRoots.begin(), fRoots.end(),
                              [&](const SourceRoot& r) { return r.kind == kind && r.path == path; }),
               fRoots.end());
}

bool SourceRootSet::HasCustomRoot(const char* path) const {
  for (const SourceRoot& r : fRoots)
    if (r.kind == kRootCustom && path && r.path == path) return true;
  return false;
}

int SourceRootSet::KindOfRoot(const char* name) const {
  for (const SourceRoot& r : fRoots)
    if (name && r.name == name) return r.kind;
  return kRootProject;
}

std::string SourceRootSet::RootPath(int kind, const char* name) const {
  for (const SourceRoot& r : fRoots)
    if (r.kind == kind && name && r.name == name) return r.path;
  return ProjectRootPath();
}

std::string SourceRootSet::ProjectRootPath() const {
  for (const SourceRoot& r : fRoots)
    if (r.kind == kRootProject) return r.path;
  return std::string();
}

std::string SourceRootSet::ResolveAgainstRoot(const std::string& path, const char* rootName) const {
  const int kind = KindOfRoot(rootName);
  if (kivo_path::IsAbsolute(path) || kind == kRootAbsolute) return path;
  std::string base;
  if (kind == kRootCustom) {
    for (const SourceRoot& r : fRoots)
      if (r.kind == kRootCustom && rootName && r.name == rootName) {
        base = r.path;
        break;
      }
  } else {
    base = RootPath(kind, rootName);
  }
  std::string result = kivo_path::ToSlashes(base);
  if (!result.empty() && result.back() != '/' && !path.empty() && path[0] != '/' &&
      path[0] != '\\')
    result += '/';
  result += path;
  return kivo_path::ToSlashes(result);
}

std::pair<std::string, std::string> SourceRootSet::FindRootFor(const std::string& path) const {
  if (path.empty() || fRoots.empty()) return {"Absolute", path};
  for (const SourceRoot& r : fRoots) {
    if (r.path.empty() || path.compare(0, r.path.size(), r.path) != 0) continue;
    std::string rest = path.substr(r.path.size());
    // A root holds a path only up to a separator: "/m/lib" holds "/m/lib/a.png", not
    // "/m/library/a.png".
    const bool rootEndsInSeparator = r.path.back() == '/' || r.path.back() == '\\';
    if (!rest.empty() && !rootEndsInSeparator && rest[0] != '/' && rest[0] != '\\') continue;
    if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) rest.erase(0, 1);
    return {r.name, rest};
  }
  return {"Absolute", path};
}

// ================================================================================================
// ProjectRootScope
// ================================================================================================

ProjectRootScope::ProjectRootScope(SourceRootSet& set, const std::string& documentPath)
    : fSet(set), fFolder(kivo_path::ParentFolder(documentPath)) {
  fSet.AddRoot(fFolder.c_str(), kRootProject, nullptr);
}

ProjectRootScope::~ProjectRootScope() { fSet.RemoveRoot(fFolder.c_str(), kRootProject); }
