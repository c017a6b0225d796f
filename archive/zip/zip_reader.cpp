#include "archive/zip/zip_reader.h"

#include "archive/codecs/bzip2_input.h"
#include "archive/codecs/deflate_input.h"
#include "archive/crypto/zip_crypto.h"
#include "archive/streams/digest.h"
#include "archive/zip/zip_methods.h"

#include <cstring>
#include <iterator>
#include <map>

namespace zip {
namespace {

[[noreturn]] void format_error(const char* message) {
  basic::fail<basic::format_exception>(message);
}
[[noreturn]] void digest_error() {
  basic::fail<basic::digest_exception>("digest mismatch, data is invalid");
}

std::map<uint32_t, method_factory>& method_table() {
  static std::map<uint32_t, method_factory> table;
  return table;
}

constexpr uint64_t kChunk = 65536;

// A decrypting input for data of unknown length: bytes given back are returned to the source in
// their stored (encrypted) form, so the data descriptor after the data reads as stored.
template <class K>
class returning_cipher_input : public nio::cipher_input<K> {
 public:
  using nio::cipher_input<K>::cipher_input;
  uint64_t do_read(void* destination, uint64_t count) override {
    const uint64_t n = this->fSource->read(destination, count);
    if (n) {
      // Keep the stored form of the last two reads: what is given back comes from their end.
      fOlder.swap(fLatest);
      fLatest.assign(static_cast<const char*>(destination), n);
      fReturned = 0;
      this->get_cipher().decrypt(destination, n);
    }
    return n;
  }
  void unread(const void* bytes, uint64_t count) override {
    const std::string history = fOlder + fLatest;
    if (count + fReturned > history.size()) {
      nio::input::unread(bytes, count);
      return;
    }
    fReturned += count;
    this->fSource->unread(history.data() + history.size() - fReturned, count);
  }

