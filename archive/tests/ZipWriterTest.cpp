// Archives written through the handle interface and the zip writer, checked with the real tools
// (unzip, 7z, python's zipfile, bsdtar, zipinfo) and read back through the handle interface.
#include "archive/handle/archive_handle.h"
#include "archive/tests/TestSupport.h"
#include "archive/zip/zip_text.h"
#include "archive/zip/zip_writer.h"

#include <catch2/catch.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <thread>

using namespace archive_test;

namespace {

struct item_data {
  std::string name;
  std::string data;
};

const std::vector<item_data>& sample_items() {
  static const std::vector<item_data> items = [] {
    std::mt19937 rng(9);
    std::string random(1 << 20, '\0');
    for (auto& c : random)
      c = char(rng());
    std::string text;
    while (text.size() < (10u << 20))
      text += "line " + std::to_string(text.size() % 9973) + " of the project text\n";
    return std::vector<item_data>{{"ascii.txt", "plain ASCII name\n"},
                                  {"caf\xC3\xA9.txt", "a name in CP437"},
                                  {"\xE2\x82\xAC.txt", "a name outside CP437"},
                                  {"empty.bin", ""},
                                  {"random.bin", random},
                                  {"text.txt", text}};
  }();
  return items;
}

// Writes the items through the handle interface, each in pieces; true when all calls succeed.
bool write_archive(const std::string& path, const std::vector<item_data>& items,
                   uint64_t* size = nullptr) {
  ArchiveHandle* h = nullptr;
  bool ok = zip_writer_open(path.c_str(), 0, 0, 0, 0, 0, &h);
  for (const auto& it : items) {
    ok = zip_writer_start_file(h, it.name.c_str()) && ok;
    for (size_t at = 0; at < it.data.size(); at += 300000)
      ok = zip_writer_encode(h, it.data.data() + at,
                             uint32_t(std::min<size_t>(300000, it.data.size() - at))) &&
           ok;
    ok = zip_writer_finish_file(h) && ok;
  }
  return zip_writer_close(h, size) && ok;
}

// Every item's name and bytes through the reading half of the handle interface.
std::vector<item_data> read_archive(const std::string& path) {
  std::vector<item_data> out;
  ArchiveHandle* h = nullptr;
  REQUIRE(zip_reader_open(path.c_str(), 0, &h));
  zip_item_info* info = nullptr;
  while (zip_reader_next_item(h, &info)) {
    REQUIRE(zip_reader_start_file(h, info));
    std::string data, buf(100000, '\0');
    int32_t n;
    while ((n = zip_reader_decode(h, &buf[0], uint32_t(buf.size()))) > 0)
      data.append(buf.data(), size_t(n));
    CHECK(n == 0);
    CHECK(zip_reader_finish_file(h));
    out.push_back({info->name, data});
  }
  CHECK(zip_reader_close(h));
  return out;
}

std::string command_output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    n++;
  return n;
}

// The external tools accept the archive, and python extracts the expected bytes in order.
void check_with_tools(const std::string& zip, const std::string& dir,
                      const std::vector<item_data>& items) {
  CHECK(shell("unzip -tq '" + zip + "' > /dev/null"));
  CHECK(shell("7z t '" + zip + "' > /dev/null"));
  CHECK(shell("python3 -m zipfile -t '" + zip + "' > /dev/null"));
  CHECK(shell("bsdtar -tf '" + zip + "' > /dev/null 2>&1"));
  for (size_t i = 0; i < items.size(); i++)
    write_file(dir + "/expected" + std::to_string(i), items[i].data);
  CHECK(shell("python3 -c \"import zipfile,sys\n"
              "z = zipfile.ZipFile(sys.argv[1])\n"
              "for i, info in enumerate(z.infolist()):\n"
              "    assert z.read(info) == open(sys.argv[2] + '/expected%d' % i, 'rb').read(), i\n"
              "assert len(z.infolist()) == int(sys.argv[3])\n\" '" +
              zip + "' '" + dir + "' " + std::to_string(items.size())));
}

uint64_t fixed_clock() {
  // 2024-05-06 07:08:10 UTC
  return uint64_t(1714979290) * 10000000ull + zip::kUnixEpochTicks;
}

}  // namespace

