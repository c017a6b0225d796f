// Decoders of the legacy zip methods on hand-checked vectors and small fixtures.
#include "archive/codecs/legacy_inputs.h"
#include "archive/handle/archive_handle.h"
#include "archive/streams/digest.h"
#include "archive/tests/TestSupport.h"

#include <catch2/catch.hpp>

using namespace archive_test;

TEST_CASE("DCL implode decodes the published vector", "[archive][legacy]") {
  const std::string vector("\x00\x04\x82\x24\x25\x8f\x80\x7f", 8);
  for (uint64_t piece : {1, 65536}) {
    string_input in(vector);
    pk::dcl_input dcl(&in);
    dcl.open();
    CHECK(read_all(dcl, piece) == "AIAIAIAIAIAIA");
  }
}

TEST_CASE("DCL implode refuses bad header bytes", "[archive][legacy]") {
  for (auto [header, message] :
       {std::pair<std::string, const char*>{std::string("\x02\x06", 2), "bad dcl literal flag byte"},
        {std::string("\x00\x03", 2), "bad dcl window size flag byte"},
        {std::string("\x00\x07", 2), "bad dcl window size flag byte"}}) {
    string_input in(header + std::string(4, '\0'));
    pk::dcl_input dcl(&in);
    CHECK_THROWS_WITH(dcl.open(), message);
  }
}

namespace {

std::string fixture(const std::string& name) {
  return read_file(std::string(KIVO_TEST_SOURCE_DIR) + "/data/" + name);
}

uint32_t le(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; i--)
    v = (v << 8) | uint8_t(s[at + size_t(i)]);
  return v;
}

uint32_t crc32_of(const std::string& s) {
  crc::zip_digest d;
  d.update(s.data(), s.size());
  d.finish();
  return d.result();
}

// The single item of a fixture archive: its header fields and compressed bytes.
struct fixture_item {
  int method, flags;
  uint32_t crc, size;
  std::string data;
};

fixture_item first_item(const std::string& zip) {
  fixture_item it;
  it.flags = int(le(zip, 6, 2));
  it.method = int(le(zip, 8, 2));
  it.crc = le(zip, 14, 4);
  uint32_t compressed = le(zip, 18, 4);
  it.size = le(zip, 22, 4);
  size_t at = 30 + le(zip, 26, 2) + le(zip, 28, 2);
  it.data = zip.substr(at, compressed);
  return it;
}

}  // namespace

TEST_CASE("shrunk and imploded fixtures decode to their checked bytes", "[archive][legacy]") {
  for (uint64_t piece : {1, 65536}) {
    {
      fixture_item it = first_item(fixture("shrink.zip"));
      REQUIRE(it.method == 1);
      string_input in(it.data);
      pk::shrink_input shrink(&in, it.data.size(), it.size);
      shrink.open();
      std::string out = read_all(shrink, piece);
      shrink.close();
      CHECK(out.size() == it.size);
      CHECK(crc32_of(out) == it.crc);
    }
    {
      fixture_item it = first_item(fixture("implode.zip"));
      REQUIRE(it.method == 6);
      string_input in(it.data);
      pk::implode_input implode(&in, it.size, (it.flags & 4) != 0, (it.flags & 2) != 0);
      implode.open();
      std::string out = read_all(implode, piece);
      CHECK(out.size() == it.size);
      CHECK(crc32_of(out) == it.crc);
      CHECK(out.substr(0, 7) == std::string("A\0\0\0\0\0\0", 7));  // reached before the data
    }
  }
}

TEST_CASE("reduced streams decode and stop at their size", "[archive][legacy]") {
  struct row {
    const char* stream;
    const char* expected;
    uint64_t size;
  };
  for (const row& r : {row{"reduce_literal.bin", "reduce_literal.out", 16},
                       row{"reduce_match.bin", "reduce_match.out", 11},
                       row{"reduce_match.bin", "reduce_match.out", 9}}) {
    INFO(r.stream << " size " << r.size);
    string_input in(fixture(r.stream));
    pk::reduce_input reduce(&in, 2, r.size);
    reduce.open();
    CHECK(read_all(reduce, 3) == fixture(r.expected).substr(0, r.size));
    reduce.close();
    char c;
    CHECK(reduce.read(&c, 1) == 0);
  }
}

TEST_CASE("damaged legacy streams fail with their messages", "[archive][legacy]") {
  SECTION("a shrunk item without data") {
    string_input in("");
    pk::shrink_input shrink(&in, 0, 10);
    shrink.open();
    char buf[16];
    CHECK_THROWS_WITH(shrink.read(buf, sizeof buf), "end of channel reading the first shrink code");
  }
  SECTION("a shrunk item that asks for codes wider than 13 bits") {
    const std::string stream("\x41\x00\x06\x00\x28\x00\x80\x04\x00\x20\x02\x00\x20\x04\x00", 15);
    string_input in(stream);
    pk::shrink_input shrink(&in, stream.size(), 100);
    shrink.open();
    CHECK_THROWS_WITH(read_all(shrink), "shrink code size above 13 bits");
  }
  SECTION("an imploded item whose tree does not cover its alphabet") {
    // Length tree of 10 entries of length 1 where 64 are needed.
    string_input in(std::string("\x00\x90", 2) + std::string(8, '\0'));
    pk::implode_input implode(&in, 10, false, false);
    CHECK_THROWS_WITH(implode.open(), "bad implode length tree");
  }
}

TEST_CASE("legacy items read through the handle interface", "[archive][legacy]") {
  for (const char* name : {"shrink.zip", "implode.zip"}) {
    INFO(name);
    const std::string path = std::string(KIVO_TEST_SOURCE_DIR) + "/data/" + name;
    fixture_item expected = first_item(fixture(name));
    ArchiveHandle* h = nullptr;
    REQUIRE(zip_reader_open(path.c_str(), 0, &h));
    zip_item_info* info = nullptr;
    REQUIRE(zip_reader_next_item(h, &info));
    REQUIRE(zip_reader_start_file(h, info));
    std::string data(expected.size + 10, '\0');
    CHECK(zip_reader_decode(h, &data[0], uint32_t(data.size())) == int32_t(expected.size));
    data.resize(expected.size);
    CHECK(zip_reader_finish_file(h));  // the CRC-32 of the item matches
    CHECK(crc32_of(data) == expected.crc);
    CHECK(zip_reader_close(h));
  }
}
