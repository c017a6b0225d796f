#include "archive/zip/zip_format.h"

#include "archive/zip/zip_text.h"

#include <cstring>
#include <vector>

namespace zip {
namespace {

[[noreturn]] void format_error(const char* message) {
  basic::fail<basic::format_exception>(message);
}

uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t le64(const unsigned char* p) { return le32(p) | uint64_t(le32(p + 4)) << 32; }

std::string read_string(nio::input& in, uint64_t n) {
  std::string s(n, '\0');
  if (n && in.read(&s[0], n) != n)
    basic::fail<basic::exception>("input stream is too short to complete a string");
  return s;
}

// The zip64 field: APPNOTE order holds only the saturated values, in order. Some writers store the
// positional layout (all of usize, csize, offset) even when fewer are saturated; a field of 24
// bytes or more that does not match the saturated count is read that way.
void read_zip64(const unsigned char* p, uint32_t size, header& h) {
  const bool u = h.uncompressed_size == 0xFFFFFFFFu;
  const bool c = h.compressed_size == 0xFFFFFFFFu;
  const bool o = h.central && h.local_offset == 0xFFFFFFFFu;
  const bool d = h.central && h.disk_start == 0xFFFFu;
  const uint32_t needed = 8 * (u + c + o) + 4 * d;
  uint32_t at = 0;
  if (size >= 24 && size != needed) {
    if (u) h.uncompressed_size = le64(p);
    if (c) h.compressed_size = le64(p + 8);
    if (o) h.local_offset = le64(p + 16);
    if (d && size >= 28) h.disk_start = le32(p + 24);
    return;
  }
  if (u && at + 8 <= size) h.uncompressed_size = le64(p + at), at += 8;
  if (c && at + 8 <= size) h.compressed_size = le64(p + at), at += 8;
  if (o && at + 8 <= size) h.local_offset = le64(p + at), at += 8;
  if (d && at + 4 <= size) h.disk_start = le32(p + at);
}

void read_name_field(const unsigned char* p, uint32_t size, header& h) {
  std::string name;
  uint32_t at = 0;
  while (size - at >= 4) {
    const uint16_t sub = le16(p + at);
    const uint16_t len = le16(p + at + 2);
    if (uint32_t(len) > size - at - 4) format_error("bad zip extra data");
    if (p[at] == 'u' && p[at + 1] == '8') name.assign(reinterpret_cast<const char*>(p + at + 4), len);
    (void)sub;
    at += 4 + len;
  }
  if (at != size) format_error("zip extra data cannot be fully read");
  h.name = name;
  while (!h.name.empty() && h.name.back() == '/') {
    h.directory = true;
    h.name.pop_back();
  }
}
}  // namespace

void read_extra(const std::string& extra, header& h) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(extra.data());
  const uint64_t n = extra.size();
  uint64_t at = 0;
  while (n - at >= 4) {
    const uint16_t id = le16(p + at);
    const uint32_t size = le16(p + at + 2);
    // A field running past its block ends the block: its values are not used.
    if (size > n - at - 4) break;
    const unsigned char* d = p + at + 4;
    switch (id) {
      case kExtraZip64:
        read_zip64(d, size, h);
        break;
      case kExtraStrongEncryption:
        if (size >= 8) {
          if (le16(d) != 2) format_error("unknown zip strong encryption format");
          if (h.flags & kFlagEncrypted) h.encryption = le16(d + 2);
        }
        break;
      case kExtraAes:
        if (size < 7) format_error("zip extra data cannot be fully read");
        h.aes_version = le16(d);
        h.aes_key_length = d[4] >= 1 && d[4] <= 3 ? 8u + 8u * d[4] : 0;
        h.method = le16(d + 5);
        break;
      case kExtraName:
        read_name_field(d, size, h);
        break;
      default:
        break;
    }
    at += 4 + size;
  }
}

