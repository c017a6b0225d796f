#include "image/media/BMediaHost.h"
#include "image/tests/ImageTestFiles.h"

#include "base/BLibraryModule.h"
#include "base/BString.h"

#include <catch2/catch.hpp>

#include <elf.h>

#include <algorithm>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh plug-in folder holding copies of the test modules under the given names.
std::string plugin_folder(const char* name,
                          std::initializer_list<std::pair<const char*, const char*>> files) {
  fs::path folder = fs::path(KIVO_TEST_BINARY_DIR) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (auto [module, as] : files)
    fs::copy_file(module, folder / as);
  return folder.string();
}

std::string file_name(const BLibraryModule* module) {
  return fs::path(module->GetPath()).filename().string();
}

struct HostReset {
  HostReset() { BResetMediaHostForTesting(); }
  ~HostReset() { BResetMediaHostForTesting(); }
};

int gReports = 0;
void release_file(BMediaFile* file) {
  if (file)
    file->Release();
}

void count_report(const char*, int32_t, bool) {
  ++gReports;
}

std::vector<std::string> texts(const BSortedArrayString& list) {
  std::vector<std::string> out;
  for (size_t i = 0; i < list.GetCount(); ++i)
    out.push_back(list[i].String());
  return out;
}

}  // namespace

TEST_CASE("the scan keeps qualifying modules ordered by path bytes", "[image][media]") {
  HostReset reset;
  std::string folder = plugin_folder("plugins-order", {{KIVO_TEST_MEDIA, "b.qmp"},
                                                       {KIVO_TEST_MEDIA, "A.qmp"},
                                                       {KIVO_TEST_MEDIA, "a.qmp"},
                                                       {KIVO_TEST_MEDIA_V2ZERO, "zero.qmp"},
                                                       {KIVO_TEST_MEDIA, "skip.txt"}});
  fs::create_directories(fs::path(folder) / "folder.qmp");
  CHECK(BLoadMediaPlugins(nullptr, folder.c_str(), 3, BMediaPluginLabel) == 3);
  const auto& modules = BGetMediaModules();
  REQUIRE(modules.GetCount() == 3);
  CHECK(file_name(modules[0]) == "A.qmp");
  CHECK(file_name(modules[1]) == "a.qmp");
  CHECK(file_name(modules[2]) == "b.qmp");
  CHECK(BGetMediaOpenOption() == 3);
  CHECK(std::string(BGetMediaPluginFolder()) == folder);

  // A second scan of the same folder loads nothing twice.
  CHECK(BLoadMediaPlugins(nullptr, folder.c_str(), 0, nullptr) == 0);
  CHECK(BGetMediaModules().GetCount() == 3);
}

TEST_CASE("only media plug-ins above version 0 are counted", "[image][media]") {
  HostReset reset;
  std::string folder = plugin_folder("plugins-mixed", {{KIVO_TEST_MEDIA_MIXED, "mixed.qmp"}});
  CHECK(BLoadMediaPlugins(nullptr, folder.c_str(), 0, nullptr) == 1);
  REQUIRE(BGetMediaModules().GetCount() == 1);
  CHECK(BGetMediaModules()[0]->GetPluginCount() == 3);
}

TEST_CASE("the scan loads by full path, keeps the current folder and skips damaged modules",
          "[image][media]") {
  HostReset reset;
  std::string folder = plugin_folder("plugins-cwd", {{KIVO_TEST_MEDIA, "good.qmp"}});
  {
    // A partial copy of a module, as an interrupted installation leaves it.
    std::ifstream in(KIVO_TEST_MEDIA, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Cut inside its last loadable segment.
    Elf64_Ehdr header;
    REQUIRE(bytes.size() > sizeof header);
    std::memcpy(&header, bytes.data(), sizeof header);
    uint64_t lastLoad = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
      Elf64_Phdr ph;
      std::memcpy(&ph, bytes.data() + header.e_phoff + i * sizeof ph, sizeof ph);
      if (ph.p_type == PT_LOAD)
        lastLoad = std::max<uint64_t>(lastLoad, ph.p_offset);
    }
    std::ofstream(fs::path(folder) / "partial.qmp", std::ios::binary)
        << bytes.substr(0, lastLoad + 16);
  }
  const fs::path before = fs::current_path();
  char seen[4096] = "not loaded";
  CHECK(BLoadMediaPlugins(seen, folder.c_str(), 0, nullptr) == 1);
  CHECK(fs::path(seen) == before);  // unchanged while the module loaded
  CHECK(fs::current_path() == before);
  REQUIRE(BGetMediaModules().GetCount() == 1);
  CHECK(file_name(BGetMediaModules()[0]) == "good.qmp");
}

TEST_CASE("a folder argument that is no folder scans the default folder", "[image][media]") {
  HostReset reset;
  std::string file = test_path("not-a-folder.qmp");
  write_bytes(file, {1, 2, 3});
  CHECK(BLoadMediaPlugins(nullptr, file.c_str(), 0, nullptr) == 0);
  std::string used = BGetMediaPluginFolder();
  CHECK(used.size() > 15);
  CHECK(used.substr(used.size() - 15) == "Runtime/Plugins");
  CHECK(BGetMediaModules().GetCount() == 0);
}

