// Every family of saves of the program and the engine against the cases of a safe replacement
// (base/tests/ReplacementCases.h): each one writes through BFileReplacement, so each one keeps
// links, modes, pipes and hard links, and refuses what a plain save refuses.
#include "archive/QK_ZipArchive.h"
#include "base/BFile.h"
#include "base/CXML_Tree.h"
#include "base/tests/ReplacementCases.h"
#include "document/QK_DocumentWrapper.h"
#include "document/io/KivoDocWriter.h"
#include "document/tests/ProjectFixture.h"
#include "foundation/QK_Error.h"
#include "foundation/QK_Message.h"
#include "foundation/QK_Path.h"
#include "image/formats/JMImageIO.h"

#include <catch2/catch.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace replacement_cases;

namespace {

const char kProjectItem[] = "Project.kivoproj";

// The project item of a container: its bytes carry no time of writing, the archive's do.
std::string project_item(const std::string& path) {
  QK_ZipArchive archive;
  QK_Error* error = nullptr;
  std::string item;
  if (archive.Open(path.c_str(), &error))
    if (zip_item_info* info = archive.FindItem(kProjectItem, &error)) {
      uint64_t count = 0;
      std::unique_ptr<uint8_t[]> bytes(archive.ExtractItem(info, &count, &error));
      if (bytes)
        item.assign(reinterpret_cast<const char*>(bytes.get()), count);
    }
  QK_DeleteError(&error);
  return item;
}

bool write_bfile(const std::string& path, bool compress) {
  std::unique_ptr<BFile> file(BOpenFile(path.c_str(), 0x202 | 0x100, compress));
  return file && file->Printf("scene %d\nend\n", 7) && file->Close();
}

std::vector<SaveFamily> families(const std::string& copySource) {
  return {
      {"BFile write", [](const std::string& p) { return write_bfile(p, false); }},
      {"BZFile write", [](const std::string& p) { return write_bfile(p, true); }},
      {"XML write",
       [](const std::string& p) {
         const std::string doc = "<?xml version=\"1.0\"?><cfg><v n=\"1\">text</v></cfg>";
         CXML_Tree tree;
         return tree.ParseBuffer(doc.c_str(), uint32_t(doc.size()), "doc", 1) &&
                tree.WriteFile(p.c_str(), tree.GetRoot()->GetFirstChild(), 0);
       }},
      {"message file",
       [](const std::string& p) {
         QK_Message prefs;
         prefs.Set("Name", "a \\ b");
         prefs.SetInt("Count", 3);
         return prefs.WriteFile(p.c_str());
       }},
      {"image save",
       [](const std::string& p) {
         std::vector<uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 255,
                                        0, 0, 255, 255, 9, 9, 9, 128};
         return JMISaveImage(p.c_str(), "png", pixels.data(), 2, 2, 8, true, false, 0, false, 72,
                             72) == kJMISaveOK;
       }},
      {"JSON save",
       [](const std::string& p) {
         KivoDocWriter writer;
         write_project(writer);
         return writer.SaveToFile(p.c_str()) == 0;
       }},
      {"compressed project",
       [](const std::string& p) {
         QK_DocumentWrapper wrapper;
         wrapper.projectItemName = kProjectItem;
         KivoDocWriter writer;
         QK_Error* error = nullptr;
         const bool ok =
             wrapper.WriteCompressed(p.c_str(), nullptr, writer, &error, write_project);
         QK_DeleteError(&error);
         return ok;
       },
       project_item},
      {"path copy",
       [copySource](const std::string& p) {
         return QK_Path(copySource.c_str()).CopyTo(p.c_str());
       }},
  };
}

}  // namespace

TEST_CASE("every family of saves replaces files safely", "[document][save]") {
  CaseFolders folders;
  const std::string source = folders.Make("source") + "/copied";
  write_bytes(source, "the bytes a copy carries\r\n");
  for (const SaveFamily& family : families(source))
    check_all(family);
}
