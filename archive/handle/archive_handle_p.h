#pragma once
// Inside the handle interface: the handle records, and the clock that stamps written items
// (tests fix it to get byte-exact archives).

#include "archive/files/file.h"
#include "archive/handle/archive_handle.h"
#include "archive/streams/pipe.h"
#include "archive/zip/zip_reader.h"
#include "archive/zip/zip_writer.h"
#include "base/BFileReplacement.h"

#include <map>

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
  BFileReplacement replacement;  // what file writes becomes the archive's file on close
  fs::file file;
  std::unique_ptr<sequential_output> sequential;  // over file, when it cannot seek
  std::unique_ptr<zip::writer_interface> writer;
  nio::pipe pipe{65536};
  bool in_progress = false;
  bool abandoned = false;
  generic::fork* fork = nullptr;  // the item in progress, as the writer announced it
  int32_t method = 8;
  int64_t level = 5;
};

struct ArchiveReaderHandle : ArchiveHandle {
  ArchiveReaderHandle() : ArchiveHandle(kReader) {}
  ~ArchiveReaderHandle() override;
  fs::file walk_file;  // the reader's worker walks the directory over this one
  fs::file data_file;  // items are decoded over this one, on the caller's thread
  std::unique_ptr<zip::reader_interface> reader;
  std::unique_ptr<zip::decoder_interface> decoder;
  nio::input* current = nullptr;
  std::map<std::string, std::unique_ptr<zip_item_info>> records;
  std::string walk_failure;  // why the last walk ended early; empty when it reached the end
};

// Records a failure text in a handle (never throws).
void zip_handle_record(ArchiveHandle* h, const char* text);
// True when h is a handle of the expected kind; a handle of the other kind gets the message.
bool zip_handle_check_kind(ArchiveHandle* h, uint32_t expected);

// Runs body, turning every escaping failure into the handle's message.
template <class Body>
bool zip_handle_guarded(ArchiveHandle* h, const char* unidentified, Body&& body) {
  try {
    return body();
  } catch (const basic::exception& e) {
    zip_handle_record(h, e.what());
  } catch (const std::exception& e) {
    zip_handle_record(h, e.what());
  } catch (...) {
    zip_handle_record(h, unidentified);
  }
  return false;
}
