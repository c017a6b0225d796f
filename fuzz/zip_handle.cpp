// The zip reader through the handle interface: walks the directory and decodes every item to its
// end, verifying its checksum, as the project loader and the extractors do.
#include "fuzz/FuzzSupport.h"

#include "archive/handle/archive_handle.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kivo_fuzz::kMaxInput) return 0;
  const std::string path = kivo_fuzz::WriteScratch("archive.zip", data, size);
  ArchiveHandle* handle = nullptr;
  if (!zip_reader_open(path.c_str(), 0, &handle)) {
    if (handle) zip_reader_close(handle);
    return 0;
  }
  std::vector<char> buffer(65536);
  uint64_t total = 0;
  zip_item_info* item = nullptr;
  for (int n = 0; n < 100000 && zip_reader_next_item(handle, &item); ++n) {
    if (!item || !zip_reader_start_file(handle, item)) continue;
    int32_t got;
    while (total < kivo_fuzz::kMaxOutput &&
           (got = zip_reader_decode(handle, buffer.data(), static_cast<uint32_t>(buffer.size()))) > 0)
      total += static_cast<uint64_t>(got);
    if (total >= kivo_fuzz::kMaxOutput) break;
    (void)zip_reader_finish_file(handle);
  }
  zip_reader_close(handle);
  return 0;
}
