// What both halves of the handle interface share: the kind check and the failure messages.
#include "archive/handle/archive_handle_p.h"

void zip_handle_record(ArchiveHandle* h, const char* text) {
  try {
    h->message = text;
  } catch (...) {
    h->message.clear();
  }
}

bool zip_handle_check_kind(ArchiveHandle* h, uint32_t expected) {
  if (!h)
    return false;
  if (h->kind == expected)
    return true;
  zip_handle_record(h, expected == ArchiveHandle::kWriter
                           ? "inadmissible usage of archive handle obtained for writing"
                           : "inadmissible usage of archive handle obtained for reading");
  return false;
}

const char* zip_handle_get_message(ArchiveHandle* handle) {
  if (!handle)
    return nullptr;
  try {
    return handle->message == "OK" ? nullptr : handle->message.c_str();
  } catch (...) {
    return "error message processing problem";
  }
}

void zip_handle_set_message(ArchiveHandle* handle, const char* text) {
  if (!handle || !text)
    return;
  try {
    handle->message = text;
  } catch (...) {
    handle->message = "error message processing problem";
  }
}