TEST_CASE("plug-ins open movies and receive the label callback", "[image][media]") {
  HostReset reset;
  std::string folder = plugin_folder("plugins-open", {{KIVO_TEST_MEDIA, "movie.qmp"}});
  REQUIRE(BLoadMediaPlugins(nullptr, folder.c_str(), 0, BMediaPluginLabel) == 1);
  std::unique_ptr<BMediaFile, void (*)(BMediaFile*)> file(BOpenMediaFile("clip.tmov", 0u), release_file);
  REQUIRE(file);
  CHECK(std::string(file->GetPath()) == "clip.tmov");
  CHECK(file->CountVideoStreams() == 1);
  CHECK(BOpenMediaFile("clip.avi", 0u) == nullptr);
  CHECK(BOpenMediaFile("clip.tmov", 1, 0u) == nullptr);  // the test plug-in does not write
  std::unique_ptr<BMediaFile, void (*)(BMediaFile*)> label(BOpenMediaFile("label:15.tmov", 0u), release_file);
  REQUIRE(label);
  CHECK(std::string(label->GetPath()) == "High");
}

TEST_CASE("option labels", "[image][media]") {
  const std::pair<uint32_t, const char*> cases[] = {
      {1, "Constraint"}, {10, "High"}, {15, "High"}, {24, "44100"}, {42, "88x60"},
      {0, "BadTrans"}, {43, "BadTrans"}};
  for (auto [id, text] : cases)
    CHECK(std::string(BMediaPluginLabel(nullptr, id, 0)) == text);

  // With a localized table the entry wins; entries it lacks stay English.
  BSetMediaLabelLookup([](uint32_t id, BString* text) {
    if (id != 2)
      return false;
    *text = "Qualit\xC3\xA4t";
    return true;
  });
  const char* first = BMediaPluginLabel(nullptr, 2, 0);
  CHECK(std::string(first) == "Qualit\xC3\xA4t");
  CHECK(BMediaPluginLabel(nullptr, 2, 1) == first);  // kept, not rebuilt
  CHECK(std::string(BMediaPluginLabel(nullptr, 3, 0)) == "Bitrate");
  BSetMediaLabelLookup(nullptr);
  CHECK(std::string(BMediaPluginLabel(nullptr, 2, 0)) == "Quality");
}

TEST_CASE("presets are collected once from folders named after each module", "[image][media]") {
  HostReset reset;
  std::string folder = plugin_folder("plugins-presets", {{KIVO_TEST_MEDIA, "movie.qmp"},
                                                         {KIVO_TEST_MEDIA, "other.qmp"}});
  fs::path presets = fs::path(KIVO_TEST_BINARY_DIR) / "presets";
  fs::remove_all(presets);
  fs::create_directories(presets / "movie");
  write_bytes((presets / "movie" / "hd.xml").string(), {'<', 'p', 'r', 'e', 's', 'e', 't', '>'});
  write_bytes((presets / "movie" / "bad.xml").string(), {'<', 'x', '>'});
  write_bytes((presets / "movie" / "notes.txt").string(), {'<', 'p', 'r', 'e', 's', 'e', 't'});
  REQUIRE(BLoadMediaPlugins(nullptr, folder.c_str(), 0, nullptr) == 2);
  BAddMediaPresetFile(presets.string().c_str());
  gReports = 0;
  BSetMediaPresetReportCallback(count_report);
  std::unique_ptr<BArray<BMediaPreset*>> first(BGetMediaPresets());
  REQUIRE(first);
  REQUIRE(first->GetCount() == 1);
  CHECK(gReports == 2);  // hd.xml and bad.xml of "movie"; "other" has no folder
  std::unique_ptr<BArray<BMediaPreset*>> second(BGetMediaPresets());
  REQUIRE(second);
  REQUIRE(second->GetCount() == 1);
  CHECK((*second)[0] == (*first)[0]);
  CHECK(second.get() != first.get());  // each call hands out its own copy
  CHECK(gReports == 2);
}

TEST_CASE("extension lists are sorted and free of repeats", "[image][media]") {
  HostReset reset;
  CHECK(BMediaExtensionsFull(2).GetCount() == 0);
  CHECK(BMediaKindSupported(1));
  CHECK_FALSE(BMediaKindSupported(2));
  std::string folder = plugin_folder("plugins-ext", {{KIVO_TEST_MEDIA, "movie.qmp"}});
  REQUIRE(BLoadMediaPlugins(nullptr, folder.c_str(), 0, nullptr) == 1);
  CHECK(BMediaFoundationReaderAvailable());
  CHECK(texts(BMediaExtensionsFull(1)) == std::vector<std::string>{"asf", "avi", "m4v", "mov", "mp4",
                                                            "mpeg", "mpg", "wmv"});
  CHECK(texts(BMediaExtensionsShort(0)) ==
        std::vector<std::string>{"aac", "adts", "aiff", "asf", "au", "avi", "m4a", "midi", "mp3",
                                 "mp4", "mpg", "snd", "wav", "wma"});
}
