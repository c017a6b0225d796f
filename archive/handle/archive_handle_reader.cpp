// The reading half of the handle interface.
#include "archive/handle/archive_handle_p.h"

#include "archive/zip/zip_methods.h"

#include <climits>
#include <new>

namespace {

// The reader's passphrase: the interface has no way to pass one, so this placeholder stands in;
// encrypted items are refused in any case.
const char kPlaceholderPassphrase[] = "\x01\x02\x03";

ArchiveReaderHandle* reader_of(ArchiveHandle* handle) {
  return zip_handle_check_kind(handle, ArchiveHandle::kReader)
             ? static_cast<ArchiveReaderHandle*>(handle)
             : nullptr;
}

void start_reader(ArchiveReaderHandle* h) {
  try {
    h->reader = std::make_unique<zip::reader_interface>(&h->walk_file);
  } catch (const std::bad_alloc&) {
    basic::fail<basic::exception>("cannot allocate memory for archive content reader");
  }
  h->reader->set_passphrase(kPlaceholderPassphrase);
  h->reader->start();
}

}  // namespace

ArchiveReaderHandle::~ArchiveReaderHandle() {
  decoder.reset();
  reader.reset();
}

bool zip_reader_open(const char* path, int, ArchiveHandle** handle) {
  if (!handle)
    return false;
  *handle = nullptr;
  auto* h = new (std::nothrow) ArchiveReaderHandle();
  if (!h)
    return false;
  *handle = h;
  return zip_handle_guarded(h, "unidentified problem while opening an archive", [&] {
    if (!path) {
      zip_handle_record(h, "no archive file is specified (zero pointer to string)");
      return false;
    }
    if (!fs::exists(path)) {
      zip_handle_record(h, "the archive does not exist");
      return false;
    }
    zip::register_extra_methods();
    h->walk_file.open_path(path, fs::kReadShared);
    start_reader(h);
    h->data_file.open_path(path, fs::kReadShared);
    try {
      h->decoder = std::make_unique<zip::decoder_interface>(&h->data_file);
    } catch (const std::bad_alloc&) {
      zip_handle_record(h, "cannot allocate memory for archive decoder");
      return false;
    }
    h->decoder->set_passphrase(kPlaceholderPassphrase);
    h->decoder->open();
    return true;
  });
}

bool zip_reader_rewind(ArchiveHandle* handle) {
  ArchiveReaderHandle* h = reader_of(handle);
  if (!h)
    return false;
  return zip_handle_guarded(h, "unidentified problem while returning to the beginning of archive",
                            [&] {
                              bool ok = h->walk_failure.empty();
                              if (!ok)
                                zip_handle_record(h, h->walk_failure.c_str());
                              h->walk_failure.clear();
                              if (h->reader) {
                                // A failure the last walk stored is reported here; the new walk
                                // starts all the same.
                                try {
                                  h->reader->finish();
                                } catch (const basic::exception& e) {
                                  zip_handle_record(h, e.what());
                                  ok = false;
                                }
                                h->reader.reset();
                              }
                              if (!h->walk_file.seek(0))
                                basic::fail<basic::exception>("cannot rewind the archive");
                              h->walk_file.discard_pushback();
                              start_reader(h);
                              return ok;
                            });
}

