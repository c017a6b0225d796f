// The deflate encoder against zlib as the decoding oracle, and its byte-exact edge cases.
#include "archive/codecs/deflate_new_input.h"
#include "archive/codecs/deflate_output.h"
#include "archive/codecs/deflate_tree.h"
#include "archive/tests/TestSupport.h"
#include "archive/tests/CodecOracles.h"

#include <catch2/catch.hpp>

#include <random>

using namespace archive_test;

namespace {

std::string encode(const std::string& data, int level, int extent = 15) {
  string_input in(data);
  string_output out;
  deflate::block_encoder encoder(extent, level);
  encoder.encode(&in, &out);
  return out.fData;
}

std::string inflate_raw(const std::string& comp) {
  std::string out;
  CHECK(zlib_inflate_raw(comp, &out));
  return out;
}

std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s)
    c = char(rng() & 0xFF);
  return s;
}

}  // namespace

TEST_CASE("deflate output decodes with zlib at every level", "[archive][deflate]") {
  const std::vector<std::pair<const char*, std::string>> inputs = {
      {"one byte", "x"},
      {"two bytes", "ab"},
      {"zeros", std::string(200000, '\0')},
      {"random", random_bytes(150000, 7)},
      {"mixed", sample_data(400000, 3)},
  };
  for (int level : {1, 2, 5, 6, 9, 10, 12, 15}) {
    for (const auto& [name, data] : inputs) {
      INFO("level " << level << ", " << name);
      std::string comp = encode(data, level);
      CHECK(inflate_raw(comp) == data);
    }
  }
}

TEST_CASE("deflate output through its worker thread gives the same bytes", "[archive][deflate]") {
  const std::string data = sample_data(300000, 11);
  for (int level : {5, 11}) {
    string_output out;
    deflate::output stream(&out, 15, level);
    stream.open();
    stream.write(data.data(), 1000);
    stream.write(data.data() + 1000, data.size() - 1000);
    stream.close();
    CHECK(out.fData == encode(data, level));
  }
}

TEST_CASE("deflate byte edge cases", "[archive][deflate]") {
  SECTION("empty input is one final empty stored block") {
    const std::string expected("\x01\x00\x00\xFF\xFF", 5);
    CHECK(encode("", 5) == expected);
    CHECK(encode("", 12) == expected);
    string_output out;
    deflate::output stream(&out, -1, -1);
    stream.open();
    stream.close();
    CHECK(out.fData == expected);
  }
  SECTION("incompressible input is stored unchanged with its length") {
    const std::string data = random_bytes(1000, 1);
    std::string comp = encode(data, 6);
    REQUIRE(comp.size() == 1005);
    CHECK(comp.substr(0, 5) == std::string("\x01\xE8\x03\x17\xFC", 5));
    CHECK(comp.substr(5) == data);
  }
  SECTION("a block of text is coded, not stored") {
    std::string comp = encode(sample_data(5000, 2), 6);
    CHECK((uint8_t(comp[0]) & 0x07) == 0x05);  // BFINAL 1, BTYPE 2
  }
}

TEST_CASE("deflate parameters are clamped", "[archive][deflate]") {
  CHECK(deflate::block_encoder(15, 0).level() == 1);
  CHECK(deflate::block_encoder(15, -5).level() == 1);
  CHECK(deflate::block_encoder(15, -1).level() == 6);
  CHECK(deflate::block_encoder(15, 99).level() == 15);
  CHECK(deflate::block_encoder(-1, 5).extent() == 15);
  CHECK(deflate::block_encoder(30, 5).extent() == 25);
  for (int extent : {17, 30, 9}) {
    deflate::block_encoder encoder(extent, 5);
    string_input in("abc");
    string_output out;
    CHECK_THROWS_WITH(encoder.encode(&in, &out), "deflate extent is outside zip range");
  }
}

TEST_CASE("deflate code construction", "[archive][deflate]") {
  SECTION("codes stay within the length limit and fill the code space") {
    deflate::tree t(286, 15, nullptr, 0);
    uint32_t a = 1, b = 1;
    for (int s = 0; s < 30; s++) {  // Fibonacci frequencies want codes far longer than 15
      t.count(s, a);
      uint32_t c = a + b;
      a = b;
      b = c;
    }
    t.build();
    double kraft = 0;
    int longest = 0;
    for (int s = 0; s < 30; s++) {
      REQUIRE(t.length(s) > 0);
      longest = std::max(longest, t.length(s));
      kraft += 1.0 / double(1u << t.length(s));
    }
    CHECK(longest == 15);
    CHECK(kraft == 1.0);
  }
  SECTION("an alphabet without symbols gets two one-bit codes: 1 and 2") {
    deflate::tree t(50, 15, nullptr, 0);
    t.build();
    CHECK(t.length(0) == 0);
    CHECK(t.length(1) == 1);
    CHECK(t.length(2) == 1);
  }
  SECTION("a lone symbol 256 is paired with symbol 0") {
    deflate::tree t(286, 15, nullptr, 0);
    t.count(256);
    t.build();
    CHECK(t.length(0) == 1);
    CHECK(t.length(256) == 1);
  }
}

TEST_CASE("deflate token sources respect their match limits", "[archive][deflate]") {
  const std::string zeros(300000, '\0');
  SECTION("Deflate64 matches stop at 257, deflate matches reach 258") {
    for (int longest : {257, 258}) {
      string_input in(zeros);
      deflate::old_input src(&in, 65536, longest);
      src.set_level(9);
      src.prepare();
      int most = 0;
      uint64_t bytes = 0, matches = 0;
      while (!src.exhausted()) {
        int len = src.next_token();
        most = std::max(most, len);
        bytes += uint64_t(len);
        matches += len > 1;
      }
      INFO("longest " << longest);
      CHECK(most == longest);
      CHECK(bytes == zeros.size());
      // A match of the longest length is not searched past: a few candidates per match,
      // not a whole chain of thousands.
      CHECK(src.candidates() <= 8 * matches + 64);
    }
  }
  SECTION("binary-tree levels search no further than the nice length") {
    for (auto [nice, level] : {std::pair<uint32_t, int>{64, 10}, {256, 15}}) {
      string_input in(zeros);
      deflate::new_input src(&in, 32768, nice, 258);
      src.prepare();
      int most = 0;
      uint64_t bytes = 0;
      while (!src.exhausted()) {
        int len = src.next_token();
        most = std::max(most, len);
        bytes += uint64_t(len);
      }
      INFO("level " << level);
      CHECK(most == int(nice));
      CHECK(bytes == zeros.size());
    }
  }
  SECTION("inputs shorter than three bytes give literals only") {
    string_input in("aa");
    deflate::new_input src(&in, 32768, 64, 258);
    src.prepare();
    CHECK(src.next_token() == 1);
    CHECK(src.byte_at(-1) == 'a');
    CHECK(src.next_token() == 1);
    CHECK(src.exhausted());
  }
}
