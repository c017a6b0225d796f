// Huffman tables, deflate/Deflate64 and bzip2 decoding, checked against zlib and bzip2 output.
#include "archive/codecs/bzip2_input.h"
#include "archive/codecs/deflate_input.h"
#include "archive/codecs/huffman.h"
#include "archive/tests/TestSupport.h"

#include <catch2/catch.hpp>

#include <vector>

using archive_test::read_all;
using archive_test::string_input;

namespace {

// Writes codes most significant bit first into an LSB-first deflate bit stream.
struct deflate_writer {
  std::string out;
  uint32_t bits = 0;
  unsigned count = 0;
  void put(uint32_t value, unsigned width) {  // plain LSB-first field
    for (unsigned i = 0; i < width; ++i) bit((value >> i) & 1);
  }
  void code(uint32_t value, unsigned width) {  // Huffman code, first bit = top bit
    for (unsigned i = width; i-- > 0;) bit((value >> i) & 1);
  }
  void bit(uint32_t b) {
    bits |= b << count;
    if (++count == 8) out += char(bits), bits = 0, count = 0;
  }
  std::string done() {
    if (count) out += char(bits);
    return out;
  }
  // Fixed-code literal/length symbol.
  void fixed(uint32_t sym) {
    if (sym < 144)
      code(0x30 + sym, 8);
    else if (sym < 256)
      code(0x190 + sym - 144, 9);
    else if (sym < 280)
      code(sym - 256, 7);
    else
      code(0xC0 + sym - 280, 8);
  }
};

std::string inflate(const std::string& compressed, int extent = 15) {
  string_input src(compressed);
  deflate::input in(&src, extent);
  in.open();
  std::string out = read_all(in, 7777);
  in.close();
  return out;
}

std::string bunzip(const std::string& compressed) {
  string_input src(compressed);
  bzip2::input in(&src);
  in.open();
  std::string out = read_all(in, 5000);
  in.close();
  return out;
}

// A plain canonical decoder to compare the table against.
int canonical_decode(const std::vector<int>& lengths, const std::string& bits, size_t& at) {
  int code = 0, first = 0;
  for (int len = 1; len <= 20 && at < bits.size(); ++len) {
    code |= bits[at++] - '0';
    int count = 0;
    for (int l : lengths) count += l == len;
    if (code - count < first) {
      int k = code - first;
      for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] == len && k-- == 0) return int(s);
    }
    first += count;
    first <<= 1;
    code <<= 1;
  }
  return -1;
}

std::string pack_msb(const std::string& bits) {
  std::string out((bits.size() + 7) / 8, '\0');
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') out[i / 8] |= char(0x80 >> (i % 8));
  return out;
}
}  // namespace

