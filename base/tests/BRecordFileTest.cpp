#include "base/BRecordFile.h"

#include <catch2/catch.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string temp_path(const char* name) { return std::string(KIVO_TEST_BINARY_DIR) + "/" + name; }

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// POSIX cksum over bytes, computed with the record checksum's table.
uint32_t cksum_with_table(const std::string& data) {
  BRecordChecksum c;
  for (unsigned char b : data) c.UpdateByte(b);
  for (size_t n = data.size(); n; n >>= 8) c.UpdateByte(static_cast<uint8_t>(n & 0xFF));
  return ~c.Value();
}

}  // namespace

TEST_CASE("the checksum table is the CRC table POSIX cksum uses", "[base]") {
  const std::string data = "The quick brown fox jumps over the lazy dog\n";
  const std::string path = temp_path("cksum.txt");
  std::ofstream(path, std::ios::binary) << data;
  FILE* p = popen(("cksum < '" + path + "'").c_str(), "r");
  REQUIRE(p);
  unsigned long expected = 0;
  REQUIRE(std::fscanf(p, "%lu", &expected) == 1);
  pclose(p);
  CHECK(cksum_with_table(data) == expected);
}

TEST_CASE("delimited and length-prefixed records pack as specified", "[base]") {
  const std::string path = temp_path("fields.rec");
  {
    BDelimFieldBuffer delim('|', 4);  // smaller than the record: grows
    CHECK(delim.Pack("ab", -1) == 2);
    CHECK(delim.Pack("xyz", -1) == 3);
    CHECK(delim.Pack("abc", 5) == -1);  // the text is shorter than the size
    BRecordFile file(&delim, true);
    REQUIRE(file.Create(path.c_str(), BRecordFile::kWrite | BRecordFile::kTruncate));
    delim.SetTag("WALK");
    CHECK(file.WriteHeader() == 13);
    CHECK(file.Write() == 13);
    CHECK(file.WriteChecksum(static_cast<int32_t>(file.GetChecksum()->Value())) == 4);
    file.Close();
  }
  const std::vector<uint8_t> bytes = file_bytes(path);
  REQUIRE(bytes.size() == 13 + 4 + 7);
  CHECK(std::string(bytes.begin(), bytes.begin() + 4) == "WALK");
  CHECK(bytes[4] == 5);  // major version, little-endian
  CHECK(bytes[12] == '|');
  CHECK(std::vector<uint8_t>(bytes.begin() + 13, bytes.begin() + 17) ==
        std::vector<uint8_t>{7, 0, 0, 0});
  CHECK(std::string(bytes.begin() + 17, bytes.end()) == "ab|xyz|");

  BDelimFieldBuffer reader('|');
  BRecordFile in(&reader, true);
  REQUIRE(in.Open(path.c_str(), BRecordFile::kRead));
  CHECK_FALSE(BRecordFile(&reader, false).Open(path.c_str(), BRecordFile::kTruncate));
  CHECK(in.ReadHeader() == 13);
  CHECK(std::string(reader.Tag()) == "WALK");
  CHECK(in.Read() == 13);
  CHECK(static_cast<uint32_t>(reader.HeaderChecksum()) == in.GetChecksum()->Value());
  char field[8];
  CHECK(reader.Unpack(field, 2) == -1);  // "ab" needs room for its terminator
  CHECK(reader.Unpack(field, 8) == 2);
  CHECK(std::string(field) == "ab");
  CHECK(reader.Unpack(field, -1) == 3);
  CHECK(std::string(field) == "xyz");
  CHECK(reader.Unpack(field, 8) == -1);
  CHECK(in.Read() == -1);  // end of the stream

  BLengthFieldBuffer lengths;
  lengths.Pack("ab", -1);
  lengths.Pack("xyz", -1);
  CHECK(lengths.BufferSize() == 13);
  const uint8_t* b = lengths.Bytes();
  CHECK(std::vector<uint8_t>(b, b + 13) ==
        std::vector<uint8_t>{2, 0, 0, 0, 'a', 'b', 3, 0, 0, 0, 'x', 'y', 'z'});
  lengths.Clear();
  char out[4];
  CHECK(lengths.Unpack(out, 4) == 2);
  CHECK(lengths.Unpack(out, 2) == -1);
  CHECK(lengths.NextByte() == 6);  // unchanged
  CHECK(lengths.Unpack(out, 3) == 3);
  CHECK(lengths.Unpack(out, 3) == -1);
}

TEST_CASE("records grow the buffer; damaged lengths are refused", "[base]") {
  const std::string path = temp_path("grow.rec");
  {
    BLengthFieldBuffer big(300);
    for (int i = 0; i < 75; ++i) big.PackInt(i);
    big.PackDouble(2.5);
    BRecordFile file(&big, false);
    REQUIRE(file.Create(path.c_str(), BRecordFile::kWrite | BRecordFile::kTruncate));
    file.WriteHeader();
    CHECK(file.Write() == 12);
  }
  BLengthFieldBuffer small(256);
  BRecordFile in(&small, false);
  REQUIRE(in.Open(path.c_str(), BRecordFile::kRead));
  in.ReadHeader();
  CHECK(in.Read() == 12);
  CHECK(small.BufferSize() == 308);
  CHECK(small.MaxBytes() >= 308);
  int32_t v = -1;
  CHECK(small.UnpackInt(&v) == 4);
  CHECK(v == 0);
  in.Close();

  // A record length beyond the file's end, and a negative one.
  for (uint32_t length : {0x7FFFFFF0u, 0xFFFFFFF0u}) {
    std::vector<uint8_t> bytes = file_bytes(path);
    bytes[12] = static_cast<uint8_t>(length);
    bytes[13] = static_cast<uint8_t>(length >> 8);
    bytes[14] = static_cast<uint8_t>(length >> 16);
    bytes[15] = static_cast<uint8_t>(length >> 24);
    const std::string damaged = temp_path("damaged.rec");
    std::ofstream(damaged, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    BLengthFieldBuffer buffer(16);
    BRecordFile file(&buffer, false);
    REQUIRE(file.Open(damaged.c_str(), BRecordFile::kRead));
    file.ReadHeader();
    CHECK(file.Read() == -1);
    CHECK(buffer.MaxBytes() == 16);
  }
}

TEST_CASE("the record checksum feeds lengths and first bytes", "[base]") {
  BRecordChecksum expected;
  for (int i = 0; i < 4; ++i) expected.UpdateByte(0x02);
  expected.UpdateByte(0x61);
  expected.UpdateByte(0x61);
  BRecordChecksum c;
  const uint8_t record[2] = {0x61, 0x7A};
  c.UpdateLength(2);
  c.UpdateRecord(record, 2);
  CHECK(c.Value() == expected.Value());
  CHECK(expected.Value() != 0);
}
