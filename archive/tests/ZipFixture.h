// Walking and decoding whole archives through the zip reader and decoder, for the zip tests.
#pragma once

#include "archive/files/file.h"
#include "archive/zip/zip_reader.h"

#include <map>
#include <string>
#include <vector>

namespace archive_test {

struct zip_entry {
  std::string name;
  bool directory = false;
  uint64_t compressed = 0, uncompressed = 0;
  uint32_t crc = 0;
  int64_t offset = -1;
  uint32_t attributes = 0;
  uint64_t time = 0;
};

// Walks the central directory; the walk's stored error is raised at the end.
std::vector<zip_entry> walk_zip(const std::string& path);
// Decodes one file item with the central record's sizes.
std::string decode_zip_item(const std::string& path, const zip_entry& e,
                            const std::string& passphrase = "");
// True when wrong passphrases never give data and are refused with "bad zip passphrase".
bool refuses_wrong_passphrases(const std::string& path, const zip_entry& e);
// What python's zipfile says of an archive: name -> {compress_size, file_size, CRC, offset}.
struct python_entry {
  uint64_t compressed, uncompressed, offset;
  uint32_t crc;
  bool directory;
};
std::map<std::string, python_entry> python_infolist(const std::string& path);

}  // namespace archive_test
