// The program's entry point.

#include "app/StartupArguments.h"
#include "app/UnitTestRun.h"
#include "foundation/QK_MainThread.h"

#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
  QK_RecordMainThread();
  // Numbers in every text format are read and written in the "C" locale whatever the user's is.
  std::setlocale(LC_ALL, "C");

  const QK_ArgumentList args = GatherArguments(argc, argv);
  if (HasArgument(args, "--unittest")) return RunUnitTests(UnitTestArguments(args));

  std::fprintf(stderr, "kivo: this build has no main window; run \"kivo --unittest\" to check it.\n");
  return 0;
}
