#pragma once
// The flat interface of the archive library: one family of functions writes a new zip archive
// item by item from memory buffers, the other reads an archive item by item into memory buffers.
// Nothing inside (exceptions, worker threads, stream chains) crosses it: every function returns
// a boolean (or a count) and leaves the text of a failure in the handle.
//
// Paths and item names are UTF-8 ('/' or '\' separators in paths). A handle is used by one thread
// at a time and must be closed with the close function of its family, also when opening failed.

#include <cstdint>

struct ArchiveHandle;

// The record of one archive item, owned by the reader handle that gave it out until the handle
// is closed.
struct zip_item_info;

// ==== Writing ===================================================================================

// Creates the archive at path (missing folders are made, an existing file is replaced) and
// starts the writer. The five middle arguments are not read. *handle receives the handle also
// when opening fails (it then holds the message); false with *handle null only when no handle
// could be made.
[[nodiscard]] bool zip_writer_open(const char* path, int, int, int, int, int, ArchiveHandle** handle);
// Starts an item. Names are given the Windows way: a leading '\' is dropped, '/' becomes '_' and
// '\' separates folders.
[[nodiscard]] bool zip_writer_start_file(ArchiveHandle* handle, const char* name);
// Hands bytes of the item in progress to the writer; blocks while its 64 KiB pipe is full.
[[nodiscard]] bool zip_writer_encode(ArchiveHandle* handle, const void* data, uint32_t size);
// Ends the item in progress and waits until it is compressed and written.
[[nodiscard]] bool zip_writer_finish_file(ArchiveHandle* handle);
// Writes the central directory and end records and destroys the handle. An item still in
// progress is finished and written, but the result is false. *size (optional) receives the
// archive's size on success, else 0.
bool zip_writer_close(ArchiveHandle* handle, uint64_t* size);

// ==== Messages ===================================================================================

// The last failure recorded in the handle, or null when there is none.
const char* zip_handle_get_message(ArchiveHandle* handle);
// Records a failure text (null is ignored).
void zip_handle_set_message(ArchiveHandle* handle, const char* text);
