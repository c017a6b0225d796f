#include "archive/crypto/zip_crypto.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/random.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace rijndael {
namespace {

inline uint32_t rotr(uint32_t v, unsigned n) { return (v >> n) | (v << (32 - n)); }

// S-box, inverse S-box, round constants and the round tables, computed once from GF(2^8) with
// generator 3. A function-local static: concurrent first uses see complete tables.
struct tables {
  uint8_t sbox[256], inv[256];
  uint32_t te[256], td[256];
  uint32_t rcon[10];
  tables() {
    uint8_t exp[256], log[256] = {};
    uint8_t x = 1;
    for (int i = 0; i < 255; ++i) {
      exp[i] = x;
      log[x] = uint8_t(i);
      x = uint8_t(x ^ (x << 1) ^ ((x & 0x80) ? 0x1B : 0));  // multiply by 3
    }
    auto mul = [&](uint8_t a, uint8_t b) -> uint8_t {
      return a && b ? exp[(log[a] + log[b]) % 255] : 0;
    };
    for (int i = 0; i < 256; ++i) {
      const uint8_t b = i ? exp[(255 - log[i]) % 255] : 0;
      uint8_t s = b;
      for (int k = 1; k <= 4; ++k) s ^= uint8_t((b << k) | (b >> (8 - k)));
      s ^= 0x63;
      sbox[i] = s;
      inv[s] = uint8_t(i);
    }
    for (int i = 0; i < 256; ++i) {
      const uint8_t s = sbox[i], t = inv[i];
      te[i] = uint32_t(mul(s, 2)) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 | mul(s, 3);
      td[i] = uint32_t(mul(t, 14)) << 24 | uint32_t(mul(t, 9)) << 16 | uint32_t(mul(t, 13)) << 8 |
              mul(t, 11);
    }
    uint8_t r = 1;
    for (int i = 0; i < 10; ++i) {
      rcon[i] = uint32_t(r) << 24;
      r = uint8_t((r << 1) ^ ((r & 0x80) ? 0x1B : 0));
    }
  }
};

const tables& T() {
  static const tables t;
  return t;
}

inline uint32_t load_be(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void store_be(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}
inline uint32_t sub_word(const tables& t, uint32_t w) {
  return uint32_t(t.sbox[w >> 24]) << 24 | uint32_t(t.sbox[(w >> 16) & 0xFF]) << 16 |
         uint32_t(t.sbox[(w >> 8) & 0xFF]) << 8 | t.sbox[w & 0xFF];
}
}  // namespace

cipher::cipher() { T(); }

void cipher::set_key(const void* bytes, uint64_t length) {
  if (length != 16 && length != 24 && length != 32)
    basic::fail<basic::algorithm_exception>("rijndael key size must be 128, 192 or 256 bits");
  const tables& t = T();
  const int nk = int(length / 4);
  fRounds = nk + 6;
  const int total = 4 * (fRounds + 1);
  const uint8_t* key = static_cast<const uint8_t*>(bytes);
  for (int i = 0; i < nk; ++i) fEncrypt[i] = load_be(key + 4 * i);
  for (int i = nk; i < total; ++i) {
    uint32_t temp = fEncrypt[i - 1];
    if (i % nk == 0)
      temp = sub_word(t, (temp << 8) | (temp >> 24)) ^ t.rcon[i / nk - 1];
    else if (nk > 6 && i % nk == 4)
      temp = sub_word(t, temp);
    fEncrypt[i] = fEncrypt[i - nk] ^ temp;
  }
  // The equivalent inverse cipher: round keys in reverse order, inner ones through InvMixColumns.
  for (int r = 0; r <= fRounds; ++r)
    for (int c = 0; c < 4; ++c) fDecrypt[4 * r + c] = fEncrypt[4 * (fRounds - r) + c];
  for (int i = 4; i < 4 * fRounds; ++i) {
    const uint32_t w = fDecrypt[i];
    fDecrypt[i] = t.td[t.sbox[w >> 24]] ^ rotr(t.td[t.sbox[(w >> 16) & 0xFF]], 8) ^
                  rotr(t.td[t.sbox[(w >> 8) & 0xFF]], 16) ^ rotr(t.td[t.sbox[w & 0xFF]], 24);
  }
}

void cipher::encrypt_block(const uint8_t in[16], uint8_t out[16]) const {
  const tables& t = T();
  const uint32_t* rk = fEncrypt;
  uint32_t s0 = load_be(in) ^ rk[0], s1 = load_be(in + 4) ^ rk[1];
  uint32_t s2 = load_be(in + 8) ^ rk[2], s3 = load_be(in + 12) ^ rk[3];
  for (int r = 1; r < fRounds; ++r) {
    rk += 4;
    const uint32_t t0 = t.te[s0 >> 24] ^ rotr(t.te[(s1 >> 16) & 0xFF], 8) ^
                        rotr(t.te[(s2 >> 8) & 0xFF], 16) ^ rotr(t.te[s3 & 0xFF], 24) ^ rk[0];
    const uint32_t t1 = t.te[s1 >> 24] ^ rotr(t.te[(s2 >> 16) & 0xFF], 8) ^
                        rotr(t.te[(s3 >> 8) & 0xFF], 16) ^ rotr(t.te[s0 & 0xFF], 24) ^ rk[1];
    const uint32_t t2 = t.te[s2 >> 24] ^ rotr(t.te[(s3 >> 16) & 0xFF], 8) ^
                        rotr(t.te[(s0 >> 8) & 0xFF], 16) ^ rotr(t.te[s1 & 0xFF], 24) ^ rk[2];
    const uint32_t t3 = t.te[s3 >> 24] ^ rotr(t.te[(s0 >> 16) & 0xFF], 8) ^
                        rotr(t.te[(s1 >> 8) & 0xFF], 16) ^ rotr(t.te[s2 & 0xFF], 24) ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
    return (uint32_t(t.sbox[a >> 24]) << 24 | uint32_t(t.sbox[(b >> 16) & 0xFF]) << 16 |
            uint32_t(t.sbox[(c >> 8) & 0xFF]) << 8 | t.sbox[d & 0xFF]) ^ k;
  };
  store_be(out, last(s0, s1, s2, s3, rk[0]));
  store_be(out + 4, last(s1, s2, s3, s0, rk[1]));
  store_be(out + 8, last(s2, s3, s0, s1, rk[2]));
  store_be(out + 12, last(s3, s0, s1, s2, rk[3]));
}

void cipher::round_key_bytes(uint8_t* out) const {
  for (int i = 0; i < 4 * (fRounds + 1); ++i) store_be(out + 4 * i, fEncrypt[i]);
}

void cipher::decrypt_block(const uint8_t in[16], uint8_t out[16]) const {
  const tables& t = T();
  const uint32_t* rk = fDecrypt;
  uint32_t s0 = load_be(in) ^ rk[0], s1 = load_be(in + 4) ^ rk[1];
  uint32_t s2 = load_be(in + 8) ^ rk[2], s3 = load_be(in + 12) ^ rk[3];
  for (int r = 1; r < fRounds; ++r) {
    rk += 4;
    const uint32_t t0 = t.td[s0 >> 24] ^ rotr(t.td[(s3 >> 16) & 0xFF], 8) ^
                        rotr(t.td[(s2 >> 8) & 0xFF], 16) ^ rotr(t.td[s1 & 0xFF], 24) ^ rk[0];
    const uint32_t t1 = t.td[s1 >> 24] ^ rotr(t.td[(s0 >> 16) & 0xFF], 8) ^
                        rotr(t.td[(s3 >> 8) & 0xFF], 16) ^ rotr(t.td[s2 & 0xFF], 24) ^ rk[1];
    const uint32_t t2 = t.td[s2 >> 24] ^ rotr(t.td[(s1 >> 16) & 0xFF], 8) ^
                        rotr(t.td[(s0 >> 8) & 0xFF], 16) ^ rotr(t.td[s3 & 0xFF], 24) ^ rk[2];
    const uint32_t t3 = t.td[s3 >> 24] ^ rotr(t.td[(s2 >> 16) & 0xFF], 8) ^
                        rotr(t.td[(s1 >> 8) & 0xFF], 16) ^ rotr(t.td[s0 & 0xFF], 24) ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
    return (uint32_t(t.inv[a >> 24]) << 24 | uint32_t(t.inv[(b >> 16) & 0xFF]) << 16 |
            uint32_t(t.inv[(c >> 8) & 0xFF]) << 8 | t.inv[d & 0xFF]) ^ k;
  };
  store_be(out, last(s0, s3, s2, s1, rk[0]));
  store_be(out + 4, last(s1, s0, s3, s2, rk[1]));
  store_be(out + 8, last(s2, s1, s0, s3, rk[2]));
  store_be(out + 12, last(s3, s2, s1, s0, rk[3]));
}

void cipher::encrypt(void* bytes, uint64_t length) {
  if (length % 16)
    basic::fail<basic::algorithm_exception>("rijndael must have a multiple of block size");
  uint8_t* p = static_cast<uint8_t*>(bytes);
  for (uint64_t i = 0; i < length; i += 16) encrypt_block(p + i, p + i);
}

void cipher::decrypt(void* bytes, uint64_t length) {
  if (length % 16)
    basic::fail<basic::algorithm_exception>("rijndael must have a multiple of block size");
  uint8_t* p = static_cast<uint8_t*>(bytes);
  for (uint64_t i = 0; i < length; i += 16) decrypt_block(p + i, p + i);
}

}  // namespace rijndael

