// Check values over streams: the digest interface, the two CRC-32 variants of the library, the
// cipher interface, and the adapters that digest or en-/decrypt everything passing through them.
#pragma once

#include "archive/streams/stream.h"

#include <cstdint>
#include <cstring>

namespace nio {

// A check value of N bytes; the result is in value() after finish().
template <int N>
class digest {
 public:
  virtual ~digest() = default;
  // Key input before the data (HMAC); nothing in plain digests.
  virtual void key(const void*, uint64_t) {}
  virtual void reset() = 0;
  // Completes the computation; returns value().
  virtual const uint8_t* finish() = 0;
  virtual void update(const void* bytes, uint64_t count) = 0;
  const uint8_t* value() const { return fValue; }
  static constexpr int kSize = N;

 protected:
  uint8_t fValue[N] = {};
};

// A cipher over blocks of B bytes, working in place.
template <int B>
class cipher {
 public:
  virtual ~cipher() = default;
  virtual void set_key(const void* bytes, uint64_t length) = 0;
  virtual void reserved() {}
  virtual void encrypt(void* bytes, uint64_t length) = 0;
  virtual void decrypt(void* bytes, uint64_t length) = 0;
  static constexpr int kBlockSize = B;
};

}  // namespace nio

namespace crc {

// The reflected CRC-32 of zip, gzip and PNG, one byte at a time or in bulk.
const uint32_t* zip_table();
uint32_t zip_update(uint32_t reg, const void* bytes, uint64_t count);
// The non-reflected CRC-32 of bzip2.
const uint32_t* bzip2_table();
uint32_t bzip2_update(uint32_t reg, const void* bytes, uint64_t count);

// CRC-32 digest; only the two instances below exist. value() holds the result most significant
// byte first; result() gives it as a number.
template <unsigned W, uint32_t Poly, bool RefIn, bool RefOut, uint32_t Init, uint32_t XorOut>
class digest : public nio::digest<4> {
 public:
  digest() { reset(); }
  void reset() override {
    fRegister = Init;
    fFinished = false;
  }
  const uint8_t* finish() override {
    if (!fFinished) {
      const uint32_t v = fRegister ^ XorOut;
      fValue[0] = uint8_t(v >> 24), fValue[1] = uint8_t(v >> 16);
      fValue[2] = uint8_t(v >> 8), fValue[3] = uint8_t(v);
      fFinished = true;
    }
    return fValue;
  }
  void update(const void* bytes, uint64_t count) override {
    fRegister = RefIn ? zip_update(fRegister, bytes, count) : bzip2_update(fRegister, bytes, count);
  }
  void update_byte(uint8_t b) {
    fRegister = RefIn ? (fRegister >> 8) ^ zip_table()[(fRegister ^ b) & 0xFF]
                      : (fRegister << 8) ^ bzip2_table()[(fRegister >> 24) ^ b];
  }
  uint32_t result() const {
    return uint32_t(fValue[0]) << 24 | uint32_t(fValue[1]) << 16 | uint32_t(fValue[2]) << 8 |
           fValue[3];
  }

 private:
  uint32_t fRegister;
  bool fFinished;
};

using zip_digest = digest<32, 0x04C11DB7, true, false, 0xFFFFFFFF, 0xFFFFFFFF>;
using bzip2_digest = digest<32, 0x04C11DB7, false, true, 0xFFFFFFFF, 0xFFFFFFFF>;

}  // namespace crc

namespace nio {

// Digests every byte read through it. open = reset, close = finish.
template <class D>
class digest_input : public filter_input {
 public:
  explicit digest_input(input* source = nullptr) : filter_input(source) {}
  void open() override { fDigest.reset(); }
  void close() override { fDigest.finish(); }
  uint64_t do_read(void* destination, uint64_t count) override {
    const uint64_t n = fSource->read(destination, count);
    if (n) fDigest.update(destination, n);
    fPosition += n;
    return n;
  }
  int do_get() override {
    const int c = fSource->get();
    if (c >= 0) {
      const uint8_t b = uint8_t(c);
      fDigest.update(&b, 1);
      ++fPosition;
    }
    return c;
  }
  virtual uint32_t digest_size() const { return D::kSize; }
  virtual const uint8_t* digest_value() const { return fDigest.value(); }
  D& get_digest() { return fDigest; }

 private:
  D fDigest;
};

// Digests every byte written through it, after it went to the target.
template <class D>
class digest_output : public filter_output {
 public:
  explicit digest_output(output* target = nullptr) : filter_output(target) {}
  void open() override { fDigest.reset(); }
  void close() override { fDigest.finish(); }
  void write(const void* bytes, uint64_t count) override {
    fTarget->write(bytes, count);
    fDigest.update(bytes, count);
    fOutPosition += count;
  }
  void put(int byte) override {
    fTarget->put(byte);
    const uint8_t b = uint8_t(byte);
    fDigest.update(&b, 1);
    ++fOutPosition;
  }
  virtual uint32_t digest_size() const { return D::kSize; }
  virtual const uint8_t* digest_value() const { return fDigest.value(); }
  D& get_digest() { return fDigest; }

 private:
  D fDigest;
};

// Decrypts every byte read through it. The creator keys the cipher before data flows.
template <class K>
class cipher_input : public filter_input {
 public:
  explicit cipher_input(input* source = nullptr) : filter_input(source) {}
  uint64_t do_read(void* destination, uint64_t count) override {
    const uint64_t n = fSource->read(destination, count);
    if (n) fCipher.decrypt(destination, n);
    return n;
  }
  uint64_t tell() override { return fSource->position(); }
  K& get_cipher() { return fCipher; }

 private:
  K fCipher;
};

// Encrypts a copy of every buffer written through it; the caller's bytes stay unchanged.
template <class K>
class cipher_output : public filter_output {
 public:
  explicit cipher_output(output* target = nullptr) : filter_output(target) {}
  void write(const void* bytes, uint64_t count) override {
    if (count == 0) return;
    basic::buffer<char> copy(count);
    std::memcpy(copy.data(), bytes, count);
    fCipher.encrypt(copy.data(), count);
    fTarget->write(copy.data(), count);
    fOutPosition += count;
  }
  void put(int byte) override {
    char c = char(byte);
    write(&c, 1);
  }
  uint64_t tell() override { return fTarget->tell(); }
  K& get_cipher() { return fCipher; }

 private:
  K fCipher;
};

}  // namespace nio
