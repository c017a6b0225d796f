#pragma once
// QK_DocumentWrapper reads a project from a compressed container (a zip archive holding the
// project item and an optional preview image) or from a stand-alone project file, and writes it
// in either form. Failures come back as QK_Errors of the domain "QK_DocumentWrapperError" with
// localized texts.

#include "foundation/QK_String.h"
#include "foundation/QK_StringList.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

class KivoDocWriter;
class QK_Error;

class QK_DocumentWrapper {
public:
  // Fills the document writer with the project; 0 or an error code.
  using WriteFunction = std::function<int32_t(KivoDocWriter&)>;

  QK_DocumentWrapper() = default;
  QK_DocumentWrapper(const QK_DocumentWrapper&) = delete;
  QK_DocumentWrapper& operator=(const QK_DocumentWrapper&) = delete;

  // Reads the project at path, a container (by its first four bytes) or a plain project file.
  [[nodiscard]] bool OpenProject(const char* path, QK_Error** error);
  // Reads a whole open plain project file; false without an error on a short read.
  [[nodiscard]] bool ReadProject(FILE* file, QK_Error** error);
  // Takes the first candidate item found in the container at path.
  [[nodiscard]] bool ExtractProject(const char* path, QK_Error** error);

  // Writes a container (compressed) or a stand-alone file; previewPath may be null.
  [[nodiscard]] bool Write(const char* path, bool compressed, const char* previewPath,
                           KivoDocWriter& writer, QK_Error** error, const WriteFunction& write);
  // The container is written beside path under a temporary name and replaces path only once
  // it is complete.
  [[nodiscard]] bool WriteCompressed(const char* path, const char* previewPath,
                                     KivoDocWriter& writer, QK_Error** error,
                                     const WriteFunction& write);
  // Saves to the document writer's own path; the path argument of Write is not used here.
  [[nodiscard]] bool WriteStandalone(KivoDocWriter& writer, QK_Error** error,
                                     const WriteFunction& write);

  // The project file's bytes after a successful read (owned by the wrapper).
  const uint8_t* ProjectData() const { return fProjectData.get(); }
  uint64_t ProjectLength() const { return fProjectLength; }

  QK_String projectItemName;     // the project item's name when writing a container
  QK_StringList candidateNames;  // tried in order when reading a container
  QK_String previewItemName;     // the preview item's name when writing a container

private:
  void SetProjectData(std::unique_ptr<uint8_t[]> data, uint64_t length);

  std::unique_ptr<uint8_t[]> fProjectData;
  uint64_t fProjectLength = 0;
};
