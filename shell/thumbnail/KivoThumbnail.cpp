#include "shell/thumbnail/KivoThumbnail.h"

#include "archive/handle/archive_handle.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

const char kKivoDocumentMimeType[] = "application/x-vnd.qk_kivodoc";

namespace {

// The entry of a legacy text document: "DocumentThumbnail", a tab, then the quoted text.
const char kLegacyMarker[] = "\"DocumentThumbnail\"\t\"";
const char kJsonMarker[] = "\"thumbnail\":";

bool fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

bool decode_between(const char* begin, size_t length, std::vector<uint8_t>* image,
                    std::string* error) {
  if (!KivoDecodeBase64(begin, length, image)) return fail(error, "the thumbnail text is not Base64");
  return true;
}

// Closes the reader handle on every path.
struct ReaderHandle {
  ArchiveHandle* handle = nullptr;
  ~ReaderHandle() {
    if (handle) zip_reader_close(handle);
  }
};

// The thumbnail inside the JSON project entry of the container at path.
bool thumbnail_from_container(const char* path, std::vector<uint8_t>* image, std::string* error) {
  ReaderHandle reader;
  if (!zip_reader_open(path, 0, &reader.handle)) return fail(error, "the container cannot be opened");
  zip_item_info* item = nullptr;
  for (;;) {
    if (!zip_reader_next_item(reader.handle, &item) || !item)
      return fail(error, "the container holds no project entry");
    if (item->name == "Project.kivoproj" || item->name == "Project.vuvevevovi") break;
  }
  // The stated size only bounds the buffer; the reader delivers no more than it and finishing
  // the entry fails when the data inflates to more or less, or its checksum differs.
  const uint64_t stated = item->uncompressed_size;
  if (stated == 0) return fail(error, "the project entry is empty");
  if (stated > kKivoThumbnailEntryLimit) return fail(error, "the project entry is too large");
  if (!zip_reader_start_file(reader.handle, item)) return fail(error, "the project entry cannot be read");
  std::vector<char> json;
  try {
    json.resize(size_t(stated) + 1);
  } catch (const std::bad_alloc&) {
    return fail(error, "out of memory");
  }
  size_t got = 0;
  while (got < stated) {
    const int32_t n = zip_reader_decode(reader.handle, json.data() + got, uint32_t(stated - got));
    if (n < 0) return fail(error, "the project entry is damaged");
    if (n == 0) break;
    got += size_t(n);
  }
  if (!zip_reader_finish_file(reader.handle)) return fail(error, "the project entry is damaged");
  json[got] = '\0';
  const char* begin = nullptr;
  size_t length = 0;
  if (!KivoFindJsonThumbnail(json.data(), &begin, &length))
    return fail(error, "the project has no thumbnail");
  return decode_between(begin, length, image, error);
}

}  // namespace