TEST_CASE("Huffman tables accept complete, half and empty codes only", "[archive][huffman]") {
  huffman::decoder<19, 15, true> small;
  const struct {
    std::vector<int> lengths;
    const char* error;
  } cases[] = {
      {{1, 2}, "incomplete Huffman codeword size set"},
      {{1, 1, 1}, "invalid Huffman codeword size set"},
      {{16}, "Huffman codeword is too long"},
      {{1, 1}, nullptr},
      {{1}, nullptr},
      {{2, 2}, nullptr},
      {{}, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<int> lengths = c.lengths;
    lengths.resize(19, 0);
    if (c.error)
      CHECK_THROWS_WITH(small.build(lengths.data()), c.error);
    else
      CHECK_NOTHROW(small.build(lengths.data()));
  }
  huffman::decoder<258, 20, false> bz;
  std::vector<int> too_long(258, 0);
  too_long[0] = 21;
  CHECK_THROWS_WITH(bz.build(too_long.data()), "Huffman codeword is too long");

  // One code of length 1: bit 0 is the symbol, bit 1 is no code.
  std::vector<int> one(19, 0);
  one[7] = 1;
  small.build(one.data());
  string_input zero(std::string("\x00\x00\x00", 3)), ones(std::string("\xFF\xFF\xFF", 3));
  nio::bit_input<false, false, true> r0(&zero), r1(&ones);
  r0.open();
  r1.open();
  CHECK(small.decode(r0) == 7);
  CHECK_THROWS_WITH(small.decode(r1), "bad Huffman codeword");
  // All lengths zero: every decode fails.
  std::vector<int> none(19, 0);
  small.build(none.data());
  CHECK_THROWS_WITH(small.decode(r0), "bad Huffman codeword");
}

TEST_CASE("Huffman tables decode short and long codes like a canonical decoder",
          "[archive][huffman]") {
  // A complete code with lengths 1..13 (Kraft sum exactly 1).
  std::vector<int> lengths(288, 0);
  const int shape[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13};
  for (int i = 0; i < 14; ++i) lengths[size_t(i * 17 % 288)] = shape[i];
  huffman::decoder<288, 15, true> table;
  table.build(lengths.data());
  std::string bits;
  uint32_t x = 7;
  for (int i = 0; i < 4000; ++i) bits += char('0' + ((x = x * 1103515245u + 12345u) >> 30 & 1));
  string_input src(pack_msb(bits));
  nio::bit_input<false, false, true> reader(&src);
  reader.open();
  size_t at = 0;
  int compared = 0;
  while (at + 40 < bits.size()) {
    const int want = canonical_decode(lengths, bits, at);
    REQUIRE(want >= 0);
    CHECK(table.decode(reader) == uint32_t(want));
    ++compared;
  }
  CHECK(compared > 500);
}

TEST_CASE("inflate agrees with zlib on every kind of block", "[archive][deflate]") {
  const std::string dir = archive_test::scratch_dir("inflate");
  // Over 2 MiB, so that the output passes through the decoder's window more than once.
  const std::string data = archive_test::sample_data(2400000, 11) + std::string(70000, 'z');
  archive_test::write_file(dir + "/plain", data);
  archive_test::write_file(dir + "/gen.py", R"PY(
import zlib, sys
d = open(sys.argv[1] + '/plain', 'rb').read()
variants = {'l0': (0, 0), 'l1': (1, 0), 'l6': (6, 0), 'l9': (9, 0), 'fixed': (6, zlib.Z_FIXED),
            'huff': (6, zlib.Z_HUFFMAN_ONLY), 'rle': (6, zlib.Z_RLE)}
for name, (level, strategy) in variants.items():
    c = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
    open(sys.argv[1] + '/' + name, 'wb').write(c.compress(d) + c.flush())
c = zlib.compressobj(6, zlib.DEFLATED, -15)
open(sys.argv[1] + '/small', 'wb').write(c.compress(b'hello hello hello') + c.flush())
c = zlib.compressobj(9, zlib.DEFLATED, -15)
# Sync flushes put empty stored blocks in the middle.
open(sys.argv[1] + '/sync', 'wb').write(c.compress(d[:1000]) + c.flush(zlib.Z_SYNC_FLUSH) +
                                        c.compress(d[1000:5000]) + c.flush())
)PY");
  REQUIRE(archive_test::shell("python3 '" + dir + "/gen.py' '" + dir + "'"));
  for (const char* name : {"l0", "l1", "l6", "l9", "fixed", "huff", "rle", "sync"}) {
    INFO(name);
    const std::string got = inflate(archive_test::read_file(dir + "/" + name));
    CHECK(got.size() == (std::string(name) == "sync" ? 5000 : data.size()));
    CHECK(got == data.substr(0, got.size()));
  }

  // Bytes after the final block stay readable from the source.
  string_input src(archive_test::read_file(dir + "/small") + "TRAILER");
  {
    deflate::input in(&src, 15);
    in.open();
    CHECK(read_all(in) == "hello hello hello");
    in.close();
  }
  char rest[16] = {};
  CHECK(src.read(rest, 16) == 7);
  CHECK(std::string(rest, 7) == "TRAILER");
}

TEST_CASE("inflate handles stored blocks, long matches and Deflate64 lengths",
          "[archive][deflate]") {
  // One empty final stored block.
  CHECK(inflate(std::string("\x01\x00\x00\xFF\xFF", 5)).empty());
  CHECK_THROWS_WITH(inflate(std::string("\x01\x00\x00\xFE\xFF", 5)),
                    "deflate compressed size mismatch");

  // 'a', then length 258 (symbol 285) at distance 1.
  deflate_writer w;
  w.put(1, 1), w.put(1, 2);
  w.fixed('a');
  w.fixed(285);
  w.code(0, 5);  // distance code 0: distance 1
  w.fixed(256);
  const std::string s15 = w.done();
  CHECK(inflate(s15) == std::string(259, 'a'));

  // With extent 16 the same symbol reads 16 extra bits: 65535 gives 65,538 bytes.
  deflate_writer w64;
  w64.put(1, 1), w64.put(1, 2);
  w64.fixed('b');
  w64.fixed(285);
  w64.put(65535, 16);
  w64.code(0, 5);
  w64.fixed(256);
  CHECK(inflate(w64.done(), 16) == std::string(65539, 'b'));

  CHECK_THROWS_WITH(deflate::decompressor(nullptr, nullptr, 9), "bad deflate extent");
  CHECK_THROWS_WITH(deflate::decompressor(nullptr, nullptr, 26), "bad deflate extent");
}

TEST_CASE("damaged deflate data ends in a named error", "[archive][deflate]") {
  // A distance reaching before the first byte.
  deflate_writer far;
  far.put(1, 1), far.put(1, 2);
  far.fixed('a');
  far.fixed(257);
  far.code(3, 5);  // distance 4 with one byte decoded
  far.fixed(256);
  CHECK_THROWS_WITH(inflate(far.done()), "bad deflate distance");
  // Block type 3.
  CHECK_THROWS_WITH(inflate(std::string("\x07", 1)), "bad deflate block type");
  // A dynamic header whose first code length is a repeat (code 16).
  deflate_writer rep;
  rep.put(1, 1), rep.put(2, 2);
  rep.put(0, 5), rep.put(0, 5), rep.put(0, 4);  // HLIT 257, HDIST 1, HCLEN 4
  rep.put(1, 3), rep.put(0, 3), rep.put(0, 3), rep.put(1, 3);  // lengths of 16 and 0: 1 bit
  rep.code(1, 1);  // symbol 16 (the code order gives 0 -> "0", 16 -> "1")
  rep.put(0, 2);
  CHECK_THROWS_WITH(inflate(rep.done() + std::string(8, '\0')), "bad deflate code lengths");
  // A stream that never ends: a stored block cut short, and Huffman data cut short.
  CHECK_THROWS_WITH(inflate(std::string("\x00\x10\x00\xEF\xFF" "abc", 8)),
                    "unexpected end of deflate data");
  // No input at all: the zero padding reads as a stored block with a bad length check.
  CHECK_THROWS_AS(inflate(std::string()), basic::algorithm_exception);
}

TEST_CASE("bunzip agrees with the bzip2 tool and joins streams", "[archive][bzip2]") {
  const std::string dir = archive_test::scratch_dir("bunzip");
  const std::string a = archive_test::sample_data(300000, 21) + std::string(1000, '\x07');
  const std::string b = "second stream " + std::string(5, 'x') + archive_test::sample_data(5000, 22);
  archive_test::write_file(dir + "/a", a);
  archive_test::write_file(dir + "/b", b);
  REQUIRE(archive_test::shell("cd '" + dir + "' && bzip2 -k -1 a && bzip2 -k -9 b && "
                              "printf '' > empty && bzip2 -k empty"));
  const std::string za = archive_test::read_file(dir + "/a.bz2");
  const std::string zb = archive_test::read_file(dir + "/b.bz2");
  CHECK(bunzip(za) == a);
  CHECK(bunzip(za + zb) == a + b);

  // Data after the last stream stays in the source.
  string_input src(zb + "REST");
  {
    bzip2::input in(&src);
    in.open();
    CHECK(read_all(in) == b);
    in.close();
  }
  char rest[8];
  CHECK(src.read(rest, 8) == 4);

  // Not recognised: an empty stream, a level digit of 0.
  CHECK(bunzip(archive_test::read_file(dir + "/empty.bz2")).empty());
  std::string zero = zb;
  zero[3] = '0';
  CHECK(bunzip(zero).empty());

  // A wrong block CRC (bytes 10..13).
  std::string badBlock = zb;
  badBlock[10] ^= 0x40;
  CHECK_THROWS_WITH(bunzip(badBlock), "block digest mismatch, data is invalid");
  CHECK_THROWS_AS(bunzip(badBlock), basic::digest_exception);
  // The stream CRC ends in the last byte; the byte before it holds CRC bits only.
  std::string badStream = zb;
  badStream[badStream.size() - 2] ^= 0x10;
  CHECK_THROWS_WITH(bunzip(badStream), "file digest mismatch, data is invalid");
  // Cut inside a block.
  CHECK_THROWS_AS(bunzip(za.substr(0, za.size() / 2)), basic::algorithm_exception);
}
