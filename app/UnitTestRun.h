#pragma once

#include "foundation/QK_StringList.h"

// Runs the test cases compiled into the program with Catch2. `args` are the program name followed
// by Catch's own options (test names, tags, -r reporter...). Returns 0 when every case passed.
int RunUnitTests(const QK_ArgumentList& args);
