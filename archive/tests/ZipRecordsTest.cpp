// The zip writer's records driven directly: methods, directories, files without data, data
// descriptors, zip64 records at large offsets and many items.
#include "archive/codecs/ppmd_streams.h"
#include "archive/files/file.h"
#include "archive/tests/ZipFixture.h"
#include "archive/zip/zip_methods.h"
#include "archive/tests/TestSupport.h"
#include "archive/zip/zip_text.h"
#include "archive/zip/zip_writer.h"

#include <catch2/catch.hpp>

#include <deque>

using namespace archive_test;

namespace {

struct spec_item {
  std::string name;
  std::string data;
  bool directory = false;
  bool fork = true;
  int64_t announced = -2;  // -2: the data's size
};

// Drives a zip writer over out with the given items, all added before the walk starts.
void write_zip(nio::output* out, const std::vector<spec_item>& items, int32_t method = -1,
               int64_t level = -1, const zip::encryption_settings& encryption = {}) {
  zip::writer w(out);
  zip::compression_settings c;
  c.method = method;
  c.level = level;
  w.set_compression(c);
  w.set_encryption(encryption);
  w.start();
  w.wait();
  std::deque<string_input> inputs;
  for (const spec_item& it : items) {
    if (it.directory) {
      generic::directory d;
      d.name = it.name;
      w.add(d);
      continue;
    }
    generic::file f;
    f.name = it.name;
    f.time2 = zip::kUnixEpochTicks + 10000000ull * 1700000000ull;
    w.add(f);
    if (it.fork) {
      generic::fork k;
      k.name = it.name;
      k.size = it.announced == -2 ? int64_t(it.data.size()) : it.announced;
      w.add(k);
    }
  }
  size_t next = 0;
  for (generic::element* e = w.exchange(); e; e = w.exchange()) {
    generic::fork* k = e->as_fork();
    REQUIRE(k);
    while (items[next].directory || !items[next].fork || items[next].name != k->name)
      next++;
    inputs.emplace_back(items[next++].data);
    k->input = &inputs.back();
    w.resume();
    w.wait();
  }
  w.finish();
}

uint32_t le(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; i--)
    v = (v << 8) | uint8_t(s[at + size_t(i)]);
  return v;
}

// An output that seeks, standing for a file whose writing starts at a large offset.
class offset_output : public nio::output {
public:
  explicit offset_output(uint64_t base) : fBase(base) { fOutPosition = base; }
  void write(const void* b, uint64_t n) override {
    size_t at = size_t(fOutPosition - fBase);
    if (data.size() < at + n)
      data.resize(at + n);
    std::memcpy(&data[at], b, n);
    fOutPosition += n;
  }
  bool seek(uint64_t p) override {
    fOutPosition = p;
    return true;
  }
  int64_t size() override { return int64_t(fBase + data.size()); }
  std::string data;

private:
  uint64_t fBase;
};

}  // namespace

TEST_CASE("zip writer methods decode with the tools", "[archive][zip]") {
  const std::string dir = scratch_dir("zip_records_methods");
  const std::vector<spec_item> items = {{"text.txt", sample_data(300000, 1)},
                                        {"zeros.bin", std::string(100000, '\0')},
                                        {"one", "1"}};
  for (int32_t method : {0, 8, 9, 12, 98}) {
    for (int64_t level : {1, 9, 13}) {
      if (method == 12 && level > 9)
        continue;  // bzip2 levels stop at 9; PPMd takes the level as its order
      INFO("method " << method << " level " << level);
      const std::string path =
          dir + "/m" + std::to_string(method) + "_" + std::to_string(level) + ".zip";
      {
        fs::file f;
        f.set_path(path);
        f.create();
        write_zip(&f, items, method, level);
      }
      CHECK(shell("7z t '" + path + "' > /dev/null"));
      if (method != 9 && method != 98)  // Info-ZIP unzip here lacks Deflate64 and PPMd
        CHECK(shell("unzip -tq '" + path + "' > /dev/null"));
      const std::string bytes = read_file(path);
      CHECK(le(bytes, 8, 2) == uint32_t(method));
      CHECK(le(bytes, 4, 2) == (method == 9 ? 21u : 20u));  // 20 also for bzip2 and PPMd
      if (method == 98)
        CHECK(le(bytes, 30 + 8, 2) == uint32_t(0x0310 | (std::max<int64_t>(2, level) - 1)));
    }
  }
}

