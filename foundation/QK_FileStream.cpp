#include "foundation/QK_FileStream.h"

#include "foundation/Localize.h"
#include "foundation/QK_Text_p.h"

#include "base/BFileReplacement.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using qk_text::is_space;

FILE* QK_OpenFile(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  // The C library knows no 't'; drop it and add close-on-exec.
  char cmode[8];
  size_t n = 0;
  for (const char* m = mode; *m && n + 2 < sizeof cmode; ++m)
    if (*m != 't' && *m != 'e') cmode[n++] = *m;
  cmode[n++] = 'e';
  cmode[n] = 0;
  return std::fopen(path, cmode);
}

QK_FileStream::QK_FileStream() = default;

QK_FileStream::~QK_FileStream() { Close(); }

const char* QK_FileStream::ClassName() const { return "QK_FileStream"; }

bool QK_FileStream::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_FileStream") || QK_IoStream::IsKindOf(name);
}

int32_t QK_FileStream::Open(const char* path, const char* mode) {
  Close();
  fErrorText.Set("");
  fSaveErrorShown = false;
  fWriteFailed = false;
  fIndent = 0;
  fPath.Set("");
  fReading = true;
  if (!path || !mode) return -3;
  fReading = std::strcmp(mode, "r") == 0 || std::strcmp(mode, "rb") == 0;
  fTextMode = std::strchr(mode, 'b') == nullptr;
  fPath.Set(path);
  if (mode[0] == 'w') {
    fReplacement = std::make_unique<BFileReplacement>();
    if (fReplacement->Open(path)) fFile = fReplacement->NewStream(std::strchr(mode, '+'));
    if (!fFile) fReplacement.reset();
  } else {
    fFile = QK_OpenFile(path, mode);
  }
  if (!fFile) return -6;
  struct stat st;
  if (fstat(fileno(fFile), &st) == 0 && S_ISDIR(st.st_mode)) {  // a folder is no file to read
    std::fclose(fFile);
    fFile = nullptr;
    return -6;
  }
  fSavedPosition = std::ftell(fFile);
  return 0;
}

bool QK_FileStream::IsFileBased() const { return true; }
bool QK_FileStream::IsOpen() const { return fFile != nullptr; }

void QK_FileStream::Close() {
  if (!fFile) return;
  const bool writing = !fReading;
  if (std::fflush(fFile) != 0 && writing) fWriteFailed = true;
  if (std::fclose(fFile) != 0 && writing) fWriteFailed = true;
  fFile = nullptr;
  if (fReplacement && !fWriteFailed && !fReplacement->Commit()) fWriteFailed = true;
  fReplacement.reset();  // drops what was not committed
  fPath.Set("");
  if (fWriteFailed && writing) ReportWriteError();
}

bool QK_FileStream::CloseChecked() {
  Close();
  return !fWriteFailed;
}

void QK_FileStream::SavePosition() {
  if (fFile) fSavedPosition = std::ftell(fFile);
}

void QK_FileStream::RestorePosition() {
  if (fFile) std::fseek(fFile, fSavedPosition, SEEK_SET);
}

void QK_FileStream::Rewind() {
  if (fFile) std::fseek(fFile, 0, SEEK_SET);
}

int32_t QK_FileStream::Length() {
  if (!fFile) return 0;
  const long here = std::ftell(fFile);
  if (here < 0) return 0;  // a pipe or device without positions
  std::fseek(fFile, 0, SEEK_END);
  const long end = std::ftell(fFile);
  std::fseek(fFile, here, SEEK_SET);
  return end < 0 ? 0 : (end > INT32_MAX ? INT32_MAX : static_cast<int32_t>(end));
}

int32_t QK_FileStream::Position() {
  if (!fFile) return 0;
  const long here = std::ftell(fFile);
  return here < 0 ? 0 : (here > INT32_MAX ? INT32_MAX : static_cast<int32_t>(here));
}

void QK_FileStream::Seek(int32_t offset) {
  if (fFile) std::fseek(fFile, offset < 0 ? 0 : offset, SEEK_SET);
}

bool QK_FileStream::AtEnd() { return fFile && std::feof(fFile); }

int32_t QK_FileStream::ReadBytes(char* destination, int32_t count) {
  if (!fFile || !destination || count <= 0) return 0;
  return static_cast<int32_t>(std::fread(destination, 1, static_cast<size_t>(count), fFile));
}

bool QK_FileStream::SkipLine() {
  if (!fFile) return false;
  for (int c; (c = std::fgetc(fFile)) != EOF;)
    if (c == '\r' || c == '\n') return true;
  return false;
}

bool QK_FileStream::SkipToChar(char ch) {
  if (!fFile) return false;
  for (int c; (c = std::fgetc(fFile)) != EOF;)
    if (c == static_cast<unsigned char>(ch)) return true;
  return false;
}

bool QK_FileStream::ReadChar(char* out) {
  if (!fFile) return false;
  const int c = std::fgetc(fFile);
  if (c == EOF) return false;
  if (out) *out = static_cast<char>(c);
  return true;
}

