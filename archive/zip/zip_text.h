// Text conversions of the archive library: item names and paths are UTF-8 inside; names from
// hosts other than Unix are stored in the OEM code page, which is fixed to CP437 here.
#pragma once

#include <cstdint>
#include <string>

namespace zip {

// Each 16-bit unit on its own as 1, 2 or 3 bytes (surrogate pairs are not combined).
std::string utf16_to_utf8(const std::u16string& text);
// One unit per sequence; incomplete or overlong sequences, surrogates, values above 0xFFFD and
// every sequence of 4 or more bytes become U+FFFD.
std::u16string utf8_to_utf16(const std::string& text);
// CP437 bytes to UTF-16 (0x00-0x7F unchanged).
std::u16string oem_to_utf16(const std::string& bytes);
// UTF-16 to CP437 with '_' for characters the code page lacks; trailing zero bytes dropped.
std::string utf16_to_oem(const std::u16string& text);
inline std::string oem_to_utf8(const std::string& bytes) {
  return utf16_to_utf8(oem_to_utf16(bytes));
}
inline std::string utf8_to_oem(const std::string& text) {
  return utf16_to_oem(utf8_to_utf16(text));
}
// Every '/' becomes '_', then every '\' becomes '/'.
std::string fix_name(const std::string& name);
// The path inside folder where an item of this name is extracted: every extractor goes through
// it. '/' and '\' separate folders, empty and "." parts are dropped. False (path untouched) for
// names that would leave the folder or name nothing: "..", an absolute name, a drive letter
// ("C:..."), a NUL byte, or no part left.
bool item_path(const std::string& folder, const std::string& name, std::string* path);

// ==== DOS time stamps ============================================================================

constexpr uint64_t kUnixEpochTicks = 116444736000000000ull;  // 1970-01-01 in 100-ns ticks

// A DOS date and time read as local time, as 100-ns ticks since 1601-01-01.
uint64_t dos_to_ticks(uint16_t date, uint16_t time);
// Ticks back to (date << 16 | time) in local time: an odd second rounds up, a year before 1980
// gives date 0, a time the system cannot convert gives 0x00210000 (1980-01-01 00:00).
uint32_t ticks_to_dos(uint64_t ticks);
// The current time as ticks; tests may replace the clock (null restores the system clock).
uint64_t current_time_ticks();
void set_clock_for_testing(uint64_t (*clock)());

}  // namespace zip
