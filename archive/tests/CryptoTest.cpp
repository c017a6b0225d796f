// SHA-1, HMAC-SHA1, PBKDF2 and AES against python's hashlib/hmac, FIPS-197 and openssl.
#include "archive/crypto/zip_crypto.h"
#include "archive/tests/TestSupport.h"

#include <catch2/catch.hpp>

#include <map>
#include <sstream>

namespace {
std::string hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += d[p[i] >> 4], s += d[p[i] & 15];
  return s;
}
std::string unhex(const std::string& h) {
  std::string s;
  for (size_t i = 0; i + 1 < h.size(); i += 2) s += char(std::stoi(h.substr(i, 2), nullptr, 16));
  return s;
}
// Runs a python script that prints "name hex" lines; returns them as a map.
std::map<std::string, std::string> python_values(const std::string& dir, const std::string& py) {
  archive_test::write_file(dir + "/v.py", py);
  REQUIRE(archive_test::shell("python3 '" + dir + "/v.py' > '" + dir + "/v.txt'"));
  std::istringstream in(archive_test::read_file(dir + "/v.txt"));
  std::map<std::string, std::string> m;
  std::string k, v;
  while (in >> k >> v) m[k] = v;
  return m;
}
// The message m_i: i bytes of a fixed pattern.
std::string message(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char((i * 7 + 3) & 0xFF);
  return s;
}
}  // namespace

TEST_CASE("SHA-1, HMAC and PBKDF2 agree with python", "[archive][crypto]") {
  const std::string dir = archive_test::scratch_dir("crypto");
  auto values = python_values(dir, R"PY(
import hashlib, hmac
def msg(n): return bytes((i * 7 + 3) & 0xFF for i in range(n))
for n in (0, 1, 55, 56, 63, 64, 65, 1000):
    print('sha%d' % n, hashlib.sha1(msg(n)).hexdigest())
for k in (0, 20, 64, 65, 100):
    print('hmac%d' % k, hmac.new(msg(k), msg(300), hashlib.sha1).hexdigest())
print('pbkdf2', hashlib.pbkdf2_hmac('sha1', b'secret pass', bytes(range(16)), 1000, 66).hex())
print('pbkdf2long', hashlib.pbkdf2_hmac('sha1', msg(80), b'salt', 1000, 34).hex())
)PY");
  for (size_t n : {0, 1, 55, 56, 63, 64, 65, 1000}) {
    sha::digest d;
    const std::string m = message(n);
    // Fed in two pieces to cross the block buffer.
    d.update(m.data(), n / 3);
    d.update(m.data() + n / 3, n - n / 3);
    CHECK(hex(d.finish(), 20) == values["sha" + std::to_string(n)]);
  }
  for (size_t k : {0, 20, 64, 65, 100}) {
    pk::hmac_digest h;
    const std::string key = message(k), m = message(300);
    h.key(key.data(), k / 2);
    h.key(key.data() + k / 2, k - k / 2);
    h.update(m.data(), m.size());
    CHECK(hex(h.finish(), 20) == values["hmac" + std::to_string(k)]);
    CHECK_THROWS_WITH(h.key("x", 1), "HMAC key input attempted in data mode");
  }
  // The derived length of a 256-bit key: 66 bytes, four blocks, the last cut to 6.
  uint8_t salt[16];
  for (int i = 0; i < 16; ++i) salt[i] = uint8_t(i);
  uint8_t enc[32], auth[32], ver[2];
  pk::aes_derive_keys("secret pass", salt, 16, enc, 32, auth, 32, ver, 2);
  CHECK(hex(enc, 32) + hex(auth, 32) + hex(ver, 2) == values["pbkdf2"]);
  uint8_t out[34];
  const std::string longPass = message(80);
  pk::pbkdf2_sha1(longPass.data(), 80, reinterpret_cast<const uint8_t*>("salt"), 4, 1000, out, 34);
  CHECK(hex(out, 34) == values["pbkdf2long"]);
}

