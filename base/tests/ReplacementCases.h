// The cases every save must pass, run against BFileReplacement itself and against each family of
// saves that stands on it: a link kept, a mode kept, a read-only file refused, a named pipe fed
// in place, a hard link updated, a folder refused, a name of 255 bytes, and a full volume that
// leaves the old file as it was.
#pragma once

#include <catch2/catch.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace replacement_cases {

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// One way of saving a file.
struct SaveFamily {
  std::string name;
  // Writes the family's content to path; true when the save reported success.
  std::function<bool(const std::string& path)> save;
  // What a reader of the format finds in the file at path: the bytes themselves unless the
  // format stamps them with the time of writing.
  std::function<std::string(const std::string& path)> read = read_bytes;
};

const std::string kOld = "the old content, which a failed save must leave\n";

// The names in a folder, to show that no temporary was left behind.
inline std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

inline mode_t mode_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// A fresh folder per case that any user may enter and write (the read-only case runs as an
// unprivileged user).
class CaseFolders {
 public:
  CaseFolders() {
    std::string pattern = std::string(KIVO_TEST_BINARY_DIR) + "/replaceXXXXXX";
    REQUIRE(mkdtemp(&pattern[0]));
    fRoot = pattern;
    chmod(KIVO_TEST_BINARY_DIR, 0711);
    chmod(fRoot.c_str(), 0711);
  }
  ~CaseFolders() {
    std::error_code ec;
    std::filesystem::remove_all(fRoot, ec);
  }
  std::string Make(const std::string& name) {
    const std::string folder = fRoot + "/" + name;
    mkdir(folder.c_str(), 0777);
    chmod(folder.c_str(), 0777);
    return folder;
  }

 private:
  std::string fRoot;
};

// Runs fn as the unprivileged user "nobody" (in a child process) when this process is root, so
// that file permissions apply as they do to a user. 1 when fn answered true, 0 when false, -1
// when the user could not be taken on.
inline int as_unprivileged(const std::function<bool()>& fn) {
  if (geteuid() != 0)
    return fn() ? 1 : 0;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const uid_t nobody = 65534;
    if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
        setresuid(nobody, nobody, nobody) != 0)
      _exit(3);
    _exit(fn() ? 1 : 0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status) == 3 ? -1 : WEXITSTATUS(status);
}