TEST_CASE("encrypted items written by the writer decode with 7z and with the reader",
          "[archive][zip][crypto]") {
  const std::string dir = scratch_dir("zip_records_encrypted");
  const std::vector<spec_item> items = {{"secret.txt", sample_data(70000, 3)}, {"one", "1"}};
  struct cipher_case {
    int64_t kind, key_length;
  };
  for (const cipher_case& cc : {cipher_case{1, 0}, cipher_case{2, 16}, cipher_case{2, 24},
                                cipher_case{2, 32}}) {
    INFO("kind " << cc.kind << " key " << cc.key_length);
    zip::encryption_settings enc;
    enc.passphrase = "pass word";
    enc.methods.push_back({cc.kind, cc.key_length});
    std::string bytes[2];
    for (int copy = 0; copy < 2; copy++) {
      const std::string path = dir + "/e" + std::to_string(cc.kind) + "_" +
                               std::to_string(cc.key_length) + "_" + std::to_string(copy) + ".zip";
      {
        fs::file f;
        f.set_path(path);
        f.create();
        write_zip(&f, items, 8, 5, enc);
      }
      CHECK(shell("7z t -p'pass word' '" + path + "' > /dev/null"));
      if (cc.kind == 1)
        CHECK(shell("unzip -tq -P 'pass word' '" + path + "' > /dev/null"));
      const auto entries = walk_zip(path);
      REQUIRE(entries.size() == items.size());
      for (size_t i = 0; i < items.size(); i++)
        CHECK(decode_zip_item(path, entries[i], "pass word") == items[i].data);
      CHECK(refuses_wrong_passphrases(path, entries[0]));
      bytes[copy] = read_file(path);
    }
    // The encryption header or salt is random: two archives of the same items differ.
    CHECK(bytes[0] != bytes[1]);
  }
  // Only one encryption method per item, and only the AES key sizes there are.
  for (const zip::encryption_method& bad : {zip::encryption_method{2, 20}}) {
    zip::encryption_settings enc;
    enc.passphrase = "x";
    enc.methods.push_back(bad);
    string_output out;
    CHECK_THROWS_WITH(write_zip(&out, {{"a", "abc"}}, 8, 5, enc), "bad AES key size");
    enc.methods.push_back({1, 0});
    CHECK_THROWS_WITH(write_zip(&out, {{"a", "abc"}}, 8, 5, enc),
                      "multiple encryption is not available");
  }
}

TEST_CASE("zip writer records", "[archive][zip]") {
  SECTION("directories, files without data and empty announced items") {
    string_output out;  // cannot seek: descriptors
    write_zip(&out, {{"folder", "", true},
                     {"nodata.txt", "", false, false},
                     {"empty.txt", "", false, true, 0},
                     {"data.txt", "abc"}});
    const std::string& z = out.fData;
    CHECK(z.find("nodata.txt") == std::string::npos);
    // The directory: a header with "/" appended, method 0, sizes 0, no descriptor flag.
    REQUIRE(z.substr(30, 7) == "folder/");
    CHECK(le(z, 6, 2) == 0);
    CHECK(le(z, 8, 2) == 0);
    CHECK(le(z, 18, 4) == 0);
    // The empty item is stored, with a descriptor; the local header keeps zero sizes.
    size_t empty = z.find(std::string("PK\x03\x04", 4), 1);
    CHECK(z.substr(empty + 30, 9) == "empty.txt");
    CHECK(le(z, empty + 6, 2) == 8);
    CHECK(le(z, empty + 8, 2) == 0);
    CHECK(le(z, empty + 14, 4) == 0);
    CHECK(le(z, empty + 18, 4) == 0);
    CHECK(le(z, empty + 22, 4) == 0);
    // End header: three entries.
    size_t end = z.size() - 22;
    CHECK(le(z, end, 4) == 0x06054B50);
    CHECK(le(z, end + 10, 2) == 3);
  }
  SECTION("zip64 fields hold only the saturated values, in order") {
    offset_output out(uint64_t(5) << 30);
    write_zip(&out, {{"far.txt", "far away"}});
    const std::string& z = out.data;
    size_t central = z.find(std::string("PK\x01\x02", 4));
    REQUIRE(central != std::string::npos);
    CHECK(le(z, central + 4, 2) == 45);                 // version made by
    CHECK(le(z, central + 6, 2) == 45);                 // version needed
    CHECK(le(z, central + 20, 4) < 0xFFFFFFFFu);        // compressed size, not saturated
    CHECK(le(z, central + 24, 4) == 8);                 // uncompressed size
    CHECK(le(z, central + 42, 4) == 0xFFFFFFFFu);       // local header offset
    REQUIRE(le(z, central + 30, 2) == 12);              // extra length
    size_t extra = central + 46 + 7;
    CHECK(le(z, extra, 2) == 1);
    CHECK(le(z, extra + 2, 2) == 8);                    // the offset alone
    CHECK(le(z, extra + 4, 4) == 0x40000000u);          // low word of 5 GiB
    CHECK(le(z, extra + 8, 4) == 1);                    // high word of 5 GiB
    // The local header stays small: no zip64 field.
    CHECK(le(z, 28, 2) == 0);
    // Directory beyond 4 GiB: zip64 end header and locator before the end header.
    size_t end = z.size() - 22;
    CHECK(le(z, end - 20, 4) == 0x07064B50);
    CHECK(le(z, end - 20 - 56, 4) == 0x06064B50);
    CHECK(le(z, end + 16, 4) == 0xFFFFFFFFu);
  }
  SECTION("65,535 items need the zip64 end records, 65,534 do not") {
    for (size_t n : {size_t(65534), size_t(65535)}) {
      std::vector<spec_item> items(n);
      for (size_t i = 0; i < n; i++)  // directories: written without a hand-over each
        items[i] = {std::to_string(i), "", true};
      string_output out;
      write_zip(&out, items);
      const std::string& z = out.fData;
      size_t end = z.size() - 22;
      REQUIRE(le(z, end, 4) == 0x06054B50);
      bool zip64 = le(z, end - 20, 4) == 0x07064B50;
      CHECK(zip64 == (n == 65535));
      CHECK(le(z, end + 8, 2) == (n == 65535 ? 0xFFFFu : 65534u));
    }
  }
}

