#include "base/BRecordFile.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

// ============================================================================================
// Little-endian fields
// ============================================================================================

namespace {

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool write_bytes(FILE* stream, const void* bytes, size_t n) {
  return n == 0 || std::fwrite(bytes, 1, n, stream) == n;
}

// Reads n bytes; on failure clears the stream's error state.
bool read_bytes(FILE* stream, void* bytes, size_t n) {
  if (n == 0) return true;
  if (std::fread(bytes, 1, n, stream) == n) return true;
  std::clearerr(stream);
  return false;
}

// Bytes from the read position to the end of the stream, or -1.
int64_t bytes_left(FILE* stream) {
  const long here = std::ftell(stream);
  if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(stream);
  std::fseek(stream, here, SEEK_SET);
  return end < here ? -1 : end - here;
}

}  // namespace

// ============================================================================================
// BRecordChecksum
// ============================================================================================

const uint32_t* BRecordChecksum::Table() {
  static uint32_t table[256];
  static std::once_flag once;
  std::call_once(once, [] {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t v = i << 24;
      for (int k = 0; k < 8; ++k) v = (v & 0x80000000u) ? (v << 1) ^ 0x04C11DB7u : v << 1;
      table[i] = v;
    }
  });
  return table;
}

BRecordChecksum::BRecordChecksum() { Table(); }

void BRecordChecksum::UpdateByte(uint8_t byte) {
  fValue = (fValue << 8) ^ Table()[((fValue >> 24) ^ byte) & 0xFF];
}

void BRecordChecksum::UpdateLength(int32_t length) {
  const uint8_t low = static_cast<uint8_t>(length & 0xFF);
  for (int i = 0; i < 4; ++i) UpdateByte(low);
}

void BRecordChecksum::UpdateRecord(const uint8_t* bytes, int32_t length) {
  // As files were written: the first byte, once per record byte.
  for (int32_t i = 0; i < length && bytes; ++i) UpdateByte(bytes[0]);
}

// ============================================================================================
// BIOBuffer
// ============================================================================================

BIOBuffer::BIOBuffer(int32_t maxBytes) {
  if (maxBytes < 0) maxBytes = 0;
  fBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(maxBytes) + 1));
  fMaxBytes = fBuffer ? maxBytes : 0;
  BIOBuffer::Clear();
}

BIOBuffer::~BIOBuffer() { std::free(fBuffer); }

BIOBuffer& BIOBuffer::operator=(const BIOBuffer& other) {
  if (this == &other) return *this;
  if (fMaxBytes < other.fBufferSize) {
    std::free(fBuffer);
    fBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(other.fBufferSize) + 1));
    fMaxBytes = fBuffer ? other.fBufferSize : 0;
    if (!fBuffer) {
      fBufferSize = 0;
      Clear();
      return *this;
    }
  }
  fInitialised = other.fInitialised;
  fBufferSize = other.fBufferSize;
  if (fBufferSize) std::memcpy(fBuffer, other.fBuffer, static_cast<size_t>(fBufferSize));
  fNextByte = other.fNextByte;
  fPacking = other.fPacking;
  std::memcpy(fTag, other.fTag, sizeof fTag);
  fMajor = other.fMajor;
  fMinor = other.fMinor;
  return *this;
}

void BIOBuffer::Clear() {
  fNextByte = 0;
  fPacking = true;
}

int32_t BIOBuffer::Init(int32_t maxBytes) {
  fInitialised = 0;
  if (maxBytes < 0) maxBytes = 0;
  std::free(fBuffer);
  fBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(maxBytes) + 1));
  fMaxBytes = fBuffer ? maxBytes : 0;
  fBufferSize = 0;
  Clear();
  return fBuffer ? 1 : -1;
}

void BIOBuffer::SetTag(const char* text) {
  if (text && std::strlen(text) >= 4) std::memcpy(fTag, text, 4);
}

bool BIOBuffer::EnsureRoom(int32_t n) {
  if (n < 0 || fNextByte > INT32_MAX - n) return false;
  const int32_t needed = fNextByte + n;
  if (needed <= fMaxBytes) return true;
  // Grows to what the record needs, at least doubling.
  int64_t grown = 2 * static_cast<int64_t>(fMaxBytes);
  if (grown < needed) grown = needed;
  if (grown > INT32_MAX - 1) grown = INT32_MAX - 1;
  auto* bytes = static_cast<uint8_t*>(std::realloc(fBuffer, static_cast<size_t>(grown) + 1));
  if (!bytes) return false;
  fBuffer = bytes;
  fMaxBytes = static_cast<int32_t>(grown);
  return true;
}

void BIOBuffer::Print(FILE* stream) const {
  if (stream) std::fprintf(stream, "%.4sMaxBytes %d BufferSize %d", fTag, fMaxBytes, fBufferSize);
}

