// BFile and BZFile.

#include "base/BFile.h"

#include "base/BHalvoPath.h"
#include "base/BNumbers_p.h"
#include "base/BPathUtils.h"
#include "base/BSysStr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kBufferSize = 65536;
constexpr size_t kNumberScratch = 2048;

std::atomic<bool> gCompressFiles{false};
std::atomic<BFileLineHook> gLineHook{nullptr};
std::atomic<BFileStringLineHook> gStringLineHook{nullptr};

bool is_space(int c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

gzFile gz(void* p) {
  return static_cast<gzFile>(p);
}

// Text mode: every line feed reaches the disk as CR LF.
BString to_crlf(const BString& text) {
  if (text.FindChar('\n') < 0)
    return text;
  BString out;
  out.Reserve(text.Length() + text.CountChar('\n'));
  for (size_t i = 0; i < text.Length(); ++i) {
    if (text[i] == '\n')
      out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace

void BSetFileLineHooks(BFileLineHook lineHook, BFileStringLineHook stringHook) {
  gLineHook.store(lineHook);
  gStringLineHook.store(stringHook);
}

bool BGetCompressFiles() {
  return gCompressFiles.load();
}

void BSetCompressFiles(bool compress) {
  gCompressFiles.store(compress);
}

// ============================================================================================
// BFile - opening and closing
// ============================================================================================

BFile::BFile() = default;

BFile::BFile(const char* path, const char* mode) {
  if (!path || !mode)
    return;
  if (!OpenTarget(path, mode))
    return;
  fStream = BFOpen(fWritePath.String(), mode);
  fOpen = fStream != nullptr;
  if (!fOpen)
    FinishTarget(false);
}

BFile::~BFile() {
  Close();
  delete[] fBuffer;
}

bool BFile::OpenTarget(const char* path, const char* mode) {
  std::strncpy(fMode, mode, sizeof fMode - 1);
  fMode[sizeof fMode - 1] = 0;
  fTextMode = std::strchr(fMode, 't') != nullptr;
  fWriteFailed = false;
  EmptyBuffer();
  fTarget.Empty();
  fWritePath = BToSlashes(path);
  if (fMode[0] != 'r')
    fWritePath = BResolveCaseForWrite(fWritePath.String());
  if (fMode[0] == 'w') {
    // A link is replaced through its target, so the link itself stays.
    char real[PATH_MAX];
    struct stat st;
    if (lstat(fWritePath.String(), &st) == 0 && S_ISLNK(st.st_mode) &&
        realpath(fWritePath.String(), real))
      fWritePath = real;
    fTarget = fWritePath;
    fWritePath = fTarget + ".~" + BMakeUniqueName();
  }
  if (!fBuffer)
    fBuffer = new (std::nothrow) unsigned char[kBufferSize];
  return fBuffer != nullptr;
}

bool BFile::FinishTarget(bool ok) {
  if (fTarget.IsEmpty())
    return ok && !fWriteFailed;
  bool result = ok && !fWriteFailed;
  struct stat st;
  if (result && stat(fTarget.String(), &st) == 0)
    chmod(fWritePath.String(), st.st_mode & 07777);  // the replaced file keeps its permissions
  if (result && std::rename(fWritePath.String(), fTarget.String()) != 0)
    result = false;
  if (!result)
    unlink(fWritePath.String());
  fTarget.Empty();
  return result;
}

bool BFile::Close() {
  fAfterCR = false;
  EmptyBuffer();
  if (!fOpen)
    return true;
  fOpen = false;
  const bool closed = RawClose();
  return FinishTarget(closed);
}

bool BFile::RawClose() {
  const bool ok = std::fclose(fStream) == 0;
  fStream = nullptr;
  return ok;
}

int64_t BFile::RawRead(void* buffer, size_t n) {
  return static_cast<int64_t>(std::fread(buffer, 1, n, fStream));
}

bool BFile::RawWrite(const char* text, size_t n) {
  return std::fwrite(text, 1, n, fStream) == n;
}

// ============================================================================================
// BFile - reading
// ============================================================================================

int BFile::NextBufferedChar() {
  if (fReadPos < 0) {
    const int64_t n = RawRead(fBuffer, kBufferSize);
    if (n <= 0)
      return -1;
    fBuffered = static_cast<int32_t>(n);
    fReadPos = 0;
  }
  const int c = fBuffer[fReadPos++];
  if (fReadPos >= fBuffered)
    EmptyBuffer();
  return c;
}

int BFile::GetChar() {
  if (fPushedBack >= 0) {
    const int c = fPushedBack;
    fPushedBack = -1;
    return c;
  }
  if (!fOpen)
    return -1;
  return NextBufferedChar();
}

int64_t BFile::ReadBytes(void* buffer, int64_t n) {
  if (!fOpen || !buffer || n <= 0)
    return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  int64_t got = 0;
  if (fPushedBack >= 0) {
    out[got++] = static_cast<unsigned char>(fPushedBack);
    fPushedBack = -1;
  }
  if (got < n && fReadPos >= 0) {
    const int64_t take = std::min<int64_t>(n - got, fBuffered - fReadPos);
    std::memcpy(out + got, fBuffer + fReadPos, static_cast<size_t>(take));
    got += take;
    fReadPos += static_cast<int32_t>(take);
    if (fReadPos >= fBuffered)
      EmptyBuffer();
  }
  if (got < n) {
    const int64_t r = RawRead(out + got, static_cast<size_t>(n - got));
    if (r > 0)
      got += r;
  }
  return got;
}

bool BFile::UngetChar(int c) {
  if (!fOpen || fPushedBack >= 0)
    return false;
  if (c >= 0)
    fPushedBack = c & 0xFF;
  return true;
}

bool BFile::SkipWhiteSpace() {
  if (!fOpen)
    return false;
  int c;
  do {
    c = GetChar();
  } while (is_space(c));
  UngetChar(c);
  return true;
}

int32_t BFile::ReadLine(char* buffer, int32_t size) {
  if (!fOpen || !buffer || size < 1)
    return 0;
  int32_t n = 0;
  while (n < size - 1) {
    const int c = GetChar();
    if (c < 0)
      break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\r') {
      const int next = GetChar();
      if (next == '\n' && n < size - 1)
        buffer[n++] = '\n';
      else
        UngetChar(next);
      break;
    }
    if (c == '\n' || c == 0)
      break;
  }
  buffer[n] = 0;
  return n;
}

int32_t BFile::ReadLine(BString* out) {
  if (!out)
    return 0;
  out->Empty();
  if (!fOpen)
    return 0;
  out->Reserve(1024);
  int32_t n = 0;
  for (;;) {
    const int c = GetChar();
    if (c < 0)
      break;
    *out += static_cast<char>(c);
    ++n;
    if (c == '\r') {
      const int next = GetChar();
      if (next == '\n') {
        *out += '\n';
        ++n;
      } else {
        UngetChar(next);
      }
      break;
    }
    if (c == '\n' || c == 0)
      break;
  }
  return n;
}

namespace {

// Trailing blanks, tabs and line ends removed; with unquote the enclosing quotes.
size_t trim_line(char* text, bool unquote) {
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || BIsLineEnd(text[n - 1])))
    text[--n] = 0;
  if (unquote && n > 0 && text[0] == '"') {
    std::memmove(text, text + 1, n);
    --n;
    if (n > 0 && text[n - 1] == '"')
      text[--n] = 0;
  }
  return n;
}

}  // namespace

