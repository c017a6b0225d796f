#include "engine/raster/CPB_Globals.h"

#include "base/BHalvoPath.h"

#include <catch2/catch.hpp>

#include <unistd.h>

#include <string>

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

  REQUIRE(CPB_InitGlobals());
  REQUIRE(CPB_GetGlobals() != nullptr);
  REQUIRE(CPB_GetAppFileSpec(&spec));
  CHECK(std::string(spec.path) == exe);
  CHECK(CPB_GetAppFileSpec(&spec, "Runtime"));
  CHECK(std::string(spec.path) == folder + "/Runtime");
  CHECK(std::string(BGetAppRootFolder().String()) == folder);

  REQUIRE(CPB_InitGlobals("/srv/halvo"));
  CHECK(CPB_GetGlobals()->attachCount == 1);  // started once
  CHECK_FALSE(CPB_GetAppFileSpec(&spec));
  CHECK(CPB_GetAppFileSpec(&spec, "x.log"));
  CHECK(std::string(spec.path) == "/srv/halvo/x.log");
  CPB_MakeFileSpec(&spec, "y.log", 1);  // bare names follow the override folder
  CHECK(std::string(spec.path) == "/srv/halvo/y.log");
  CPB_FreeGlobals();
  CHECK(CPB_GetGlobals() == nullptr);
}
