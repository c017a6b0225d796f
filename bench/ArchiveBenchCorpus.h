// Shared by the two halves of the archive benchmarks.
#pragma once

#include <cstdint>
#include <string>

namespace archive_bench {

// 64 MiB of this machine's files, and the same raw-deflated (zlib level 6) and bzip2'ed (level 9).
struct corpus {
  corpus();
  std::string plain, deflated, bzipped;
};
const corpus& data();
extern const uint8_t kKey[32];

void inflate_zlib();
void bunzip_libbz2();
void aes_openssl();

}  // namespace archive_bench