// A tiny tmpfs volume, where this process may mount one.
class TinyVolume {
 public:
  explicit TinyVolume(const std::string& folder) : fFolder(folder) {
    fMounted = mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=128k") == 0;
  }
  ~TinyVolume() {
    if (fMounted)
      umount2(fFolder.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return fMounted; }
  // Fills what is left of the volume with one more file.
  void Fill() {
    const int fd = open((fFolder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string block(4096, 'f');
    while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0)
      close(fd);
  }

 private:
  std::string fFolder;
  bool fMounted = false;
};

// Every case against one family. The family's own save to a fresh path is the oracle of what a
// successful save leaves.
inline void check_all(const SaveFamily& family) {
  INFO("family: " << family.name);
  CaseFolders folders;
  const std::string fresh = folders.Make("fresh") + "/out";
  REQUIRE(family.save(fresh));
  const std::string expected = family.read(fresh);
  REQUIRE(!expected.empty());

  {
    INFO("a symbolic link stays and its target gets the content");
    const std::string dir = folders.Make("link");
    write_bytes(dir + "/real", kOld);
    REQUIRE(symlink("real", (dir + "/link").c_str()) == 0);
    CHECK(family.save(dir + "/link"));
    struct stat st {};
    CHECK((lstat((dir + "/link").c_str(), &st) == 0 && S_ISLNK(st.st_mode)));
    CHECK(family.read(dir + "/real") == expected);
    CHECK(names_in(dir) == std::set<std::string>{"link", "real"});
  }
  {
    INFO("a private file stays private");
    const std::string dir = folders.Make("private");
    write_bytes(dir + "/file", kOld);
    chmod((dir + "/file").c_str(), 0600);
    CHECK(family.save(dir + "/file"));
    CHECK(mode_of(dir + "/file") == 0600);
    CHECK(family.read(dir + "/file") == expected);
  }
  {
    INFO("a read-only file in a writable folder is refused and stays as it was");
    const std::string dir = folders.Make("read-only");
    write_bytes(dir + "/file", kOld);
    chmod((dir + "/file").c_str(), 0444);
    if (geteuid() == 0)
      REQUIRE(chown((dir + "/file").c_str(), 65534, 65534) == 0);
    const int saved = as_unprivileged([&] { return family.save(dir + "/file"); });
    if (saved < 0)
      WARN("skipped: cannot run as an unprivileged user");
    else
      CHECK(saved == 0);
    CHECK(read_bytes(dir + "/file") == kOld);
    CHECK(names_in(dir) == std::set<std::string>{"file"});
  }
  {
    INFO("a writable file in a folder the user may not write is written in place");
    const std::string dir = folders.Make("locked-folder");
    write_bytes(dir + "/file", kOld);
    chmod((dir + "/file").c_str(), 0640);
    if (geteuid() == 0)
      REQUIRE(chown((dir + "/file").c_str(), 65534, 65534) == 0);
    chmod(dir.c_str(), 0555);
    const int saved = as_unprivileged([&] { return family.save(dir + "/file"); });
    chmod(dir.c_str(), 0777);
    if (saved < 0) {
      WARN("skipped: cannot run as an unprivileged user");
    } else {
      CHECK(saved == 1);
      CHECK(family.read(dir + "/file") == expected);
      CHECK(mode_of(dir + "/file") == 0640);
    }
    CHECK(names_in(dir) == std::set<std::string>{"file"});
  }
  {
    INFO("a named pipe is written in place: its reader gets the bytes");
    const std::string dir = folders.Make("fifo");
    const std::string fifo = dir + "/pipe";
    REQUIRE(mkfifo(fifo.c_str(), 0666) == 0);
    std::string got;
    std::thread reader([&] {
      const int fd = open(fifo.c_str(), O_RDONLY);
      char buffer[4096];
      ssize_t n;
      while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0)
        got.append(buffer, static_cast<size_t>(n));
      if (fd >= 0)
        close(fd);
    });
    const bool saved = family.save(fifo);
    // A save that never opened the pipe must not leave the reader waiting.
    const int unblock = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0)
      close(unblock);
    reader.join();
    CHECK(saved);
    write_bytes(dir + "/received", got);
    CHECK(family.read(dir + "/received") == expected);
    struct stat st {};
    CHECK((lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)));
  }
  {
    INFO("a second hard link sees the new content");
    const std::string dir = folders.Make("hard-link");
    write_bytes(dir + "/one", kOld);
    REQUIRE(link((dir + "/one").c_str(), (dir + "/two").c_str()) == 0);
    CHECK(family.save(dir + "/one"));
    CHECK(family.read(dir + "/two") == expected);
    CHECK(names_in(dir) == std::set<std::string>{"one", "two"});
  }
  {
    INFO("a folder is refused");
    const std::string dir = folders.Make("folder");
    REQUIRE(mkdir((dir + "/sub").c_str(), 0755) == 0);
    CHECK_FALSE(family.save(dir + "/sub"));
    struct stat st {};
    CHECK((stat((dir + "/sub").c_str(), &st) == 0 && S_ISDIR(st.st_mode)));
    CHECK(names_in(dir) == std::set<std::string>{"sub"});
  }
  {
    INFO("a name of 255 bytes is replaced");
    const std::string dir = folders.Make("long-name");
    const std::string name = std::string(251, 'n') + ".out";
    write_bytes(dir + "/" + name, kOld);
    REQUIRE(read_bytes(dir + "/" + name) == kOld);
    CHECK(family.save(dir + "/" + name));
    CHECK(family.read(dir + "/" + name) == expected);
    CHECK(names_in(dir) == std::set<std::string>{name});
  }
  {
    INFO("a full volume fails the save and leaves the old file byte for byte");
    const std::string dir = folders.Make("full");
    TinyVolume volume(dir);
    if (!volume.Mounted()) {
      WARN("skipped: cannot mount a tmpfs volume to fill");
    } else {
      write_bytes(dir + "/file", kOld);
      volume.Fill();
      CHECK_FALSE(family.save(dir + "/file"));
      CHECK(read_bytes(dir + "/file") == kOld);
      CHECK(names_in(dir) == std::set<std::string>{"file", "filler"});
    }
  }
}

}  // namespace replacement_cases