// ==== SHA-1 ======================================================================================

namespace sha {
namespace {
inline uint32_t rotl(uint32_t v, unsigned n) { return (v << n) | (v >> (32 - n)); }
}  // namespace

void digest::reset() {
  fState[0] = 0x67452301;
  fState[1] = 0xEFCDAB89;
  fState[2] = 0x98BADCFE;
  fState[3] = 0x10325476;
  fState[4] = 0xC3D2E1F0;
  fLength = 0;
  fUsed = 0;
}

void digest::compress(const uint8_t* p) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 |
           p[4 * i + 3];
  for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = fState[0], b = fState[1], c = fState[2], d = fState[3], e = fState[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20)
      f = (b & c) | (~b & d), k = 0x5A827999;
    else if (i < 40)
      f = b ^ c ^ d, k = 0x6ED9EBA1;
    else if (i < 60)
      f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
    else
      f = b ^ c ^ d, k = 0xCA62C1D6;
    const uint32_t t = rotl(a, 5) + f + e + k + w[i];
    e = d, d = c, c = rotl(b, 30), b = a, a = t;
  }
  fState[0] += a, fState[1] += b, fState[2] += c, fState[3] += d, fState[4] += e;
}

void digest::update(const void* bytes, uint64_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  if (count == 0) return;
  fLength += count * 8;
  if (fUsed) {
    const uint64_t k = std::min<uint64_t>(64 - fUsed, count);
    std::memcpy(fBlock + fUsed, p, k);
    fUsed += uint32_t(k), p += k, count -= k;
    if (fUsed < 64) return;
    compress(fBlock);
    fUsed = 0;
  }
  for (; count >= 64; p += 64, count -= 64) compress(p);
  if (count) std::memcpy(fBlock, p, count);
  fUsed = uint32_t(count);
}

