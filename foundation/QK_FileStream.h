#pragma once

#include "foundation/QK_IoStream.h"

#include "foundation/QK_Alert.h"

#include <cstdio>
#include <memory>

class BFileReplacement;

// The token stream over a file. Modes are the C library's; a mode without 'b' that writes stores
// every LF as CR LF (text mode), reads are never translated. A 'w' mode writes a replacement of
// the file that Close puts in place only when every write reached the disk. A failed write is
// reported to the user once per opening with QK_Alert, and to the caller by CloseChecked.
class QK_FileStream : public QK_IoStream {
 public:
  QK_FileStream();
  ~QK_FileStream() override;

  // 0, -3 for a null path or mode, -6 when the file cannot be opened.
  [[nodiscard]] int32_t Open(const char* path, const char* mode);
  // Closes and answers whether everything written since Open reached the file (short writes,
  // flush and close all checked). True for a stream opened for reading.
  [[nodiscard]] bool CloseChecked();
  bool HasWriteError() const { return fWriteFailed; }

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
  void Seek(int32_t offset) override;
  bool AtEnd() override;
  int32_t ReadBytes(char* destination, int32_t count) override;
  bool SkipLine() override;
  bool SkipToChar(char c) override;
  bool ReadChar(char* out) override;
  bool ReadInt(int32_t* out) override;
  bool ReadUInt(uint32_t* out) override;
  bool ReadFloat(float* out) override;  // the C library's full syntax
  bool ReadBool(bool* out) override;    // exactly "true", "1", "false" or "0"
  bool ReadToken(int32_t size, char* destination) override;
  bool ReadQuotedString(int32_t size, char* destination) override;
  bool ReadLine(int32_t size, char* destination) override;
  int32_t Write(const char* data, int32_t count) override;
  const char* FilePath() const override { return fPath.Buffer(); }

  bool fSaveErrorShown = false;

 private:
  bool ScanNumber(char* text, int32_t size, bool allowFraction);
  bool WriteRaw(const char* data, size_t count);
  void ReportWriteError();

  QK_String fPath;
  FILE* fFile = nullptr;
  std::unique_ptr<BFileReplacement> fReplacement;  // the new content of a 'w' stream
  long fSavedPosition = 0;
  bool fTextMode = false;
  bool fWriteFailed = false;
};

// Opens a C stream on a UTF-8 path with a C library mode ("rb", "w+", ...; a 't' is dropped), not
// inherited by programs the process starts; null on failure. No line ends are translated: the
// CR LF of text mode is QK_FileStream's work.
FILE* QK_OpenFile(const char* path, const char* mode);