TEST_CASE("archives written through the handle pass the tools and read back", "[archive][zip]") {
  const std::string dir = scratch_dir("zip_writer_roundtrip");
  const std::string zip = dir + "/new folder/deeper/archive.zip";  // folders are made
  uint64_t size = 0;
  REQUIRE(write_archive(zip, sample_items(), &size));
  CHECK(size == read_file(zip).size());
  check_with_tools(zip, dir, sample_items());

  const std::string info = command_output("zipinfo -v '" + zip + "'");
  const int n = int(sample_items().size());
  CHECK(count(info, "compression method:                             deflated") == n);
  CHECK(count(info, "minimum software version required to extract:   2.0") == n);
  CHECK(count(info, "file system or operating system of origin:      MS-DOS") == n);
  CHECK(count(info, "extended local header:                          no") == n);
  CHECK(count(info, "length of extra field:                          0 bytes") == n - 2);

  std::vector<item_data> back = read_archive(zip);
  REQUIRE(back.size() == sample_items().size());
  for (size_t i = 0; i < back.size(); i++) {
    CHECK(back[i].name == sample_items()[i].name);  // the UTF-8 field restores the name
    CHECK(back[i].data == sample_items()[i].data);
  }
}

TEST_CASE("archives written to a pipe carry data descriptors", "[archive][zip]") {
  const std::string dir = scratch_dir("zip_writer_pipe");
  const std::string fifo = dir + "/fifo", zip = dir + "/piped.zip";
  REQUIRE(mkfifo(fifo.c_str(), 0600) == 0);
  std::string received;
  std::thread reader([&] {
    int fd = open(fifo.c_str(), O_RDONLY);
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
      received.append(buf, size_t(n));
    close(fd);
  });
  const std::vector<item_data> items(sample_items().begin(), sample_items().begin() + 5);
  uint64_t size = 0;
  bool ok = write_archive(fifo, items, &size);
  reader.join();
  REQUIRE(ok);
  CHECK(size == received.size());
  write_file(zip, received);
  check_with_tools(zip, dir, items);
  const std::string info = command_output("zipinfo -v '" + zip + "'");
  CHECK(count(info, "extended local header:                          yes") == 5);
  CHECK(count(received, std::string("PK\x07\x08", 4)) == 5);
}

