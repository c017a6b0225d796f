#include "bench/ArchiveCompressBenchOracles.h"

#include "bench/ArchiveBenchCorpus.h"

#include <bzlib.h>
#include <zlib.h>

#include <string>

namespace archive_bench {

uint64_t deflate_zlib(int level) {
  const std::string& plain = data().plain;
  z_stream z = {};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, plain.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = uInt(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  uint64_t n = z.total_out;
  deflateEnd(&z);
  return n;
}

uint64_t bzip2_libbz2(int level) {
  const std::string& plain = data().plain;
  std::string out(plain.size() + plain.size() / 100 + 600, '\0');
  unsigned int n = unsigned(out.size());
  BZ2_bzBuffToBuffCompress(&out[0], &n, const_cast<char*>(plain.data()), unsigned(plain.size()),
                           level, 0, 0);
  return n;
}

}  // namespace archive_bench
