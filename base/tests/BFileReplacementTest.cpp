#include "base/BFileReplacement.h"

#include "base/tests/ReplacementCases.h"

#include <catch2/catch.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

using namespace replacement_cases;

namespace {

const std::string kNew = "new content\r\nsecond line\r\n";

bool replace(const std::string& path, const std::string& bytes) {
  BFileReplacement file;
  return file.Open(path.c_str()) && file.Write(bytes.data(), bytes.size()) && file.Commit();
}

}  // namespace

TEST_CASE("a replacement passes every case of a save", "[base]") {
  check_all({"BFileReplacement", [](const std::string& path) { return replace(path, kNew); }});
}

TEST_CASE("a failing write, flush or sync is reported and the old file stays", "[base]") {
  // /dev/full put behind the descriptor: every write, or the flush of buffered bytes, fails.
  struct Way {
    const char* name;
    bool (*write)(BFileReplacement& file);
  };
  const Way ways[] = {
      {"descriptor", [](BFileReplacement& f) { return f.Write(kNew.data(), kNew.size()); }},
      {"stream",  // buffered: the failure shows only when Commit flushes
       [](BFileReplacement& f) { return std::fputs(kNew.c_str(), f.Stream()) >= 0; }},
  };
  CaseFolders folders;
  for (const Way& way : ways) {
    INFO(way.name);
    const std::string dir = folders.Make(way.name);
    write_bytes(dir + "/file", kOld);
    BFileReplacement file;
    REQUIRE(file.Open((dir + "/file").c_str()));
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    REQUIRE(full >= 0);
    REQUIRE(dup2(full, file.Descriptor()) == file.Descriptor());
    close(full);
    way.write(file);
    CHECK_FALSE(file.Commit());
    CHECK(file.Error() == ENOSPC);
    CHECK(read_bytes(dir + "/file") == kOld);
    CHECK(names_in(dir) == std::set<std::string>{"file"});
  }
}

TEST_CASE("a replacement not committed leaves the old file and no temporary", "[base]") {
  CaseFolders folders;
  for (const bool destroy : {false, true}) {
    INFO((destroy ? "destroyed" : "aborted"));
    const std::string dir = folders.Make(destroy ? "destroyed" : "aborted");
    write_bytes(dir + "/file", kOld);
    {
      BFileReplacement file;
      REQUIRE(file.Open((dir + "/file").c_str()));
      REQUIRE(file.Write(kNew.data(), kNew.size()));
      if (!destroy) {
        file.Abort();
        CHECK_FALSE(file.Commit());
      }
    }
    CHECK(read_bytes(dir + "/file") == kOld);
    CHECK(names_in(dir) == std::set<std::string>{"file"});
  }
}

TEST_CASE("a new file follows the umask and a dangling link gets its target", "[base]") {
  CaseFolders folders;
  const std::string dir = folders.Make("new");
  const mode_t old = umask(027);
  CHECK(BCurrentUmask() == 027);
  CHECK(replace(dir + "/made", kNew));
  umask(old);
  CHECK(mode_of(dir + "/made") == 0640);

  REQUIRE(symlink("later", (dir + "/link").c_str()) == 0);
  CHECK(replace(dir + "/link", kNew));
  CHECK(read_bytes(dir + "/later") == kNew);

  REQUIRE(symlink("loop", (dir + "/loop").c_str()) == 0);
  BFileReplacement file;
  CHECK_FALSE(file.Open((dir + "/loop").c_str()));
  CHECK(file.Error() == ELOOP);
  CHECK_FALSE(file.Open((dir + "/missing/file").c_str()));
  CHECK(file.Error() == ENOENT);
  CHECK_FALSE(file.Open(dir.c_str()));
  CHECK(file.Error() == EISDIR);
  CHECK(names_in(dir) == std::set<std::string>{"made", "link", "later", "loop"});
}

TEST_CASE("a replaced file keeps its owner and group", "[base]") {
  if (geteuid() != 0) {
    WARN("skipped: only root may give a file to another user");
    return;
  }
  CaseFolders folders;
  const std::string dir = folders.Make("owner");
  write_bytes(dir + "/file", kOld);
  REQUIRE(chown((dir + "/file").c_str(), 65534, 65534) == 0);
  REQUIRE(chmod((dir + "/file").c_str(), 02640) == 0);
  CHECK(replace(dir + "/file", kNew));
  struct stat st {};
  REQUIRE(stat((dir + "/file").c_str(), &st) == 0);
  CHECK(st.st_uid == 65534);
  CHECK(st.st_gid == 65534);
  CHECK((st.st_mode & 07777) == 02640);  // the set-group-id bit survives the change of owner
}

TEST_CASE("a copy replaces its destination and gives a new one the source's mode", "[base]") {
  CaseFolders folders;
  const std::string dir = folders.Make("copy");
  write_bytes(dir + "/source", kNew);
  chmod((dir + "/source").c_str(), 0700);
  const mode_t old = umask(022);
  int error = -1;
  CHECK(BReplaceWithCopy((dir + "/source").c_str(), (dir + "/new").c_str(), &error));
  CHECK(error == 0);
  umask(old);
  CHECK(read_bytes(dir + "/new") == kNew);
  CHECK(mode_of(dir + "/new") == 0700);

  write_bytes(dir + "/kept", kOld);
  chmod((dir + "/kept").c_str(), 0604);
  CHECK(BReplaceWithCopy((dir + "/source").c_str(), (dir + "/kept").c_str()));
  CHECK(read_bytes(dir + "/kept") == kNew);
  CHECK(mode_of(dir + "/kept") == 0604);

  CHECK_FALSE(BReplaceWithCopy((dir + "/none").c_str(), (dir + "/other").c_str(), &error));
  CHECK(error == ENOENT);
  CHECK_FALSE(BReplaceWithCopy(dir.c_str(), (dir + "/other").c_str(), &error));
  CHECK(error == EISDIR);
  CHECK(names_in(dir) == std::set<std::string>{"source", "new", "kept"});
}
