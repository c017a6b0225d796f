// The zip records (PKWARE APPNOTE, with zip64) as read by the archive reader; the writer produces
// the same records. All numbers on disk are little-endian.
#pragma once

#include "archive/streams/stream.h"

#include <cstdint>
#include <string>

namespace zip {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kDescriptorSignature = 0x08074B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kSpanningMarker = 0x30304B50;  // "PK00"
constexpr uint32_t kDigitalSignature = 0x05054B50;

constexpr uint16_t kExtraZip64 = 0x0001;
constexpr uint16_t kExtraStrongEncryption = 0x0017;
constexpr uint16_t kExtraAes = 0x9901;
constexpr uint16_t kExtraName = 0xA2A2;

// Flag bits of the general purpose field.
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDescriptor = 0x0008;
constexpr uint16_t kFlagUtf8 = 0x0800;

// Host systems (high byte of "version made by").
constexpr uint8_t kHostDos = 0;
constexpr uint8_t kHostUnix = 3;

// One central or local header as read or written.
struct header {
  bool central = false;
  bool directory = false;
  uint8_t host = 0;
  uint16_t version_made_by = 20;
  uint16_t version_needed = 20;
  uint16_t flags = 0;
  uint32_t method = 0;
  uint16_t dos_time = 0;
  uint16_t dos_date = 0;
  uint64_t time = 0;         // 100-ns ticks since 1601-01-01
  uint8_t check_byte = 0;    // traditional encryption: high byte of the DOS time
  uint32_t crc = 0;
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  std::string name;          // UTF-8, '/' separators, no trailing '/'
  uint32_t disk_start = 0;
  uint16_t internal_attributes = 0;
  uint32_t external_attributes = 0;
  uint64_t local_offset = 0;
  std::string comment;
  uint32_t spanning = 0;     // markers passed over in front of the header
  std::string extra;         // the raw extra field bytes
  uint32_t encryption = 0;   // 0 none, 1 traditional, 2 AES, else a strong-encryption id
  uint16_t aes_version = 0;  // 1 AE-1, 2 AE-2
  uint32_t aes_key_length = 0;  // 16, 24 or 32
};

// What the end records give, widened to 64 bits.
struct end_group {
  uint64_t disk = 0;
  uint64_t directory_disk = 0;
  uint64_t zip64_disk = 0;
  uint64_t disks = 1;
  uint64_t disk_entries = 0;
  uint64_t total_entries = 0;
  uint64_t directory_size = 0;
  uint64_t directory_offset = 0;
  uint64_t end_offset = 0;  // where the end header was found
  std::string comment;
};

// Reads one header at the input's position (markers and signature records in front are passed
// over). Raises basic::format_exception "bad zip item header", "input is too short for zip item
// header", "zip extra data cannot be fully read", "bad zip extra data", "unknown zip strong
// encryption format", or basic::exception "input stream is too short to complete a string".
void read_header(nio::input& in, header& h);
// Interprets an extra block into h (zip64 values, AES, strong encryption, the name field). A
// field running past the block ends the block there.
void read_extra(const std::string& extra, header& h);
// Finds and reads the end records of an archive (seeking in `in`). Raises
// "cannot locate the zip end header group", "bad zip end header", "bad zip64 end locator",
// "bad zip64 end header".
end_group read_end_group(nio::input& in);

}  // namespace zip
