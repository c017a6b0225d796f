#include "archive/zip/zip_writer.h"

#include "archive/codecs/bzip2_output.h"
#include "archive/codecs/deflate_output.h"
#include "archive/codecs/ppmd_streams.h"
#include "archive/crypto/zip_crypto.h"
#include "archive/streams/digest.h"
#include "archive/zip/zip_text.h"

#include <atomic>


namespace zip {

namespace {
constexpr uint64_t kSat32 = 0xFFFFFFFFu;
std::atomic<uint64_t> gLocalLimit{kSat32};

void put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
void put64(std::string& s, uint64_t v) {
  put32(s, uint32_t(v));
  put32(s, uint32_t(v >> 32));
}
uint32_t sat32(uint64_t v) {
  return v >= kSat32 ? uint32_t(kSat32) : uint32_t(v);
}

bool has_high_bytes(const std::string& s) {
  for (char c : s)
    if (uint8_t(c) >= 0x80)
      return true;
  return false;
}
}  // namespace

void set_local_limit_for_testing(uint64_t limit) {
  gLocalLimit = limit ? limit : kSat32;
}

// ============================================================================================
// output - the encoding chain of one item
// ============================================================================================

struct output::layers {
  std::unique_ptr<nio::cipher_output<pk::cipher>> traditional;
  std::unique_ptr<nio::digest_output<pk::hmac_digest>> hmac;
  std::unique_ptr<nio::cipher_output<pk::aes_cipher>> aes;
  std::unique_ptr<deflate::output> deflate;
  std::unique_ptr<bzip2::output> bzip2;
  std::unique_ptr<ppmdi::output> ppmd;
  std::unique_ptr<nio::digest_output<crc::zip_digest>> crc;
  nio::output* compressor = nullptr;  // the layer the compressor writes to
};

output::output(nio::output* raw, header* e, const std::string& passphrase, int32_t parameter,
               int64_t level)
    : nio::filter_output(raw), fRaw(raw), fEntry(e), fPassphrase(passphrase),
      fParameter(parameter), fLevel(level) {}

output::~output() {
  // An item given up half-way: stop the compressor's worker without raising.
  if (fLayers && fLayers->deflate)
    fLayers->deflate->abandon();
  if (fLayers && fLayers->ppmd)
    fLayers->ppmd->abandon();
}

void output::open() {
  fLayers = std::make_unique<layers>();
  layers& L = *fLayers;
  if (fEntry->method == uint32_t(-1))
    fEntry->method = 8;
  fStart = fRaw->tell();
  fCount = 0;
  nio::output* below = fRaw;
  uint32_t dos = ticks_to_dos(fEntry->time);
  if (fEntry->encryption == 1) {
    fEntry->flags |= 8;
    L.traditional = std::make_unique<nio::cipher_output<pk::cipher>>(fRaw);
    L.traditional->get_cipher().set_key(fPassphrase.data(), fPassphrase.size());
    // The header's random bytes and the AES salt come from the system: a predictable salt or
    // header weakens the cipher.
    uint8_t header[12];
    pk::random_bytes(header, 11);
    header[11] = uint8_t((dos >> 8) & 0xFF);
    L.traditional->write(header, 12);
    below = L.traditional.get();
  } else if (fEntry->encryption == 2) {
    const int keyLength = int(fEntry->aes_key_length);
    uint8_t salt[16], key[32], auth[32], verifier[2];
    pk::random_bytes(salt, uint64_t(keyLength / 2));
    pk::aes_derive_keys(fPassphrase, salt, uint64_t(keyLength / 2), key, uint64_t(keyLength), auth,
                        uint64_t(keyLength), verifier, 2);
    fRaw->write(salt, uint64_t(keyLength / 2));
    fRaw->write(verifier, 2);
    L.hmac = std::make_unique<nio::digest_output<pk::hmac_digest>>(fRaw);
    L.hmac->open();
    L.hmac->get_digest().key(auth, uint64_t(keyLength));
    L.aes = std::make_unique<nio::cipher_output<pk::aes_cipher>>(L.hmac.get());
    L.aes->get_cipher().set_key(key, uint64_t(keyLength));
    below = L.aes.get();
  }
  switch (fEntry->method) {
    case 0:
      L.compressor = below;
      break;
    case 8:
    case 9:
      L.deflate = std::make_unique<deflate::output>(below, fEntry->method == 8 ? 15 : 16,
                                                    int(fLevel));
      L.deflate->open();
      L.compressor = L.deflate.get();
      break;
    case 12:
      L.bzip2 = std::make_unique<bzip2::output>(below, int(fLevel));
      L.bzip2->open();
      L.compressor = L.bzip2.get();
      break;
    case 98:
      L.ppmd = std::make_unique<ppmdi::output>(below, fParameter, int(fLevel));
      L.ppmd->open();
      L.compressor = L.ppmd.get();
      break;
    default:
      basic::fail<basic::format_exception>("unsupported zip compression method");
  }
  L.crc = std::make_unique<nio::digest_output<crc::zip_digest>>(L.compressor);
  L.crc->open();
}

void output::write(const void* bytes, uint64_t count) {
  fLayers->crc->write(bytes, count);
  fCount += count;
  fOutPosition += count;
}

void output::flush() {
  if (fLayers && fLayers->compressor != fRaw)
    fLayers->compressor->flush();
}

void output::close() {
  layers& L = *fLayers;
  L.crc->close();
  if (L.deflate)
    L.deflate->close();
  if (L.bzip2)
    L.bzip2->close();
  if (L.ppmd)
    L.ppmd->close();
  if (fEntry->encryption == 2) {
    L.hmac->close();
    fRaw->write(L.hmac->digest_value(), 10);
  }
  fEntry->crc = fEntry->encryption == 2 ? 0 : L.crc->get_digest().result();
  fEntry->uncompressed_size = fCount;
  fEntry->compressed_size = fRaw->tell() - fStart;
  if (fEntry->flags & 8) {
    if (fEntry->compressed_size >= kSat32 || fEntry->uncompressed_size >= kSat32)
      basic::fail<basic::format_exception>("zip item is too large for a data descriptor");
    std::string d;
    put32(d, 0x08074B50);
    put32(d, fEntry->crc);
    put32(d, uint32_t(fEntry->compressed_size));
    put32(d, uint32_t(fEntry->uncompressed_size));
    fRaw->write(d.data(), d.size());
  }
  fLayers.reset();
}

// ============================================================================================
// writer - headers and records
// ============================================================================================

writer::writer(nio::output* target) : generic::writer(target) {}

static std::string stored_name(const header& e) {
  std::string oem = utf8_to_oem(e.name);
  if (e.directory)
    oem += '/';
  return oem;
}

// The extra block: zip64 (only the saturated values, in the APPNOTE's order), the UTF-8 name for
// names outside ASCII, and the AES field.
static std::string extra_block(const header& e, bool central) {
  std::string x;
  std::string z;
  if (central) {
    if (e.uncompressed_size >= kSat32)
      put64(z, e.uncompressed_size);
    if (e.compressed_size >= kSat32)
      put64(z, e.compressed_size);
    if (e.local_offset >= kSat32)
      put64(z, e.local_offset);
  } else if (e.uncompressed_size >= kSat32 || e.compressed_size >= kSat32) {
    // A local zip64 field holds both sizes.
    put64(z, e.uncompressed_size);
    put64(z, e.compressed_size);
  }
  if (!z.empty()) {
    put16(x, 0x0001);
    put16(x, uint32_t(z.size()));
    x += z;
  }
  if (has_high_bytes(e.name)) {
    put16(x, 0xA2A2);
    put16(x, uint32_t(e.name.size() + 4));
    x += "u8";
    put16(x, uint32_t(e.name.size()));
    x += e.name;
  }
  if (e.encryption == 2) {
    int strength = e.aes_key_length == 16 ? 1 : e.aes_key_length == 24 ? 2 : 3;
    put16(x, 0x9901);
    put16(x, 7);
    put16(x, 2);
    x += "AE";
    x += char(strength);
    put16(x, uint32_t(e.method));
  }
  if (x.size() >= 65536)
    basic::fail<basic::format_exception>("zip extra data is too long");
  return x;
}

static uint32_t version_needed(const header& e, bool zip64) {
  return zip64 ? 45 : e.method == 9 ? 21 : 20;
}

void writer::write_local_header(const header& e) {
  std::string name = stored_name(e);
  if (name.size() >= 65536)
    basic::fail<basic::format_exception>("zip item name is too long");
  std::string extra = extra_block(e, false);
  bool zip64 = e.uncompressed_size >= kSat32 || e.compressed_size >= kSat32;
  uint32_t dos = ticks_to_dos(e.time);
  std::string h;
  put32(h, 0x04034B50);
  put16(h, version_needed(e, zip64));
  put16(h, e.flags);
  put16(h, uint32_t(e.encryption == 2 ? 99 : e.method));
  put16(h, dos & 0xFFFF);
  put16(h, dos >> 16);
  put32(h, e.crc);
  put32(h, sat32(e.compressed_size));
  put32(h, sat32(e.uncompressed_size));
  put16(h, uint32_t(name.size()));
  put16(h, uint32_t(extra.size()));
  h += name;
  h += extra;
  fOutput.write(h.data(), h.size());
}

void writer::write_central_header(const header& e) {
  std::string name = stored_name(e);
  std::string extra = extra_block(e, true);
  bool zip64 = e.uncompressed_size >= kSat32 || e.compressed_size >= kSat32 || e.local_offset >= kSat32;
  uint32_t dos = ticks_to_dos(e.time);
  std::string h;
  put32(h, 0x02014B50);
  put16(h, version_needed(e, zip64));  // version made by, host 0 (MS-DOS)
  put16(h, version_needed(e, zip64));
  put16(h, e.flags);
  put16(h, uint32_t(e.encryption == 2 ? 99 : e.method));
  put16(h, dos & 0xFFFF);
  put16(h, dos >> 16);
  put32(h, e.crc);
  put32(h, sat32(e.compressed_size));
  put32(h, sat32(e.uncompressed_size));
  put16(h, uint32_t(name.size()));
  put16(h, uint32_t(extra.size()));
  put16(h, 0);  // comment length
  put16(h, 0);  // disk number start
  put16(h, 0);  // internal attributes
  put32(h, e.external_attributes);
  put32(h, sat32(e.local_offset));
  h += name;
  h += extra;
  fOutput.write(h.data(), h.size());
}

void writer::write_end_records(uint64_t count, uint64_t dirStart, uint64_t dirSize) {
  std::string h;
  if (count >= 0xFFFF || dirSize >= kSat32 || dirStart >= kSat32) {
    uint64_t zip64End = fOutput.tell();
    put32(h, 0x06064B50);
    put64(h, 44);
    put16(h, 45);
    put16(h, 45);
    put32(h, 0);
    put32(h, 0);
    put64(h, count);
    put64(h, count);
    put64(h, dirSize);
    put64(h, dirStart);
    put32(h, 0x07064B50);
    put32(h, 0);
    put64(h, zip64End);
    put32(h, 1);
  }
  put32(h, 0x06054B50);
  put16(h, 0);
  put16(h, 0);
  put16(h, count >= 0xFFFF ? 0xFFFF : uint32_t(count));
  put16(h, count >= 0xFFFF ? 0xFFFF : uint32_t(count));
  put32(h, sat32(dirSize));
  put32(h, sat32(dirStart));
  put16(h, 0);
  fOutput.write(h.data(), h.size());
}

// ============================================================================================
// writer - the worker
// ============================================================================================

void writer::write_item(const generic::item& it, bool seekable) {
  header e;
  e.name = it.name;
  e.time = it.time2;
  e.external_attributes = it.attributes & 0x37;
  e.local_offset = fOutput.tell();
  if (it.as_directory()) {
    e.directory = true;
    write_local_header(e);
    fHeaders.push_back(e);
    return;
  }
  generic::fork* f = pending_fork(it.name, 0);
  if (!f)
    return;  // a file without data is left out
  if (!seekable)
    e.flags |= 8;
  e.uncompressed_size = f->size < 0 ? 0 : uint64_t(f->size);
  e.method = f->size == 0 ? 0 : (fCompression.method == -1 ? 8 : fCompression.method);
  if (fEncryption.methods.size() > 1)
    basic::fail<basic::format_exception>("multiple encryption is not available");
  if (fEncryption.methods.size() == 1) {
    const encryption_method& m = fEncryption.methods[0];
    e.encryption = uint32_t(m.kind);
    e.flags |= 1;
    if (m.kind == 2) {
      if (m.key_length != 16 && m.key_length != 24 && m.key_length != 32)
        basic::fail<basic::format_exception>("bad AES key size");
      e.aes_key_length = uint32_t(m.key_length);
    }
  }
  if (e.encryption == 1)
    e.flags |= 8;
  // Whether the local header as first written carries a zip64 field.
  bool localZip64 = e.uncompressed_size >= kSat32;
  {
    // With a data descriptor the local header's CRC and sizes are zero (APPNOTE 4.4.4): tools
    // compare them with the central directory otherwise.
    header first = e;
    if (first.flags & 8) {
      first.uncompressed_size = 0;
      localZip64 = false;
    }
    write_local_header(first);
  }

  publish(f);
  yield();  // the owner attaches the fork's input
  nio::input* in = f->input;
  try {
    output item(&fOutput, &e, fEncryption.passphrase, fCompression.parameter, fCompression.level);
    item.open();
    if (in) {
      // The announced size only chooses the method: the data runs to the input's end.
      std::vector<char> chunk(65536);
      for (;;) {
        uint64_t got = in->read(chunk.data(), chunk.size());
        item.write(chunk.data(), got);
        if (got < chunk.size())
          break;
      }
    }
    item.close();
  } catch (...) {
    // The owner may be blocked handing data to the fork's input: release it.
    if (in)
      in->abandon();
    throw;
  }
  if (seekable) {
    // The local header is rewritten in place and must keep its length. An item that outgrew it
    // is dropped: the archive is cut back to where the item began, so the items before it and
    // those after it stay readable, and the owner learns of it when the item is complete.
    const bool zip64 = e.uncompressed_size >= gLocalLimit || e.compressed_size >= gLocalLimit;
    if (zip64 && !localZip64) {
      if (!fOutput.seek(e.local_offset) || !fOutput.truncate(e.local_offset))
        basic::fail<basic::format_exception>("zip item has outgrown its local header");
      f->failure = "zip item has outgrown its local header";
      publish(f);
      yield();
      return;
    }
  }
  publish(f);
  yield();  // the item is complete
  if (seekable) {
    uint64_t end = fOutput.tell();
    fOutput.seek(e.local_offset);
    write_local_header(e);
    fOutput.seek(end);
  }
  fHeaders.push_back(e);
}

void writer::run() {
  publish(nullptr);
  yield();  // wait to be released
  fHeaders.clear();
  fOutput.open();
  const bool seekable = fOutput.seek(fOutput.tell());
  for (size_t i = 0; i < pending_items().size(); i++)
    write_item(*pending_items()[i], seekable);
  uint64_t dirStart = fOutput.tell();
  for (const header& e : fHeaders)
    write_central_header(e);
  write_end_records(fHeaders.size(), dirStart, fOutput.tell() - dirStart);
  fOutput.flush();
  fTarget->flush_all();
  publish(nullptr);
  yield();
}

}  // namespace zip
