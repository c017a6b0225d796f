// The program's entry point.

#include "app/StartupArguments.h"
#include "app/UnitTestRun.h"

#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
  // Numbers in every text format are read and written in the "C" locale whatever the user's is.
  std::setlocale(LC_ALL, "C");

  const std::vector<std::string> args = GatherArguments(argc, argv);
  if (HasArgument(args, "--unittest")) return RunUnitTests(UnitTestArguments(args));

  std::fprintf(stderr, "kivo: this build has no main window; run \"kivo --unittest\" to check it.\n");
  return 0;
}
