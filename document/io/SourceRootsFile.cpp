#include "document/io/SourceRootsFile.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

int32_t SaveSourceRootsFile(const SourceRootSet& roots, const char* path) {
  KivoDocWriter w(path, SourceRootSet(), false);
  w.WriteObject(nullptr, [&](KivoDocWriter& o) {
    o.WriteObject("source_roots", [&](KivoDocWriter& s) {
      s.WriteArray("custom_roots", [&](KivoDocWriter& a) {
        for (const SourceRoot& r : roots.Roots()) {
          if (r.kind != kRootCustom || r.name.empty()) continue;
          a.StartObject();
          a.Key("path");
          a.WriteRelativePath(r.path.c_str());
          a.WriteStringMember("relativeTo", "Custom");
          a.WriteStringMember("name", r.name.c_str());
          a.EndObject();
        }
      });
    });
  });
  return w.SaveToFile(path);
}

void LoadSourceRootsFile(SourceRootSet& roots, const char* path) {
  if (!path) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  KivoDocReader r;
  if (!r.Parse(text.data(), text.size(), nullptr)) return;
  std::vector<std::pair<std::string, std::string>> found;  // (path, name)
  try {
    r.ReadObject("source_roots", false, [&] {
      r.ReadArray("custom_roots", false, [&](uint32_t) {
        r.ReadCurrentObject(false, [&] {
          std::string folder;
          r.ReadRelativePath("path", &folder);
          const char* name = "";
          r.ReadString("name", &name, false);
          found.emplace_back(folder, name);
        });
      });
    });
  } catch (const QK_DocumentReader::TypeMismatch&) {
    // A damaged file leaves the set as it was.
    return;
  }
  for (const auto& [folder, name] : found) roots.AddRoot(folder.c_str(), kRootCustom, name.c_str());
}
