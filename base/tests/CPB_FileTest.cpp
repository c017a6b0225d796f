#include "base/CPB_File.h"

#include <catch2/catch.hpp>

#include <unistd.h>

#include <string>

TEST_CASE("the platform file object opens, sizes and cuts files", "[base]") {
  const std::string path = std::string(KIVO_TEST_BINARY_DIR) + "/cpb_file.bin";
  unlink(path.c_str());
  CPB_FileLocation spec;
  CPB_MakeFileSpec(&spec, path.c_str(), 0);
  REQUIRE(spec.valid);
  CPB_File file(&spec);
  CHECK_FALSE(file.Exists());
  CHECK_FALSE(file.Open(CPB_File::kReadExisting));
  REQUIRE(file.Open(CPB_File::kCreateReadWrite));
  CHECK_FALSE(file.Open(CPB_File::kCreateReadWrite));  // already open
  uint32_t done = 0;
  CHECK(file.Write("abcdef", 6, &done));
  CHECK(done == 6);
  uint32_t size = 0;
  CHECK(file.GetSize(&size));
  CHECK(size == 6);
  CHECK_FALSE(file.Read(nullptr, 1, &done));
  REQUIRE(file.Close());
  CHECK_FALSE(file.Close());

  REQUIRE(file.Open(CPB_File::kReadWriteExisting));
  char buffer[4] = {};
  CHECK(file.Read(buffer, 3, &done));
  CHECK(std::string(buffer, 3) == "abc");
  CHECK(file.SetEnd());  // cut at the position after "abc"
  CHECK(file.GetSize(&size));
  CHECK(size == 3);
  file.Close();

  // Windows separators from a file are taken as '/'.
  std::string windows = path;
  for (char& c : windows)
    if (c == '/')
      c = '\\';
  CPB_FileLocation back;
  CPB_MakeFileSpec(&back, windows.c_str(), 0);
  CHECK(CPB_File(&back).Exists());

  CPB_FileLocation folder;
  CPB_MakeFileSpec(&folder, KIVO_TEST_BINARY_DIR, 0);
  CHECK_FALSE(CPB_File(&folder).Open(CPB_File::kReadExisting));  // a folder is no file

  CPB_FileLocation bare;
  CPB_MakeFileSpec(&bare, "name.xml", 0);
  CHECK(std::string(bare.text).find("/name.xml") != std::string::npos);
  CPB_InitFileSpec(&bare);
  CHECK(bare.valid == 1);
  CHECK(bare.text[0] == 0);

  const int64_t before = CPB_MemInUse();
  void* block = CPB_MemAlloc(100, true);
  REQUIRE(block);
  CHECK(CPB_MemInUse() == before + 100);
  block = CPB_MemRealloc(block, 300, true);
  REQUIRE(block);
  CHECK(static_cast<unsigned char*>(block)[299] == 0);
  CHECK(CPB_MemInUse() == before + 300);
  CPB_MemFree(block);
  CHECK(CPB_MemInUse() == before);
}
