// Archives made by tools no one here wrote, walked and decoded by the zip reader.
#include "archive/tests/TestSupport.h"
#include "archive/tests/ZipFixture.h"

#include <catch2/catch.hpp>

using namespace archive_test;

namespace {
// The tree every tool archives: text, binary, empty, nested, an empty folder, a non-ASCII name.
struct source_tree {
  std::string dir;
  std::map<std::string, std::string> files;
  source_tree() {
    dir = scratch_dir("zip_sources");
    files["a.txt"] = sample_data(120000, 31);
    files["bin.dat"] = sample_data(40000, 32).substr(0, 40000);
    for (size_t i = 0; i < files["bin.dat"].size(); i += 3) files["bin.dat"][i] = char(i * 131);
    files["empty"] = "";
    files["sub/dir/c.txt"] = "nested\n" + sample_data(3000, 33);
    files["\xC3\xA9t\xC3\xA9.txt"] = "accent";
    shell("mkdir -p '" + dir + "/src/sub/dir' '" + dir + "/src/emptydir'");
    for (const auto& f : files) write_file(dir + "/src/" + f.first, f.second);
  }
};
const source_tree& tree() {
  static const source_tree t;
  return t;
}

// Walks an archive, compares every record with python's view and every file with its source.
void check_archive(const std::string& path, const std::string& passphrase,
                   const std::map<std::string, std::string>& expected, bool compareOffsets = true) {
  INFO(path);
  const auto entries = walk_zip(path);
  const auto oracle = python_infolist(path);
  REQUIRE(entries.size() == oracle.size());
  size_t filesSeen = 0;
  for (const auto& e : entries) {
    INFO(e.name);
    auto p = oracle.find(e.name);
    REQUIRE(p != oracle.end());
    CHECK(e.directory == p->second.directory);
    if (e.directory) continue;
    CHECK(e.compressed == p->second.compressed);
    CHECK(e.uncompressed == p->second.uncompressed);
    CHECK(e.crc == p->second.crc);
    if (compareOffsets) CHECK(uint64_t(e.offset) == p->second.offset);
    auto want = expected.find(e.name);
    if (want == expected.end()) continue;
    CHECK(decode_zip_item(path, e, passphrase) == want->second);
    ++filesSeen;
  }
  CHECK(filesSeen == expected.size());
}
}  // namespace

TEST_CASE("archives of Info-ZIP zip decode to their sources", "[archive][zip][tools]") {
  const auto& t = tree();
  const struct {
    const char* name;
    const char* options;
  } cases[] = {
      {"store.zip", "-0"}, {"fast.zip", "-1"}, {"best.zip", "-9"},
      {"bzip2.zip", "-Z bzip2"}, {"crypt.zip", "-e -P secret"}, {"zip64.zip", "-fz"},
  };
  for (const auto& c : cases) {
    const std::string zip = t.dir + "/" + c.name;
    REQUIRE(shell("cd '" + t.dir + "/src' && rm -f '" + zip + "' && zip -q -r " + c.options +
                  " '" + zip + "' ."));
    std::map<std::string, std::string> expected;
    for (const auto& f : t.files) expected[f.first] = f.second;
    check_archive(zip, "secret", expected);
  }
  // Streamed through a pipe: data descriptors and a zip64 local field; the name is "-".
  const std::string streamed = t.dir + "/streamed.zip";
  REQUIRE(shell("cat '" + t.dir + "/src/a.txt' | zip -q - - | cat > '" + streamed + "'"));
  const auto entries = walk_zip(streamed);
  REQUIRE(entries.size() == 1);
  CHECK(entries[0].name == "file");
  CHECK(decode_zip_item(streamed, entries[0]) == t.files.at("a.txt"));
}

TEST_CASE("archives of python's zipfile decode, also written to a pipe",
          "[archive][zip][tools]") {
  const auto& t = tree();
  write_file(t.dir + "/py.py", R"PY(
import zipfile, sys, os
src, out, mode = sys.argv[1], sys.argv[2], sys.argv[3]
method = {'stored': zipfile.ZIP_STORED, 'deflate': zipfile.ZIP_DEFLATED,
          'bzip2': zipfile.ZIP_BZIP2}[mode.split('-')[0]]
target = sys.stdout.buffer if mode.endswith('pipe') else open(out, 'wb')
with zipfile.ZipFile(target, 'w', method) as z:
    for root, dirs, files in sorted(os.walk(src)):
        for d in sorted(dirs):
            z.writestr(os.path.relpath(os.path.join(root, d), src) + '/', b'')
        for f in sorted(files):
            p = os.path.join(root, f)
            name = os.path.relpath(p, src)
            data = open(p, 'rb').read()
            if mode.endswith('zip64'):
                with z.open(name, 'w', force_zip64=True) as w:
                    w.write(data)
            else:
                z.writestr(name, data)
)PY");
  std::map<std::string, std::string> expected(t.files.begin(), t.files.end());
  for (const char* mode : {"stored-pipe", "deflate-pipe", "bzip2-pipe", "deflate-zip64",
                           "bzip2-file"}) {
    const std::string zip = t.dir + "/py-" + mode + ".zip";
    REQUIRE(shell("python3 '" + t.dir + "/py.py' '" + t.dir + "/src' '" + zip + "' " + mode +
                  (std::string(mode).find("pipe") != std::string::npos ? " | cat > '" + zip + "'"
                                                                       : std::string())));
    check_archive(zip, "", expected);
  }
}

TEST_CASE("archives of 7z decode with every method and cipher", "[archive][zip][tools]") {
  const auto& t = tree();
  const struct {
    const char* name;
    const char* options;
  } cases[] = {
      {"7-deflate.zip", "-mm=Deflate"},
      {"7-deflate64.zip", "-mm=Deflate64"},
      {"7-bzip2.zip", "-mm=BZip2"},
      {"7-zipcrypto.zip", "-mm=Deflate -mem=ZipCrypto -psecret"},
      {"7-aes128.zip", "-mm=Deflate -mem=AES128 -psecret"},
      {"7-aes192.zip", "-mm=BZip2 -mem=AES192 -psecret"},
      {"7-aes256.zip", "-mm=Copy -mem=AES256 -psecret"},
      {"7-utf8.zip", "-mm=Deflate -mcu=on"},
  };
  std::map<std::string, std::string> expected(t.files.begin(), t.files.end());
  for (const auto& c : cases) {
    const std::string zip = t.dir + "/" + c.name;
    REQUIRE(shell("cd '" + t.dir + "/src' && rm -f '" + zip + "' && 7z a -bd -bso0 -tzip " +
                  c.options + " '" + zip + "' . > /dev/null"));
    check_archive(zip, "secret", expected);
  }
}

TEST_CASE("encrypted items refuse a wrong or missing passphrase", "[archive][zip]") {
  const auto& t = tree();
  for (const char* options : {"-mem=ZipCrypto", "-mem=AES256"}) {
    const std::string zip = t.dir + "/pw.zip";
    REQUIRE(shell("cd '" + t.dir + "/src' && rm -f '" + zip + "' && 7z a -bd -bso0 -tzip -psecret " +
                  options + " '" + zip + "' a.txt > /dev/null"));
    const auto entries = walk_zip(zip);
    REQUIRE(entries.size() == 1);
    CHECK(refuses_wrong_passphrases(zip, entries[0]));
    CHECK_THROWS_AS(decode_zip_item(zip, entries[0], ""), basic::passphrase_exception);
    CHECK(decode_zip_item(zip, entries[0], "secret") == t.files.at("a.txt"));
  }
}