int32_t BFile::ReadTrimmedLine(char* buffer, int32_t size, bool unquote) {
  if (!fOpen || !buffer || size < 1)
    return 0;
  int c;
  do {
    c = GetChar();
  } while (is_blank(c));
  UngetChar(c);
  ReadLine(buffer, size);
  trim_line(buffer, unquote);
  if (BFileLineHook hook = gLineHook.load())
    hook(buffer, size);
  buffer[size - 1] = 0;
  return static_cast<int32_t>(std::strlen(buffer));
}

int32_t BFile::ReadTrimmedLine(BString* out, bool unquote) {
  if (!out)
    return 0;
  out->Empty();
  if (!fOpen)
    return 0;
  int c;
  do {
    c = GetChar();
  } while (is_blank(c));
  UngetChar(c);
  ReadLine(out);
  if (!out->IsEmpty()) {
    char* text = out->GetBuffer(out->Length());
    if (text)
      out->ReleaseBuffer(trim_line(text, unquote));
    if (out->IsEmpty() || (*out)[0] == 0)
      out->Empty();
  }
  if (BFileStringLineHook hook = gStringLineHook.load())
    hook(out);
  return static_cast<int32_t>(out->Length());
}

bool BFile::ReadWord(char* buffer, int32_t size) {
  if (!fOpen || !buffer || size < 1)
    return false;
  BString word;
  int32_t n = 0;
  SkipWhiteSpace();
  int c = GetChar();
  const bool quoted = c == '"';
  while (c >= 0 && n < size - 1) {
    if (quoted ? (n > 0 && (c == '"' || BIsLineEnd(c))) : is_space(c))
      break;
    buffer[n++] = static_cast<char>(c);
    c = GetChar();
  }
  if (quoted && c == '"' && n < size - 1)
    buffer[n++] = '"';  // the closing quote belongs to the word
  else
    UngetChar(c);
  buffer[n] = 0;
  if (n > 1 && buffer[0] == '"') {
    const bool closed = buffer[n - 1] == '"';
    std::memmove(buffer, buffer + 1, static_cast<size_t>(n));
    n -= 1;
    if (closed)
      buffer[--n] = 0;
  }
  return n > 0 || quoted;
}

