// BFile and BZFile.

#include "base/BFile.h"

#include "base/BFileReplacement.h"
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
  if (fReplacement)
    fStream = fReplacement->NewStream(std::strchr(fMode, '+') != nullptr);
  else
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
  fReplacement.reset();
  fWritePath = BToSlashes(path);
  if (fMode[0] != 'r')
    fWritePath = BResolveCaseForWrite(fWritePath.String());
  if (fMode[0] == 'w') {
    fReplacement.reset(new (std::nothrow) BFileReplacement);
    if (!fReplacement || !fReplacement->Open(fWritePath.String())) {
      fReplacement.reset();
      return false;
    }
  }
  if (!fBuffer)
    fBuffer = new (std::nothrow) unsigned char[kBufferSize];
  return fBuffer != nullptr;
}

bool BFile::FinishTarget(bool ok) {
  bool result = ok && !fWriteFailed;
  if (!fReplacement)
    return result;
  if (result)
    result = fReplacement->Commit();
  fReplacement.reset();  // drops what was not committed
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
  const size_t got = std::fread(buffer, 1, n, fStream);
  if (got < n && std::ferror(fStream))
    fReadError = true;
  return static_cast<int64_t>(got);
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

namespace {

// The bytes that end a line for the line readers.
struct LineEnds {
  bool is[256] = {};
  constexpr LineEnds() {
    is[static_cast<unsigned char>('\n')] = is[static_cast<unsigned char>('\r')] = is[0] = true;
  }
};
constexpr LineEnds kLineEnds;

// Nonzero when a byte of v is zero.
inline uint64_t has_zero_byte(uint64_t v) {
  return (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull;
}

// The index of the first LF, CR or zero byte among n, or n; eight bytes a step.
size_t line_run(const unsigned char* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    if (has_zero_byte(v) | has_zero_byte(v ^ 0x0A0A0A0A0A0A0A0Aull) |
        has_zero_byte(v ^ 0x0D0D0D0D0D0D0D0Dull))
      break;
  }
  while (i < n && !kLineEnds.is[p[i]])
    ++i;
  return i;
}

}  // namespace

size_t BFile::TakeBufferedLine(char* out, size_t room, bool* ended) {
  *ended = false;
  if (fPushedBack >= 0 || fReadPos < 0 || room == 0)
    return 0;
  const unsigned char* p = fBuffer + fReadPos;
  const size_t avail = static_cast<size_t>(fBuffered - fReadPos);
  const size_t limit = avail < room ? avail : room;
  size_t n = line_run(p, limit);
  if (n < limit) {
    // The line end lies in the buffer and fits: take it, and an LF right after a CR when
    // that fits too. A CR that is the last buffered byte leaves the LF test to the caller.
    const unsigned char c = p[n++];
    if (c != '\r') {
      *ended = true;
    } else if (n < avail) {
      if (p[n] == '\n' && n < room)
        ++n;
      *ended = true;
    }
  }
  std::memcpy(out, p, n);
  SkipBuffered(n);
  return n;
}

void BFile::SkipBuffered(size_t n) {
  fReadPos += static_cast<int32_t>(n);
  if (fReadPos >= fBuffered)
    EmptyBuffer();
}

// Both line readers take a line from the read buffer in one piece where they can; a line that
// crosses the end of the buffer, or a pushed-back character, goes through GetChar.
int32_t BFile::ReadLine(char* buffer, int32_t size) {
  if (!fOpen || !buffer || size < 1)
    return 0;
  int32_t n = 0;
  while (n < size - 1) {
    bool ended = false;
    const size_t room = static_cast<size_t>(size - 1 - n);
    int c;
    if (const size_t run = TakeBufferedLine(buffer + n, room, &ended)) {
      n += static_cast<int32_t>(run);
      if (ended)
        break;
      if (buffer[n - 1] != '\r')
        continue;
      c = '\r';  // the last byte of the block: an LF may follow in the next one
    } else {
      c = GetChar();
      if (c < 0)
        break;
      buffer[n++] = static_cast<char>(c);
    }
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
    if (fPushedBack < 0 && fReadPos >= 0) {
      // Straight from the buffer: the run and, when it lies there too, the line end.
      const unsigned char* p = fBuffer + fReadPos;
      const size_t avail = static_cast<size_t>(fBuffered - fReadPos);
      const size_t run = line_run(p, avail);
      if (run < avail && !(p[run] == '\r' && run + 1 == avail)) {
        size_t take = run + 1;
        if (p[run] == '\r' && p[take] == '\n')
          ++take;
        out->Append(reinterpret_cast<const char*>(p), take);
        SkipBuffered(take);
        return n + static_cast<int32_t>(take);
      }
      out->Append(reinterpret_cast<const char*>(p), run);
      n += static_cast<int32_t>(run);
      SkipBuffered(run);
    }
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
  bool any = false, overflow = false;
  // Every store checks the room; an over-long number is read to its end and refused.
  const auto put = [&](int ch) {
    any = true;
    if (n < kNumberScratch - 1)
      scratch[n++] = static_cast<char>(ch);
    else
      overflow = true;
  };
  bool point = false, exponent = false;
  int c = GetChar();
  for (;; c = GetChar()) {
    if (c >= '0' && c <= '9') {
      put(c);
    } else if (c == '.' && !point && !exponent) {
      point = true;
      put(c);
    } else if (c == '-' && !any) {
      put(c);
    } else if ((c == 'e' || c == 'E') && !exponent) {
      exponent = true;
      put(c);
      const int sign = GetChar();
      if (sign == '+' || sign == '-')
        put(sign);
      else
        UngetChar(sign);
    } else {
      break;
    }
  }
  UngetChar(c);
  if (!any || overflow)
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
  fReadError = false;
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
  const BSysStr sysPath(fWritePath.String());
  int fd = fReplacement ? dup(fReplacement->Descriptor()) : open(sysPath.Get(), flags | O_CLOEXEC);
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
  if (gzMode[0] == 'r')
    fRawFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);  // to recover the bytes before damaged data
  fGz = gzdopen(fd, gzMode);
  if (fGz && gzMode[0] == 'r')
    gzbuffer(gz(fGz), kBufferSize);  // input read in blocks as large as the line buffer
  if (!fGz) {
    ::close(fd);
    if (fRawFd >= 0)
      ::close(fRawFd);
    fRawFd = -1;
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
  const bool ok = gzclose(gz(fGz)) == Z_OK && !fReadError;
  fGz = nullptr;
  if (fRawFd >= 0)
    ::close(fRawFd);
  fRawFd = -1;
  fRecoveredFrom = -1;
  return ok;
}

int64_t BZFile::RawRead(void* buffer, size_t n) {
  const int64_t before = gztell(gz(fGz));
  int64_t r = gzread(gz(fGz), buffer, static_cast<unsigned>(n));
  int err = Z_OK;
  gzerror(gz(fGz), &err);
  if (err == Z_OK)
    return r;
  // zlib drops the whole request when it meets damage (a bad check value, a bad block); decode
  // it again to hand over what came before the damage, once per place.
  fReadError = true;
  if (r <= 0 && err != Z_BUF_ERROR && before >= 0 && before != fRecoveredFrom) {
    fRecoveredFrom = before;
    r = RecoverBeforeDamage(before, buffer, n);
  }
  return r;
}

int64_t BZFile::RecoverBeforeDamage(int64_t from, void* buffer, size_t n) {
  if (fRawFd < 0)
    return -1;
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK)
    return -1;
  unsigned char* in = new (std::nothrow) unsigned char[2 * kBufferSize];
  if (!in) {
    inflateEnd(&z);
    return -1;
  }
  unsigned char* skip = in + kBufferSize;
  int64_t toSkip = from, got = 0;
  off_t offset = 0;
  bool end = false;
  while (got < static_cast<int64_t>(n)) {
    if (z.avail_in == 0 && !end) {
      const ssize_t r = pread(fRawFd, in, kBufferSize, offset);
      if (r <= 0)
        end = true;
      else
        offset += r;
      z.next_in = in;
      z.avail_in = r > 0 ? static_cast<uInt>(r) : 0;
    }
    if (toSkip > 0) {
      z.next_out = skip;
      z.avail_out = static_cast<uInt>(toSkip < kBufferSize ? toSkip : kBufferSize);
    } else {
      z.next_out = static_cast<unsigned char*>(buffer) + got;
      z.avail_out = static_cast<uInt>(n - static_cast<size_t>(got));
    }
    const uInt room = z.avail_out;
    const int ret = inflate(&z, Z_NO_FLUSH);
    const uInt made = room - z.avail_out;
    if (toSkip > 0)
      toSkip -= made;
    else
      got += made;
    if (ret == Z_STREAM_END) {
      if (z.avail_in == 0 && end)
        break;
      inflateReset(&z);  // the next member of a concatenated stream
    } else if (ret != Z_OK && !(ret == Z_BUF_ERROR && !end)) {
      break;
    } else if (end && z.avail_in == 0 && made == 0) {
      break;
    }
  }
  inflateEnd(&z);
  delete[] in;
  return got > 0 ? got : -1;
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
  fReadError = false;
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
