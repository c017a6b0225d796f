// The ciphers and digests of zip encryption: the traditional PKWARE stream cipher, AES (FIPS-197)
// in the counter mode of WinZip AES, SHA-1, HMAC-SHA1 and the PBKDF2 key derivation of AES items.
// They plug into nio::cipher_input/_output and nio::digest_input/_output.
#pragma once

#include "archive/streams/digest.h"

#include <cstdint>
#include <string>

namespace rijndael {

// The AES block cipher; encrypt/decrypt work on whole 16-byte blocks in place.
class cipher : public nio::cipher<16> {
 public:
  cipher();
  // 16, 24 or 32 bytes; else basic::algorithm_exception
  // "rijndael key size must be 128, 192 or 256 bits".
  void set_key(const void* bytes, uint64_t length) override;
  // A length that is not a multiple of 16 raises "rijndael must have a multiple of block size".
  void encrypt(void* bytes, uint64_t length) override;
  void decrypt(void* bytes, uint64_t length) override;
  void encrypt_block(const uint8_t in[16], uint8_t out[16]) const;
  void decrypt_block(const uint8_t in[16], uint8_t out[16]) const;
  // The encryption round keys in the standard byte order, 16 bytes per round (rounds() + 1).
  void round_key_bytes(uint8_t* out) const;
  int rounds() const { return fRounds; }

 private:
  int fRounds = 0;
  uint32_t fEncrypt[60];
  uint32_t fDecrypt[60];
};

}  // namespace rijndael

namespace sha {

// SHA-1. finish() pads, stores the 20-byte result and clears the state: reset() before reuse.
class digest : public nio::digest<20> {
 public:
  digest() { reset(); }
  void reset() override;
  const uint8_t* finish() override;
  void update(const void* bytes, uint64_t count) override;

 private:
  void compress(const uint8_t* block);
  uint32_t fState[5];
  uint64_t fLength = 0;
  uint8_t fBlock[64];
  uint32_t fUsed = 0;
};

}  // namespace sha

namespace pk {

// HMAC-SHA1 (RFC 2104). key() before the first update(); a key longer than 64 bytes is hashed.
class hmac_digest : public nio::digest<20> {
 public:
  hmac_digest() { reset(); }
  void reset() override;
  // Raises "HMAC key input attempted in data mode" after the first update.
  void key(const void* bytes, uint64_t count) override;
  void update(const void* bytes, uint64_t count) override;
  const uint8_t* finish() override;

 private:
  void begin_data();
  sha::digest fInner;
  sha::digest fKeyHash;
  uint8_t fKey[64];
  uint64_t fKeyLength = 0;
  bool fHashedKey = false;
  bool fDataMode = false;
};

// The traditional PKWARE stream cipher; set_key takes the passphrase bytes.
class cipher : public nio::cipher<1> {
 public:
  void set_key(const void* bytes, uint64_t length) override;
  void encrypt(void* bytes, uint64_t length) override;
  void decrypt(void* bytes, uint64_t length) override;

 private:
  void update_keys(uint8_t b);
  uint8_t stream_byte() const;
  uint32_t fKeys[3] = {};
};

// AES in WinZip's counter mode (little-endian counter from 1); decrypt is encrypt.
// AES in the WinZip counter mode (a 64-bit little-endian counter from 1). Whole blocks go
// through the processor's AES instructions where it has them (checked at run time); the table
// code serves other processors.
class aes_cipher : public nio::cipher<16> {
 public:
  // 16, 24 or 32 key bytes.
  void set_key(const void* bytes, uint64_t length) override;
  void encrypt(void* bytes, uint64_t length) override;
  void decrypt(void* bytes, uint64_t length) override { encrypt(bytes, length); }

 private:
  rijndael::cipher fAes;
  uint8_t fRoundKeys[15 * 16] = {};
  uint8_t fCounter[16] = {};
  uint8_t fKeystream[16] = {};
  unsigned fUsed = 16;
};

// PBKDF2-HMAC-SHA1 with 1000 iterations over passphrase and salt, split into the encryption key,
// the authentication key and the 2-byte password verifier (lengths of the buffers given).
void aes_derive_keys(const std::string& passphrase, const uint8_t* salt, uint64_t saltLength,
                     uint8_t* encryptionKey, uint64_t encryptionLength, uint8_t* authKey,
                     uint64_t authLength, uint8_t* verifier, uint64_t verifierLength);

// PBKDF2-HMAC-SHA1 into out[0..length).
void pbkdf2_sha1(const void* password, uint64_t passwordLength, const uint8_t* salt,
                 uint64_t saltLength, uint32_t iterations, uint8_t* out, uint64_t length);

// Whether aes_cipher may use the processor's AES instructions (when it has them); tests turn
// them off to check the table code. On by default.
void set_aes_instructions_for_testing(bool allowed);

// Unpredictable bytes for salts and encryption headers, from the system (getrandom).
void random_bytes(void* out, uint64_t length);

}  // namespace pk
