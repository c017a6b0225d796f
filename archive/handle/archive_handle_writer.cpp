// The writing half of the handle interface.
#include "archive/handle/archive_handle_p.h"

#include "archive/streams/exception.h"
#include "archive/zip/zip_text.h"

#include <new>


namespace {

// The name as the writer stores it: a leading '\' dropped, '/' to '_', '\' to '/'.
std::string stored_item_name(const char* name) {
  std::string n = name;
  if (!n.empty() && n[0] == '\\')
    n.erase(0, 1);
  for (char& c : n) {
    if (c == '/')
      c = '_';
    else if (c == '\\')
      c = '/';
  }
  return n;
}

bool finish_item(ArchiveWriterHandle* h) {
  h->pipe.finish();
  h->writer->wait();
  h->in_progress = false;
  // A writer that had to drop the item says why; the archive goes on without it.
  generic::fork* fork = h->fork;
  h->fork = nullptr;
  if (fork && !fork->failure.empty()) {
    zip_handle_record(h, fork->failure.c_str());
    fork->failure.clear();
    return false;
  }
  return true;
}

}  // namespace

ArchiveWriterHandle::~ArchiveWriterHandle() {
  // The writer goes first: its worker may still read the pipe.
  writer.reset();
}

bool zip_writer_open(const char* path, int, int, int, int, int, ArchiveHandle** handle) {
  if (!handle)
    return false;
  *handle = nullptr;
  auto* h = new (std::nothrow) ArchiveWriterHandle();
  if (!h)
    return false;
  *handle = h;
  return zip_handle_guarded(h, "unidentified problem while creating an archive", [&] {
    if (!path || !*path) {
      zip_handle_record(h, "no archive file is specified (zero pointer to string)");
      return false;
    }
    h->file.set_path(path);
    h->file.create(&h->replacement);
    nio::output* target = &h->file;
    if (!h->file.seek(0)) {
      h->sequential = std::make_unique<sequential_output>(&h->file);
      target = h->sequential.get();
    }
    try {
      h->writer = std::make_unique<zip::writer_interface>(target);
    } catch (const std::bad_alloc&) {
      zip_handle_record(h, "cannot allocate memory for archive writer");
      return false;
    }
    h->writer->start();
    h->writer->wait();  // the worker announces that it waits for the first item
    return true;
  });
}

bool zip_writer_start_file(ArchiveHandle* handle, const char* name) {
  if (!zip_handle_check_kind(handle, ArchiveHandle::kWriter))
    return false;
  auto* h = static_cast<ArchiveWriterHandle*>(handle);
  return zip_handle_guarded(h, "unidentified problem while creating file in archive", [&] {
    if (h->in_progress) {
      zip_handle_record(h, "cannot start file encoding while previous file encoding is in progress");
      return false;
    }
    if (!name || !*name) {
      zip_handle_record(h, "name of the file to create is missing or empty");
      return false;
    }
    if (!h->writer) {
      zip_handle_record(h, "unexpected writer behavior");
      return false;
    }
    const std::string n = stored_item_name(name);
    const uint64_t time = zip::current_time_ticks();
    zip::compression_settings c;
    c.method = h->method;
    c.level = h->level;
    h->writer->set_compression(c);
    h->writer->set_encryption(zip::encryption_settings());
    generic::file f;
    f.name = n;
    f.time1 = f.time2 = time;
    f.attributes = 0;
    generic::fork k;
    k.name = n;
    k.size = 1;  // not empty: every item is compressed
    h->writer->add(f);
    h->writer->add(k);
    generic::element* e = h->writer->exchange();
    if (!e) {
      zip_handle_record(h, "unexpected writer behavior");
      return false;
    }
    generic::fork* announced = e->as_fork();
    if (!announced) {
      zip_handle_record(h, "unexpected writer element");
      return false;
    }
    if (announced->fork_type != 0) {
      zip_handle_record(h, "unexpected writer fork type");
      return false;
    }
    announced->input = &h->pipe;
    h->fork = announced;
    h->pipe.open();
    h->writer->resume();
    h->in_progress = true;
    return true;
  });
}

bool zip_writer_encode(ArchiveHandle* handle, const void* data, uint32_t size) {
  if (!zip_handle_check_kind(handle, ArchiveHandle::kWriter))
    return false;
  auto* h = static_cast<ArchiveWriterHandle*>(handle);
  return zip_handle_guarded(h, "unidentified problem during file encoding", [&] {
    if (!h->in_progress) {
      zip_handle_record(h, "cannot encode buffer - encoding is not started");
      return false;
    }
    if (size == 0)
      return true;
    if (!data) {
      zip_handle_record(h, "cannot encode data - zero pointer to input buffer");
      return false;
    }
    h->pipe.write(data, size);
    return true;
  });
}

bool zip_writer_finish_file(ArchiveHandle* handle) {
  if (!zip_handle_check_kind(handle, ArchiveHandle::kWriter))
    return false;
  auto* h = static_cast<ArchiveWriterHandle*>(handle);
  return zip_handle_guarded(h, "unidentified problem during file encoding", [&] {
    if (!h->in_progress) {
      zip_handle_record(h, "cannot finish file encoding - it is not started");
      return false;
    }
    return finish_item(h);
  });
}

bool zip_writer_close(ArchiveHandle* handle, uint64_t* size) {
  if (size)
    *size = 0;
  if (!zip_handle_check_kind(handle, ArchiveHandle::kWriter))
    return false;
  auto* h = static_cast<ArchiveWriterHandle*>(handle);
  bool result = true;
  bool complete = false;  // the writer wrote its last record
  try {
    if (h->message != "OK") {
      // Failed before: release the worker once more and join it when it has nothing more to
      // announce (the archive is then complete); the earlier failure was reported already.
      if (h->writer) {
        try {
          if (h->in_progress)
            finish_item(h);
          if (h->writer->exchange() == nullptr) {
            h->writer->finish();
            complete = true;
            // An item the writer dropped leaves a complete archive of the others.
            if (size)
              *size = h->sequential ? h->sequential->tell() : uint64_t(h->file.size());
          }
        } catch (...) {
        }
      }
    } else if (h->writer) {
      if (h->in_progress) {
        finish_item(h);
        result = false;
      }
      if (h->writer->exchange() != nullptr) {
        result = false;
      } else {
        h->writer->finish();
        complete = true;
        if (size)
          *size = h->sequential ? h->sequential->tell() : uint64_t(h->file.size());
      }
    }
  } catch (...) {
    result = false;
  }
  // Only a whole archive replaces the file; the handle's destruction drops any other.
  bool placed = false;
  if (complete && !h->abandoned && !h->file.write_failed())
    placed = h->replacement.Commit();
  if (!placed) {
    if (h->writer)
      result = false;
    if (size)
      *size = 0;
  }
  delete h;
  return result;
}

void zip_writer_abandon(ArchiveHandle* handle) {
  if (zip_handle_check_kind(handle, ArchiveHandle::kWriter))
    static_cast<ArchiveWriterHandle*>(handle)->abandoned = true;
}