// Skips white space and takes the longest prefix of a number: [sign] digits, and with
// `allowFraction` the decimal float syntax with a fraction and an exponent. The bytes that may
// belong to a number are read first; the shared scanner (QK_ScanFloat, or the integer rule)
// decides how many of them do, and the rest go back. Digits beyond `size` - 1 bytes are read
// and dropped.
bool QK_FileStream::ScanNumber(char* text, int32_t size, bool allowFraction) {
  int c;
  do c = std::fgetc(fFile);
  while (c != EOF && is_space(c));
  const long start = c == EOF ? -1 : std::ftell(fFile) - 1;
  const auto candidate = [&](int ch) {
    return (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' ||
           (allowFraction && (ch == '.' || ch == 'e' || ch == 'E'));
  };
  int32_t n = 0;
  for (; c != EOF && candidate(c); c = std::fgetc(fFile))
    if (n < size - 1) text[n++] = static_cast<char>(c);
  text[n] = 0;
  const char* end = text;
  const bool any = allowFraction ? QK_ScanFloat(end, nullptr) : qk_text::scan_integer(end);
  const int32_t used = any ? static_cast<int32_t>(end - text) : 0;
  if (used < n && start >= 0) {
    std::fseek(fFile, start + used, SEEK_SET);  // the bytes after the number are read again
  } else if (c != EOF) {
    std::ungetc(c, fFile);
  }
  text[used] = 0;
  return any;
}

bool QK_FileStream::ReadInt(int32_t* out) {
  char text[64];
  return fFile && ScanNumber(text, sizeof text, false) && qk_text::to_int32(text, out);
}

bool QK_FileStream::ReadUInt(uint32_t* out) {
  char text[64];
  return fFile && ScanNumber(text, sizeof text, false) && qk_text::to_uint32(text, out);
}

bool QK_FileStream::ReadFloat(float* out) {
  char text[400];
  return fFile && ScanNumber(text, sizeof text, true) && qk_text::to_float(text, out);
}

bool QK_FileStream::ReadToken(int32_t size, char* destination) {
  if (!fFile) return false;
  int c;
  do c = std::fgetc(fFile);
  while (c != EOF && is_space(c));
  if (c == EOF) return false;
  int32_t n = 0;
  const int32_t limit = fTokenSize - 2;
  while (c != EOF && !is_space(c) && n < limit) {
    fToken[n++] = static_cast<char>(c);
    c = std::fgetc(fFile);
  }
  if (c != EOF) std::ungetc(c, fFile);
  fToken[n] = 0;
  if (size > 0 && size < fTokenSize && size - 1 < n) fToken[size - 1] = 0;  // cut to size - 1
  if (destination && destination != fToken && size > 0) {
    std::strncpy(destination, fToken, static_cast<size_t>(size - 1));
    destination[size - 1] = 0;
  }
  return true;
}

bool QK_FileStream::ReadBool(bool* out) {
  if (!ReadToken(fTokenSize, fToken)) return false;
  bool v;
  if (std::strcmp(fToken, "true") == 0 || std::strcmp(fToken, "1") == 0)
    v = true;
  else if (std::strcmp(fToken, "false") == 0 || std::strcmp(fToken, "0") == 0)
    v = false;
  else
    return false;
  if (out) *out = v;
  return true;
}

bool QK_FileStream::ReadQuotedString(int32_t size, char* destination) {
  fQuotedTooLong = false;
  if (destination && size > 0) destination[0] = 0;
  if (!fFile || !destination || size < 2) return false;
  int c;
  do c = std::fgetc(fFile);
  while (c != EOF && is_space(c));
  if (c != '"') return false;
  int32_t n = 0;
  for (;;) {
    c = std::fgetc(fFile);
    if (c == EOF) {
      destination[n] = 0;
      return false;
    }
    if (c == '"') break;
    if (c == '\\' && fEscapeQuotes) {
      const int next = std::fgetc(fFile);
      if (next == '\\' || next == '"')
        c = next;
      else if (next != EOF)
        std::ungetc(next, fFile);
    }
    if (n >= size - 2) {
      destination[n] = 0;
      fQuotedTooLong = true;
      return false;
    }
    destination[n++] = static_cast<char>(c);
  }
  destination[n] = 0;
  return true;
}

bool QK_FileStream::ReadLine(int32_t size, char* destination) {
  if (!fFile || !destination || size < 1) return false;
  int32_t n = 0;
  for (;;) {
    if (n >= size - 1) {
      destination[size - 1] = 0;
      return false;
    }
    const int c = std::fgetc(fFile);
    if (c == EOF) {
      destination[n] = 0;
      return n > 0;
    }
    if (c == '\r' || c == '\n') {
      destination[n] = 0;
      return true;
    }
    destination[n++] = static_cast<char>(c);
  }
}

bool QK_FileStream::WriteRaw(const char* data, size_t count) {
  return std::fwrite(data, 1, count, fFile) == count;
}

int32_t QK_FileStream::Write(const char* data, int32_t count) {
  if (fReading || !fFile || !data || count <= 0) return 0;
  int32_t written = 0;
  if (fTextMode) {
    // Text mode: each LF reaches the disk as CR LF.
    int32_t start = 0;
    for (int32_t i = 0; i <= count; ++i) {
      if (i < count && data[i] != '\n') continue;
      const int32_t run = i - start;
      if (run > 0 && !WriteRaw(data + start, static_cast<size_t>(run))) break;
      written += run;
      if (i < count) {
        if (!WriteRaw("\r\n", 2)) break;
        ++written;
      }
      start = i + 1;
    }
  } else {
    written = static_cast<int32_t>(std::fwrite(data, 1, static_cast<size_t>(count), fFile));
  }
  if (written < count) {
    fWriteFailed = true;
    ReportWriteError();
  }
  return written;
}

void QK_FileStream::ReportWriteError() {
  if (fSaveErrorShown) return;
  fSaveErrorShown = true;
  const QK_String title(Localize("/Strings/SaveFileError1=Error saving file!"));
  const QK_String message(
      Localize("/Strings/SaveFileError2=Make sure the disk is not full or try saving somewhere else."));
  const QK_String ok(Localize("/Strings/OK=OK"));
  QK_Alert(nullptr, QK_ALERT_WARNING, title.Buffer(), message.Buffer(), nullptr, ok.Buffer(), nullptr,
           nullptr);
}
