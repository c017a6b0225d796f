#include "app/UnitTestRun.h"

#define CATCH_CONFIG_RUNNER
#include <catch2/catch.hpp>

#include <vector>

int RunUnitTests(const QK_ArgumentList& args) {
  std::vector<const char*> argv;
  argv.reserve(static_cast<size_t>(args.Count()) + 1);
  for (int32_t i = 0; i < args.Count(); ++i) argv.push_back(args[i].Buffer());
  if (argv.empty()) argv.push_back("kivo");
  Catch::Session session;
  const int rc = session.applyCommandLine(static_cast<int>(argv.size()), argv.data());
  if (rc != 0) return rc;
  return session.run();
}
