// Zip records built by hand: end record search, zip64 fields, names, extra fields and the errors
// of damaged structures.
#include "archive/crypto/zip_crypto.h"
#include "archive/streams/digest.h"
#include "archive/tests/TestSupport.h"
#include "archive/tests/ZipFixture.h"
#include "archive/zip/zip_text.h"

#include <catch2/catch.hpp>

using namespace archive_test;

namespace {
std::string le(uint64_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
  return s;
}

// One item of a hand-built archive; data is stored as given (method and flags as told).
struct item_spec {
  item_spec(std::string n, std::string d, uint8_t h = 3, uint16_t f = 0)
      : name(std::move(n)), data(std::move(d)), host(h), flags(f) {}
  std::string name;
  std::string data;
  uint8_t host;
  uint16_t flags;
  uint16_t method = 0;
  uint32_t external = 0;
  std::string centralExtra;
  std::string localExtra;
  bool saturateSizes = false;  // 0xFFFFFFFF in the central record (values go in centralExtra)
  int64_t crcOverride = -1;
};

uint32_t crc_of(const std::string& d) {
  return crc::zip_update(0xFFFFFFFF, d.data(), d.size()) ^ 0xFFFFFFFF;
}

std::string end_record(uint64_t entries, uint64_t size, uint64_t offset, const std::string& comment) {
  return le(0x06054B50, 4) + le(0, 2) + le(0, 2) + le(entries, 2) + le(entries, 2) + le(size, 4) +
         le(offset, 4) + le(comment.size(), 2) + comment;
}

std::string build_zip(const std::vector<item_spec>& items, const std::string& comment = "") {
  std::string out, central;
  for (const auto& it : items) {
    const uint32_t crc = it.crcOverride >= 0 ? uint32_t(it.crcOverride) : crc_of(it.data);
    const uint64_t offset = out.size();
    out += le(0x04034B50, 4) + le(20, 2) + le(it.flags, 2) + le(it.method, 2) + le(0, 2) +
           le(0x21, 2) + le(crc, 4) + le(it.data.size(), 4) + le(it.data.size(), 4) +
           le(it.name.size(), 2) + le(it.localExtra.size(), 2) + it.name + it.localExtra + it.data;
    const uint64_t size = it.saturateSizes ? 0xFFFFFFFF : it.data.size();
    central += le(0x02014B50, 4) + le(20 | (it.host << 8), 2) + le(20, 2) + le(it.flags, 2) +
               le(it.method, 2) + le(0, 2) + le(0x21, 2) + le(crc, 4) + le(size, 4) +
               le(size, 4) + le(it.name.size(), 2) + le(it.centralExtra.size(), 2) + le(0, 2) +
               le(0, 2) + le(0, 2) + le(it.external, 4) + le(offset, 4) + it.name + it.centralExtra;
  }
  const uint64_t cdOffset = out.size();
  return out + central + end_record(items.size(), central.size(), cdOffset, comment);
}

std::string write_zip(const std::string& name, const std::string& bytes) {
  static const std::string dir = scratch_dir("zip_format");
  const std::string path = dir + "/" + name;
  write_file(path, bytes);
  return path;
}

std::vector<std::string> names_of(const std::vector<zip_entry>& entries) {
  std::vector<std::string> n;
  for (const auto& e : entries) n.push_back(e.name + (e.directory ? "|dir" : ""));
  return n;
}
}  // namespace

TEST_CASE("the end record is found behind comments and refused behind garbage",
          "[archive][zip][format]") {
  CHECK(walk_zip(write_zip("only-end.zip", end_record(0, 0, 0, ""))).empty());

  const std::vector<item_spec> one = {item_spec("x.txt", "hello")};
  const std::string longComment(65535, 'c');
  auto found = walk_zip(write_zip("long-comment.zip", build_zip(one, longComment)));
  REQUIRE(found.size() == 1);
  CHECK(decode_zip_item(write_zip("long-comment.zip", build_zip(one, longComment)), found[0]) ==
        "hello");

  CHECK_THROWS_WITH(walk_zip(write_zip("garbage.zip", build_zip(one) + std::string(65536, 'g'))),
                    "cannot locate the zip end header group");
  CHECK_THROWS_WITH(walk_zip(write_zip("tiny.zip", "PK\x05\x06")),
                    "cannot locate the zip end header group");

  // A comment holding a complete end record with no entries: the later occurrence wins.
  const std::string fake = end_record(0, 0, 0, "");
  CHECK(walk_zip(write_zip("fake-end.zip", build_zip(one, "xx" + fake + "yy"))).empty());

  // A saturated directory size without a zip64 locator; saturated counts alone are genuine.
  std::string counts = end_record(0, 0, 0, "");
  counts[8] = counts[9] = counts[10] = counts[11] = '\xFF';
  CHECK(walk_zip(write_zip("counts.zip", std::string(30, 'z') + counts)).empty());
  std::string sat = end_record(0, 0, 0, "");
  sat[12] = sat[13] = sat[14] = sat[15] = '\xFF';
  CHECK_THROWS_WITH(walk_zip(write_zip("no-locator.zip", std::string(30, 'z') + sat)),
                    "bad zip64 end locator");
}

