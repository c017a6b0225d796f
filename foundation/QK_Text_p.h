#pragma once
// Text scanning shared by the strings, the streams and the tagged numbers of this folder: one
// white-space rule and one conversion of number texts.

#include <cstdint>

namespace qk_text {

// ASCII white space, as isspace in the C locale: ' ', '\t', '\n', '\v', '\f' and '\r'.
inline bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Moves `text` past an optional sign and the decimal digits after it; false, leaving it where it
// was, when no digit follows the sign.
inline bool scan_integer(const char*& text) {
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  if (*p < '0' || *p > '9') return false;
  while (*p >= '0' && *p <= '9') ++p;
  text = p;
  return true;
}

// The leading decimal integer of `text` (an optional sign, then digits; no white space), held
// at the int32 limits. False when no digit follows the sign.
bool to_int32(const char* text, int32_t* out);
// The same read as "%u" reads it: a negative text wraps around (-1 gives 4294967295); values
// beyond the range are held at 4294967295, and below -2147483648 at 2147483648.
bool to_uint32(const char* text, uint32_t* out);
// The leading number of `text` by QK_ScanFloat, narrowed to float: an overflow gives infinity
// of its sign and an underflow zero of its sign (or the subnormal), as strtof does.
bool to_float(const char* text, float* out);

}  // namespace qk_text