TEST_CASE("a golden archive is written byte for byte", "[archive][zip]") {
  const std::string dir = scratch_dir("zip_writer_golden");
  zip::set_clock_for_testing(&fixed_clock);
  const std::vector<item_data> items = {
      {"Project.kivoproj", "{\"kivo\": 1, \"layers\": [\"a\", \"a\", \"a\", \"a\"]}\n"},
      {"caf\xC3\xA9\\preview.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(300, 'x')},
      {"empty", ""}};
  REQUIRE(write_archive(dir + "/golden.zip", items));
  zip::set_clock_for_testing(nullptr);
  const std::string golden = read_file(std::string(KIVO_TEST_SOURCE_DIR) + "/data/golden.zip");
  CHECK(read_file(dir + "/golden.zip") == golden);
  // The empty item is deflated too: its data is the empty deflate stream.
  CHECK(golden.find(std::string("\x01\x00\x00\xFF\xFF", 5)) != std::string::npos);
}

TEST_CASE("the writing functions refuse misuse with their messages", "[archive][zip]") {
  const std::string dir = scratch_dir("zip_writer_misuse");
  ArchiveHandle* w = nullptr;
  ArchiveHandle* r = nullptr;
  write_file(dir + "/a.zip", "");  // the reader's file; the new archive replaces it on close
  REQUIRE(zip_writer_open((dir + "/a.zip").c_str(), 0, 0, 0, 0, 0, &w));
  REQUIRE(zip_reader_open((dir + "/a.zip").c_str(), 0, &r));

  CHECK_FALSE(zip_writer_start_file(r, "x"));
  CHECK(std::string(zip_handle_get_message(r)) ==
        "inadmissible usage of archive handle obtained for writing");
  CHECK_FALSE(zip_reader_next_item(w, nullptr));
  CHECK(std::string(zip_handle_get_message(w)) ==
        "inadmissible usage of archive handle obtained for reading");
  CHECK_FALSE(zip_writer_start_file(nullptr, "x"));
  CHECK(zip_reader_decode(nullptr, nullptr, 0) == 0);

  struct row {
    std::function<bool()> call;
    const char* message;
  };
  const std::vector<row> rows = {
      {[&] { return zip_writer_encode(w, nullptr, 0); },
       "cannot encode buffer - encoding is not started"},
      {[&] { return zip_writer_finish_file(w); }, "cannot finish file encoding - it is not started"},
      {[&] { return zip_writer_start_file(w, ""); }, "name of the file to create is missing or empty"},
      {[&] { return zip_writer_start_file(w, nullptr); },
       "name of the file to create is missing or empty"},
  };
  for (const row& r2 : rows) {
    CHECK_FALSE(r2.call());
    CHECK(std::string(zip_handle_get_message(w)) == r2.message);
  }
  REQUIRE(zip_writer_start_file(w, "\\a\\b.txt"));
  CHECK(zip_writer_encode(w, nullptr, 0));
  CHECK_FALSE(zip_writer_encode(w, nullptr, 5));
  CHECK(std::string(zip_handle_get_message(w)) ==
        "cannot encode data - zero pointer to input buffer");
  CHECK_FALSE(zip_writer_start_file(w, "c/d.txt"));
  CHECK(std::string(zip_handle_get_message(w)) ==
        "cannot start file encoding while previous file encoding is in progress");
  CHECK(zip_writer_encode(w, "abc", 3));
  CHECK(zip_writer_finish_file(w));
  REQUIRE(zip_writer_start_file(w, "c/d.txt"));
  CHECK(zip_writer_encode(w, "def", 3));
  CHECK(zip_reader_close(r));
  // A handle that recorded a failure still completes its archive on close.
  CHECK(zip_writer_close(w, nullptr));
  std::vector<item_data> back = read_archive(dir + "/a.zip");
  REQUIRE(back.size() == 2);
  CHECK(back[0].name == "a/b.txt");
  CHECK(back[0].data == "abc");
  CHECK(back[1].name == "c_d.txt");
  CHECK(back[1].data == "def");

  // Closing with an item in progress writes it, but reports false; the size is reported.
  REQUIRE(zip_writer_open((dir + "/b.zip").c_str(), 0, 0, 0, 0, 0, &w));
  REQUIRE(zip_writer_start_file(w, "open.txt"));
  CHECK(zip_writer_encode(w, "unfinished", 10));
  uint64_t size = 0;
  CHECK_FALSE(zip_writer_close(w, &size));
  CHECK(size == read_file(dir + "/b.zip").size());
  CHECK(shell("unzip -tq '" + dir + "/b.zip' > /dev/null"));
  back = read_archive(dir + "/b.zip");
  REQUIRE(back.size() == 1);
  CHECK(back[0].data == "unfinished");
}

TEST_CASE("the reading functions", "[archive][zip]") {
  const std::string dir = scratch_dir("zip_reader_handle");
  SECTION("a missing archive") {
    ArchiveHandle* h = nullptr;
    CHECK_FALSE(zip_reader_open((dir + "/missing.zip").c_str(), 0, &h));
    REQUIRE(h != nullptr);
    CHECK(std::string(zip_handle_get_message(h)) == "the archive does not exist");
    CHECK(zip_reader_close(h));
  }
  SECTION("an archive without items, and a file that is no archive") {
    REQUIRE(write_archive(dir + "/empty.zip", {}));
    write_file(dir + "/plain.txt", "not an archive at all, just text");
    for (const char* name : {"/empty.zip", "/plain.txt"}) {
      ArchiveHandle* h = nullptr;
      REQUIRE(zip_reader_open((dir + name).c_str(), 0, &h));
      CHECK_FALSE(zip_reader_next_item(h, nullptr));
      CHECK(zip_reader_close(h));
    }
  }
  SECTION("same names, partial reads, rewinds and checksums") {
    const std::string data = sample_data(200000, 8);
    REQUIRE(write_archive(dir + "/same.zip", {{"same", data}, {"same", "second"}}));
    ArchiveHandle* h = nullptr;
    REQUIRE(zip_reader_open((dir + "/same.zip").c_str(), 0, &h));
    zip_item_info *first = nullptr, *second = nullptr;
    REQUIRE(zip_reader_next_item(h, &first));
    REQUIRE(zip_reader_next_item(h, &second));
    CHECK(first == second);
    CHECK_FALSE(zip_reader_next_item(h, nullptr));
    REQUIRE(zip_reader_rewind(h));
    zip_item_info* again = nullptr;
    REQUIRE(zip_reader_next_item(h, &again));
    CHECK(again == first);
    REQUIRE(zip_reader_start_file(h, first));
    CHECK_FALSE(zip_reader_start_file(h, first));
    char buf[10];
    CHECK(zip_reader_decode(h, buf, 10) == 10);
    CHECK(zip_reader_finish_file(h));  // reads and verifies the rest
    CHECK_FALSE(zip_reader_finish_file(h));
    CHECK(std::string(zip_handle_get_message(h)) ==
          "cannot finish file decoding - it is not started");
    CHECK(zip_reader_decode(h, buf, 10) == -1);
    CHECK(std::string(zip_handle_get_message(h)) ==
          "cannot decode buffer - decoding is not started");
    CHECK(zip_reader_close(h));
  }
  SECTION("an item that fails verification is released and the next one decodes") {
    REQUIRE(write_archive(dir + "/crc.zip", {{"a", sample_data(5000, 1)}, {"b", "sound item"}}));
    std::string bytes = read_file(dir + "/crc.zip");
    bytes[bytes.find("PK\x01\x02") + 16] ^= 0x5A;  // item a's checksum in the directory
    write_file(dir + "/crc.zip", bytes);
    ArchiveHandle* h = nullptr;
    REQUIRE(zip_reader_open((dir + "/crc.zip").c_str(), 0, &h));
    zip_item_info *a = nullptr, *b = nullptr;
    REQUIRE(zip_reader_next_item(h, &a));
    REQUIRE(zip_reader_next_item(h, &b));
    REQUIRE(zip_reader_start_file(h, a));
    CHECK_FALSE(zip_reader_finish_file(h));
    CHECK(std::string(zip_handle_get_message(h)) == "digest mismatch, data is invalid");
    // Not verified a second time as if it were sound.
    CHECK_FALSE(zip_reader_finish_file(h));
    REQUIRE(zip_reader_start_file(h, b));
    char buf[32];
    CHECK(zip_reader_decode(h, buf, sizeof buf) == 10);
    CHECK(zip_reader_finish_file(h));
    CHECK(zip_reader_close(h));
  }
  SECTION("a damaged directory is told apart from the archive's end") {
    REQUIRE(write_archive(dir + "/sound.zip", {{"a", "first"}, {"b", "second"}}));
    const std::string sound = read_file(dir + "/sound.zip");
    const size_t end = sound.rfind("PK\x05\x06");
    const size_t directory = sound.find("PK\x01\x02");
    auto le = [](std::string& s, size_t at, uint32_t v, int n) {
      for (int k = 0; k < n; ++k)
        s[at + size_t(k)] = char(v >> (8 * k));
    };
    std::string overCounted = sound, pastEnd = sound, cut = sound;
    le(overCounted, end + 8, 3, 2);
    le(overCounted, end + 10, 3, 2);
    le(pastEnd, end + 16, uint32_t(sound.size() + 100), 4);
    // The second directory record loses its last bytes; the end record stays in place.
    cut.erase(end - 4, 4);
    for (auto [name, bytes] : {std::pair{"over-counted", overCounted}, {"past the end", pastEnd},
                               {"cut", cut}}) {
      INFO(name);
      write_file(dir + "/damaged.zip", bytes);
      ArchiveHandle* h = nullptr;
      REQUIRE(zip_reader_open((dir + "/damaged.zip").c_str(), 0, &h));
      int items = 0;
      while (zip_reader_next_item(h, nullptr))
        ++items;
      CHECK(items < 3);
      CHECK(zip_reader_walk_failed(h));
      CHECK(std::string(zip_handle_get_message(h)) != "OK");
      // A rewind reports the failed walk once and starts again.
      CHECK_FALSE(zip_reader_rewind(h));
      CHECK_FALSE(zip_reader_walk_failed(h));
      CHECK(zip_reader_close(h));
    }
    ArchiveHandle* h = nullptr;
    REQUIRE(zip_reader_open((dir + "/sound.zip").c_str(), 0, &h));
    while (zip_reader_next_item(h, nullptr)) {
    }
    CHECK_FALSE(zip_reader_walk_failed(h));
    CHECK(zip_reader_rewind(h));
    CHECK(zip_reader_close(h));
    (void)directory;
  }
  SECTION("encrypted items are refused") {
    write_file(dir + "/secret.txt", "secret text");
    REQUIRE(shell("cd '" + dir + "' && zip -q -P pw secret.zip secret.txt"));
    ArchiveHandle* h = nullptr;
    REQUIRE(zip_reader_open((dir + "/secret.zip").c_str(), 0, &h));
    zip_item_info* info = nullptr;
    REQUIRE(zip_reader_next_item(h, &info));
    CHECK_FALSE(zip_reader_start_file(h, info));
    CHECK(std::string(zip_handle_get_message(h)) == "bad zip passphrase");
    CHECK(zip_reader_close(h));
  }
}

TEST_CASE("a writer whose file fails ends its calls with false and never hangs",
          "[archive][zip][pipeline]") {
  // Every write to /dev/full fails: the worker fails while the caller hands over data.
  if (access("/dev/full", W_OK) != 0)
    return;
  const std::string random = sample_items()[4].data;  // 1 MiB that deflate cannot shrink
  SECTION("a large item: the worker fails while the caller blocks on the full pipe") {
    ArchiveHandle* h = nullptr;
    REQUIRE(zip_writer_open("/dev/full", 0, 0, 0, 0, 0, &h));
    REQUIRE(zip_writer_start_file(h, "big.bin"));
    bool ok = true;
    for (size_t at = 0; at < random.size(); at += 100000)
      ok = zip_writer_encode(h, random.data() + at,
                             uint32_t(std::min<size_t>(100000, random.size() - at))) &&
           ok;
    CHECK_FALSE(ok);
    REQUIRE(zip_handle_get_message(h) != nullptr);
    (void)zip_writer_finish_file(h);
    // The worker has ended: starting another item does not wait for it.
    CHECK_FALSE(zip_writer_start_file(h, "next.bin"));
    uint64_t size = 1;
    (void)zip_writer_close(h, &size);
    CHECK(size == 0);
  }
  SECTION("a small item: the failure surfaces when the archive is closed") {
    ArchiveHandle* h = nullptr;
    REQUIRE(zip_writer_open("/dev/full", 0, 0, 0, 0, 0, &h));
    REQUIRE(zip_writer_start_file(h, "small.txt"));
    CHECK(zip_writer_encode(h, "abc", 3));
    CHECK(zip_writer_finish_file(h));
    uint64_t size = 1;
    CHECK_FALSE(zip_writer_close(h, &size));
    CHECK(size == 0);
  }
}

TEST_CASE("an item that outgrows its local header is dropped and the archive stays readable",
          "[archive][zip]") {
  // The 4 GiB limit of a local header without zip64 values, lowered so a small item reaches it.
  struct limit_guard {
    limit_guard() { zip::set_local_limit_for_testing(100000); }
    ~limit_guard() { zip::set_local_limit_for_testing(0); }
  } guard;
  const std::string dir = scratch_dir("zip_outgrown");
  const std::string path = dir + "/outgrown.zip";
  ArchiveHandle* h = nullptr;
  REQUIRE(zip_writer_open(path.c_str(), 0, 0, 0, 0, 0, &h));
  const std::string big = sample_data(150000, 3);
  for (const item_data& it : std::vector<item_data>{{"before.txt", "first"}, {"big.bin", big},
                                                    {"after.txt", "last"}}) {
    INFO(it.name);
    REQUIRE(zip_writer_start_file(h, it.name.c_str()));
    CHECK(zip_writer_encode(h, it.data.data(), uint32_t(it.data.size())));
    const bool finished = zip_writer_finish_file(h);
    CHECK(finished == (it.name != "big.bin"));
    if (!finished)
      CHECK(std::string(zip_handle_get_message(h)) == "zip item has outgrown its local header");
  }
  uint64_t size = 0;
  CHECK(zip_writer_close(h, &size));
  CHECK(size == read_file(path).size());
  CHECK(shell("unzip -tq '" + path + "' > /dev/null"));
  const auto items = read_archive(path);
  REQUIRE(items.size() == 2);
  CHECK((items[0].name == "before.txt" && items[0].data == "first"));
  CHECK((items[1].name == "after.txt" && items[1].data == "last"));
}
