#include "engine/raster/CPB_Globals.h"

#include "base/BHalvoPath.h"

#include <catch2/catch.hpp>

#include <unistd.h>

#include <string>

TEST_CASE("file specifications", "[engine][raster][CPB_FileLocation]") {
  char cwd[4096];
  REQUIRE(getcwd(cwd, sizeof cwd));
  CPB_FileLocation spec;
  CPB_MakeFileSpec(&spec, nullptr, 0);
  CHECK(spec.valid == 1);
  CHECK(std::string(spec.text) == cwd);
  CPB_MakeFileSpec(&spec, "sub/a.txt", 0);
  CHECK(std::string(spec.text) == "sub/a.txt");
  CPB_MakeFileSpec(&spec, "a.txt", 0);
  CHECK(std::string(spec.text) == std::string(cwd) + "/a.txt");
  CPB_MakeFileSpec(&spec, std::string(5000, 'x').c_str(), 0);
  CHECK(spec.valid == 0);
  CPB_InitFileSpec(&spec);
  CHECK((spec.valid == 1 && spec.text[0] == 0));
  CPB_ClearFileSpec(&spec);
  CHECK(spec.valid == 0);
}

TEST_CASE("the platform layer gives the program file and the application root",
          "[engine][raster][CPB_Globals]") {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  REQUIRE(n > 0);
  exe[n] = 0;
  const std::string folder = std::string(exe).substr(0, std::string(exe).rfind('/'));

  CPB_FileLocation spec;
  CHECK(CPB_GetGlobals() == nullptr);
  CHECK_FALSE(CPB_GetAppFileSpec(&spec));

  CPB_InitGlobals();
  REQUIRE(CPB_GetGlobals() != nullptr);
  REQUIRE(CPB_GetAppFileSpec(&spec));
  CHECK(std::string(spec.text) == exe);
  CHECK(CPB_GetAppFileSpec(&spec, "Runtime"));
  CHECK(std::string(spec.text) == folder + "/Runtime");
  CHECK(std::string(BGetAppRootFolder().String()) == folder);

  CPB_InitGlobals("/srv/halvo");
  CHECK_FALSE(CPB_GetAppFileSpec(&spec));
  CHECK(CPB_GetAppFileSpec(&spec, "x.log"));
  CHECK(std::string(spec.text) == "/srv/halvo/x.log");
  CPB_FreeGlobals();
  CHECK(CPB_GetGlobals() == nullptr);
}
