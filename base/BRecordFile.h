// Record buffers and record files: binary files made of variable-length records behind a
// 12-byte header (tag, major and minor version, checksum; little-endian). A buffer packs fields
// into one record and writes it, or reads a record and unpacks its fields.
#pragma once

#include <cstdint>
#include <cstdio>

// The running checksum of a record file. It keeps the rule files were written with: the low
// byte of each record length four times, then the record's first byte once per record byte,
// through the CRC-32 table of 0x04C11DB7 (most significant bit first). It is not a CRC of the
// records and detects few changes: never rely on it for integrity.
class BRecordChecksum {
 public:
  BRecordChecksum();
  void UpdateByte(uint8_t byte);
  void UpdateLength(int32_t length);
  void UpdateRecord(const uint8_t* bytes, int32_t length);
  uint32_t Value() const { return fValue; }
  void Reset() { fValue = 0; }
  // The process-wide table of the polynomial.
  static const uint32_t* Table();

  uint32_t fPolynomial = 0x04C11DB7u;
  uint32_t fValue = 0;
};

class BIOBuffer {
 public:
  explicit BIOBuffer(int32_t maxBytes);
  virtual ~BIOBuffer();
  BIOBuffer(const BIOBuffer&) = delete;
  BIOBuffer& operator=(const BIOBuffer& other);

  // Packing mode from the start of the record.
  virtual void Clear();
  // Each returns the field's byte count, or -1.
  virtual int32_t Pack(const void* field, int32_t size) = 0;
  virtual int32_t Unpack(void* field, int32_t maximum) = 0;
  virtual void Print(FILE* stream) const;
  // Each returns the record's byte address in the stream, or -1.
  virtual int32_t Read(FILE* stream, BRecordChecksum* checksum) = 0;
  virtual int32_t Write(FILE* stream, BRecordChecksum* checksum) = 0;
  virtual int32_t DRead(FILE* stream, int32_t address, BRecordChecksum* checksum);
  virtual int32_t DWrite(FILE* stream, int32_t address, BRecordChecksum* checksum);
  // The position after the header, or -1.
  virtual int32_t ReadHeader(FILE* stream);
  virtual int32_t WriteHeader(FILE* stream);

  // 1, or -1 (maximum 0) when the buffer cannot be allocated.
  int32_t Init(int32_t maxBytes);
  // The first four characters of text (at least four) become the tag.
  void SetTag(const char* text);
  const char* Tag() const { return fTag; }
  void SetVersion(int16_t major, int16_t minor) {
    fMajor = major;
    fMinor = minor;
  }
  int16_t MajorVersion() const { return fMajor; }
  int16_t MinorVersion() const { return fMinor; }
  int32_t HeaderChecksum() const { return fChecksum; }
  void SetHeaderChecksum(int32_t value) { fChecksum = value; }
  int32_t BufferSize() const { return fBufferSize; }
  int32_t MaxBytes() const { return fMaxBytes; }
  int32_t NextByte() const { return fNextByte; }
  const uint8_t* Bytes() const { return fBuffer; }

 protected:
  // Makes room for n more packed bytes; false when that cannot be done.
  bool EnsureRoom(int32_t n);

  char fTag[5] = {'H', 'A', 'L', 'V', 0};
  int16_t fMajor = 5;
  int16_t fMinor = 0;
  int32_t fChecksum = 0;
  int32_t fHeaderSize = 12;
  int32_t fInitialised = 0;
  int32_t fBufferSize = 0;
  int32_t fMaxBytes = 0;
  int32_t fNextByte = 0;
  uint8_t* fBuffer = nullptr;
  bool fPacking = false;
};

// Records of any length, each written as an int32 length and its bytes.
class BVariableLengthBuffer : public BIOBuffer {
 public:
  explicit BVariableLengthBuffer(int32_t maxBytes = 1000);
  int32_t Init() {
    Clear();
    return 1;
  }
  int32_t Read(FILE* stream, BRecordChecksum* checksum) override;
  int32_t Write(FILE* stream, BRecordChecksum* checksum) override;
  // Resizes the byte buffer keeping the packed bytes; false on failure.
  bool Grow(int32_t maxBytes);
  int32_t PackInt(int32_t value);
  int32_t PackFloat(float value);
  int32_t PackDouble(double value);
  int32_t UnpackInt(int32_t* out);
  int32_t UnpackFloat(float* out);
  int32_t UnpackDouble(double* out);

 private:
  int32_t PackRaw(const void* bytes, int32_t n);
  int32_t UnpackRaw(void* out, int32_t n);
};

// Fields followed by a delimiter byte.
class BDelimFieldBuffer : public BVariableLengthBuffer {
 public:
  // delimiter -1 takes the default delimiter (a blank).
  explicit BDelimFieldBuffer(int32_t delimiter = -1, int32_t maxBytes = 1000);
  int32_t Init(int32_t delimiter = -1);
  void SetDefaultDelimiter(char c) { fDefaultDelimiter = c; }
  char Delimiter() const { return fDelimiter; }
  // size -1: the text's length. -1 when the text is shorter than size.
  int32_t Pack(const void* field, int32_t size) override;
  // -1 when no delimited field follows, or (maximum not -1) it does not fit with its
  // terminator; the field is then left for a later call.
  int32_t Unpack(void* field, int32_t maximum) override;
  void Print(FILE* stream) const override;
  int32_t ReadHeader(FILE* stream) override;
  int32_t WriteHeader(FILE* stream) override;

 private:
  char fDelimiter = ' ';
  char fDefaultDelimiter = ' ';
};

// Fields preceded by their int32 length.
class BLengthFieldBuffer : public BVariableLengthBuffer {
 public:
  explicit BLengthFieldBuffer(int32_t maxBytes = 1000);
  int32_t Init() {
    fInitialised = 1;
    Clear();
    return 1;
  }
  int32_t Pack(const void* field, int32_t size) override;
  int32_t Unpack(void* field, int32_t maximum) override;
  void Print(FILE* stream) const override;
};

class BRecordFile {
 public:
  enum Mode { kRead = 1, kWrite = 2, kTruncate = 4 };

  // buffer is not owned; withChecksum keeps a running checksum of what is read or written.
  BRecordFile(BIOBuffer* buffer, bool withChecksum);
  ~BRecordFile();
  BRecordFile(const BRecordFile&) = delete;
  BRecordFile& operator=(const BRecordFile&) = delete;

  // An existing file (not a folder); never with kTruncate.
  bool Open(const char* path, int mode);
  // Needs kWrite; creates the missing folders above the file.
  bool Create(const char* path, int mode);
  int Close();
  int Rewind();
  int32_t ReadHeader();
  int32_t WriteHeader();
  int32_t Read(int32_t address = -1);
  int32_t Write(int32_t address = -1);
  int32_t Append();
  BIOBuffer* GetBuffer() const { return fBuffer; }
  BRecordChecksum* GetChecksum() const { return fChecksum; }
  // Stores value in the header's checksum field on file; 4, or -1.
  int32_t WriteChecksum(int32_t value);

 private:
  BIOBuffer* fBuffer;
  FILE* fStream = nullptr;
  int32_t fFirstRecord = 0;
  BRecordChecksum* fChecksum = nullptr;
};
