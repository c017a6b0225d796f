// Damaged archives (cut short or with flipped bits at many offsets) end in the library's named
// errors: never a crash, a hang, a foreign exception or bytes past an item's size.
#include "archive/tests/TestSupport.h"
#include "archive/tests/ZipFixture.h"

#include <catch2/catch.hpp>


using namespace archive_test;

namespace {
struct outcome {
  int ok = 0, failed = 0;
};

// Walks and decodes everything it can; each failure must be one of the library's errors.
void exercise(const std::string& path, const std::string& passphrase, outcome& o) {
  std::vector<zip_entry> entries;
  try {
    entries = walk_zip(path);
  } catch (const basic::cloneable_exception&) {
    ++o.failed;
    return;
  }
  for (const auto& e : entries) {
    if (e.directory) continue;
    try {
      const std::string data = decode_zip_item(path, e, passphrase);
      REQUIRE(data.size() <= e.uncompressed);
      ++o.ok;
    } catch (const basic::cloneable_exception&) {
      ++o.failed;
    }
  }
}

std::string make_archive(const std::string& dir, const std::string& name,
                         const std::string& command) {
  const std::string src = dir + "/src";
  shell("mkdir -p '" + src + "'");
  write_file(src + "/one.txt", sample_data(6000, 41));
  write_file(src + "/two.bin", sample_data(3000, 42));
  const std::string zip = dir + "/" + name;
  REQUIRE(shell("cd '" + src + "' && rm -f '" + zip + "' && " + command + " '" + zip +
                "' one.txt two.bin > /dev/null"));
  return zip;
}

// Cuts an archive at many lengths and flips one bit at many offsets; every outcome is a success
// or one of the library's errors.
void damage_archive(const std::string& dir, const std::string& name, const std::string& zip) {
  INFO(name);
  const std::string bytes = read_file(zip);
  const std::string damaged = dir + "/damaged-" + name;
  outcome o;
  exercise(zip, "pw", o);
  REQUIRE(o.failed == 0);
  for (size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 40) {
    write_file(damaged, bytes.substr(0, cut));
    exercise(damaged, "pw", o);
  }
  uint32_t x = 99;
  for (size_t at = 0; at < bytes.size(); at += 1 + bytes.size() / 100) {
    std::string copy = bytes;
    x = x * 1103515245u + 12345u;
    copy[at] = char(copy[at] ^ (1 << ((x >> 16) % 8)));
    write_file(damaged, copy);
    exercise(damaged, "pw", o);
  }
  CHECK(o.failed > 0);
}

void damage_all(const std::string& name, const std::string& command) {
  const std::string dir = scratch_dir("zip_damage");
  damage_archive(dir, name, make_archive(dir, name, command));
}
}  // namespace

TEST_CASE("cut and bit-flipped deflate archives end in named errors", "[archive][zip][damage]") {
  damage_all("deflate.zip", "7z a -bd -tzip -mm=Deflate");
  damage_all("deflate64.zip", "7z a -bd -tzip -mm=Deflate64");
}

TEST_CASE("cut and bit-flipped bzip2 archives end in named errors", "[archive][zip][damage]") {
  damage_all("bzip2.zip", "zip -q -Z bzip2");
}

TEST_CASE("cut and bit-flipped encrypted archives end in named errors", "[archive][zip][damage]") {
  damage_all("crypt.zip", "zip -q -e -P pw");
  damage_all("aes.zip", "7z a -bd -tzip -mm=Deflate -mem=AES128 -ppw");
}

TEST_CASE("cut and bit-flipped PPMd and legacy archives end in named errors",
          "[archive][zip][damage]") {
  damage_all("ppmd.zip", "7z a -bd -tzip -mm=PPMd");
  const std::string dir = scratch_dir("zip_damage_legacy");
  for (const char* fixture : {"shrink.zip", "implode.zip"})
    damage_archive(dir, fixture, std::string(KIVO_TEST_SOURCE_DIR) + "/data/" + fixture);
}

TEST_CASE("damaged compressed data inside a sound archive fails its item only",
          "[archive][zip][damage]") {
  const std::string dir = scratch_dir("zip_damage_data");
  const std::string zip = make_archive(dir, "d.zip", "zip -q -9");
  std::string bytes = read_file(zip);
  auto entries = walk_zip(zip);
  REQUIRE(entries.size() == 2);
  // Overwrite the middle of the first item's deflate data with zeros.
  const size_t dataStart = size_t(entries[0].offset) + 30 + 7;
  for (size_t i = 0; i < 200; ++i) bytes[dataStart + 100 + i] = 0;
  write_file(zip, bytes);
  CHECK_THROWS_AS(decode_zip_item(zip, walk_zip(zip)[0]), basic::cloneable_exception);
  CHECK(decode_zip_item(zip, walk_zip(zip)[1]) == sample_data(3000, 42));
}

TEST_CASE("the most items without and with zip64 end records", "[archive][zip][limits]") {
  const std::string dir = scratch_dir("zip_limits");
  // Both archives are built at once: python needs a while for each.
  std::string command;
  for (int count : {65534, 65535})
    command += "python3 -c \"import zipfile\nwith zipfile.ZipFile('" + dir + "/many-" +
               std::to_string(count) + ".zip', 'w') as z:\n for i in range(" +
               std::to_string(count) + "): z.writestr('f%d' % i, str(i))\" & ";
  REQUIRE(shell(command + "wait"));
  for (int count : {65534, 65535}) {
    const std::string zip = dir + "/many-" + std::to_string(count) + ".zip";
    const auto entries = walk_zip(zip);
    REQUIRE(entries.size() == size_t(count));
    CHECK(entries.back().name == "f" + std::to_string(count - 1));
    CHECK(decode_zip_item(zip, entries.back()) == std::to_string(count - 1));
  }
}

// Slow and optional (run with "[slow]"): an item above 4 GiB, whose sizes only zip64 can hold.
TEST_CASE("an item of 4.1 GiB decodes with its zip64 sizes", "[.][slow][archive][zip]") {
  const std::string dir = scratch_dir("zip_big");
  REQUIRE(shell("cd '" + dir + "' && truncate -s 4100M big && zip -q -1 big.zip big && rm big"));
  const auto entries = walk_zip(dir + "/big.zip");
  REQUIRE(entries.size() == 1);
  CHECK(entries[0].uncompressed == 4100ull << 20);
  fs::file channel;
  channel.open_path(dir + "/big.zip", fs::kReadShared);
  zip::decoder_interface decoder(&channel);
  nio::input* in = decoder.open_item(entries[0].offset, entries[0].compressed,
                                     entries[0].uncompressed, entries[0].crc);
  std::string buf(1 << 20, 'x');
  uint64_t total = 0;
  bool zeros = true;
  while (uint64_t n = in->read(&buf[0], buf.size())) {
    total += n;
    zeros = zeros && buf.find_first_not_of('\0', 0) >= n;
  }
  CHECK(total == 4100ull << 20);
  CHECK(zeros);
  CHECK_NOTHROW(decoder.close_item());
}