bool KivoDecodeBase64(const char* text, size_t length, std::vector<uint8_t>* out) {
  out->clear();
  static const auto table = [] {
    std::vector<int8_t> t(256, -1);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[uint8_t(alphabet[i])] = int8_t(i);
    return t;
  }();
  try {
    out->reserve(length / 4 * 3 + 3);
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint32_t group = 0;
  int held = 0;
  int padding = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = uint8_t(text[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      // Padding closes a group of two or three characters and ends the data.
      if (held < 2 || held + padding >= 4) return out->clear(), false;
      ++padding;
      continue;
    }
    if (padding > 0 || table[c] < 0) return out->clear(), false;
    group = (group << 6) | uint32_t(table[c]);
    if (++held == 4) {
      out->push_back(uint8_t(group >> 16));
      out->push_back(uint8_t(group >> 8));
      out->push_back(uint8_t(group));
      group = 0;
      held = 0;
    }
  }
  if (held == 1 || (padding > 0 && held + padding != 4)) return out->clear(), false;
  if (held == 3) {
    out->push_back(uint8_t(group >> 10));
    out->push_back(uint8_t(group >> 2));
  } else if (held == 2) {
    out->push_back(uint8_t(group >> 4));
  }
  return !out->empty();
}

bool KivoFindJsonThumbnail(const char* text, const char** begin, size_t* length) {
  const char* key = std::strstr(text, kJsonMarker);
  if (!key) return false;
  // Whatever stands between the colon and the first quote (blanks when pretty-printed).
  const char* open = std::strchr(key + sizeof kJsonMarker - 1, '"');
  if (!open) return false;
  const char* close = std::strchr(open + 1, '"');
  if (!close) return false;
  *begin = open + 1;
  *length = size_t(close - open - 1);
  return true;
}

namespace {

// Where a document's thumbnail text stands, judged on its text so far (zero-terminated).
// True with the span when it is found: the span is then the same for the whole text, since the
// searches only take first occurrences. Else *reason says what is missing so far.
bool find_thumbnail_text(const char* text, const char** begin, size_t* length, const char** reason) {
  const char* type = std::strstr(text, kKivoDocumentMimeType);
  if (!type) {
    *reason = "not a Kivo document";
    return false;
  }
  if (type == text) {
    const char* marker = std::strstr(text, kLegacyMarker);
    if (!marker) {
      *reason = "the document has no thumbnail";
      return false;
    }
    *begin = marker + sizeof kLegacyMarker - 1;
    const char* end = std::strchr(*begin, '"');
    if (!end) {
      *reason = "the thumbnail text is not closed";
      return false;
    }
    *length = size_t(end - *begin);
    return true;
  }
  if (!KivoFindJsonThumbnail(text, begin, length)) {
    *reason = "the project has no thumbnail";
    return false;
  }
  return true;
}

}  // namespace

bool KivoExtractThumbnail(const char* path, std::vector<uint8_t>* image, std::string* error) {
  image->clear();
  // Non-blocking, so that a named pipe with no writer cannot hold the open; it is refused below.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(error, std::strerror(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(error, "not a regular file");
  }
  if (uint64_t(st.st_size) > kKivoThumbnailDocumentLimit) {
    ::close(fd);
    return fail(error, "document too large");
  }
  // The searches see the document as zero-terminated text: they stop at its first zero byte.
  // So reading stops there, and as soon as the thumbnail text is found; the parts read double
  // in size, so that searching them again costs at most twice one search of the whole.
  std::vector<char> data;
  size_t count = 0;
  const char* begin = nullptr;
  size_t length = 0;
  const char* reason = "the document is empty";
  bool found = false;
  try {
    size_t part = 64 << 10;
    for (;;) {
      if (count > kKivoThumbnailDocumentLimit) {
        ::close(fd);
        return fail(error, "document too large");
      }
      data.resize(count + part + 1);
      ssize_t got = 0;
      size_t filled = 0;
      while (filled < part && (got = ::read(fd, data.data() + count + filled, part - filled)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
          const int code = errno;
          ::close(fd);
          return fail(error, std::strerror(code));
        }
        filled += size_t(got);
      }
      const bool ended = std::memchr(data.data() + count, 0, filled) != nullptr || filled < part;
      count += filled;
      data[count] = '\0';
      if (count > 0) found = find_thumbnail_text(data.data(), &begin, &length, &reason);
      if (found || ended) break;
      // One byte past the limit shows a file that grew beyond it while it was read.
      part = std::min(count, kKivoThumbnailDocumentLimit + 1 - std::min(count, kKivoThumbnailDocumentLimit));
    }
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return fail(error, "out of memory");
  }
  ::close(fd);
  if (found) return decode_between(begin, length, image, error);
  if (count == 0) return fail(error, reason);
  const bool typeFound = std::strstr(data.data(), kKivoDocumentMimeType) != nullptr;
  if (!typeFound && count >= 2 && data[0] == 'P' && data[1] == 'K') {
    // A container's size is the file's: only its first bytes were read.
    if (std::max<uint64_t>(count, uint64_t(st.st_size)) >= kKivoThumbnailContainerLimit)
      return fail(error, "the container is too large");
    data = std::vector<char>();  // the archive reader reads the file itself
    return thumbnail_from_container(path, image, error);
  }
  return fail(error, reason);
}
