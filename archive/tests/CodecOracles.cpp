#include "archive/tests/CodecOracles.h"

#include <bzlib.h>
#include <zlib.h>

namespace archive_test {

bool zlib_inflate_raw(const std::string& compressed, std::string* out) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK)
    return false;
  out->clear();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = uInt(compressed.size());
  char buf[65536];
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out->append(buf, sizeof buf - z.avail_out);
  } while (rc == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
  bool ok = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return ok;
}

bool bz2_decompress(const std::string& compressed, size_t max_size, std::string* out) {
  out->assign(max_size + 1, '\0');
  unsigned int n = unsigned(out->size());
  int rc = BZ2_bzBuffToBuffDecompress(&(*out)[0], &n, const_cast<char*>(compressed.data()),
                                      unsigned(compressed.size()), 0, 0);
  out->resize(rc == BZ_OK ? n : 0);
  return rc == BZ_OK;
}

}  // namespace archive_test