 private:
  std::string fOlder, fLatest;
  uint64_t fReturned = 0;
};
}  // namespace

void set_method_decoder(uint32_t method, method_factory factory) {
  if (factory)
    method_table()[method] = factory;
  else
    method_table().erase(method);
}

// ==== the walk ===================================================================================

void reader::run() {
  fInput.open();
  fEnds = read_end_group(fInput);
  if (fEnds.end_offset != 0 && fEnds.directory_size != 0) {
    if (!fInput.seek(fEnds.directory_offset)) format_error("bad zip item header");
    fInput.discard_pushback();
    header h;
    // Where each item lies: a local header and its stored data, 30 bytes at the least.
    std::map<uint64_t, uint64_t> spans;
    const uint64_t directoryEnd = fEnds.directory_offset + fEnds.directory_size;
    // The directory lies before its end record; a record reaching into it was cut short.
    if (directoryEnd < fEnds.directory_offset || directoryEnd > fEnds.end_offset)
      format_error("zip directory is cut short");
    for (uint64_t i = 0; i < fEnds.total_entries; ++i) {
      read_header(fInput, h);
      if (!h.central) format_error("bad zip item header");
      if (fInput.tell() > directoryEnd) format_error("zip directory is cut short");
      // Items sharing their bytes (as in zip bombs) are refused.
      // A saturated size without its zip64 value says nothing of the item's length.
      const uint64_t start = h.local_offset;
      const uint64_t stored = h.compressed_size == 0xFFFFFFFF ? 0 : h.compressed_size;
      const uint64_t end = start + 30 + stored;
      if (end < start) format_error("zip items overlap");
      auto next = spans.lower_bound(start);
      if ((next != spans.end() && next->first < end) ||
          (next != spans.begin() && std::prev(next)->second > start))
        format_error("zip items overlap");
      spans.emplace(start, end);
      generic::item* it;
      if (h.directory) {
        wait_go();
        it = &fDirectory;
      } else {
        if (h.name.empty() || h.name == "-") h.name = "file";
        wait_go();
        it = &fFile;
      }
      it->name = h.name;
      it->time1 = it->time2 = h.time;
      it->attributes = h.external_attributes & 0x37;
      publish(it);
      if (h.directory) continue;
      // An encrypted item without a passphrase is refused by the decoder; no request is made.
      wait_go();
      fFork.name = h.name;
      fFork.fork_type = 0;
      fFork.size = int64_t(h.uncompressed_size);
      fFork.compressed_size = int64_t(h.compressed_size);
      fFork.check = h.crc;
      fFork.locator = int64_t(h.local_offset);
      fFork.second_locator = 0;
      publish(&fFork);
    }
  }
  wait_go();
  publish(nullptr);
}

// ==== the item chain =============================================================================

struct input::chain {
  std::unique_ptr<nio::limited_input> limited;
  std::unique_ptr<nio::cipher_input<pk::cipher>> traditional;
  std::unique_ptr<nio::digest_input<pk::hmac_digest>> hmac;
  std::unique_ptr<nio::cipher_input<pk::aes_cipher>> aes;
  std::unique_ptr<nio::input> decompressor;
  std::unique_ptr<nio::digest_input<crc::zip_digest>> crc;
  bool unlimited = false;
};

input::input(nio::input* source, const std::string& passphrase, const header* central)
    : nio::filter_input(source), fPassphrase(passphrase) {
  if (central) {
    fHaveCentral = true;
    fCentral = *central;
  }
}

input::~input() = default;

void input::request_passphrase() {
  basic::fail<basic::passphrase_exception>("bad zip passphrase");
}

void input::open() {
  if (fOpen) return;
  read_header(*fSource, fHeader);
  if (fHeader.central) format_error("bad zip item header");
  header& h = fHeader;
  if (fHaveCentral) {
    h.compressed_size = fCentral.compressed_size;
    h.uncompressed_size = fCentral.uncompressed_size;
  }
  const bool descriptor = (h.flags & kFlagDescriptor) != 0;
  fSizeKnown = fHaveCentral || !descriptor || h.compressed_size != 0;
  fChain = std::make_unique<chain>();
  chain& c = *fChain;

  // Encryption headers are read raw, in front of the limited data.
  const bool encrypted = h.encryption == 1 || h.encryption == 2;
  if (encrypted && fPassphrase.empty()) request_passphrase();
  uint8_t pkHeader[12];
  uint8_t salt[16], verifier[2];
  uint64_t overhead = 0;
  if (h.encryption == 1) {
    overhead = 12;
  } else if (h.encryption == 2) {
    if (h.aes_key_length == 0) format_error("bad AES key size");
    overhead = h.aes_key_length / 2 + 2 + 10;
  }
  uint64_t limit;
  if (!descriptor || h.compressed_size != 0) {
    if (h.compressed_size < overhead) format_error("encrypted zip item is too short");
    limit = h.compressed_size - overhead;
  } else if (h.method == 8 || h.method == 9) {
    limit = nio::kNoLimit;
    c.unlimited = true;
  } else if (h.method == 0) {
    limit = h.uncompressed_size;
  } else {
    format_error("compressed_size required for non-deflate zip expansion");
  }
  // The authentication code follows the data: its place needs the compressed size.
  if (h.encryption == 2 && c.unlimited) format_error("zip AES item needs its compressed size");
  if (h.encryption == 1) {
    if (fSource->read(pkHeader, 12) != 12) format_error("encrypted zip item is too short");
  } else if (h.encryption == 2) {
    const uint64_t saltLength = h.aes_key_length / 2;
    if (fSource->read(salt, saltLength) != saltLength || fSource->read(verifier, 2) != 2)
      format_error("encrypted zip item is too short");
  }

  c.limited = std::make_unique<nio::limited_input>(fSource, limit);
  c.limited->open();
  nio::input* top = c.limited.get();

  if (h.encryption == 1) {
    if (c.unlimited)
      c.traditional = std::make_unique<returning_cipher_input<pk::cipher>>(top);
    else
      c.traditional = std::make_unique<nio::cipher_input<pk::cipher>>(top);
    pk::cipher& k = c.traditional->get_cipher();
    for (;;) {
      uint8_t copy[12];
      std::memcpy(copy, pkHeader, 12);
      k.set_key(fPassphrase.data(), fPassphrase.size());
      k.decrypt(copy, 12);
      const uint8_t check = descriptor ? h.check_byte : uint8_t(h.crc >> 24);
      if (copy[11] == check) break;
      request_passphrase();
    }
    top = c.traditional.get();
  } else if (h.encryption == 2) {
    uint8_t encKey[32], authKey[32], derived[2];
    const uint64_t kl = h.aes_key_length;
    for (;;) {
      pk::aes_derive_keys(fPassphrase, salt, kl / 2, encKey, kl, authKey, kl, derived, 2);
      if (std::memcmp(derived, verifier, 2) == 0) break;
      request_passphrase();
    }
    c.hmac = std::make_unique<nio::digest_input<pk::hmac_digest>>(top);
    c.hmac->open();
    c.hmac->get_digest().key(authKey, kl);
    c.aes = std::make_unique<nio::cipher_input<pk::aes_cipher>>(c.hmac.get());
    c.aes->get_cipher().set_key(encKey, kl);
    top = c.aes.get();
  }

  switch (h.method) {
    case 0:
      break;
    case 8:
      c.decompressor = std::make_unique<deflate::input>(top, 15);
      break;
    case 9:
      c.decompressor = std::make_unique<deflate::input>(top, 16);
      break;
    case 12:
      c.decompressor = std::make_unique<bzip2::input>(top);
      break;
    default: {
      auto it = method_table().find(h.method);
      if (it == method_table().end()) format_error("unsupported zip compression method");
      c.decompressor = it->second(top, h);
      if (!c.decompressor) format_error("unsupported zip compression method");
    }
  }
  if (c.decompressor) {
    c.decompressor->open();
    top = c.decompressor.get();
  }
  c.crc = std::make_unique<nio::digest_input<crc::zip_digest>>(top);
  c.crc->open();
  fTop = c.crc.get();
  fDelivered = 0;
  fOpen = true;
}

uint64_t input::do_read(void* destination, uint64_t count) {
  if (!fOpen || count == 0) return 0;
  if (fSizeKnown) {
    const uint64_t left = fHeader.uncompressed_size - fDelivered;
    if (count > left) count = left;
    if (count == 0) return 0;
  }
  const uint64_t n = fTop->read(destination, count);
  fDelivered += n;
  fPosition += n;
  return n;
}

void input::close() {
  if (!fOpen) return;
  fOpen = false;
  chain& c = *fChain;
  header& h = fHeader;
  // The rest of the data, never more than the item's size.
  basic::buffer<char> scratch(kChunk);
  for (;;) {
    uint64_t want = kChunk;
    if (fSizeKnown) want = std::min<uint64_t>(want, h.uncompressed_size - fDelivered);
    if (want == 0) break;
    const uint64_t n = fTop->read(scratch.data(), want);
    fDelivered += n;
    if (n < want) break;
  }
  bool sizeMismatch = false;
  if (fSizeKnown) {
    char extra;
    sizeMismatch = fDelivered != h.uncompressed_size || fTop->read(&extra, 1) != 0;
  }
  if (c.decompressor) c.decompressor->close();

  if (c.hmac) {
    // Everything stored is authenticated, also what the decompressor left unread.
    nio::skip_by_reading(*c.hmac, nio::kNoLimit);
    uint8_t code[10];
    if (fSource->read(code, 10) != 10) digest_error();
    c.hmac->close();
    if (std::memcmp(code, c.hmac->digest_value(), 10) != 0) digest_error();
  }

  bool haveDescriptor = false;
  uint32_t descriptorCrc = 0;
  if (h.flags & kFlagDescriptor) {
    nio::input* raw = c.limited.get();
    if (c.unlimited) {
      // The decryption layer returned what the decompressor read beyond the data in its stored
      // form, so the descriptor is read as stored.
    } else {
      nio::skip_by_reading(*c.limited, nio::kNoLimit);
      raw = fSource;
    }
    unsigned char first[4];
    if (raw->read(first, 4) != 4)
      format_error("unexpected end of input in zip::read_data_descriptor");
    uint32_t v = uint32_t(first[0]) | uint32_t(first[1]) << 8 | uint32_t(first[2]) << 16 |
                 uint32_t(first[3]) << 24;
    if (v != kDescriptorSignature) raw->unread(first, 4);
    descriptorCrc = nio::read_u32le(*raw);
    nio::read_u32le(*raw);
    nio::read_u32le(*raw);
    haveDescriptor = true;
  }
  (void)haveDescriptor;

  if (!(h.encryption == 2 && h.aes_version == 2)) {
    c.crc->close();
    const uint32_t computed = c.crc->get_digest().result();
    const uint32_t expected = fHaveCentral ? fCentral.crc : h.crc;
    if (computed != expected && computed != descriptorCrc) digest_error();
  }
  if (sizeMismatch) digest_error();
}

// ==== decoder ====================================================================================

decoder::decoder(nio::input* source) : generic::decoder(source) {
  // Every decoder knows every method; registering here also orders the method table's one-time
  // filling before any look-up on this thread.
  register_extra_methods();
  fInput.open();
}

decoder::~decoder() = default;

nio::input* decoder::open_item(int64_t locator) { return open_with(locator, nullptr); }

nio::input* decoder::open_item(int64_t locator, uint64_t compressedSize,
                               uint64_t uncompressedSize, uint32_t crc) {
  header central;
  central.central = true;
  central.compressed_size = compressedSize;
  central.uncompressed_size = uncompressedSize;
  central.crc = crc;
  return open_with(locator, &central);
}

nio::input* decoder::open_with(int64_t locator, const header* central) {
  fItem.reset();
  // Bytes a previous item gave back are dropped first, so the position compared by seek is real.
  fInput.discard_pushback();
  if (locator < 0 || !fInput.seek(uint64_t(locator)))
    format_error("zip decoder cannot seek within the archive");
  auto item = std::make_unique<input>(&fInput, passphrase, central);
  item->open();
  fItem = std::move(item);
  return fItem.get();
}

void decoder::close_item() {
  if (fItem) fItem->close();
}

}  // namespace zip
