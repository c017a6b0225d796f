#pragma once

#include "foundation/QK_IoStream.h"

// The token stream over a byte buffer: an owned, growable buffer for writing and reading back,
// or a read-only view of bytes someone else keeps. It parses numbers itself with a narrower
// syntax than QK_FileStream: no '+', no exponent (1e5 reads as 1).
class QK_MemStream : public QK_IoStream {
 public:
  QK_MemStream() = default;
  ~QK_MemStream() override;

  // Opens an owned, empty buffer (2048 bytes when capacity <= 0); -1 when it cannot be allocated.
  int32_t OpenForWriting(int32_t capacity);
  // A read-only view of `length` bytes that stay owned by the caller.
  void OpenForReading(const char* data, int32_t length);
  // A new stream (caller owns) holding the same bytes and standing at their end.
  QK_MemStream* Duplicate();
  const char* Data() const { return fBuffer; }

  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;
  bool IsFileBased() const override;
  bool IsOpen() const override;
  void Close() override;
  void SavePosition() override;
  void RestorePosition() override;
  void Rewind() override;
  int32_t Length() override;
  int32_t Position() override;
  // An offset past the data puts the position at the end.
  void Seek(int32_t offset) override;
  bool AtEnd() override;
  int32_t ReadBytes(char* destination, int32_t count) override;
  bool SkipLine() override;
  bool SkipToChar(char c) override;
  bool ReadChar(char* out) override;
  bool ReadInt(int32_t* out) override;
  bool ReadUInt(uint32_t* out) override;
  bool ReadFloat(float* out) override;
  bool ReadBool(bool* out) override;  // by prefix: "true"/"1" true, "false"/"0" false
  bool ReadToken(int32_t size, char* destination) override;
  bool ReadQuotedString(int32_t size, char* destination) override;
  bool ReadLine(int32_t size, char* destination) override;
  int32_t Write(const char* data, int32_t count) override;

 private:
  bool CollectNumber(bool allowPoint);
  bool CollectToken();

  char* fBuffer = nullptr;
  int32_t fPosition = 0;
  int32_t fLength = 0;
  int32_t fCapacity = 0;
  int32_t fSavedPosition = 0;
};
