#include "archive/QK_ZipArchive.h"

#include "archive/handle/archive_handle.h"
#include "foundation/QK_Error.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace {
constexpr const char* kDomain = "QKZipArchiveError";
}

// ============================================================================================
// ArchiveRead, ArchiveWrite
// ============================================================================================

ArchiveRead::~ArchiveRead() {
  Close();
}

bool ArchiveRead::Open(const char* path) {
  Close();
  return zip_reader_open(path, 0, &fHandle);
}

void ArchiveRead::Close() {
  if (fHandle) {
    zip_reader_close(fHandle);
    fHandle = nullptr;
  }
}

ArchiveWrite::~ArchiveWrite() {
  Close();
}

bool ArchiveWrite::Open(const char* path) {
  Close();
  fClosedOk = false;
  return zip_writer_open(path, 0, 0, 0, 0, 0, &fHandle);
}

void ArchiveWrite::Close() {
  if (fHandle) {
    fClosedOk = zip_writer_close(fHandle, nullptr);
    fHandle = nullptr;
  }
}

void ArchiveWrite::Abandon() {
  if (fHandle)
    zip_writer_abandon(fHandle);
  Close();
  fClosedOk = false;
}

// ============================================================================================
// QK_ZipArchive
// ============================================================================================

QK_ZipArchive::~QK_ZipArchive() {
  Close();
}

bool QK_ZipArchive::Close() {
  bool ok = true;
  if (auto* w = dynamic_cast<ArchiveWrite*>(fAccess)) {
    w->Close();
    ok = w->Closed();
  }
  delete fAccess;
  fAccess = nullptr;
  return ok;
}

void QK_ZipArchive::Abandon() {
  if (auto* w = dynamic_cast<ArchiveWrite*>(fAccess))
    w->Abandon();
  Close();
}

bool QK_ZipArchive::Open(const char* path, QK_Error** error) {
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f)
    return QK_MakeError(error, path ? errno : ENOENT, "Failed to open zip archive", kDomain);
  bool zip = QK_IsZipFile(f);
  std::fclose(f);
  if (!zip)
    return QK_MakeError(error, -1, "file is not an archive", kDomain);
  Close();
  fAccess = new ArchiveRead();
  if (!fAccess->Open(path))
    return QK_MakeError(error, -1, "archive failed to open", kDomain);
  return true;
}

bool QK_ZipArchive::Create(const char* path, QK_Error** error) {
  Close();
  fAccess = new ArchiveWrite();
  if (!fAccess->Open(path))
    return QK_MakeError(error, -1, "failed to create an archive", kDomain);
  return true;
}

bool QK_ZipArchive::AddFile(const char* name, const void* data, uint32_t size, QK_Error** error) {
  ArchiveHandle* h = dynamic_cast<ArchiveWrite*>(fAccess) ? fAccess->Handle() : nullptr;
  if (!zip_writer_start_file(h, name))
    return QK_MakeError(error, -1, "failed to create an file in archive", kDomain);
  if (!zip_writer_encode(h, data, size))
    return QK_MakeError(error, -1, "failed to write file in archive", kDomain);
  if (!zip_writer_finish_file(h))
    return QK_MakeError(error, -1, "failed to finish file in archive", kDomain);
  return true;
}

zip_item_info* QK_ZipArchive::FindItem(const char* name, QK_Error** error) {
  if (!fAccess) {
    QK_MakeError(error, -1, "archive is not open", kDomain);
    return nullptr;
  }
  if (!name)
    return nullptr;
  ArchiveHandle* h = fAccess->Handle();
  (void)zip_reader_rewind(h);
  const std::string wanted = name;
  zip_item_info* item = nullptr;
  while (zip_reader_next_item(h, &item)) {
    // The whole name, or the part after its last "/": "preview.jpg" finds "x/preview.jpg" but
    // not "oldpreview.jpg".
    const std::string& n = item->name;
    size_t slash = n.rfind('/');
    if (n == wanted || (slash != std::string::npos && n.compare(slash + 1, std::string::npos,
                                                                wanted) == 0))
      return item;
  }
  // A damaged directory is no proof that the item is absent.
  if (zip_reader_walk_failed(h))
    QK_MakeError(error, -1, "archive is damaged", kDomain);
  return nullptr;
}

uint8_t* QK_ZipArchive::ExtractItem(const zip_item_info* item, uint64_t* count, QK_Error** error) {
  if (count)
    *count = 0;
  if (!fAccess) {
    QK_MakeError(error, -1, "archive is not open", kDomain);
    return nullptr;
  }
  if (!item) {
    QK_MakeError(error, -1, "item to extract is invalid", kDomain);
    return nullptr;
  }
  ArchiveHandle* h = fAccess->Handle();
  if (item->uncompressed_size > kQKZipArchiveItemLimit || !zip_reader_start_file(h, item)) {
    QK_MakeError(error, -1, "failed to open item", kDomain);
    return nullptr;
  }
  const uint64_t size = item->uncompressed_size;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size ? size : 1]);
  if (!buffer) {
    (void)zip_reader_finish_file(h);
    QK_MakeError(error, -1, "failed to open item", kDomain);
    return nullptr;
  }
  uint64_t done = 0;
  bool failed = false;
  while (done < size) {
    uint64_t want = size - done;
    int32_t n = zip_reader_decode(h, buffer.get() + done, uint32_t(want > (1u << 30) ? (1u << 30) : want));
    if (n < 0)
      failed = true;
    if (n <= 0)
      break;
    done += uint64_t(n);
  }
  // Finishing verifies the checksum over the whole item: a damaged item is not handed out.
  if (!zip_reader_finish_file(h) || failed || done != size) {
    QK_MakeError(error, -1, "item data is damaged", kDomain);
    return nullptr;
  }
  if (size == 0)
    return nullptr;
  if (count)
    *count = size;
  return buffer.release();
}

// ============================================================================================
// Free functions
// ============================================================================================

bool QK_IsZipFile(FILE* file) {
  if (!file)
    return false;
  uint8_t b[4];
  size_t n = std::fread(b, 1, 4, file);
  std::rewind(file);
  return n == 4 && b[0] == 0x50 && b[1] == 0x4B && b[2] == 0x03 && b[3] == 0x04;
}

uint8_t* QK_ReadArchivePreview(const char* path, uint64_t* count) {
  if (count)
    *count = 0;
  if (!path)
    return nullptr;
  QK_ZipArchive archive;
  if (!archive.Open(path, nullptr))
    return nullptr;
  zip_item_info* item = archive.FindItem("preview.jpg", nullptr);
  if (!item)
    return nullptr;
  return archive.ExtractItem(item, count, nullptr);
}
