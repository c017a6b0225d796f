// The rasteriser platform layer's file specification, file object and counted memory blocks,
// over POSIX. Paths are UTF-8; a '\' from a file written on Windows is taken as a separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/CPB_FileLocation.h"

class CPB_File {
public:
  enum Mode {
    kReadExisting = 0,
    kWriteExisting = 1,
    kCreateReadWrite = 2,   // created anew; an existing file is truncated
    kReadWriteExisting = 3,
    kOpenOrCreate = 4,
  };

  // A null specification means the current folder.
  explicit CPB_File(const CPB_FileLocation* spec);
  ~CPB_File();
  CPB_File(const CPB_File&) = delete;
  CPB_File& operator=(const CPB_File&) = delete;

  bool Exists() const;
  // False when already open or the file cannot be opened.
  bool Open(int mode);
  // False when not open or an argument is null; *done receives the bytes moved.
  bool Read(void* buffer, uint32_t count, uint32_t* done);
  bool Write(const void* buffer, uint32_t count, uint32_t* done);
  // The low 32 bits of the size; false when invalid, not open or unreadable (size then 0).
  bool GetSize(uint32_t* size);
  bool GetSize64(uint64_t* size);
  // Cuts the file at the current position.
  bool SetEnd();
  // True when the file was open and closed cleanly.
  bool Close();
  bool IsOpen() const { return fFd >= 0; }
  // The path as the system takes it ('\' from Windows files turned into '/').
  const char* Path() const { return fPath.c_str(); }

private:
  CPB_FileLocation fSpec;
  std::string fPath;
  int fFd = -1;
};

// Memory counted in the rasteriser's memory use. Null on failure.
void* CPB_MemAlloc(size_t bytes, bool zeroFill);
void CPB_MemFree(void* block);
// Null on failure, the old block then staying valid.
void* CPB_MemRealloc(void* block, size_t bytes, bool zeroFill);
void CPB_MemClear(void* address, size_t bytes);
// Bytes currently allocated through CPB_MemAlloc.
int64_t CPB_MemInUse();
