// BFile and BZFile - the engine's text file streams.
//
// BFile reads a stdio stream through a 64 KiB buffer with one character of push-back and offers
// the readers every engine text format is parsed with: lines, trimmed lines, logical lines
// (backslash continuation), words with optional double quotes, integers and reals, and Printf.
// BZFile does the same over a zlib gzip stream and reads plain files unchanged.
//
// Numbers are read and written in the "C" locale without touching the process locale. Readers
// accept CR, LF and CR LF line ends; text written in text mode ('t') gets CR LF. A file opened
// with 'w' is written through a BFileReplacement that a successful Close commits, so a failed or
// interrupted write never destroys the previous file.
#pragma once

#include "base/BString.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class BFileReplacement;

// Installed by the scene-file parser: may rewrite a trimmed line in place.
using BFileLineHook = void (*)(char* line, int32_t bufferSize);
using BFileStringLineHook = void (*)(BString* line);
void BSetFileLineHooks(BFileLineHook lineHook, BFileStringLineHook stringHook);

class BFile {
 public:
  BFile();  // closed
  BFile(const char* path, const char* mode);
  BFile(const BFile&) = delete;
  BFile& operator=(const BFile&) = delete;
  virtual ~BFile();

  virtual bool IsOpen() const { return fOpen; }
  // False only when the final close (or the commit of a written file) fails.
  virtual bool Close();

  // Characters up to and including the line end (LF, CR, CR LF or a zero byte), at most size - 1;
  // zero-terminated. The number stored; 0 at the end or when closed.
  int32_t ReadLine(char* buffer, int32_t size);
  int32_t ReadLine(BString* out);
  // A line without surrounding white space (and with unquote, its enclosing double quotes),
  // passed through the installed line hook. The length after the hook.
  int32_t ReadTrimmedLine(char* buffer, int32_t size, bool unquote);
  int32_t ReadTrimmedLine(BString* out, bool unquote);
  // 0..255, or -1 at the end of the stream or when closed.
  virtual int GetChar();
  // Up to n bytes as they are (the pushed-back character first); the number read, 0 at the end
  // or when closed. For readers that scan large files themselves.
  int64_t ReadBytes(void* buffer, int64_t n);
  // One level; false when closed or a character is already pushed back.
  bool UngetChar(int c);
  // A word up to white space; a word beginning with '"' runs to the next '"' (quotes removed).
  bool ReadWord(char* buffer, int32_t size);
  bool ReadWord(BString* out);
  // Optional minus and digits. False when none was read or the value does not fit (clamped).
  bool ReadInt(int32_t* out) { return ReadLong(out); }
  bool ReadLong(int32_t* out);
  bool ReadFloat(float* out);
  bool ReadDouble(double* out);
  bool SkipWhiteSpace();
  // One logical line ending in '\n' (a trailing backslash joins the next line; the lone LF after
  // a CR LF pair is skipped). Always zero-terminated. False when nothing was left to read.
  bool ReadLogicalLine(char* buffer, int32_t size);

  bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool PrintfV(const char* format, va_list args);
  // -1 when closed.
  virtual int64_t Tell();
  // Bytes in the file; -1 when closed or unknown (a compressed stream).
  virtual int64_t GetSize();
  virtual bool Rewind();
  // 0 on success for a plain file; the new position for a gzip stream; -1 when closed/failed.
  virtual int64_t Seek(int64_t offset, int origin);
  virtual int Flush();
  virtual void ClearError();
  // True once reading met unreadable or damaged data (a bad gzip CRC, length or block, a cut
  // gzip stream, a read error). The bytes before the damage were delivered; Close then answers
  // false. ClearError resets it.
  bool HadReadError() const { return fReadError; }

 protected:
  // The byte source and sink of the stream kind.
  virtual int64_t RawRead(void* buffer, size_t n);
  virtual bool RawWrite(const char* text, size_t n);
  virtual bool RawClose();
  void EmptyBuffer() {
    fReadPos = -1;
    fBuffered = 0;
  }
  bool OpenTarget(const char* path, const char* mode);  // opens the replacement of a 'w' stream
  bool FinishTarget(bool ok);  // commits it when ok and every write went out, else drops it
  int NextBufferedChar();
  // Copies the rest of the current line from the read buffer into out (at most room bytes) and
  // consumes it: the bytes before the line end, and the line end (CR LF as one) when it lies in
  // the buffer and fits; *ended tells whether the line end was taken. 0 while a character is
  // pushed back or nothing is buffered.
  size_t TakeBufferedLine(char* out, size_t room, bool* ended);
  // Consumes n bytes of the read buffer (at most those buffered).
  void SkipBuffered(size_t n);

  char fMode[8] = {0};
  bool fOpen = false;
  bool fAfterCR = false;
  int32_t fPushedBack = -1;
  unsigned char* fBuffer = nullptr;  // 64 KiB
  int32_t fReadPos = -1;
  int32_t fBuffered = 0;
  bool fTextMode = false;
  bool fWriteFailed = false;
  bool fReadError = false;
  BString fWritePath;  // the path as opened
  std::unique_ptr<BFileReplacement> fReplacement;  // the new content of a 'w' stream
  FILE* fStream = nullptr;
};

class BZFile : public BFile {
 public:
  BZFile(const char* path, const char* mode);
  ~BZFile() override;
  bool Open(const char* path, const char* mode);
  bool IsCompressed() const { return true; }

  bool Close() override;
  int GetChar() override;
  int64_t Tell() override;
  int64_t GetSize() override;
  bool Rewind() override;
  int64_t Seek(int64_t offset, int origin) override;
  int Flush() override;
  void ClearError() override;

 protected:
  int64_t RawRead(void* buffer, size_t n) override;
  bool RawWrite(const char* text, size_t n) override;
  bool RawClose() override;

 private:
  int64_t RecoverBeforeDamage(int64_t from, void* buffer, size_t n);

  void* fGz = nullptr;  // gzFile
  int fRawFd = -1;      // a second descriptor of a stream opened for reading
  int64_t fRecoveredFrom = -1;
};

// flags: 0x001 read, 0x002 write (append), 0x202 create or truncate for writing, 0x100 text
// mode. Writing with compress false gives a plain BFile; every other case a BZFile. The caller
// owns the result; null when the file cannot be opened.
BFile* BOpenFile(const char* path, int32_t flags, bool compress);
bool BGetCompressFiles();
void BSetCompressFiles(bool compress);

inline bool BIsLineEnd(int c) {
  return c == '\n' || c == '\r';
}