bool zip_reader_next_item(ArchiveHandle* handle, zip_item_info** item) {
  if (item)
    *item = nullptr;
  ArchiveReaderHandle* h = reader_of(handle);
  if (!h)
    return false;
  return zip_handle_guarded(h, "unidentified problem while obtaining the next item handle", [&] {
    if (!h->reader)
      return false;
    auto rec = std::make_unique<zip_item_info>();
    bool haveItem = false, haveFork = false;
    for (;;) {
      generic::element* e = h->reader->next();
      if (!e) {
        // The end of the archive, or a failed walk: the worker has ended either way, and its
        // failure is kept for the caller and for rewind.
        try {
          h->reader->finish();
        } catch (const basic::exception& failure) {
          h->walk_failure = failure.what();
          if (h->walk_failure.empty())
            h->walk_failure = "the archive's directory is damaged";
          zip_handle_record(h, h->walk_failure.c_str());
        }
        h->reader.reset();
        return false;
      }
      // However this element is left (also by an exception), the walk goes on: otherwise the
      // next call would wait for an element that never comes.
      struct resume_on_exit {
        zip::reader_interface* reader;
        ~resume_on_exit() { reader->resume(); }
      } resume{h->reader.get()};
      if (const generic::directory* d = e->as_directory()) {
        rec->is_file = 0;
        rec->header_offset = ~uint64_t(0);
        rec->second_offset = ~uint64_t(0);
        rec->name = d->name;
        rec->creation_time = d->time1;
        rec->modification_time = d->time2;
        rec->attributes = d->attributes & 0x37;
        rec->mode = 0750;
        break;
      }
      if (const generic::file* f = e->as_file()) {
        rec->is_file = 1;
        rec->name = f->name;
        rec->creation_time = f->time1;
        rec->modification_time = f->time2;
        rec->attributes = f->attributes & 0x37;
        rec->mode = 0640;
        haveItem = true;
      } else if (const generic::fork* k = e->as_fork()) {
        if (k->fork_type != 0) {
          zip_handle_record(h, "unexpected reader fork type");
          return false;
        }
        rec->header_offset = uint64_t(k->locator);
        rec->second_offset = 0;
        rec->compressed_size = k->compressed_size < 0 ? 0 : uint64_t(k->compressed_size);
        rec->uncompressed_size = k->size < 0 ? 0 : uint64_t(k->size);
        rec->checksum = k->check;
        haveFork = true;
      }
      if (haveItem && haveFork)
        break;
    }
    if (item) {
      auto found = h->records.find(rec->name);
      if (found == h->records.end())
        found = h->records.emplace(rec->name, std::move(rec)).first;
      *item = found->second.get();
    }
    return true;
  });
}

bool zip_reader_start_file(ArchiveHandle* handle, const zip_item_info* item) {
  ArchiveReaderHandle* h = reader_of(handle);
  if (!h)
    return false;
  return zip_handle_guarded(h, "unidentified problem while opening file in archive", [&] {
    if (h->current) {
      zip_handle_record(h, "cannot start file decoding while previous file decoding is in progress");
      return false;
    }
    if (!item) {
      zip_handle_record(h, "zero file pointer is specified");
      return false;
    }
    nio::input* in = h->decoder->open_item(int64_t(item->header_offset), item->compressed_size,
                                           item->uncompressed_size, item->checksum);
    // Without a real passphrase an encrypted item would decode to garbage whenever the
    // placeholder passes the one-byte check: refuse every encrypted item.
    if (static_cast<zip::input*>(in)->item_header().encryption != 0) {
      try {
        in->abandon();
      } catch (...) {
      }
      zip_handle_record(h, "bad zip passphrase");
      return false;
    }
    h->current = in;
    return true;
  });
}

int32_t zip_reader_decode(ArchiveHandle* handle, void* buffer, uint32_t size) {
  if (size == 0)
    return 0;
  ArchiveReaderHandle* h = reader_of(handle);
  if (!h)
    return -1;
  int32_t result = -1;
  zip_handle_guarded(h, "unidentified problem while reading file in archive", [&] {
    if (!h->current) {
      zip_handle_record(h, "cannot decode buffer - decoding is not started");
      return false;
    }
    if (!buffer) {
      zip_handle_record(h, "no place to read the data - zero pointer to output buffer");
      return false;
    }
    uint32_t want = size > uint32_t(INT32_MAX) ? uint32_t(INT32_MAX) : size;
    result = int32_t(h->current->read(buffer, want));
    return true;
  });
  return result;
}

bool zip_reader_finish_file(ArchiveHandle* handle) {
  ArchiveReaderHandle* h = reader_of(handle);
  if (!h)
    return false;
  return zip_handle_guarded(h, "unidentified problem while closing file in archive", [&] {
    if (!h->current) {
      zip_handle_record(h, "cannot finish file decoding - it is not started");
      return false;
    }
    // Released before verifying: an item that fails verification does not block the next.
    h->current = nullptr;
    h->decoder->close_item();
    return true;
  });
}

bool zip_reader_walk_failed(ArchiveHandle* handle) {
  ArchiveReaderHandle* h = reader_of(handle);
  return h && !h->walk_failure.empty();
}

bool zip_reader_close(ArchiveHandle* handle) {
  ArchiveReaderHandle* h = reader_of(handle);
  if (!h)
    return false;
  try {
    if (h->message == "OK" && h->reader)
      h->reader->finish();
  } catch (...) {
  }
  try {
    delete h;
  } catch (...) {
  }
  return true;
}