bool BFile::ReadWord(BString* out) {
  if (!out)
    return false;
  out->Empty();
  if (!fOpen)
    return false;
  out->Reserve(512);
  SkipWhiteSpace();
  int c = GetChar();
  const bool quoted = c == '"';
  size_t n = 0;
  while (c >= 0) {
    if (quoted ? (n > 0 && (c == '"' || BIsLineEnd(c))) : is_space(c))
      break;
    *out += static_cast<char>(c);
    ++n;
    c = GetChar();
  }
  if (quoted && c == '"')
    *out += '"';
  else
    UngetChar(c);
  if (out->Length() > 1 && (*out)[0] == '"') {
    const bool closed = (*out)[out->Length() - 1] == '"';
    *out = out->Mid(1, out->Length() - (closed ? 2 : 1));
  }
  return n > 0;
}

bool BFile::ReadLong(int32_t* out) {
  if (!fOpen || !out)
    return false;
  SkipWhiteSpace();
  char scratch[kNumberScratch];
  size_t n = 0;
  bool overflow = false;
  int c = GetChar();
  if (c == '-') {
    scratch[n++] = '-';
    c = GetChar();
  }
  while (c >= '0' && c <= '9') {
    if (n < kNumberScratch - 1)
      scratch[n++] = static_cast<char>(c);
    else
      overflow = true;  // the digits are read but the value cannot fit
    c = GetChar();
  }
  UngetChar(c);
  if (n == 0)
    return false;
  scratch[n] = 0;
  errno = 0;
  const long v = BStrToL(scratch, nullptr);
  if (errno == ERANGE || v > INT32_MAX || v < INT32_MIN)
    overflow = true;
  *out = static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
  return !overflow;
}

bool BFile::ReadDouble(double* out) {
  if (!fOpen || !out)
    return false;
  SkipWhiteSpace();
  char scratch[kNumberScratch];
  size_t n = 0;
  bool point = false, exponent = false;
  int c = GetChar();
  for (;; c = GetChar()) {
    if (n >= kNumberScratch - 1)
      break;
    if (c >= '0' && c <= '9') {
      scratch[n++] = static_cast<char>(c);
    } else if (c == '.' && !point && !exponent) {
      point = true;
      scratch[n++] = '.';
    } else if (c == '-' && n == 0) {
      scratch[n++] = '-';
    } else if ((c == 'e' || c == 'E') && !exponent) {
      exponent = true;
      scratch[n++] = static_cast<char>(c);
      const int sign = GetChar();
      if (sign == '+' || sign == '-')
        scratch[n++] = static_cast<char>(sign);
      else
        UngetChar(sign);
    } else {
      break;
    }
  }
  UngetChar(c);
  if (n == 0)
    return false;
  scratch[n] = 0;
  *out = BStrToD(scratch, nullptr);
  return true;
}

