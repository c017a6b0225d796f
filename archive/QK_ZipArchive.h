#pragma once
// How the program reaches archives: ArchiveRead and ArchiveWrite each hold one handle of the
// archive handle interface; QK_ZipArchive opens or creates an archive, writes whole items from
// buffers, finds items by name and extracts whole items, turning failures into QK_Errors of the
// domain "QKZipArchiveError".

#include <cstdint>
#include <cstdio>

class QK_Error;
struct ArchiveHandle;
struct zip_item_info;

class ArchiveAccess {
public:
  virtual ~ArchiveAccess() = default;
  // path: UTF-8. The handle is kept also when opening fails.
  [[nodiscard]] virtual bool Open(const char* path) = 0;
  virtual void Close() = 0;
  ArchiveHandle* Handle() const { return fHandle; }

protected:
  ArchiveHandle* fHandle = nullptr;
};

class ArchiveRead : public ArchiveAccess {
public:
  ~ArchiveRead() override;
  bool Open(const char* path) override;
  void Close() override;
};

class ArchiveWrite : public ArchiveAccess {
public:
  ~ArchiveWrite() override;
  bool Open(const char* path) override;
  // Writes the directory and end records, makes the archive the file and releases the handle.
  void Close() override;
  // Releases the handle without making the archive the file: an old file stays as it was.
  void Abandon();
  // Whether the last Close completed the archive.
  bool Closed() const { return fClosedOk; }

private:
  bool fClosedOk = false;
};

// Items larger than this are not extracted into memory.
constexpr uint64_t kQKZipArchiveItemLimit = uint64_t(1) << 30;

class QK_ZipArchive {
public:
  QK_ZipArchive() = default;
  ~QK_ZipArchive();
  QK_ZipArchive(const QK_ZipArchive&) = delete;
  QK_ZipArchive& operator=(const QK_ZipArchive&) = delete;

  // Opens an existing archive for reading: code errno and "Failed to open zip archive" when the
  // file cannot be opened, -1 and "file is not an archive" or "archive failed to open".
  [[nodiscard]] bool Open(const char* path, QK_Error** error);
  // Creates a new archive: -1 and "failed to create an archive".
  [[nodiscard]] bool Create(const char* path, QK_Error** error);
  // Writes one whole item (after Create), deflated.
  [[nodiscard]] bool AddFile(const char* name, const void* data, uint32_t size, QK_Error** error);
  // The first item in directory order whose name is `name` or ends with "/" + name; null when
  // none (no error), when the directory is damaged before such an item is found (-1, "archive is
  // damaged") or when no archive is open (-1, "archive is not open"). The record belongs to the
  // archive.
  zip_item_info* FindItem(const char* name, QK_Error** error);
  // The whole item in a new buffer (caller frees it with delete[]), *count its size. Null on
  // failure: "archive is not open", "item to extract is invalid", "failed to open item" (also for
  // items above 1 GiB), "item data is damaged" (a checksum or decoding failure); null with *count
  // 0 and no error for an empty item.
  uint8_t* ExtractItem(const zip_item_info* item, uint64_t* count, QK_Error** error);
  // Closes the archive; a new archive gets its directory and becomes the file (an old file at
  // its path stays until then). False when that failed.
  bool Close();
  // Closes a new archive without making it the file: a file that was at its path stays as it
  // was. For an archive opened for reading, the same as Close.
  void Abandon();

private:
  ArchiveAccess* fAccess = nullptr;
};

// True when the next 4 bytes of the file are a zip local header signature; the file is rewound
// to its start in every case.
bool QK_IsZipFile(FILE* file);

// The preview image ("preview.jpg") of a project container, in a new buffer (delete[]), or
// null (count 0) when there is none or anything fails.
uint8_t* QK_ReadArchivePreview(const char* path, uint64_t* count);
