#pragma once
// The flat interface of the archive library: one family of functions writes a new zip archive
// item by item from memory buffers, the other reads an archive item by item into memory buffers.
// Nothing inside (exceptions, worker threads, stream chains) crosses it: every function returns
// a boolean (or a count) and leaves the text of a failure in the handle.
//
// Paths and item names are UTF-8 ('/' or '\' separators in paths). A handle is used by one thread
// at a time and must be closed with the close function of its family, also when opening failed.

#include "archive/streams/stream.h"

#include <cstdint>
#include <string>

struct ArchiveHandle;

// The record of one archive item, owned by the reader handle that gave it out until the handle
// is closed.
struct zip_item_info {
  uint8_t is_file = 1;               // 0 for a directory
  uint64_t header_offset = 0;        // of the local header; all ones for a directory
  uint64_t second_offset = 0;        // 0 for a file, all ones for a directory
  nio::block<1> fork;                // the fork's data carried in memory; empty for zip
  std::string name;                  // UTF-8, '/' separators, no trailing '/'
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  uint64_t creation_time = 0;        // 100-ns ticks since 1601-01-01 UTC
  uint64_t modification_time = 0;
  uint32_t attributes = 0;           // DOS bits masked with 0x37
  uint32_t mode = 0;                 // 0640 for a file, 0750 for a directory
  uint32_t checksum = 0;             // the CRC-32 stored for the item
};

// ==== Writing ===================================================================================

// Creates the archive at path (missing folders are made; an existing file is replaced when the
// archive is closed complete, and stays as it was otherwise) and starts the writer. The five
// middle arguments are not read. *handle receives the handle also when opening fails (it then
// holds the message); false with *handle null only when no handle could be made.
[[nodiscard]] bool zip_writer_open(const char* path, int, int, int, int, int, ArchiveHandle** handle);
// Starts an item. Names are given the Windows way: a leading '\' is dropped, '/' becomes '_' and
// '\' separates folders.
[[nodiscard]] bool zip_writer_start_file(ArchiveHandle* handle, const char* name);
// Hands bytes of the item in progress to the writer; blocks while its 64 KiB pipe is full.
[[nodiscard]] bool zip_writer_encode(ArchiveHandle* handle, const void* data, uint32_t size);
// Ends the item in progress and waits until it is compressed and written.
[[nodiscard]] bool zip_writer_finish_file(ArchiveHandle* handle);
// Writes the central directory and end records, makes the archive the file when every byte of
// it went out, and destroys the handle. An item still in progress is finished and written, but
// the result is false; so is a failure to write or to put the file in place. *size (optional)
// receives the archive's size once it is the file, else 0.
bool zip_writer_close(ArchiveHandle* handle, uint64_t* size);
// Marks the archive as not wanted: zip_writer_close then drops it, and a file that was at the
// path stays as it was.
void zip_writer_abandon(ArchiveHandle* handle);

// ==== Reading ===================================================================================

// Opens the archive at path for reading and starts the walk of its directory. The middle
// argument is not read. *handle as for zip_writer_open. A file that is no archive opens; its
// first zip_reader_next_item gives false.
[[nodiscard]] bool zip_reader_open(const char* path, int, ArchiveHandle** handle);
// Starts the walk again from the first item; records given out stay valid.
[[nodiscard]] bool zip_reader_rewind(ArchiveHandle* handle);
// The next item of the directory (false at the end or when the walk failed, which
// zip_reader_walk_failed tells apart). *item (optional)
// receives the handle's record of it; an item whose name was given out before yields the record
// given out first.
[[nodiscard]] bool zip_reader_next_item(ArchiveHandle* handle, zip_item_info** item);
// Starts decoding an item; encrypted items are refused ("bad zip passphrase").
[[nodiscard]] bool zip_reader_start_file(ArchiveHandle* handle, const zip_item_info* item);
// Decodes up to size bytes into buffer: the count delivered (fewer only at the end of the item,
// 0 once it is exhausted), or -1 on failure. A size of 0 gives 0 without looking at anything.
[[nodiscard]] int32_t zip_reader_decode(ArchiveHandle* handle, void* buffer, uint32_t size);
// Reads and drops the rest of the item and verifies its checksum: false on a mismatch. The item
// is released either way, so the next item can be started.
[[nodiscard]] bool zip_reader_finish_file(ArchiveHandle* handle);
// True when the walk ended on damage (a cut or over-counted directory, an offset past the end)
// rather than at the archive's end: zip_reader_next_item then gave false and left the reason in
// the handle's message. Cleared by zip_reader_rewind.
bool zip_reader_walk_failed(ArchiveHandle* handle);
// Stops the walk, releases the records and destroys the handle.
bool zip_reader_close(ArchiveHandle* handle);

// ==== Messages ===================================================================================

// The last failure recorded in the handle, or null when there is none.
const char* zip_handle_get_message(ArchiveHandle* handle);
// Records a failure text (null is ignored).
void zip_handle_set_message(ArchiveHandle* handle, const char* text);