bool BFile::ReadFloat(float* out) {
  double d = 0;
  if (!out || !ReadDouble(&d))
    return false;
  *out = static_cast<float>(d);
  return true;
}

bool BFile::ReadLogicalLine(char* buffer, int32_t size) {
  if (!buffer || size < 1)
    return false;
  int32_t n = 0;
  bool complete = false;
  while (n < size) {
    const int c = GetChar();
    if (c < 0)
      break;
    if (c == '\n' && fAfterCR)
      continue;
    if (c == '\r' || c == '\n') {
      fAfterCR = c == '\r';
      if (n > 0 && buffer[n - 1] == '\\') {
        buffer[n - 1] = ' ';
        buffer[n++] = ' ';
        continue;
      }
      buffer[n++] = '\n';
      complete = true;
      break;
    }
    fAfterCR = false;
    buffer[n++] = static_cast<char>(c);
  }
  if (!complete && n > 0 && n < size)
    buffer[n++] = '\n';  // the last line, without its line end in the file
  if (n < size)
    buffer[n] = 0;
  else
    buffer[size - 1] = 0;
  return n > 0;
}

// ============================================================================================
// BFile - writing and positioning
// ============================================================================================

bool BFile::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = PrintfV(format, args);
  va_end(args);
  return ok;
}

bool BFile::PrintfV(const char* format, va_list args) {
  if (!fOpen)
    return false;
  BString text;
  if (text.FormatV(format, args) < 0) {
    fWriteFailed = true;
    return false;
  }
  if (text.IsEmpty())
    return true;
  if (fTextMode)
    text = to_crlf(text);
  if (!RawWrite(text.String(), text.Length())) {
    fWriteFailed = true;
    return false;
  }
  return true;
}

int64_t BFile::Tell() {
  if (!fOpen)
    return -1;
  int64_t pos = ftello(fStream);
  if (pos >= 0 && fReadPos >= 0)
    pos += fReadPos - fBuffered;
  return pos;
}

int64_t BFile::GetSize() {
  if (!fOpen)
    return -1;
  std::fflush(fStream);
  struct stat st;
  if (fstat(fileno(fStream), &st) != 0)
    return -1;
  return static_cast<int64_t>(st.st_size);
}

bool BFile::Rewind() {
  if (!fOpen)
    return false;
  EmptyBuffer();
  return fseeko(fStream, 0, SEEK_SET) == 0;
}

int64_t BFile::Seek(int64_t offset, int origin) {
  if (!fOpen)
    return -1;
  if (origin == SEEK_CUR && fReadPos >= 0)
    offset += fReadPos - fBuffered;  // the stream stands behind the buffered bytes
  EmptyBuffer();
  return fseeko(fStream, offset, origin);
}

int BFile::Flush() {
  return fOpen ? std::fflush(fStream) : -1;
}

void BFile::ClearError() {
  if (fOpen)
    std::clearerr(fStream);
}

// ============================================================================================
// BZFile
// ============================================================================================

BZFile::BZFile(const char* path, const char* mode) {
  Open(path, mode);
}

BZFile::~BZFile() {
  Close();
}