TEST_CASE("names are presented with '/' separators and fixed-up folders",
          "[archive][zip][format]") {
  std::vector<item_spec> items = {
      item_spec("-", "dash"),
      item_spec("a/b/", ""),
      item_spec("a\\b.txt", "dos", 0),
      item_spec("a\\b.txt", "unix", 3),
      item_spec("folder\\", "", 0),
      item_spec("\x82t\x82.txt", "oem", 0),
      item_spec("\xC3\xA9t\xC3\xA9.txt", "flagged", 0, 0x0800),
  };
  const std::string path = write_zip("names.zip", build_zip(items));
  const auto entries = walk_zip(path);
  CHECK(names_of(entries) == std::vector<std::string>{"file", "a/b|dir", "a/b.txt", "a\\b.txt",
                                                      "folder|dir", "\xC3\xA9t\xC3\xA9.txt",
                                                      "\xC3\xA9t\xC3\xA9.txt"});
  CHECK(decode_zip_item(path, entries[0]) == "dash");
  CHECK(decode_zip_item(path, entries[6]) == "flagged");
}

TEST_CASE("extra fields give zip64 sizes, names and AES settings", "[archive][zip][format]") {
  const std::string data = "zip64 sized data";
  auto zip64 = [&](int values) {
    std::string f = le(1, 2) + le(8 * values, 2);
    for (int i = 0; i < values; ++i) f += le(data.size(), 8);
    return f;
  };
  item_spec both("both", data);
  both.saturateSizes = true;
  both.centralExtra = zip64(2);
  item_spec onlyUncompressed("one", data);
  onlyUncompressed.saturateSizes = true;
  onlyUncompressed.centralExtra = zip64(1);
  item_spec named("ignored", data);
  const std::string sub = "u8" + le(7, 2) + "renamed";
  named.centralExtra = zip64(0) + le(0xA2A2, 2) + le(sub.size(), 2) + sub;
  item_spec truncatedExtra("cut", data);
  truncatedExtra.centralExtra = le(0x9901, 2) + le(40, 2) + "abc";
  const std::string path = write_zip("extra.zip", build_zip({both, onlyUncompressed, named,
                                                              truncatedExtra}));
  const auto entries = walk_zip(path);
  REQUIRE(entries.size() == 4);
  CHECK(entries[0].compressed == data.size());
  CHECK(entries[0].uncompressed == data.size());
  CHECK(entries[1].uncompressed == data.size());
  CHECK(entries[1].compressed == 0xFFFFFFFF);
  CHECK(entries[2].name == "renamed");
  CHECK(entries[3].name == "cut");
  CHECK(decode_zip_item(path, entries[0]) == data);

  const struct {
    std::string extra;
    const char* error;
  } bad[] = {
      {le(0x9901, 2) + le(6, 2) + "123456", "zip extra data cannot be fully read"},
      {le(0xA2A2, 2) + le(6, 2) + "u8" + le(9, 2) + "ab", "bad zip extra data"},
      {le(0xA2A2, 2) + le(6, 2) + "u8" + le(0, 2) + "ab", "zip extra data cannot be fully read"},
      {le(0x0017, 2) + le(8, 2) + le(3, 2) + le(0x6601, 2) + le(128, 2) + le(0, 2),
       "unknown zip strong encryption format"},
  };
  for (const auto& b : bad) {
    item_spec it("bad", data);
    it.centralExtra = b.extra;
    CHECK_THROWS_WITH(walk_zip(write_zip("bad-extra.zip", build_zip({it}))), b.error);
  }
}