const uint8_t* digest::finish() {
  const uint64_t bits = fLength;
  const uint8_t one = 0x80, zero = 0;
  update(&one, 1);
  while (fUsed != 56) update(&zero, 1);
  uint8_t len[8];
  for (int i = 0; i < 8; ++i) len[i] = uint8_t(bits >> (56 - 8 * i));
  update(len, 8);
  for (int i = 0; i < 5; ++i) {
    fValue[4 * i] = uint8_t(fState[i] >> 24), fValue[4 * i + 1] = uint8_t(fState[i] >> 16);
    fValue[4 * i + 2] = uint8_t(fState[i] >> 8), fValue[4 * i + 3] = uint8_t(fState[i]);
  }
  std::memset(fState, 0, sizeof fState);
  std::memset(fBlock, 0, sizeof fBlock);
  fLength = 0;
  fUsed = 0;
  return fValue;
}

}  // namespace sha

// ==== HMAC-SHA1, PBKDF2, the zip ciphers =========================================================

namespace pk {

void hmac_digest::reset() {
  std::memset(fKey, 0, sizeof fKey);
  fKeyLength = 0;
  fHashedKey = false;
  fDataMode = false;
  fInner.reset();
}

void hmac_digest::key(const void* bytes, uint64_t count) {
  if (fDataMode) basic::fail<basic::algorithm_exception>("HMAC key input attempted in data mode");
  if (!fHashedKey && fKeyLength + count <= 64) {
    std::memcpy(fKey + fKeyLength, bytes, count);
    fKeyLength += count;
    return;
  }
  if (!fHashedKey) {
    fKeyHash.reset();
    fKeyHash.update(fKey, fKeyLength);
    fHashedKey = true;
  }
  fKeyHash.update(bytes, count);
  fKeyLength += count;
}

void hmac_digest::begin_data() {
  if (fHashedKey) {
    const uint8_t* h = fKeyHash.finish();
    std::memset(fKey, 0, sizeof fKey);
    std::memcpy(fKey, h, 20);
    fHashedKey = false;
  }
  uint8_t pad[64];
  for (int i = 0; i < 64; ++i) pad[i] = fKey[i] ^ 0x36;
  fInner.reset();
  fInner.update(pad, 64);
  fDataMode = true;
}

void hmac_digest::update(const void* bytes, uint64_t count) {
  if (!fDataMode) begin_data();
  fInner.update(bytes, count);
}

const uint8_t* hmac_digest::finish() {
  if (!fDataMode) begin_data();
  uint8_t inner[20];
  std::memcpy(inner, fInner.finish(), 20);
  uint8_t pad[64];
  for (int i = 0; i < 64; ++i) pad[i] = fKey[i] ^ 0x5C;
  sha::digest outer;
  outer.update(pad, 64);
  outer.update(inner, 20);
  std::memcpy(fValue, outer.finish(), 20);
  return fValue;
}

void pbkdf2_sha1(const void* password, uint64_t passwordLength, const uint8_t* salt,
                 uint64_t saltLength, uint32_t iterations, uint8_t* out, uint64_t length) {
  // Keyed once; each HMAC below starts from a copy of the keyed state.
  hmac_digest keyed;
  keyed.key(password, passwordLength);
  keyed.update(nullptr, 0);
  uint64_t made = 0;
  for (uint32_t block = 1; made < length; ++block) {
    const uint8_t index[4] = {uint8_t(block >> 24), uint8_t(block >> 16), uint8_t(block >> 8),
                              uint8_t(block)};
    hmac_digest h = keyed;
    h.update(salt, saltLength);
    h.update(index, 4);
    uint8_t u[20], acc[20];
    std::memcpy(u, h.finish(), 20);
    std::memcpy(acc, u, 20);
    for (uint32_t i = 1; i < iterations; ++i) {
      hmac_digest g = keyed;
      g.update(u, 20);
      std::memcpy(u, g.finish(), 20);
      for (int k = 0; k < 20; ++k) acc[k] ^= u[k];
    }
    const uint64_t k = std::min<uint64_t>(20, length - made);
    std::memcpy(out + made, acc, k);
    made += k;
  }
}

void aes_derive_keys(const std::string& passphrase, const uint8_t* salt, uint64_t saltLength,
                     uint8_t* encryptionKey, uint64_t encryptionLength, uint8_t* authKey,
                     uint64_t authLength, uint8_t* verifier, uint64_t verifierLength) {
  const uint64_t total = encryptionLength + authLength + verifierLength;
  basic::buffer<uint8_t> derived(total);
  pbkdf2_sha1(passphrase.data(), passphrase.size(), salt, saltLength, 1000, derived.data(), total);
  std::memcpy(encryptionKey, derived.data(), encryptionLength);
  std::memcpy(authKey, derived.data() + encryptionLength, authLength);
  std::memcpy(verifier, derived.data() + encryptionLength + authLength, verifierLength);
}

void cipher::update_keys(uint8_t b) {
  const uint32_t* t = crc::zip_table();
  fKeys[0] = (fKeys[0] >> 8) ^ t[(fKeys[0] ^ b) & 0xFF];
  fKeys[1] = (fKeys[1] + (fKeys[0] & 0xFF)) * 134775813u + 1;
  fKeys[2] = (fKeys[2] >> 8) ^ t[(fKeys[2] ^ (fKeys[1] >> 24)) & 0xFF];
}

uint8_t cipher::stream_byte() const {
  const uint32_t temp = (fKeys[2] | 2) & 0xFFFF;
  return uint8_t((temp * (temp ^ 1)) >> 8);
}

void cipher::set_key(const void* bytes, uint64_t length) {
  fKeys[0] = 0x12345678;
  fKeys[1] = 0x23456789;
  fKeys[2] = 0x34567890;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (uint64_t i = 0; i < length; ++i) update_keys(p[i]);
}

void cipher::encrypt(void* bytes, uint64_t length) {
  uint8_t* p = static_cast<uint8_t*>(bytes);
  for (uint64_t i = 0; i < length; ++i) {
    const uint8_t k = stream_byte();
    update_keys(p[i]);
    p[i] ^= k;
  }
}

void cipher::decrypt(void* bytes, uint64_t length) {
  uint8_t* p = static_cast<uint8_t*>(bytes);
  for (uint64_t i = 0; i < length; ++i) {
    p[i] ^= stream_byte();
    update_keys(p[i]);
  }
}

namespace {

std::atomic<bool> gAesInstructionsAllowed{true};

#if defined(__x86_64__) || defined(__i386__)
bool have_aes_instructions() {
  static const bool yes = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
  return yes && gAesInstructionsAllowed.load(std::memory_order_relaxed);
}

// Whole blocks of the counter mode: counter + 1, + 2, ... encrypted with the round keys and
// xored into p, eight blocks at a time. The counter is left at the last one used.
__attribute__((target("aes,sse2"))) void ctr_blocks(const uint8_t* roundKeys, int rounds,
                                                     uint8_t counter[16], uint8_t* p,
                                                     uint64_t blocks) {
  __m128i rk[15];
  for (int r = 0; r <= rounds; ++r)
    rk[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKeys + 16 * r));
  uint64_t low, high;
  std::memcpy(&low, counter, 8);
  std::memcpy(&high, counter + 8, 8);
  auto block_of = [&](uint64_t n) {
    return _mm_set_epi64x(int64_t(high), int64_t(n));
  };
  // Eight blocks in flight hide the latency of each round instruction.
  while (blocks >= 8) {
    __m128i b[8];
    for (int i = 0; i < 8; ++i) b[i] = _mm_xor_si128(block_of(low + 1 + uint64_t(i)), rk[0]);
    for (int r = 1; r < rounds; ++r)
      for (int i = 0; i < 8; ++i) b[i] = _mm_aesenc_si128(b[i], rk[r]);
    __m128i* q = reinterpret_cast<__m128i*>(p);
    for (int i = 0; i < 8; ++i) {
      b[i] = _mm_aesenclast_si128(b[i], rk[rounds]);
      _mm_storeu_si128(q + i, _mm_xor_si128(_mm_loadu_si128(q + i), b[i]));
    }
    low += 8;
    p += 128;
    blocks -= 8;
  }
  for (; blocks > 0; --blocks, p += 16) {
    __m128i b = _mm_xor_si128(block_of(++low), rk[0]);
    for (int r = 1; r < rounds; ++r) b = _mm_aesenc_si128(b, rk[r]);
    b = _mm_aesenclast_si128(b, rk[rounds]);
    __m128i* q = reinterpret_cast<__m128i*>(p);
    _mm_storeu_si128(q, _mm_xor_si128(_mm_loadu_si128(q), b));
  }
  std::memcpy(counter, &low, 8);
}
#else
bool have_aes_instructions() {
  return false;
}
void ctr_blocks(const uint8_t*, int, uint8_t*, uint8_t*, uint64_t) {}
#endif

}  // namespace

