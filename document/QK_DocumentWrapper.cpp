#include "document/QK_DocumentWrapper.h"

#include "archive/QK_ZipArchive.h"
#include "document/io/KivoDocWriter.h"
#include "foundation/QK_Error.h"
#include "foundation/Localize.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {
constexpr const char* kDomain = "QK_DocumentWrapperError";

bool fail(QK_Error** error, int32_t code, const char* keyAndDefault) {
  return QK_MakeError(error, code, Localize(keyAndDefault), kDomain);
}

// The whole content of a file, or false.
bool read_whole_file(const char* path, std::vector<uint8_t>* out) {
  FILE* f = std::fopen(path, "rb");
  if (!f)
    return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(f) : -1;
  ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out->resize(size_t(size));
    ok = std::fread(out->data(), 1, out->size(), f) == out->size();
  }
  std::fclose(f);
  return ok;
}
}  // namespace

void QK_DocumentWrapper::SetProjectData(std::unique_ptr<uint8_t[]> data, uint64_t length) {
  fProjectData = std::move(data);
  fProjectLength = length;
}

bool QK_DocumentWrapper::OpenProject(const char* path, QK_Error** error) {
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f)
    return fail(error, path ? errno : ENOENT, "/Document/Wrapper/OpenFailed=Failed to open project.");
  // A folder opens for reading here but holds no project.
  struct stat info;
  if (fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(f);
    return fail(error, EISDIR, "/Document/Wrapper/OpenFailed=Failed to open project.");
  }
  bool ok;
  if (QK_IsZipFile(f))
    ok = ExtractProject(path, error);
  else
    ok = ReadProject(f, error);
  std::fclose(f);
  return ok;
}

bool QK_DocumentWrapper::ReadProject(FILE* file, QK_Error** error) {
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0)
    size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
    return fail(error, errno, "/Document/Wrapper/ProjectReadFailed=Failed to read project.");
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size_t(size) + 1]);
  if (!data)
    return fail(error, ENOMEM, "/Document/Wrapper/ProjectReadFailed=Failed to read project.");
  size_t got = std::fread(data.get(), 1, size_t(size), file);
  SetProjectData(std::move(data), uint64_t(size));
  return got == size_t(size);
}

bool QK_DocumentWrapper::ExtractProject(const char* path, QK_Error** error) {
  QK_ZipArchive archive;
  if (!archive.Open(path, error))
    return false;
  for (int32_t i = 0; i < candidateNames.Count(); i++) {
    const QK_String& name = candidateNames[i];
    if (name.IsEmpty())
      continue;
    QK_Error* findError = nullptr;
    zip_item_info* item = archive.FindItem(name.Buffer(), &findError);
    if (findError) {
      // The directory broke off before the name turned up: the file is damaged, not empty.
      QK_DeleteError(&findError);
      return fail(error, -1, "/Document/Wrapper/Damaged=The project file is damaged.");
    }
    if (!item)
      continue;
    uint64_t count = 0;
    uint8_t* bytes = archive.ExtractItem(item, &count, nullptr);
    if (!bytes)
      return fail(error, -1, "/Document/Wrapper/ReadFailed=Failed to extract Project file.");
    SetProjectData(std::unique_ptr<uint8_t[]>(bytes), count);
    return true;
  }
  return fail(error, -1, "/Document/Wrapper/ProjectNotFound=Project file not found.");
}

bool QK_DocumentWrapper::Write(const char* path, bool compressed, const char* previewPath,
                               KivoDocWriter& writer, QK_Error** error,
                               const WriteFunction& write) {
  if (compressed)
    return WriteCompressed(path, previewPath, writer, error, write);
  return WriteStandalone(writer, error, write);
}

bool QK_DocumentWrapper::WriteCompressed(const char* path, const char* previewPath,
                                         KivoDocWriter& writer, QK_Error** error,
                                         const WriteFunction& write) {
  static const char* kFailed =
      "/Document/Wrapper/CompressedWriteFailed=Failed to write compressed project.";
  if (!path)
    return fail(error, -1, kFailed);
  // The archive replaces the file only when closed complete: a failed save leaves the old one.
  QK_ZipArchive archive;
  if (!archive.Create(path, error))
    return false;
  bool ok = true;
  if (!projectItemName.IsEmpty()) {
    int32_t code = write(writer);
    if (code != 0) {
      archive.Abandon();
      return fail(error, code, kFailed);
    }
    if (writer.Length() > 0xFFFFFFFFu) {
      ok = fail(error, -1, kFailed);
    } else {
      writer.WriteRoot([&](const char* text, size_t length) {
        ok = archive.AddFile(projectItemName.Buffer(), text, uint32_t(length), error);
      });
    }
  }
  if (ok && previewPath && !previewItemName.IsEmpty()) {
    std::vector<uint8_t> preview;
    // A preview that cannot be read is left out.
    if (read_whole_file(previewPath, &preview) && preview.size() <= 0xFFFFFFFFu)
      ok = archive.AddFile(previewItemName.Buffer(), preview.data(), uint32_t(preview.size()),
                           error);
  }
  if (!ok) {
    archive.Abandon();
    return false;
  }
  if (!archive.Close())
    return fail(error, -1, kFailed);
  return true;
}

bool QK_DocumentWrapper::WriteStandalone(KivoDocWriter& writer, QK_Error** error,
                                         const WriteFunction& write) {
  static const char* kFailed = "/Document/Wrapper/WriteFailed=Failed to write stand-alone project.";
  int32_t code = write(writer);
  if (code != 0)
    return fail(error, code, kFailed);
  if (!writer.HasDocumentPath())
    return fail(error, -6, kFailed);
  int32_t r = writer.SaveToFile(writer.DocumentPath().c_str());
  if (r != 0)
    return fail(error, r, kFailed);
  return true;
}