TEST_CASE("AES blocks match FIPS-197 and decrypt back", "[archive][crypto]") {
  const struct {
    const char* key;
    const char* cipher;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const auto& c : cases) {
    rijndael::cipher aes;
    const std::string key = unhex(c.key);
    aes.set_key(key.data(), key.size());
    std::string block = unhex("00112233445566778899aabbccddeeff");
    aes.encrypt(&block[0], 16);
    CHECK(hex(reinterpret_cast<const uint8_t*>(block.data()), 16) == c.cipher);
    aes.decrypt(&block[0], 16);
    CHECK(hex(reinterpret_cast<const uint8_t*>(block.data()), 16) ==
          "00112233445566778899aabbccddeeff");
  }
  rijndael::cipher aes;
  CHECK_THROWS_WITH(aes.set_key("0123456789", 10), "rijndael key size must be 128, 192 or 256 bits");
  aes.set_key("0123456789abcdef", 16);
  char odd[20] = {};
  CHECK_THROWS_WITH(aes.encrypt(odd, 20), "rijndael must have a multiple of block size");
}

TEST_CASE("the WinZip counter mode matches openssl on little-endian counters",
          "[archive][crypto]") {
  const std::string dir = archive_test::scratch_dir("ctr");
  // 300 counter blocks 1, 2, ... as little-endian numbers, encrypted by openssl in ECB mode.
  std::string counters;
  for (uint32_t i = 1; i <= 300; ++i) {
    std::string b(16, '\0');
    b[0] = char(i & 0xFF), b[1] = char(i >> 8);
    counters += b;
  }
  archive_test::write_file(dir + "/ctr", counters);
  const std::string key32 = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
  // The processor's AES instructions (where it has them) and the table code alike.
  struct restore {
    ~restore() { pk::set_aes_instructions_for_testing(true); }
  } guard;
  for (size_t keyLength : {size_t(16), size_t(24), size_t(32)}) {
    const std::string key = key32.substr(0, 2 * keyLength);
    const std::string bits = std::to_string(keyLength * 8);
    REQUIRE(archive_test::shell("openssl enc -aes-" + bits + "-ecb -nopad -K " + key + " -in '" +
                                dir + "/ctr' -out '" + dir + "/ks'"));
    const std::string keystream = archive_test::read_file(dir + "/ks");
    REQUIRE(keystream.size() == counters.size());
    for (bool instructions : {true, false}) {
      pk::set_aes_instructions_for_testing(instructions);
      for (size_t piece : {size_t(1), size_t(7), size_t(40), size_t(4096)}) {
        INFO(bits << "-bit key, AES instructions " << instructions << ", pieces of " << piece);
        pk::aes_cipher c;
        const std::string k = unhex(key);
        c.set_key(k.data(), k.size());
        std::string data(keystream.size(), '\0');
        for (size_t at = 0; at < data.size(); at += piece)
          c.encrypt(&data[at], std::min(piece, data.size() - at));
        CHECK(data == keystream);
      }
    }
  }
}

TEST_CASE("the traditional cipher decrypts what it encrypts, keyed alike", "[archive][crypto]") {
  const std::string plain = archive_test::sample_data(3000, 9);
  pk::cipher enc, dec, wrong;
  enc.set_key("pw", 2);
  dec.set_key("pw", 2);
  wrong.set_key("pX", 2);
  std::string data = plain;
  enc.encrypt(&data[0], data.size());
  CHECK(data != plain);
  std::string other = data;
  wrong.decrypt(&other[0], other.size());
  CHECK(other != plain);
  dec.decrypt(&data[0], 1000);
  dec.decrypt(&data[1000], 2000);
  CHECK(data == plain);
  // Random bytes differ between calls.
  uint8_t a[16], b[16];
  pk::random_bytes(a, 16);
  pk::random_bytes(b, 16);
  CHECK(std::memcmp(a, b, 16) != 0);
}