void read_header(nio::input& in, header& h) {
  h = header();
  unsigned char sig[4];
  auto next_signature = [&]() -> uint32_t {
    if (in.read(sig, 4) != 4) format_error("bad zip item header");
    return le32(sig);
  };
  uint32_t s = next_signature();
  if (s == kDescriptorSignature || s == kSpanningMarker) {
    h.spanning = s;
    s = next_signature();
  }
  if (s == kDigitalSignature) {
    unsigned char len[2];
    if (in.read(len, 2) != 2) format_error("bad zip item header");
    if (nio::skip_by_reading(in, le16(len)) != le16(len)) format_error("bad zip item header");
    s = next_signature();
  }
  if (s == kCentralSignature) {
    if (h.spanning) format_error("bad zip item header");
    h.central = true;
  } else if (s != kLocalSignature) {
    format_error("bad zip item header");
  }

  unsigned char f[42];
  const uint64_t fixed = h.central ? 42 : 26;
  if (in.read(f, fixed) != fixed) format_error("bad zip item header");
  const unsigned char* p = f;
  if (h.central) {
    h.version_made_by = le16(p);
    h.host = uint8_t(h.version_made_by >> 8);
    p += 2;
  }
  h.version_needed = le16(p);
  h.flags = le16(p + 2);
  h.method = le16(p + 4);
  h.dos_time = le16(p + 6);
  h.dos_date = le16(p + 8);
  h.crc = le32(p + 10);
  h.compressed_size = le32(p + 14);
  h.uncompressed_size = le32(p + 18);
  const uint16_t nameLength = le16(p + 22);
  const uint16_t extraLength = le16(p + 24);
  uint16_t commentLength = 0;
  if (h.central) {
    commentLength = le16(p + 26);
    h.disk_start = le16(p + 28);
    h.internal_attributes = le16(p + 30);
    h.external_attributes = le32(p + 32);
    h.local_offset = le32(p + 36);
  }
  if (h.flags & kFlagEncrypted) h.encryption = h.method == 99 ? 2 : 1;
  h.time = dos_to_ticks(h.dos_date, h.dos_time);
  h.check_byte = uint8_t(h.dos_time >> 8);

  // The name: UTF-8 from Unix hosts and when the item says so (flag bit 11), else CP437.
  const std::string raw = read_string(in, nameLength);
  const bool utf8 = h.host == kHostUnix || (h.flags & kFlagUtf8);
  std::string name = utf8 ? raw : oem_to_utf8(raw);
  h.directory = (!name.empty() && name.back() == '/') ||
                (h.host == kHostDos && (h.external_attributes & 0x10));
  if (h.host != kHostUnix && name.find('/') == std::string::npos) {
    h.directory = !name.empty() && name.back() == '\\';
    name = fix_name(name);
  }
  while (!name.empty() && name.back() == '/') name.pop_back();
  h.name = name;

  h.extra.resize(extraLength);
  if (extraLength && in.read(&h.extra[0], extraLength) != extraLength)
    format_error("input is too short for zip item header");
  read_extra(h.extra, h);
  if (h.central) h.comment = read_string(in, commentLength);
}

end_group read_end_group(nio::input& in) {
  const int64_t size = in.size();
  if (size < 22) format_error("cannot locate the zip end header group");
  const uint64_t S = uint64_t(size);
  uint64_t at = S - 22;
  unsigned char b[4];
  if (!in.seek(at)) format_error("cannot locate the zip end header group");
  in.discard_pushback();
  if (in.read(b, 4) != 4 || le32(b) != kEndSignature) {
    const uint64_t W = S < 65557 ? S : 65557;
    std::vector<unsigned char> window(W);
    if (!in.seek(S - W)) format_error("cannot locate the zip end header group");
    in.discard_pushback();
    if (in.read(window.data(), W) != W) format_error("cannot locate the zip end header group");
    bool found = false;
    for (uint64_t i = W - 22 + 1; i-- > 0;) {
      if (le32(&window[i]) == kEndSignature) {
        at = S - W + i;
        found = true;
        break;
      }
    }
    if (!found) format_error("cannot locate the zip end header group");
  }
  end_group g;
  g.end_offset = at;
  unsigned char e[22];
  if (!in.seek(at)) format_error("bad zip end header");
  in.discard_pushback();
  if (in.read(e, 22) != 22 || le32(e) != kEndSignature) format_error("bad zip end header");
  g.disk = le16(e + 4);
  g.directory_disk = le16(e + 6);
  g.disk_entries = le16(e + 8);
  g.total_entries = le16(e + 10);
  g.directory_size = le32(e + 12);
  g.directory_offset = le32(e + 16);
  const uint16_t commentLength = le16(e + 20);
  for (uint16_t i = 0; i < commentLength; ++i) {
    const int c = in.get();
    if (c < 0) break;
    g.comment += char(c);
  }
  if (g.disk == 0xFFFF || g.directory_disk == 0xFFFF || g.disk_entries == 0xFFFF ||
      g.total_entries == 0xFFFF || g.directory_size == 0xFFFFFFFF ||
      g.directory_offset == 0xFFFFFFFF) {
    unsigned char l[20];
    bool located = at >= 20 && in.seek(at - 20);
    in.discard_pushback();
    located = located && in.read(l, 20) == 20 && le32(l) == kZip64LocatorSignature;
    if (!located) {
      // Counts of exactly 65,535 are genuine in archives without zip64 records (python writes
      // them so); only a saturated size or offset needs the locator.
      if (g.directory_size == 0xFFFFFFFF || g.directory_offset == 0xFFFFFFFF)
        format_error("bad zip64 end locator");
      return g;
    }
    g.zip64_disk = le32(l + 4);
    const uint64_t offset = le64(l + 8);
    g.disks = le32(l + 16);
    unsigned char z[56];
    if (!in.seek(offset)) format_error("bad zip64 end header");
    in.discard_pushback();
    if (in.read(z, 56) != 56 || le32(z) != kZip64EndSignature) format_error("bad zip64 end header");
    // Extensible data after the fixed part is not used.
    if (g.disk == 0xFFFF) g.disk = le32(z + 16);
    if (g.directory_disk == 0xFFFF) g.directory_disk = le32(z + 20);
    if (g.disk_entries == 0xFFFF) g.disk_entries = le64(z + 24);
    if (g.total_entries == 0xFFFF) g.total_entries = le64(z + 32);
    if (g.directory_size == 0xFFFFFFFF) g.directory_size = le64(z + 40);
    if (g.directory_offset == 0xFFFFFFFF) g.directory_offset = le64(z + 48);
  }
  return g;
}

}  // namespace zip