TEST_CASE("PPMd items round-trip with 7z both ways", "[archive][zip][ppmd]") {
  const std::string dir = scratch_dir("zip_records_ppmd");
  // Long enough to exhaust a 1 MiB model several times.
  const std::string text = sample_data(800000, 17);
  zip::register_extra_methods();
  write_file(dir + "/text.bin", text);
  for (int order : {2, 6, 16}) {
    INFO("order " << order);
    const std::string zip = dir + "/7z_" + std::to_string(order) + ".zip";
    REQUIRE(shell("cd '" + dir + "' && 7z a -tzip -mm=PPMd -mmem=1m -mo=" + std::to_string(order) +
                  " '" + zip + "' text.bin > /dev/null"));
    std::vector<zip_entry> entries = walk_zip(zip);
    REQUIRE(entries.size() == 1);
    CHECK(decode_zip_item(zip, entries[0]) == text);
  }
  // Ours, decoded by 7z.
  const std::string ours = dir + "/ours.zip";
  {
    fs::file f;
    f.set_path(ours);
    f.create();
    write_zip(&f, {{"text.bin", text}}, 98, 5);
  }
  CHECK(shell("7z t '" + ours + "' > /dev/null"));
}

TEST_CASE("PPMd streams: parameters, restoration methods and damaged input", "[archive][ppmd]") {
  const std::string text = sample_data(700000, 23);
  auto encode = [](const std::string& data, int memory, int order, unsigned restore) {
    string_output out;
    ppmdi::output o(&out, memory, order, restore);
    o.open();
    o.write(data.data(), data.size());
    o.close();
    return out.fData;
  };
  auto decode = [](const std::string& comp) {
    string_input in(comp);
    ppmdi::input d(&in);
    d.open();
    std::string back = read_all(d);
    d.close();
    return back;
  };
  SECTION("defaults and clamping") {
    string_output sink;
    CHECK(ppmdi::output(&sink, -1, -1).order() == 8);
    CHECK(ppmdi::output(&sink, -1, -1).memory() == 50);
    CHECK(ppmdi::output(&sink, 0, 1).order() == 2);
    CHECK(ppmdi::output(&sink, 0, 1).memory() == 1);
    CHECK(ppmdi::output(&sink, 300, 17).order() == 16);
    CHECK(ppmdi::output(&sink, 300, 17).memory() == 256);
    const std::string empty = encode("", -1, -1, 0);
    CHECK(empty.substr(0, 2) == "\x17\x03");
    CHECK(empty.size() == 7);  // word, end marker, 4 flush bytes
    CHECK(decode(empty).empty());
  }
  SECTION("every restoration method survives an exhausted model") {
    for (unsigned restore : {0u, 1u, 2u}) {
      INFO("restore " << restore);
      CHECK(decode(encode(text, 1, 8, restore)) == text);
    }
  }
  SECTION("order 1 in the parameter word is refused") {
    std::string comp = encode("abc", 1, 2, 0);
    comp[0] = char(comp[0] & 0xF0);  // order - 1 = 0
    string_input in(comp);
    ppmdi::input d(&in);
    d.open();
    char buf[8];
    CHECK_THROWS_WITH(d.read(buf, sizeof buf), "bad ppmd parameters");
  }
  SECTION("input that ends early ends the data") {
    std::string comp = encode(text, 4, 6, 0);
    std::string back = decode(comp.substr(0, comp.size() / 2));
    CHECK(back.size() < text.size());
    CHECK(text.compare(0, back.size() / 2, back, 0, back.size() / 2) == 0);
  }
}
