#include "foundation/QK_MemStream.h"

#include "foundation/QK_Text_p.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using qk_text::is_space;

constexpr int32_t kDefaultCapacity = 2048;

}  // namespace

QK_MemStream::~QK_MemStream() { Close(); }

const char* QK_MemStream::ClassName() const { return "QK_MemStream"; }

bool QK_MemStream::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_MemStream") || QK_IoStream::IsKindOf(name);
}

int32_t QK_MemStream::OpenForWriting(int32_t capacity) {
  Close();
  fIndent = 0;
  fReading = false;
  fLength = 0;
  fCapacity = capacity > 0 ? capacity : kDefaultCapacity;
  if (fCapacity < 4) fCapacity = 4;  // two bytes always stay spare
  fBuffer = new (std::nothrow) char[static_cast<size_t>(fCapacity)];
  if (!fBuffer) {
    fCapacity = 0;
    return -1;
  }
  fPosition = 0;
  fSavedPosition = 0;
  return 0;
}

void QK_MemStream::OpenForReading(const char* data, int32_t length) {
  Close();
  fErrorText.Set("");
  fReading = true;
  fBuffer = const_cast<char*>(data);
  fCapacity = fLength = data && length > 0 ? length : 0;
  fPosition = 0;
  fSavedPosition = 0;
}

QK_MemStream* QK_MemStream::Duplicate() {
  auto* copy = new QK_MemStream;
  const int32_t n = Length();
  if (n > 0 && copy->OpenForWriting(n) == 0) copy->Write(fBuffer, n);
  return copy;
}

bool QK_MemStream::IsFileBased() const { return false; }
bool QK_MemStream::IsOpen() const { return fBuffer != nullptr; }

void QK_MemStream::Close() {
  if (!fReading) delete[] fBuffer;
  fBuffer = nullptr;
  fLength = fPosition = fCapacity = fSavedPosition = 0;
}

void QK_MemStream::SavePosition() { fSavedPosition = fPosition; }
void QK_MemStream::RestorePosition() { fPosition = fSavedPosition; }
void QK_MemStream::Rewind() { fPosition = 0; }
int32_t QK_MemStream::Length() { return fBuffer ? fLength : 0; }
int32_t QK_MemStream::Position() { return fBuffer ? fPosition : 0; }

void QK_MemStream::Seek(int32_t offset) {
  if (!fBuffer) return;
  fPosition = offset < 0 ? 0 : (offset > fLength ? fLength : offset);
}

bool QK_MemStream::AtEnd() { return fPosition >= fLength; }

int32_t QK_MemStream::ReadBytes(char* destination, int32_t count) {
  if (!fBuffer || !destination || count <= 0 || fPosition >= fLength) return 0;
  const int32_t n = count < fLength - fPosition ? count : fLength - fPosition;
  std::memcpy(destination, fBuffer + fPosition, static_cast<size_t>(n));
  fPosition += n;
  return n;
}

bool QK_MemStream::SkipLine() {
  if (!fBuffer) return false;
  while (fPosition < fLength) {
    const char c = fBuffer[fPosition++];
    if (c == '\r' || c == '\n') return true;
  }
  return false;
}

bool QK_MemStream::SkipToChar(char ch) {
  if (!fBuffer) return false;
  while (fPosition < fLength)
    if (fBuffer[fPosition++] == ch) return true;
  return false;
}

bool QK_MemStream::ReadChar(char* out) {
  if (!fBuffer || fPosition >= fLength) return false;
  const char c = fBuffer[fPosition++];
  if (out) *out = c;
  return true;
}

// Skips white space and collects digits and '-' (with `allowPoint` also '.') into fToken.
bool QK_MemStream::CollectNumber(bool allowPoint) {
  if (!fBuffer) return false;
  while (fPosition < fLength && is_space(fBuffer[fPosition])) ++fPosition;
  if (fPosition >= fLength) return false;
  int32_t n = 0;
  while (fPosition < fLength) {
    const char c = fBuffer[fPosition];
    if (!((c >= '0' && c <= '9') || c == '-' || (allowPoint && c == '.'))) break;
    if (n >= fTokenSize - 1) return false;
    fToken[n++] = c;
    ++fPosition;
  }
  fToken[n] = 0;
  return n > 0;
}

