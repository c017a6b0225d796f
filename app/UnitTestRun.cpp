#include "app/UnitTestRun.h"

#define CATCH_CONFIG_RUNNER
#include <catch2/catch.hpp>

int RunUnitTests(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(a.c_str());
  if (argv.empty()) argv.push_back("kivo");
  Catch::Session session;
  const int rc = session.applyCommandLine(static_cast<int>(argv.size()), argv.data());
  if (rc != 0) return rc;
  return session.run();
}
