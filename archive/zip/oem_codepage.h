#pragma once
// Item names in the OEM code page of the zip format's MS-DOS hosts. Linux has no system OEM code
// page, so code page 437, the one the format assumes, stands for it.

#include <string>

namespace zip {

// UTF-8 to the OEM code page: malformed sequences, sequences of four or more bytes (outside the
// 16-bit range) and characters the code page lacks become "_".
std::string utf8_to_oem(const std::string& utf8);
// The OEM code page to UTF-8.
std::string oem_to_utf8(const std::string& oem);

}  // namespace zip
