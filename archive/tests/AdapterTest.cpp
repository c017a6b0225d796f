// Bit readers and writer, CRC digests and the digest and cipher adapters.
#include "archive/streams/bit_stream.h"
#include "archive/streams/digest.h"
#include "archive/tests/TestSupport.h"

#include <catch2/catch.hpp>

using archive_test::string_input;
using archive_test::string_output;

namespace {
template <class D>
std::string hex_of(D& d) {
  char s[9];
  const uint8_t* v = d.value();
  std::snprintf(s, sizeof s, "%02X%02X%02X%02X", v[0], v[1], v[2], v[3]);
  return s;
}

// A byte-wise XOR "cipher" to see what the adapters pass.
struct xor_cipher : nio::cipher<1> {
  void set_key(const void*, uint64_t) override {}
  void encrypt(void* b, uint64_t n) override {
    for (uint64_t i = 0; i < n; ++i) static_cast<char*>(b)[i] ^= 0x5A;
  }
  void decrypt(void* b, uint64_t n) override { encrypt(b, n); }
};
}  // namespace

TEST_CASE("both CRC-32 variants give the published check values", "[archive][adapters]") {
  crc::zip_digest z;
  crc::bzip2_digest b;
  z.update("123456789", 9);
  b.update("123456789", 9);
  z.finish();
  b.finish();
  CHECK(hex_of(z) == "CBF43926");
  CHECK(hex_of(b) == "FC891918");
  z.finish();  // a second finish changes nothing
  CHECK(hex_of(z) == "CBF43926");
  z.reset();
  b.reset();
  z.finish();
  b.finish();
  CHECK(hex_of(z) == "00000000");
  CHECK(hex_of(b) == "00000000");
  // The bulk path agrees with the byte path at every length and alignment.
  const std::string data = archive_test::sample_data(1000, 5);
  for (size_t len : {0, 1, 7, 8, 9, 63, 64, 999}) {
    uint32_t r = 0xFFFFFFFF;
    for (size_t i = 0; i < len; ++i) r = (r >> 8) ^ crc::zip_table()[(r ^ uint8_t(data[i])) & 0xFF];
    CHECK(crc::zip_update(0xFFFFFFFF, data.data(), len) == r);
  }
}

TEST_CASE("a least-significant-first bit input gives back whole bytes on close",
          "[archive][adapters]") {
  string_input src(std::string("\xA5\x01\x02\x03", 4));
  nio::bit_input<true, true, false> bits(&src);
  bits.open();
  bits.fill(24);
  CHECK(bits.take(3) == (0xA5 & 7));
  // Code order: the reversed register holds the same bits oldest first.
  CHECK(bits.peek_code(5) == (nio::kBitReversal[0xA5] & 0x1F));
  bits.close();
  // The rest of the first byte is dropped; 01 and 02 come back in order.
  CHECK(src.get() == 1);
  CHECK(src.get() == 2);
  CHECK(src.get() == 3);
}

TEST_CASE("a bit input past its end supplies counted zeros and gives none back",
          "[archive][adapters]") {
  string_input src(std::string("\xFF", 1));
  nio::bit_input<true, true, false> bits(&src);
  bits.open();
  CHECK(bits.take(8) == 0xFF);
  CHECK(bits.take(16) == 0);
  CHECK(bits.zero_count() == 2);
  bits.fill(8);
  bits.close();
  CHECK(src.get() == -1);
  CHECK(src.pushback_count() == 0);

  // With a limit the reader refuses to pad forever.
  string_input src2(std::string("\x01", 1));
  nio::bit_input<true, true, false> capped(&src2);
  capped.set_zero_limit(4, "deflate data is truncated");
  capped.open();
  CHECK_THROWS_WITH(capped.take(32) + capped.take(32) + capped.take(32),
                    "deflate data is truncated");

  // S = 1: fill fails at the end.
  string_input src3(std::string("\x80", 1));
  nio::bit_input<false, false, true> msb(&src3);
  msb.open();
  CHECK(msb.take(1) == 1);
  CHECK(msb.fill(7));
  CHECK_FALSE(msb.fill(9));
}

TEST_CASE("the bit output pads its last byte with zeros", "[archive][adapters]") {
  string_output out;
  nio::bit_output<1> bits(&out);
  bits.open();
  bits.put_bits(5, 3);
  bits.flush();
  REQUIRE(out.fData.size() == 1);
  CHECK(out.fData[0] == 5);
  bits.put_bits(1, 1);
  bits.write("\xFF", 1);
  bits.close();
  CHECK(out.fData.substr(1) == std::string("\xFF\x01", 2));
}

TEST_CASE("digest and cipher adapters see every byte", "[archive][adapters]") {
  const std::string data = archive_test::sample_data(5000, 6);
  string_input src(data);
  nio::digest_input<crc::zip_digest> din(&src);
  din.open();
  std::string got = archive_test::read_all(din, 777);
  din.get();
  din.close();
  CHECK(got == data);
  CHECK(din.get_digest().result() == (crc::zip_update(0xFFFFFFFF, data.data(), data.size()) ^
                                      0xFFFFFFFF));

  string_output sink;
  nio::cipher_output<xor_cipher> enc(&sink);
  std::string mine = "0123456789";
  enc.write(mine.data(), mine.size());
  CHECK(mine == "0123456789");
  REQUIRE(sink.fData.size() == 10);
  CHECK(sink.fData[0] == char('0' ^ 0x5A));
  string_input back(sink.fData);
  nio::cipher_input<xor_cipher> dec(&back);
  CHECK(archive_test::read_all(dec) == "0123456789");
}