// The collected text holds only digits, '-' and '.', so the shared conversion reads it with the
// narrower syntax of this stream.
bool QK_MemStream::ReadInt(int32_t* out) {
  return CollectNumber(false) && qk_text::to_int32(fToken, out);
}

bool QK_MemStream::ReadUInt(uint32_t* out) {
  return CollectNumber(false) && qk_text::to_uint32(fToken, out);
}

bool QK_MemStream::ReadFloat(float* out) {
  return CollectNumber(true) && qk_text::to_float(fToken, out);
}

bool QK_MemStream::CollectToken() {
  if (!fBuffer) return false;
  while (fPosition < fLength && is_space(fBuffer[fPosition])) ++fPosition;
  if (fPosition >= fLength) return false;
  int32_t n = 0;
  while (fPosition < fLength && !is_space(fBuffer[fPosition])) {
    if (n >= fTokenSize - 1) return false;
    fToken[n++] = fBuffer[fPosition++];
  }
  fToken[n] = 0;
  return true;
}

bool QK_MemStream::ReadBool(bool* out) {
  if (!CollectToken()) return false;
  bool v;
  if (std::strncmp(fToken, "true", 4) == 0 || fToken[0] == '1')
    v = true;
  else if (std::strncmp(fToken, "false", 5) == 0 || fToken[0] == '0')
    v = false;
  else
    return false;
  if (out) *out = v;
  return true;
}

bool QK_MemStream::ReadToken(int32_t size, char* destination) {
  if (!CollectToken()) return false;
  if (size > 0 && size < fTokenSize && static_cast<size_t>(size - 1) < std::strlen(fToken))
    fToken[size - 1] = 0;
  if (destination && destination != fToken && size > 0) {
    std::strncpy(destination, fToken, static_cast<size_t>(size - 1));
    destination[size - 1] = 0;
  }
  return true;
}

bool QK_MemStream::ReadQuotedString(int32_t size, char* destination) {
  fQuotedTooLong = false;
  if (destination && size > 0) destination[0] = 0;
  if (!fBuffer || !destination || size < 2 || fPosition >= fLength) return false;
  while (fPosition < fLength && is_space(fBuffer[fPosition])) ++fPosition;
  if (fPosition >= fLength || fBuffer[fPosition++] != '"') return false;
  int32_t n = 0;
  for (;;) {
    if (fPosition >= fLength) {  // no closing quote
      destination[n] = 0;
      return false;
    }
    char c = fBuffer[fPosition++];
    if (c == '"') break;
    if (c == '\\' && fEscapeQuotes && fPosition < fLength &&
        (fBuffer[fPosition] == '\\' || fBuffer[fPosition] == '"'))
      c = fBuffer[fPosition++];
    if (n >= size - 2) {
      destination[n] = 0;
      fQuotedTooLong = true;
      return false;
    }
    destination[n++] = c;
  }
  destination[n] = 0;
  return true;
}

bool QK_MemStream::ReadLine(int32_t size, char* destination) {
  if (!fBuffer || !destination || size < 1 || fPosition >= fLength) return false;
  int32_t n = 0;
  while (fPosition < fLength) {
    if (n >= size - 1) {
      destination[size - 1] = 0;
      return false;
    }
    const char c = fBuffer[fPosition++];
    if (c == '\r' || c == '\n') break;
    destination[n++] = c;
  }
  destination[n] = 0;
  return true;
}

int32_t QK_MemStream::Write(const char* data, int32_t count) {
  if (fReading || !fBuffer || !data || count <= 0) return 0;
  // Sizes in 64 bits: doubling a large capacity must not wrap around.
  int64_t capacity = fCapacity;
  while (capacity - fPosition - 2 < count) capacity *= 2;
  if (capacity != fCapacity) {
    if (capacity > INT32_MAX) capacity = INT32_MAX;
    if (capacity - fPosition - 2 < count) return 0;
    char* buffer = new (std::nothrow) char[static_cast<size_t>(capacity)];
    if (!buffer) return 0;
    std::memcpy(buffer, fBuffer, static_cast<size_t>(fLength));
    delete[] fBuffer;
    fBuffer = buffer;
    fCapacity = static_cast<int32_t>(capacity);
  }
  std::memcpy(fBuffer + fPosition, data, static_cast<size_t>(count));
  fPosition += count;
  if (fPosition > fLength) fLength = fPosition;
  return count;
}
