#pragma once

#include "foundation/QK_StringList.h"

#include <string>

// The program's command line as UTF-8 strings, program name first. Linux hands the arguments
// over as bytes in the locale's encoding, which is UTF-8 on every supported system; bytes that are
// not valid UTF-8 are replaced by U+FFFD so that later stages only ever see valid text.
QK_ArgumentList GatherArguments(int argc, const char* const* argv);

// True when `flag` is one of the arguments after the program name.
bool HasArgument(const QK_ArgumentList& args, const char* flag);

// The arguments for the built-in test run: the program name, then every argument except
// "--unittest", so that test names and Catch options pass through.
QK_ArgumentList UnitTestArguments(const QK_ArgumentList& args);

// Returns `text` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string SanitizeUtf8(const std::string& text);
