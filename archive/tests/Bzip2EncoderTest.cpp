// The bzip2 encoder against libbz2 as the decoding oracle.
#include "archive/codecs/bzip2_output.h"
#include "archive/tests/CodecOracles.h"
#include "archive/tests/TestSupport.h"

#include <catch2/catch.hpp>

#include <random>

using namespace archive_test;

namespace {
std::string compress(const std::string& data, int level, size_t flushAt = 0) {
  string_output out;
  bzip2::output bz(&out, level);
  bz.open();
  if (flushAt) {
    bz.write(data.data(), flushAt);
    bz.flush();
    bz.write(data.data() + flushAt, data.size() - flushAt);
  } else {
    bz.write(data.data(), data.size());
  }
  bz.close();
  return out.fData;
}
}  // namespace

TEST_CASE("bzip2 output decodes with libbz2", "[archive][bzip2]") {
  std::mt19937 rng(5);
  std::string random(300000, '\0');
  for (auto& c : random)
    c = char(rng());
  std::string periodic;  // so repetitive that the main sort runs out of budget
  while (periodic.size() < 900000)
    periodic += "abcdefghij";
  const std::vector<std::pair<const char*, std::string>> inputs = {
      {"small block", sample_data(5000, 1)},
      {"full block", sample_data(900000, 2)},
      {"periodic", periodic},
      {"random", random},
      {"runs", std::string(300, 'a') + std::string(4, 'b') + std::string(1000, '\0')},
  };
  for (int level : {1, 9}) {
    for (const auto& [name, data] : inputs) {
      INFO("level " << level << ", " << name);
      std::string decoded;
      CHECK(bz2_decompress(compress(data, level), data.size(), &decoded));
      CHECK(decoded == data);
    }
  }
}

TEST_CASE("bzip2 output stream edges", "[archive][bzip2]") {
  SECTION("an empty stream is header, end marker and a zero CRC") {
    CHECK(compress("", 5) == std::string("BZh5\x17\x72\x45\x38\x50\x90\0\0\0\0", 14));
  }
  SECTION("flush makes a block boundary and the stream still decodes") {
    const std::string data = sample_data(40000, 4);
    std::string whole = compress(data, 9), flushed = compress(data, 9, 12345);
    CHECK(whole != flushed);
    std::string decoded;
    CHECK(bz2_decompress(flushed, data.size(), &decoded));
    CHECK(decoded == data);
  }
  SECTION("write after close fails, a second close is harmless") {
    string_output out;
    bzip2::output bz(&out, 3);
    bz.open();
    bz.write("abc", 3);
    bz.close();
    const std::string after = out.fData;
    CHECK_THROWS_WITH(bz.write("d", 1), "bzip2 output output already finalized");
    bz.close();
    CHECK(out.fData == after);
  }
  SECTION("levels are clamped") {
    string_output out;
    CHECK(bzip2::output(&out, -1).level() == 5);
    CHECK(bzip2::output(&out, 0).level() == 1);
    CHECK(bzip2::output(&out, 12).level() == 9);
  }
}