int32_t BIOBuffer::DRead(FILE* stream, int32_t address, BRecordChecksum* checksum) {
  if (!stream || address < 0 || std::fseek(stream, address, SEEK_SET) != 0 ||
      std::ftell(stream) != address)
    return -1;
  return Read(stream, checksum);
}

int32_t BIOBuffer::DWrite(FILE* stream, int32_t address, BRecordChecksum* checksum) {
  if (!stream || address < 0 || std::fseek(stream, address, SEEK_SET) != 0 ||
      std::ftell(stream) != address)
    return -1;
  return Write(stream, checksum);
}

int32_t BIOBuffer::ReadHeader(FILE* stream) {
  if (!stream || fHeaderSize < 12 || std::fseek(stream, 0, SEEK_SET) != 0) return -1;
  uint8_t h[12];
  if (!read_bytes(stream, h, sizeof h)) return -1;
  std::memcpy(fTag, h, 4);
  fMajor = static_cast<int16_t>(h[4] | h[5] << 8);
  fMinor = static_cast<int16_t>(h[6] | h[7] << 8);
  fChecksum = static_cast<int32_t>(get32(h + 8));
  return static_cast<int32_t>(std::ftell(stream));
}

int32_t BIOBuffer::WriteHeader(FILE* stream) {
  if (!stream || std::fseek(stream, 0, SEEK_SET) != 0) return -1;
  uint8_t h[12];
  std::memcpy(h, fTag, 4);
  h[4] = static_cast<uint8_t>(fMajor);
  h[5] = static_cast<uint8_t>(static_cast<uint16_t>(fMajor) >> 8);
  h[6] = static_cast<uint8_t>(fMinor);
  h[7] = static_cast<uint8_t>(static_cast<uint16_t>(fMinor) >> 8);
  put32(h + 8, static_cast<uint32_t>(fChecksum));
  return write_bytes(stream, h, sizeof h) ? 12 : -1;
}

// ============================================================================================
// BVariableLengthBuffer
// ============================================================================================

BVariableLengthBuffer::BVariableLengthBuffer(int32_t maxBytes) : BIOBuffer(maxBytes) { Clear(); }

bool BVariableLengthBuffer::Grow(int32_t maxBytes) {
  if (maxBytes < fBufferSize) return false;
  auto* bytes = static_cast<uint8_t*>(std::realloc(fBuffer, static_cast<size_t>(maxBytes) + 1));
  if (!bytes) return false;
  fBuffer = bytes;
  fMaxBytes = maxBytes;
  return true;
}

int32_t BVariableLengthBuffer::Read(FILE* stream, BRecordChecksum* checksum) {
  if (!stream || std::feof(stream)) return -1;
  const long address = std::ftell(stream);
  if (address < 0 || address > INT32_MAX) return -1;
  uint8_t lengthBytes[4];
  if (!read_bytes(stream, lengthBytes, 4)) return -1;
  const int32_t length = static_cast<int32_t>(get32(lengthBytes));
  // The length comes from the file: it must fit what the file still holds.
  const int64_t left = bytes_left(stream);
  if (length < 0 || left < 0 || length > left) {
    std::fseek(stream, address, SEEK_SET);
    return -1;
  }
  if (length > fMaxBytes && !Grow(length)) {
    std::fseek(stream, address, SEEK_SET);
    return -1;
  }
  if (!read_bytes(stream, fBuffer, static_cast<size_t>(length))) {
    std::fseek(stream, address, SEEK_SET);
    return -1;
  }
  Clear();
  fBufferSize = length;
  if (checksum) {
    checksum->UpdateLength(length);
    checksum->UpdateRecord(fBuffer, length);
  }
  return static_cast<int32_t>(address);
}

int32_t BVariableLengthBuffer::Write(FILE* stream, BRecordChecksum* checksum) {
  if (!stream) return -1;
  const long address = std::ftell(stream);
  if (address < 0 || address > INT32_MAX) return -1;
  uint8_t lengthBytes[4];
  put32(lengthBytes, static_cast<uint32_t>(fBufferSize));
  if (!write_bytes(stream, lengthBytes, 4)) return -1;
  if (checksum) checksum->UpdateLength(fBufferSize);
  if (!write_bytes(stream, fBuffer, static_cast<size_t>(fBufferSize))) return -1;
  if (checksum) checksum->UpdateRecord(fBuffer, fBufferSize);
  return static_cast<int32_t>(address);
}

int32_t BVariableLengthBuffer::PackRaw(const void* bytes, int32_t n) {
  if (!EnsureRoom(n)) return -1;
  std::memcpy(fBuffer + fNextByte, bytes, static_cast<size_t>(n));
  fNextByte += n;
  fBufferSize = fNextByte;
  return n;
}

