// The other half of the archive benchmarks: the corpus and the reference libraries. Kept apart
// because zlib's deflate() and the library's deflate namespace cannot share a translation unit.
#include "bench/ArchiveBenchCorpus.h"

#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace archive_bench {
namespace {
constexpr size_t kCorpusSize = 64u << 20;

// Appends files under `root` until `budget` bytes are taken.
void gather(const std::string& root, size_t budget, std::string& out, int depth = 0) {
  DIR* d = opendir(root.c_str());
  if (!d || depth > 6) {
    if (d) closedir(d);
    return;
  }
  const size_t stop = out.size() + budget;
  while (dirent* e = readdir(d)) {
    if (out.size() >= stop) break;
    if (e->d_name[0] == '.') continue;
    const std::string path = root + "/" + e->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      gather(path, stop - out.size(), out, depth + 1);
    } else if (S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < (8 << 20)) {
      std::ifstream f(path, std::ios::binary);
      std::ostringstream s;
      s << f.rdbuf();
      out += s.str().substr(0, stop - out.size());
    }
  }
  closedir(d);
}

}  // namespace

corpus::corpus() {
    gather("/usr/include", kCorpusSize / 3, plain);                   // text
    gather("/usr/lib/x86_64-linux-gnu", kCorpusSize / 3, plain);      // binaries
    gather("/usr/share/man", kCorpusSize - plain.size(), plain);      // already compressed
    if (plain.size() < kCorpusSize) gather("/usr/bin", kCorpusSize - plain.size(), plain);
    // Raw deflate at zlib's default level, bzip2 at level 9.
    z_stream z = {};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    deflated.resize(deflateBound(&z, plain.size()));
    z.next_in = reinterpret_cast<Bytef*>(&plain[0]);
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(&deflated[0]);
    z.avail_out = uInt(deflated.size());
    deflate(&z, Z_FINISH);
    deflated.resize(z.total_out);
    deflateEnd(&z);
    bzipped.resize(plain.size() + plain.size() / 100 + 600);
    unsigned int n = unsigned(bzipped.size());
    BZ2_bzBuffToBuffCompress(&bzipped[0], &n, &plain[0], unsigned(plain.size()), 9, 0, 0);
    bzipped.resize(n);
}


const corpus& data() {
  static const corpus c;
  return c;
}

void inflate_zlib() {
  z_stream z = {};
  inflateInit2(&z, -15);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data().deflated.data()));
  z.avail_in = uInt(data().deflated.size());
  static unsigned char buf[65536];
  int rc;
  do {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
  } while (rc == Z_OK);
  inflateEnd(&z);
  benchmark::DoNotOptimize(z.total_out);
}

void bunzip_libbz2() {
  bz_stream b = {};
  BZ2_bzDecompressInit(&b, 0, 0);
  b.next_in = const_cast<char*>(data().bzipped.data());
  b.avail_in = unsigned(data().bzipped.size());
  static char buf[65536];
  int rc;
  do {
    b.next_out = buf;
    b.avail_out = sizeof buf;
    rc = BZ2_bzDecompress(&b);
  } while (rc == BZ_OK);
  BZ2_bzDecompressEnd(&b);
  benchmark::DoNotOptimize(b.total_out_lo32);
}

const uint8_t kKey[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

void aes_openssl() {
  static std::string work = data().plain;
  static std::string out(65536 + 32, '\0');
  uint8_t iv[16] = {1};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, kKey, iv);
  int n = 0;
  for (size_t at = 0; at < work.size(); at += 65536)
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(&out[0]), &n,
                      reinterpret_cast<const unsigned char*>(&work[at]),
                      int(std::min<size_t>(65536, work.size() - at)));
  EVP_CIPHER_CTX_free(ctx);
  benchmark::DoNotOptimize(out[0]);
}

}  // namespace archive_bench
