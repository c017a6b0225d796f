// zlib as the test oracle, kept in a file of its own: its `deflate` function and our `deflate`
// namespace cannot meet in one translation unit.
#pragma once

#include <string>

namespace archive_test {

// Raw inflate (no header). Returns false when the stream is damaged, incomplete, or followed by
// further bytes.
bool zlib_inflate_raw(const std::string& compressed, std::string* out);

}  // namespace archive_test
