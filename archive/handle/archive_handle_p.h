#pragma once
// Inside the handle interface: the handle records, and the clock that stamps written items
// (tests fix it to get byte-exact archives).

#include "archive/files/file.h"
#include "archive/handle/archive_handle.h"
#include "archive/streams/pipe.h"
#include "archive/zip/zip_writer.h"

#include <memory>
#include <string>

struct ArchiveHandle {
  static constexpr uint32_t kWriter = 0x20202020;  // four blanks
  static constexpr uint32_t kReader = 0x30303030;  // four zeros
  explicit ArchiveHandle(uint32_t k) : kind(k) {}
  virtual ~ArchiveHandle() = default;
  uint32_t kind;
  std::string message = "OK";
};

// The archive output where the file cannot seek (a pipe): counts positions itself.
class sequential_output : public nio::filter_output {
public:
  using nio::filter_output::filter_output;
  uint64_t tell() override { return fOutPosition; }
  bool seek(uint64_t) override { return false; }
};

struct ArchiveWriterHandle : ArchiveHandle {
  ArchiveWriterHandle() : ArchiveHandle(kWriter) {}
  ~ArchiveWriterHandle() override;
  fs::file file;
  std::unique_ptr<sequential_output> sequential;  // over file, when it cannot seek
  std::unique_ptr<zip::writer_interface> writer;
  nio::pipe pipe{65536};
  bool in_progress = false;
  int32_t method = 8;
  int64_t level = 5;
};
