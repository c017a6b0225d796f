// The rasteriser platform layer's file object and disk queries, over POSIX. Paths are UTF-8; a
// '\' from a file written on Windows is taken as a separator. Files open exclusively between
// CPB_File users (an advisory lock) and are never inherited by programs the system starts.
#pragma once

#include <cstdint>

#include "base/CPB_FileLocation.h"
#include "base/CPB_Memory.h"

class CPB_File : public CPB_BaseObject {
 public:
  enum Mode {
    kReadExisting = 0,
    kWriteExisting = 1,
    kCreateReadWrite = 2,  // an existing file is truncated to 0 bytes
    kReadWriteExisting = 3,
    kOpenOrCreate = 4,
  };
  // CPB attribute bits.
  enum : uint8_t {
    kAttrArchive = 0x01,
    kAttrNormal = 0x02,
    kAttrHidden = 0x04,
    kAttrReadOnly = 0x08,
    kAttrSystem = 0x10,
    kAttrTemporary = 0x20,
    kAttrFolder = 0x40,
    kAttrKeep = 0x80,  // not an attribute: GetAttributes leaves it as the caller had it
  };

  // A null specification names a new empty temporary file ("PB..." in $TMPDIR).
  explicit CPB_File(const CPB_FileLocation* spec = nullptr);
  virtual ~CPB_File();
  CPB_File(const CPB_File&) = delete;
  CPB_File& operator=(const CPB_File&) = delete;

  // False when already open, for another mode, or when the file cannot be opened or is held
  // open by another CPB_File (in this or another process).
  [[nodiscard]] bool Open(int mode);
  // The system's answer; false when not open.
  bool Close();
  // One read at the position; true at the end of the file with 0 bytes. False when not open
  // or an argument is null.
  [[nodiscard]] bool Read(void* buffer, uint32_t count, uint32_t* done);
  [[nodiscard]] bool Write(const void* buffer, uint32_t count, uint32_t* done);
  // Origin 0 start, 1 current, 2 end; others fail.
  bool Seek(int32_t distance, int origin);
  bool Seek64(int64_t distance, int origin);
  // False (out all ones) when the position does not fit 31 bits.
  bool Tell(int32_t* position);
  bool Tell64(int64_t* position);
  // size is 0, then the size. False when the size does not fit 32 bits: use GetSize64.
  bool GetSize(uint32_t* size);
  bool GetSize64(uint64_t* size);
  // Ends the file at the position (truncates or extends).
  bool SetEnd();
  // Grows the file by count bytes; the position is then at the new end.
  bool Extend(uint32_t count);
  bool Flush();
  // A file or a folder of that path exists. Checks neither valid nor the open state.
  bool Exists() const;
  // Only while closed.
  bool Delete();
  // Only while closed; replaces an existing target.
  bool CopyTo(const CPB_FileLocation* target);
  bool GetFileSpec(CPB_FileLocation* out) const;
  bool GetAttributes(uint8_t* attributes) const;
  bool SetAttributes(const uint8_t* attributes);
  uint8_t IsValid() const { return fValid; }
  bool IsOpen() const { return fIsOpen != 0; }
  // The path as the system takes it ('\' turned into '/').
  const char* Path() const { return fPath; }

 private:
  uint8_t fValid = 0;
  uint8_t fIsOpen = 0;
  CPB_FileLocation fSpec;
  int fHandle = -1;
  char fPath[kCPB_PathBytes];
};

// Questions about the volume holding a path. On this platform every mounted volume answers as
// fixed (kind 2).
class CPB_Disk : public CPB_BaseObject {
 public:
  explicit CPB_Disk(const CPB_FileLocation* spec = nullptr);
  virtual ~CPB_Disk();
  CPB_Disk(const CPB_Disk&) = delete;
  CPB_Disk& operator=(const CPB_Disk&) = delete;

  // 0 and false when the volume is unknown; else the kind (2, fixed) and true.
  bool GetDriveType(int32_t* kind) const;
  // Saturate at the largest int32 value; the 64-bit forms give the whole count.
  bool GetFreeBytes(int32_t* bytes) const;
  bool GetTotalBytes(int32_t* bytes) const;
  bool GetUsedBytes(int32_t* bytes) const;
  bool GetFreeBytes64(uint64_t* bytes) const;
  bool GetTotalBytes64(uint64_t* bytes) const;
  uint8_t IsValid() const { return fValid; }

 private:
  bool Query(uint64_t* freeBytes, uint64_t* totalBytes) const;

  uint8_t fValid = 0;
  CPB_FileLocation fSpec;
  char fRoot[kCPB_PathBytes];
};