int32_t BVariableLengthBuffer::UnpackRaw(void* out, int32_t n) {
  if (fNextByte >= fBufferSize || fBufferSize - fNextByte < n || !out) return -1;
  std::memcpy(out, fBuffer + fNextByte, static_cast<size_t>(n));
  fNextByte += n;
  return n;
}

int32_t BVariableLengthBuffer::PackInt(int32_t value) {
  uint8_t b[4];
  put32(b, static_cast<uint32_t>(value));
  return PackRaw(b, 4);
}

int32_t BVariableLengthBuffer::PackFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  uint8_t b[4];
  put32(b, bits);
  return PackRaw(b, 4);
}

int32_t BVariableLengthBuffer::PackDouble(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  uint8_t b[8];
  put32(b, static_cast<uint32_t>(bits));
  put32(b + 4, static_cast<uint32_t>(bits >> 32));
  return PackRaw(b, 8);
}

int32_t BVariableLengthBuffer::UnpackInt(int32_t* out) {
  uint8_t b[4];
  if (!out || UnpackRaw(b, 4) < 0) return -1;
  *out = static_cast<int32_t>(get32(b));
  return 4;
}

int32_t BVariableLengthBuffer::UnpackFloat(float* out) {
  uint8_t b[4];
  if (!out || UnpackRaw(b, 4) < 0) return -1;
  const uint32_t bits = get32(b);
  std::memcpy(out, &bits, 4);
  return 4;
}

int32_t BVariableLengthBuffer::UnpackDouble(double* out) {
  uint8_t b[8];
  if (!out || UnpackRaw(b, 8) < 0) return -1;
  const uint64_t bits = get32(b) | static_cast<uint64_t>(get32(b + 4)) << 32;
  std::memcpy(out, &bits, 8);
  return 8;
}

// ============================================================================================
// BDelimFieldBuffer and BLengthFieldBuffer
// ============================================================================================

BDelimFieldBuffer::BDelimFieldBuffer(int32_t delimiter, int32_t maxBytes)
    : BVariableLengthBuffer(maxBytes) {
  fInitialised = 1;
  fDelimiter = delimiter == -1 ? fDefaultDelimiter : static_cast<char>(delimiter);
}

int32_t BDelimFieldBuffer::Init(int32_t delimiter) {
  fInitialised = 1;
  Clear();
  fDelimiter = delimiter == -1 ? fDefaultDelimiter : static_cast<char>(delimiter);
  return 1;
}

int32_t BDelimFieldBuffer::Pack(const void* field, int32_t size) {
  const char* text = static_cast<const char*>(field);
  if (!text) return -1;
  const size_t length = std::strlen(text);
  if (size == -1) size = length > INT32_MAX - 2 ? -1 : static_cast<int32_t>(length);
  if (size < 0 || length < static_cast<size_t>(size) || size == INT32_MAX || !EnsureRoom(size + 1))
    return -1;
  std::memcpy(fBuffer + fNextByte, text, static_cast<size_t>(size));
  fBuffer[fNextByte + size] = static_cast<uint8_t>(fDelimiter);
  fNextByte += size + 1;
  fBufferSize = fNextByte;
  return size;
}

int32_t BDelimFieldBuffer::Unpack(void* field, int32_t maximum) {
  if (fNextByte >= fBufferSize || !field) return -1;
  const void* hit = std::memchr(fBuffer + fNextByte, static_cast<uint8_t>(fDelimiter),
                                static_cast<size_t>(fBufferSize - fNextByte));
  if (!hit) return -1;
  const int32_t length =
      static_cast<int32_t>(static_cast<const uint8_t*>(hit) - (fBuffer + fNextByte));
  // The destination must take the field and its terminator.
  if (maximum != -1 && length >= maximum) return -1;
  std::memcpy(field, fBuffer + fNextByte, static_cast<size_t>(length));
  static_cast<char*>(field)[length] = 0;
  fNextByte += length + 1;
  return length;
}

void BDelimFieldBuffer::Print(FILE* stream) const {
  BIOBuffer::Print(stream);
  if (stream) std::fprintf(stream, " Delimeter '%c'\n", fDelimiter);
}

int32_t BDelimFieldBuffer::ReadHeader(FILE* stream) {
  const int32_t result = BIOBuffer::ReadHeader(stream);
  if (result < 0) return -1;
  char c;
  if (!read_bytes(stream, &c, 1)) return -1;
  if (!fInitialised) {
    fDefaultDelimiter = c;
    return 1;
  }
  if (c != fDelimiter) return -1;
  return static_cast<int32_t>(std::ftell(stream));
}

int32_t BDelimFieldBuffer::WriteHeader(FILE* stream) {
  if (!fInitialised || BIOBuffer::WriteHeader(stream) < 0) return -1;
  if (!write_bytes(stream, &fDelimiter, 1)) return -1;
  return static_cast<int32_t>(std::ftell(stream));
}

