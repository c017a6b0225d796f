// zlib and libbz2 as test oracles, kept in a file of their own: zlib's `deflate` function and
// our `deflate` namespace cannot meet in one translation unit.
#pragma once

#include <string>

namespace archive_test {

// Raw inflate (no header). Returns false when the stream is damaged, incomplete, or followed by
// further bytes.
bool zlib_inflate_raw(const std::string& compressed, std::string* out);
// Decodes a whole bzip2 stream whose decoded size is at most max_size.
bool bz2_decompress(const std::string& compressed, size_t max_size, std::string* out);

}  // namespace archive_test