void set_aes_instructions_for_testing(bool allowed) {
  gAesInstructionsAllowed.store(allowed, std::memory_order_relaxed);
}

void aes_cipher::set_key(const void* bytes, uint64_t length) {
  std::memset(fCounter, 0, sizeof fCounter);
  fUsed = 16;
  fAes.set_key(bytes, length);
  fAes.round_key_bytes(fRoundKeys);
}

void aes_cipher::encrypt(void* bytes, uint64_t length) {
  uint8_t* p = static_cast<uint8_t*>(bytes);
  // The rest of a keystream block first, then whole blocks by the AES instructions.
  while (length > 0 && fUsed < 16) {
    *p++ ^= fKeystream[fUsed++];
    --length;
  }
  if (length >= 16 && have_aes_instructions()) {
    const uint64_t blocks = length / 16;
    ctr_blocks(fRoundKeys, fAes.rounds(), fCounter, p, blocks);
    p += blocks * 16;
    length -= blocks * 16;
  }
  for (uint64_t i = 0; i < length; ++i) {
    if (fUsed == 16) {
      for (int k = 0; k < 8 && ++fCounter[k] == 0; ++k) {
      }
      fAes.encrypt_block(fCounter, fKeystream);
      fUsed = 0;
    }
    p[i] ^= fKeystream[fUsed++];
  }
}

void random_bytes(void* out, uint64_t length) {
  uint8_t* p = static_cast<uint8_t*>(out);
  while (length > 0) {
    const ssize_t n = getrandom(p, length, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      basic::fail<basic::algorithm_exception>("cannot obtain random bytes");
    }
    p += n;
    length -= uint64_t(n);
  }
}

}  // namespace pk