BLengthFieldBuffer::BLengthFieldBuffer(int32_t maxBytes) : BVariableLengthBuffer(maxBytes) {
  fInitialised = 1;
}

int32_t BLengthFieldBuffer::Pack(const void* field, int32_t size) {
  if (!field) return -1;
  if (size == -1) {
    const size_t length = std::strlen(static_cast<const char*>(field));
    if (length > INT32_MAX - 8) return -1;
    size = static_cast<int32_t>(length);
  }
  if (size < 0 || size > INT32_MAX - 4 || !EnsureRoom(size + 4)) return -1;
  put32(fBuffer + fNextByte, static_cast<uint32_t>(size));
  std::memcpy(fBuffer + fNextByte + 4, field, static_cast<size_t>(size));
  fNextByte += size + 4;
  fBufferSize = fNextByte;
  return size;
}

int32_t BLengthFieldBuffer::Unpack(void* field, int32_t maximum) {
  if (fNextByte >= fBufferSize || fBufferSize - fNextByte < 4 || !field) return -1;
  const int32_t length = static_cast<int32_t>(get32(fBuffer + fNextByte));
  if (length < 0 || (maximum != -1 && length > maximum) || length > fBufferSize - fNextByte - 4)
    return -1;
  std::memcpy(field, fBuffer + fNextByte + 4, static_cast<size_t>(length));
  if (maximum == -1 || length < maximum) static_cast<char*>(field)[length] = 0;
  fNextByte += length + 4;
  return length;
}

void BLengthFieldBuffer::Print(FILE* stream) const {
  if (stream)
    std::fprintf(stream, "Buffer has characters %d and Buffer Size %d\n", fMaxBytes, fBufferSize);
}

// ============================================================================================
// BRecordFile
// ============================================================================================

BRecordFile::BRecordFile(BIOBuffer* buffer, bool withChecksum) : fBuffer(buffer) {
  if (withChecksum) fChecksum = new BRecordChecksum();
}

BRecordFile::~BRecordFile() { Close(); }

bool BRecordFile::Open(const char* path, int mode) {
  if (!path || (mode & kTruncate) || fStream) return false;
  struct stat st;
  if (stat(path, &st) != 0 || S_ISDIR(st.st_mode)) return false;
  fStream = std::fopen(path, (mode & kWrite) ? "r+b" : "rb");
  if (!fStream) return false;
  fFirstRecord = 0;
  return true;
}

bool BRecordFile::Create(const char* path, int mode) {
  if (!path || !(mode & kWrite) || fStream) return false;
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty() && !std::filesystem::exists(folder, ec))
    std::filesystem::create_directories(folder, ec);
  struct stat st;
  const bool exists = stat(path, &st) == 0;
  fStream = std::fopen(path, (mode & kTruncate) || !exists ? "w+b" : "r+b");
  fFirstRecord = 0;
  return fStream != nullptr;
}

int BRecordFile::Close() {
  if (fStream) std::fclose(fStream);
  fStream = nullptr;
  delete fChecksum;
  fChecksum = nullptr;
  return 1;
}

int BRecordFile::Rewind() {
  if (fStream) std::fseek(fStream, fFirstRecord, SEEK_SET);
  return 1;
}

int32_t BRecordFile::ReadHeader() {
  if (!fBuffer || !fStream) return -1;
  fFirstRecord = fBuffer->ReadHeader(fStream);
  return fFirstRecord;
}

int32_t BRecordFile::WriteHeader() {
  if (!fBuffer || !fStream) return -1;
  return fBuffer->WriteHeader(fStream);
}

int32_t BRecordFile::Read(int32_t address) {
  if (!fBuffer || !fStream) return -1;
  return address == -1 ? fBuffer->Read(fStream, fChecksum)
                       : fBuffer->DRead(fStream, address, fChecksum);
}

int32_t BRecordFile::Write(int32_t address) {
  if (!fBuffer || !fStream) return -1;
  return address == -1 ? fBuffer->Write(fStream, fChecksum)
                       : fBuffer->DWrite(fStream, address, fChecksum);
}

int32_t BRecordFile::Append() {
  if (!fStream || std::fseek(fStream, 0, SEEK_END) != 0) return -1;
  return Write();
}

int32_t BRecordFile::WriteChecksum(int32_t value) {
  if (!fStream || !fBuffer) return -1;
  fBuffer->SetHeaderChecksum(value);
  uint8_t b[4];
  put32(b, static_cast<uint32_t>(value));
  if (std::fseek(fStream, 8, SEEK_SET) != 0 || !write_bytes(fStream, b, 4) ||
      std::fflush(fStream) != 0)
    return -1;
  return 4;
}
