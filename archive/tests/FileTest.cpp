// The file channel and the small file-system layer.
#include "archive/files/file.h"
#include "archive/tests/TestSupport.h"

#include <catch2/catch.hpp>

TEST_CASE("escaping replaces refused bytes per component", "[archive][files]") {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"D:/dir:x/name|", "D:/dir[3a]x/name[7c]"},
      {"a:b", "a[3a]b"},
      {"x<>", "x[3c3e]"},
      {"/out/a?b.zip   ", "/out/a[3f]b.zip"},
      {"keep inner space/\xC3\xA9t\xC3\xA9", "keep inner space/\xC3\xA9t\xC3\xA9"},
      {"a\\b//c\x01", "a[5c]b//c[01]"},
  };
  for (const auto& c : cases) CHECK(fs::escape_path(c.in) == c.out);
}

TEST_CASE("creating a file makes its missing folders", "[archive][files]") {
  const std::string dir = archive_test::scratch_dir("file_create");
  fs::file f;
  f.set_path(dir + "/new/deeper/a.zip");
  CHECK_FALSE(f.create());
  REQUIRE(f.is_open());
  f.write("hello world", 11);
  CHECK(f.size() == 11);
  CHECK(f.tell() == 11);
  // Truncating below the position leaves the position at the new end; above, unchanged.
  CHECK(f.truncate(5));
  CHECK(f.tell() == 5);
  CHECK(f.truncate(8));
  CHECK(f.tell() == 5);
  CHECK(f.size() == 8);
  REQUIRE(f.seek(0));
  char buf[16];
  CHECK(f.read(buf, 0) == 0);
  CHECK(f.read(buf, 16) == 8);
  CHECK(f.read(buf, 16) == 0);
  CHECK(fs::exists(dir + "/new/deeper"));
}

TEST_CASE("file errors carry the path and the system's text", "[archive][files]") {
  fs::file closed;
  CHECK(closed.tell() == ~uint64_t(0));
  CHECK_FALSE(closed.seek(0));
  CHECK_THROWS_AS(closed.size(), fs::filesystem_exception);

  const std::string missing = archive_test::scratch_dir("file_err") + "/nothing.zip";
  try {
    fs::file f;
    f.open_path(missing, fs::kReadShared);
    FAIL("opened a missing file");
  } catch (const fs::filesystem_exception& e) {
    const std::string text = e.what();
    CHECK(text.rfind("cannot open file (" + missing + ") 2 ", 0) == 0);
    CHECK(text.size() > missing.size() + 24);
    const char last = text.back();
    CHECK(last != '.');
    CHECK(last != '\n');
    std::unique_ptr<basic::cloneable_exception> copy(e.clone());
    CHECK_THROWS_AS(copy->raise(), fs::filesystem_exception);
  }
  CHECK_THROWS_WITH(fs::open_file(missing, 7), "unknown file open mode");
  CHECK(fs::open_file(archive_test::scratch_dir("file_err2") + "/no/such/dir/x", 4) ==
        fs::kInvalidHandle);
}