TEST_CASE("item data errors are named", "[archive][zip][format]") {
  const std::string data = "some stored bytes";
  auto decode_first = [](const std::string& name, const std::string& bytes) {
    const std::string path = write_zip(name, bytes);
    const auto entries = walk_zip(path);
    REQUIRE(!entries.empty());
    return decode_zip_item(path, entries[0], "pw");
  };
  // Methods no decoder is registered for (shrink, reduce, implode, DCL and PPMd register
  // themselves with the reader where they are built).
  for (uint16_t method : {7, 11, 14, 19, 95, 97}) {
    item_spec it("m", data);
    it.method = method;
    CHECK_THROWS_WITH(decode_first("method.zip", build_zip({it})),
                      "unsupported zip compression method");
  }
  // A wrong CRC.
  item_spec wrong("crc", data);
  wrong.crcOverride = 1234;
  CHECK_THROWS_WITH(decode_first("crc.zip", build_zip({wrong})),
                    "digest mismatch, data is invalid");
  // Encrypted items shorter than their encryption header.
  item_spec shortPk("pk", "0123456789");
  shortPk.flags = 1;
  CHECK_THROWS_AS(decode_first("short-pk.zip", build_zip({shortPk})), basic::format_exception);
  item_spec shortAes("aes", std::string(20, 'a'));
  shortAes.flags = 1;
  shortAes.method = 99;
  shortAes.localExtra = le(0x9901, 2) + le(7, 2) + le(2, 2) + "AE" + "\x03" + le(0, 2);
  CHECK_THROWS_AS(decode_first("short-aes.zip", build_zip({shortAes})), basic::format_exception);
  // A local header offset that points at nothing.
  const std::string path = write_zip("offset.zip", build_zip({item_spec("x", data)}));
  auto entries = walk_zip(path);
  entries[0].offset = 5;
  CHECK_THROWS_WITH(decode_zip_item(path, entries[0]), "bad zip item header");
  entries[0].offset = -1;
  CHECK_THROWS_WITH(decode_zip_item(path, entries[0]), "zip decoder cannot seek within the archive");
}

TEST_CASE("text conversions follow the code page and UTF-8 rules", "[archive][zip][format]") {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"abc", u"abc"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xC0\xAF", u"\uFFFD"},          // overlong
      {"\xED\xA0\x80", u"\uFFFD"},      // surrogate
      {"\xF0\x9F\x98\x80", u"\uFFFD"},  // four bytes
      {"\xEF\xBF\xBF", u"\uFFFD"},      // above U+FFFD
      {"\xC3", u"\uFFFD"},              // cut short
  };
  for (const auto& c : cases) CHECK(zip::utf8_to_utf16(c.utf8) == c.utf16);
  CHECK(zip::utf16_to_utf8(u"\u00E9\u20AC") == "\xC3\xA9\xE2\x82\xAC");
  CHECK(zip::oem_to_utf8("\x80\x82\xE1\xFE") == "\xC3\x87\xC3\xA9\xC3\x9F\xE2\x96\xA0");
  CHECK(zip::utf8_to_oem("\xC3\xA9\xE2\x82\xAC") == "\x82_");
  CHECK(zip::fix_name("a/b\\c") == "a_b/c");

  // DOS times in UTC (the tests run with TZ=UTC): 2024-02-29 13:45:58.
  const uint16_t date = uint16_t((44 << 9) | (2 << 5) | 29), time = uint16_t((13 << 11) | (45 << 5) | 29);
  const uint64_t ticks = zip::dos_to_ticks(date, time);
  CHECK(ticks == (uint64_t(1709214358) * 10000000 + zip::kUnixEpochTicks));
  CHECK(zip::ticks_to_dos(ticks) == (uint32_t(date) << 16 | time));
  CHECK(zip::ticks_to_dos(ticks - 10000000) == (uint32_t(date) << 16 | time));  // odd second up
  CHECK(zip::ticks_to_dos(zip::kUnixEpochTicks) == 0);  // before 1980
}

