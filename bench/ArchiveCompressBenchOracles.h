// zlib and libbz2 compression for the compression benchmarks, kept in a file of its own: zlib's
// deflate() and the library's deflate namespace cannot share a translation unit.
#pragma once

#include <cstdint>

namespace archive_bench {
// Raw-deflates the corpus at a zlib level; returns the compressed size.
uint64_t deflate_zlib(int level);
// bzip2-compresses the corpus with libbz2; returns the compressed size.
uint64_t bzip2_libbz2(int level);
}  // namespace archive_bench
