#pragma once

#include <string>
#include <vector>

// The program's command line as UTF-8 strings, program name first. Linux hands the arguments
// over as bytes in the locale's encoding, which is UTF-8 on every supported system; bytes that are
// not valid UTF-8 are replaced by U+FFFD so that later stages only ever see valid text.
std::vector<std::string> GatherArguments(int argc, const char* const* argv);

// True when `flag` is one of the arguments after the program name.
bool HasArgument(const std::vector<std::string>& args, const char* flag);

// The arguments for the built-in test run: the program name, then every argument except
// "--unittest", so that test names and Catch options pass through.
std::vector<std::string> UnitTestArguments(const std::vector<std::string>& args);

// Returns `text` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string SanitizeUtf8(const std::string& text);
