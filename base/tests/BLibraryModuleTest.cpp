#include "base/BLibraryModule.h"

#include <catch2/catch.hpp>

#include <dlfcn.h>
#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

TEST_CASE("a plug-in registers itself and the module deletes only what it owns", "[base]") {
  int deleted = 0;
  {
    BLibraryModule module(KIVO_TEST_PLUGIN);
    CHECK(module.InitModule() == -1);  // before Load
    REQUIRE(module.Load() == 0);
    module.SetHostContext(&deleted);
    REQUIRE(module.InitModule() == 0);
    CHECK(module.IsLoaded());
    CHECK(std::string(module.GetInternalName()) == "kivotest");
    CHECK(std::string(module.GetExternalName()) == "Kivo Test Plug-in");
    CHECK(module.GetVersion1() == 7);
    CHECK(module.GetVersion2() == 8);
    REQUIRE(module.GetPluginCount() == 2);
    BPlugin* media = module.GetPlugin(0);
    REQUIRE(media);
    CHECK(media->GetType() == kBPluginMedia);
    CHECK(std::string(media->GetInternalName()) == "testmedia");
    CHECK(module.GetPlugin(1)->GetType() == kBPluginRenderer);
    CHECK(module.GetPlugin(-1) == nullptr);
    CHECK(module.GetPlugin(2) == nullptr);
    CHECK(deleted == 0);
  }
  CHECK(deleted == 1);
}

TEST_CASE("failed plug-ins are reported and expose no plug-in", "[base]") {
  int deleted = 0;
  {
    BLibraryModule module(KIVO_TEST_PLUGIN_FAILS);
    REQUIRE(module.Load() == 0);
    module.SetHostContext(&deleted);
    CHECK(module.InitModule() == 1);
    CHECK_FALSE(module.IsLoaded());
    CHECK(module.GetPluginCount() == 2);
    CHECK(module.GetPlugin(0) == nullptr);
  }
  CHECK(deleted == 1);

  BLibraryModule noEntry(KIVO_TEST_PLUGIN_NOENTRY);
  REQUIRE(noEntry.Load() == 0);
  CHECK(noEntry.InitModule() == -2);
  CHECK_FALSE(noEntry.IsLoaded());

  // A bare name is a file in the current folder, never a system library found by search.
  BLibraryModule bare("libc.so.6");
  CHECK(bare.Load() == -1);

  BLibraryModule missing("/nonexistent/folder/missing.qmp");
  CHECK(missing.Load() == -1);
  CHECK_FALSE(missing.LoadError().empty());

  const std::string longPath(2000, 'a');
  BLibraryModule tooLong(longPath.c_str());
  CHECK(tooLong.Load() == -1);
}

TEST_CASE("damaged plug-ins are refused before they can stop the host", "[base]") {
  std::string good;
  {
    std::ifstream in(KIVO_TEST_PLUGIN, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    good = ss.str();
  }
  REQUIRE(good.size() > sizeof(Elf64_Ehdr));
  // Cut inside the last loadable segment: the loader would touch pages past the end.
  Elf64_Ehdr header;
  std::memcpy(&header, good.data(), sizeof header);
  uint64_t lastLoad = 0;
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph;
    std::memcpy(&ph, good.data() + header.e_phoff + i * sizeof ph, sizeof ph);
    if (ph.p_type == PT_LOAD && ph.p_offset > lastLoad)
      lastLoad = ph.p_offset;
  }
  REQUIRE(lastLoad > 0);
  std::string otherMachine = good;
  otherMachine[18] = static_cast<char>(0x28);  // e_machine: ARM
  otherMachine[19] = 0;
  std::string farSegments = good;
  farSegments[32] = static_cast<char>(0x7F);  // e_phoff past the end
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {{"cut in the last segment", good.substr(0, lastLoad + 16)},
                        {"cut inside the header", good.substr(0, 40)},
                        {"empty", std::string()},
                        {"text", "not a plug-in at all\n"},
                        {"another machine", otherMachine},
                        {"program headers past the end", farSegments}};
  const std::string path = std::string(KIVO_TEST_BINARY_DIR) + "/damaged.qmp";
  for (const Case& c : cases) {
    CAPTURE(c.what);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    BLibraryModule module(path.c_str());
    CHECK(module.Load() == -1);
    CHECK_FALSE(module.LoadError().empty());
    CHECK(module.InitModule() == -1);
  }

  // An entry that is a data object is never called; one that throws is contained.
  BLibraryModule data(KIVO_TEST_PLUGIN_DATAENTRY);
  REQUIRE(data.Load() == 0);
  CHECK(data.InitModule() == -1);
  CHECK_FALSE(data.IsLoaded());
  int deleted = 0;
  {
    BLibraryModule throws(KIVO_TEST_PLUGIN_THROWS);
    REQUIRE(throws.Load() == 0);
    throws.SetHostContext(&deleted);
    CHECK(throws.InitModule() == -1);
    CHECK_FALSE(throws.IsLoaded());
    CHECK(throws.GetPlugin(0) == nullptr);
  }
  CHECK(deleted == 1);  // what it registered before throwing is still released
}

TEST_CASE("the plug-in export is visible and refuses a null module", "[base]") {
  const std::string cmd = std::string("nm -D --defined-only '") + KIVO_TEST_PLUGIN +
                          "' | grep -q ' T initLibModule$'";
  CHECK(std::system(cmd.c_str()) == 0);
  // Only the entry leaves the plug-in.
  const std::string others = std::string("nm -D --defined-only '") + KIVO_TEST_PLUGIN +
                             "' | grep ' T ' | grep -v -q initLibModule";
  CHECK(std::system(others.c_str()) != 0);

  void* handle = dlopen(KIVO_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  REQUIRE(handle);
  auto entry = reinterpret_cast<BInitLibModuleProc>(dlsym(handle, "initLibModule"));
  REQUIRE(entry);
  CHECK(entry(nullptr) == -1);
  dlclose(handle);
}

TEST_CASE("texts are cut to their fields at whole characters", "[base]") {
  char field[6];
  CHECK(BCopyTextField(field, sizeof field, "abcde"));
  CHECK(std::string(field) == "abcde");
  CHECK_FALSE(BCopyTextField(field, sizeof field, "abcd\xC3\xA9"));  // é would straddle the end
  CHECK(std::string(field) == "abcd");
  CHECK(BCopyTextField(field, sizeof field, nullptr));
  CHECK(std::string(field).empty());

  const std::string longName(300, 'n');
  BPlugin plugin(longName.c_str(), "x", "y", 1, 1, kBPluginMedia, 0);
  CHECK(std::string(plugin.GetInternalName()) == longName.substr(0, 255));
}

TEST_CASE("plug-in file patterns match without regard to case", "[base]") {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  for (const Case& c : {Case{"Movie.QMP", "*.qmp", true}, Case{"movie.qmp", "*.qmp", true},
                        Case{"movie.qmpx", "*.qmp", false}, Case{"a.hvoRenderPlugin",
                        "*.hvorenderplugin", true}, Case{"x.halvoshader", "*.HalvoShader", true},
                        Case{"qmp", "*.qmp", false}, Case{"a.b", "?.B", true}}) {
    CAPTURE(c.name, c.pattern);
    CHECK(BPluginNameMatches(c.name, c.pattern) == c.match);
  }
}