TEST_CASE("an encrypted item of unknown length reads its data descriptor as stored",
          "[archive][zip][format]") {
  const std::string dir = scratch_dir("zip_unlimited");
  const std::string plain = sample_data(20000, 51);
  write_file(dir + "/plain", plain);
  REQUIRE(shell("python3 -c \"import zlib,sys\nc = zlib.compressobj(9, zlib.DEFLATED, -15)\n"
                "d = open(sys.argv[1], 'rb').read()\nopen(sys.argv[2], 'wb').write(c.compress(d) + "
                "c.flush())\" '" + dir + "/plain' '" + dir + "/raw'"));
  const std::string raw = read_file(dir + "/raw");
  const uint16_t dosTime = 0x7A31;
  std::string payload = std::string(11, '\x5A') + char(dosTime >> 8) + raw;
  pk::cipher k;
  k.set_key("pw", 2);
  k.encrypt(&payload[0], payload.size());
  const uint32_t crc = crc_of(plain);
  const std::string name = "secret.txt";
  std::string zip = le(0x04034B50, 4) + le(20, 2) + le(9, 2) + le(8, 2) + le(dosTime, 2) +
                    le(0x21, 2) + le(0, 4) + le(0, 4) + le(0, 4) + le(name.size(), 2) + le(0, 2) +
                    name + payload + le(0x08074B50, 4) + le(crc, 4) + le(payload.size(), 4) +
                    le(plain.size(), 4);
  const std::string path = dir + "/unlimited.zip";
  write_file(path, zip);
  fs::file channel;
  channel.open_path(path, fs::kReadShared);
  zip::decoder_interface decoder(&channel);
  decoder.set_passphrase("pw");
  nio::input* in = decoder.open_item(0);
  CHECK(read_all(*in) == plain);
  CHECK_NOTHROW(decoder.close_item());
  // A wrong CRC in the descriptor is caught, so the descriptor was found.
  zip[zip.size() - 12] ^= 1;
  write_file(path, zip);
  fs::file channel2;
  channel2.open_path(path, fs::kReadShared);
  zip::decoder_interface decoder2(&channel2);
  decoder2.set_passphrase("pw");
  read_all(*decoder2.open_item(0));
  CHECK_THROWS_WITH(decoder2.close_item(), "digest mismatch, data is invalid");
}

TEST_CASE("a walk that fails on a header still hands over the items before it",
          "[archive][zip][format]") {
  std::string bytes = build_zip({item_spec("one", "1"), item_spec("two", "22"),
                                 item_spec("three", "333")});
  // The third central header loses its signature.
  const size_t third = bytes.rfind("PK\x01\x02");
  bytes[third + 2] = 9;
  const std::string path = write_zip("walk-fail.zip", bytes);
  fs::file channel;
  channel.open_path(path, fs::kReadShared);
  zip::reader_interface reader(&channel);
  reader.start();
  std::vector<std::string> seen;
  while (generic::element* e = reader.next()) {
    if (e->as_fork()) seen.push_back(e->name);
    reader.resume();
  }
  CHECK(seen == std::vector<std::string>{"one", "two"});
  CHECK_THROWS_WITH(reader.finish(), "bad zip item header");
}

TEST_CASE("items sharing their bytes are refused", "[archive][zip][format]") {
  const std::string sound = build_zip({item_spec("a", std::string(100, 'a')), item_spec("b", "bee")});
  REQUIRE(walk_zip(write_zip("apart.zip", sound)).size() == 2);
  const size_t second = sound.find("PK\x01\x02", sound.find("PK\x01\x02") + 4);
  for (uint64_t offset : {uint64_t(0), uint64_t(30 + 1 + 50)}) {  // a's header, inside a's data
    INFO("second item at " << offset);
    std::string shared = sound;
    shared.replace(second + 42, 4, le(offset, 4));
    CHECK_THROWS_WITH(walk_zip(write_zip("shared.zip", shared)), "zip items overlap");
  }
}

TEST_CASE("item names map to paths inside the target folder or are refused", "[archive][zip][format]") {
  const std::pair<std::string, const char*> cases[] = {
      {"a/b.txt", "/out/a/b.txt"},
      {"a\\b\\c.txt", "/out/a/b/c.txt"},
      {"./a//b/./c", "/out/a/b/c"},
      {"dir/", "/out/dir"},
      {"a..b/..c", "/out/a..b/..c"},
      {"../../x", nullptr},
      {"a/../../x", nullptr},
      {"a/..", nullptr},
      {"..\\x", nullptr},
      {"/abs/x", nullptr},
      {"\\abs\\x", nullptr},
      {"C:\\win\\x", nullptr},
      {"c:x", nullptr},
      {std::string("a\0/x", 4), nullptr},
      {"", nullptr},
      {"./", nullptr}};
  for (const auto& [name, expected] : cases) {
    INFO(name);
    std::string path = "untouched";
    CHECK(zip::item_path("/out", name, &path) == (expected != nullptr));
    CHECK(path == (expected ? expected : "untouched"));
  }
  std::string path;
  REQUIRE(zip::item_path("/out/", "x", &path));
  CHECK(path == "/out/x");
}
