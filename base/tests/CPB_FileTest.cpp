#include "base/CPB_File.h"

#include <catch2/catch.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::string scratch(const char* name) {
  return std::string(KIVO_TEST_BINARY_DIR) + "/" + name;
}

CPB_FileLocation spec_of(const std::string& path) {
  CPB_FileLocation spec;
  CPB_MakeFileSpec(&spec, path.c_str(), 1);
  REQUIRE(spec.valid == 1);
  return spec;
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string executable_folder() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  REQUIRE(n > 0);
  const std::string path(exe, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

off_t file_size(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

}  // namespace

TEST_CASE("file specifications are made from texts", "[base][CPB_FileLocation]") {
  CPB_FileLocation spec;
  SECTION("an empty text names a new empty temporary file") {
    setenv("TMPDIR", KIVO_TEST_BINARY_DIR, 1);
    for (const char* text : {"", static_cast<const char*>(nullptr)}) {
      CPB_MakeFileSpec(&spec, text, 1);
      REQUIRE(spec.valid == 1);
      const std::string path = spec.path;
      CHECK(path.rfind(std::string(KIVO_TEST_BINARY_DIR) + "/PB", 0) == 0);
      CHECK(file_size(path) == 0);
    }
  }
  SECTION("a text with a separator is taken as it is, up to 259 characters") {
    for (const char* text : {"sub/settings.xml", "C:\\a\\b.txt", "/x"}) {
      CPB_MakeFileSpec(&spec, text, 1);
      CHECK(spec.valid == 1);
      CHECK(std::string(spec.path) == text);
    }
    const std::string fits = "/" + std::string(258, 'a');
    CPB_MakeFileSpec(&spec, fits.c_str(), 1);
    CHECK(spec.valid == 1);
    CPB_MakeFileSpec(&spec, (fits + "a").c_str(), 1);  // 260 characters
    CHECK((spec.valid == 0 && spec.path[0] == 0));
  }
  SECTION("a bare name lands in the executable's folder, or in the base folder") {
    CPB_MakeFileSpec(&spec, "settings.xml", 1);
    CHECK(spec.valid == 1);
    CHECK(std::string(spec.path) == executable_folder() + "settings.xml");
    REQUIRE(CPB_SetBaseFolder("/srv/halvo"));
    CPB_MakeFileSpec(&spec, "settings.xml", 1);
    CHECK(std::string(spec.path) == "/srv/halvo/settings.xml");
    CPB_SetBaseFolder(nullptr);
    CPB_MakeFileSpec(&spec, std::string(300, 'n').c_str(), 1);
    CHECK(spec.valid == 0);
  }
  SECTION("copies, empty specifications and clearing") {
    CPB_FileLocation source;
    CPB_ClearFileSpec(&source);
    CHECK(CPB_CopyFileSpec(&spec, &source)->valid == 1);  // the source's flag is not consulted
    CHECK(spec.path[0] == 0);
    CHECK(CPB_CopyFileSpec(&spec, nullptr)->valid == 0);
    CHECK(CPB_MakeEmptyFileSpec(&spec)->valid == 1);
  }
}

TEST_CASE("file specifications split, compose and walk folders", "[base][CPB_FileLocation]") {
  CPB_FileLocation spec = spec_of("/a/b/c/name.tar.gz");
  CPB_FileSpecParts parts;
  REQUIRE(CPB_SplitFileSpec(&spec, &parts));
  CHECK(std::string(parts.drive).empty());
  CHECK(std::string(parts.folder) == "/a/b/c/");
  CHECK(std::string(parts.name) == "name.tar");
  CHECK(std::string(parts.extension) == ".gz");
  char name[16];
  CHECK(CPB_GetFileSpecName(&spec, name, sizeof name));
  CHECK(std::string(name) == "name.tar.gz");
  CHECK_FALSE(CPB_GetFileSpecName(&spec, name, 11));

  CHECK(CPB_ComposeFileSpec(&spec, nullptr, "dir", "file", "txt"));
  CHECK(std::string(spec.path) == "dir/file.txt");
  CHECK_FALSE(CPB_ComposeFileSpec(&spec, nullptr, std::string(200, 'd').c_str(),
                                  std::string(60, 'n').c_str(), nullptr));
  CHECK(spec.valid == 0);

  spec = spec_of("/a/b/c/name.txt");
  REQUIRE(CPB_ParentFileSpecFolder(&spec));
  CHECK(std::string(spec.path) == "/a/b/name.txt");
  REQUIRE(CPB_SiblingFileSpecFolder(&spec, "d"));
  CHECK(std::string(spec.path) == "/a/d/name.txt");
  REQUIRE(CPB_SetFileSpecName(&spec, "other.bin"));
  CHECK(std::string(spec.path) == "/a/d/other.bin");
  CHECK_FALSE(CPB_AppendFileSpecFolder(&spec, std::string(250, 'x').c_str()));
  CHECK(std::string(spec.path) == "/a/d/other.bin");  // restored

  spec = spec_of("a\\name");
  REQUIRE(CPB_ParentFileSpecFolder(&spec));
  CHECK(std::string(spec.path) == "name");
  spec = spec_of("/name");
  CHECK_FALSE(CPB_ParentFileSpecFolder(&spec));  // a lone separator
  CHECK(std::string(spec.path) == "/name");

  CPB_FileLocation other = spec_of("/NAME");
  CHECK(CPB_FileSpecEqual(&spec, &other));
  other.valid = 0;
  CHECK_FALSE(CPB_FileSpecEqual(&spec, &other));
  CHECK_FALSE(CPB_FileSpecEqualChecked(&spec, nullptr));
}

TEST_CASE("files open by mode, read, write, seek, size and extend", "[base][CPB_File]") {
  const std::string path = scratch("data.bin");
  const CPB_FileLocation spec = spec_of(path);
  CPB_File file(&spec);
  CHECK(file.IsValid() == 1);
  CHECK_FALSE(file.Exists());
  for (int mode : {0, 1, 3})
    CHECK_FALSE(file.Open(mode));  // these need the file
  CHECK_FALSE(file.Open(5));

  write_text(path, std::string(100, 'x'));
  REQUIRE(file.Open(CPB_File::kOpenOrCreate));
  CHECK_FALSE(file.Open(CPB_File::kOpenOrCreate));  // already open
  uint32_t size = 1;
  CHECK(file.GetSize(&size));
  CHECK(size == 100);          // mode 4 keeps the content
  CHECK_FALSE(file.Delete());  // not while open
  REQUIRE(file.Close());
  CHECK_FALSE(file.Close());

  REQUIRE(file.Open(CPB_File::kCreateReadWrite));
  CHECK(file.GetSize(&size));
  CHECK(size == 0);  // mode 2 truncates
  uint32_t done = 0;
  REQUIRE(file.Write("abcde", 5, &done));
  CHECK(done == 5);
  CHECK_FALSE(file.Seek(0, 3));
  REQUIRE(file.Seek(1, 0));
  char buffer[8] = {};
  REQUIRE(file.Read(buffer, 8, &done));
  CHECK(std::string(buffer, done) == "bcde");
  REQUIRE(file.Read(buffer, 8, &done));
  CHECK(done == 0);  // the end is no failure
  REQUIRE(file.Extend(10));
  int32_t position = 0;
  CHECK(file.Tell(&position));
  CHECK(position == 15);
  CHECK(file.GetSize(&size));
  CHECK(size == 15);
  REQUIRE(file.Seek(-12, 2));
  CHECK(file.SetEnd());
  CHECK(file.GetSize(&size));
  CHECK(size == 3);
  CHECK(file.Flush());
  CHECK_FALSE(file.Read(nullptr, 1, &done));
  file.Close();

  const std::string copy = scratch("copy.bin");
  write_text(copy, "older and longer content");
  const CPB_FileLocation copySpec = spec_of(copy);
  CHECK(file.CopyTo(&copySpec));
  CHECK(file_size(copy) == 3);
  CHECK(file.Delete());
  CHECK_FALSE(file.Exists());

  // Windows separators from a file are taken as '/'.
  std::string windows = copy;
  for (char& c : windows)
    if (c == '/')
      c = '\\';
  const CPB_FileLocation back = spec_of(windows);
  CHECK(CPB_File(&back).Exists());

  const CPB_FileLocation folder = spec_of(std::string(KIVO_TEST_BINARY_DIR) + "/");
  CPB_File folderFile(&folder);
  CHECK(folderFile.Exists());
  CHECK_FALSE(folderFile.Open(CPB_File::kReadExisting));  // a folder is no file
  uint8_t attributes = 0x80;
  REQUIRE(folderFile.GetAttributes(&attributes));
  CHECK(attributes == (0x80 | CPB_File::kAttrFolder));
}

TEST_CASE("file attributes round trip", "[base][CPB_File]") {
  const std::string path = scratch("attributes.bin");
  write_text(path, "x");
  const CPB_FileLocation spec = spec_of(path);
  CPB_File file(&spec);
  uint8_t attributes = 0;
  REQUIRE(file.GetAttributes(&attributes));
  CHECK(attributes == CPB_File::kAttrNormal);
  const uint8_t readOnly = CPB_File::kAttrReadOnly | CPB_File::kAttrFolder;  // folder ignored
  REQUIRE(file.SetAttributes(&readOnly));
  attributes = 0x80;
  REQUIRE(file.GetAttributes(&attributes));
  CHECK(attributes == 0x88);
  const uint8_t hidden = 0x0C;
  if (file.SetAttributes(&hidden)) {  // needs extended attributes on the scratch volume
    REQUIRE(file.GetAttributes(&attributes));
    CHECK(attributes == 0x8C);
  }
  const uint8_t normal = 0;
  CHECK(file.SetAttributes(&normal));
  const CPB_FileLocation missing = spec_of(scratch("missing"));
  CHECK_FALSE(CPB_File(&missing).GetAttributes(&attributes));
}

TEST_CASE("an open file is exclusive, also for another process", "[base][CPB_File]") {
  const std::string path = scratch("held.bin");
  write_text(path, "held content");
  const CPB_FileLocation spec = spec_of(path);
  CPB_File holder(&spec);
  REQUIRE(holder.Open(CPB_File::kReadExisting));
  CPB_File second(&spec);
  CHECK_FALSE(second.Open(CPB_File::kReadExisting));

  const pid_t child = fork();
  REQUIRE(child >= 0);
  if (child == 0) {
    CPB_File other(&spec);
    // A truncating open must not touch a file someone else holds.
    _exit(other.Open(CPB_File::kCreateReadWrite) ? 1 : 0);
  }
  int status = 0;
  REQUIRE(waitpid(child, &status, 0) == child);
  CHECK(WIFEXITED(status));
  CHECK(WEXITSTATUS(status) == 0);
  CHECK(file_size(path) == 12);

  REQUIRE(holder.Close());
  CHECK(second.Open(CPB_File::kReadExisting));
}

TEST_CASE("sizes beyond 32 bits are reported, not cut", "[base][CPB_File]") {
  const std::string path = scratch("sparse.bin");
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  REQUIRE(fd >= 0);
  const bool sparse = ftruncate(fd, off_t{5} << 30) == 0;
  close(fd);
  if (!sparse)
    return;  // the volume cannot hold a sparse file of 5 GiB
  const CPB_FileLocation spec = spec_of(path);
  CPB_File file(&spec);
  REQUIRE(file.Open(CPB_File::kReadExisting));
  uint32_t size = 7;
  CHECK_FALSE(file.GetSize(&size));
  CHECK(size == 0);
  uint64_t full = 0;
  CHECK(file.GetSize64(&full));
  CHECK(full == uint64_t{5} << 30);
  REQUIRE(file.Seek64(int64_t{3} << 30, 0));
  int32_t position = 0;
  CHECK_FALSE(file.Tell(&position));
  CHECK(position == -1);
}

TEST_CASE("a file without a specification is a new temporary file; disks answer",
          "[base][CPB_File]") {
  setenv("TMPDIR", KIVO_TEST_BINARY_DIR, 1);
  CPB_File temp;
  REQUIRE(temp.IsValid() == 1);
  CHECK(temp.Exists());
  CHECK(file_size(temp.Path()) == 0);
  CHECK(std::strstr(temp.Path(), "/PB") != nullptr);
  CHECK(temp.Delete());

  CPB_File* heap = new CPB_File(nullptr);
  REQUIRE(heap);
  heap->Delete();
  delete heap;

  const CPB_FileLocation spec = spec_of(scratch("x.bin"));
  const CPB_Disk disk(&spec);
  REQUIRE(disk.IsValid() == 1);
  int32_t kind = 0;
  CHECK(disk.GetDriveType(&kind));
  CHECK(kind == 2);
  int32_t free32 = -1;
  uint64_t free64 = 0;
  REQUIRE(disk.GetFreeBytes(&free32));
  REQUIRE(disk.GetFreeBytes64(&free64));
  CHECK(free32 >= 0);  // saturates instead of wrapping
  CHECK(static_cast<uint64_t>(free32) <= free64);
  const CPB_Disk none(nullptr);
  CHECK_FALSE(none.GetDriveType(&kind));
  CHECK(kind == 0);
}