bool BZFile::Open(const char* path, const char* mode) {
  if (fOpen || !path || !mode || !OpenTarget(path, mode))
    return false;
  int flags = O_RDONLY;
  if (mode[0] == 'a')
    flags = O_WRONLY | O_APPEND;
  else if (mode[0] == 'w')
    flags = O_WRONLY | O_CREAT | O_TRUNC;
  const BSysStr sysPath(fWritePath.String());
  int fd = open(sysPath.Get(), flags | O_CLOEXEC, 0666);
  if (fd < 0 && errno == ENOENT && mode[0] == 'r') {
    BString actual;
    if (BResolveCase(sysPath.Get(), &actual))
      fd = open(actual.String(), flags | O_CLOEXEC);
  }
  if (fd < 0) {
    FinishTarget(false);
    return false;
  }
  const char* gzMode = mode[0] == 'w' ? "wb" : (mode[0] == 'a' ? "ab" : "rb");
  fGz = gzdopen(fd, gzMode);
  if (!fGz) {
    ::close(fd);
    FinishTarget(false);
    return false;
  }
  fOpen = true;
  return true;
}

bool BZFile::Close() {
  fAfterCR = false;
  EmptyBuffer();
  if (!fOpen)
    return true;
  fOpen = false;
  const bool closed = RawClose();
  return FinishTarget(closed);
}

bool BZFile::RawClose() {
  const bool ok = gzclose(gz(fGz)) == Z_OK;
  fGz = nullptr;
  return ok;
}

int64_t BZFile::RawRead(void* buffer, size_t n) {
  const int r = gzread(gz(fGz), buffer, static_cast<unsigned>(n));
  return r;
}

bool BZFile::RawWrite(const char* text, size_t n) {
  return gzwrite(gz(fGz), text, static_cast<unsigned>(n)) == static_cast<int>(n);
}

int BZFile::GetChar() {
  if (fPushedBack >= 0) {
    const int c = fPushedBack;
    fPushedBack = -1;
    return c;
  }
  if (!fOpen)
    return -1;
  return NextBufferedChar();
}

int64_t BZFile::Tell() {
  if (!fOpen)
    return 0;
  int64_t pos = gztell(gz(fGz));
  if (pos >= 0 && fReadPos >= 0)
    pos += fReadPos - fBuffered;
  return pos;
}

int64_t BZFile::GetSize() {
  if (!fOpen)
    return -1;
  if (fMode[0] == 'r' && gzdirect(gz(fGz))) {
    // A plain file read through zlib: its length is known.
    struct stat st;
    BString actual = fWritePath;
    if (stat(actual.String(), &st) != 0 && !BResolveCase(fWritePath.String(), &actual))
      return -1;
    if (stat(actual.String(), &st) != 0)
      return -1;
    return static_cast<int64_t>(st.st_size);
  }
  return -1;  // the uncompressed length of a gzip stream is not known
}

bool BZFile::Rewind() {
  if (!fOpen)
    return false;
  EmptyBuffer();
  return gzrewind(gz(fGz)) == 0;
}

int64_t BZFile::Seek(int64_t offset, int origin) {
  if (!fOpen)
    return 0;
  if (origin == SEEK_CUR && fReadPos >= 0)
    offset += fReadPos - fBuffered;
  EmptyBuffer();
  return gzseek(gz(fGz), static_cast<z_off_t>(offset), origin);
}

int BZFile::Flush() {
  return fOpen ? gzflush(gz(fGz), Z_SYNC_FLUSH) : -1;
}

void BZFile::ClearError() {
  if (fOpen)
    gzclearerr(gz(fGz));
}

// ============================================================================================
// BOpenFile
// ============================================================================================

BFile* BOpenFile(const char* path, int32_t flags, bool compress) {
  if (!path)
    return nullptr;
  const BHalvoPath halvo(path, kPathNative);
  const char* name = halvo.GetResolvedPath();
  char mode[3] = {'r', 'b', 0};
  if ((flags & 0x202) == 0x202)
    mode[0] = 'w';
  else if (flags & 0x002)
    mode[0] = 'a';
  if (flags & 0x100)
    mode[1] = 't';
  BFile* file = nullptr;
  if (!compress && (flags & 0x202))
    file = new BFile(name, mode);
  else
    file = new BZFile(name, mode);
  if (!file->IsOpen()) {
    delete file;
    return nullptr;
  }
  return file;
}
