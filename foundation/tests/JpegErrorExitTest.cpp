#include "foundation/QK_JpegErrorExit.h"

#include <catch2/catch.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Captures what is written to the standard error stream while it lives.
class StderrCapture {
public:
  StderrCapture() {
    std::fflush(stderr);
    fFile = std::tmpfile();
    fSaved = dup(2);
    dup2(fileno(fFile), 2);
  }
  std::string Finish() {
    std::fflush(stderr);
    dup2(fSaved, 2);
    close(fSaved);
    std::string text;
    std::rewind(fFile);
    int c;
    while ((c = std::fgetc(fFile)) != EOF)
      text += static_cast<char>(c);
    std::fclose(fFile);
    return text;
  }

private:
  FILE* fFile;
  int fSaved;
};

// A small grey JPEG made with libjpeg itself.
std::vector<unsigned char> make_jpeg() {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = 16;
  cinfo.image_height = 16;
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  unsigned char row[16];
  for (int x = 0; x < 16; ++x)
    row[x] = static_cast<unsigned char>(x * 16);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<unsigned char> bytes(out, out + size);
  free(out);
  return bytes;
}

struct Reader {
  jpeg_decompress_struct cinfo;
  const unsigned char* data;
  unsigned long size;
};

void read_header(void* p) {
  auto* r = static_cast<Reader*>(p);
  jpeg_mem_src(&r->cinfo, r->data, r->size);
  jpeg_read_header(&r->cinfo, TRUE);
}

void read_all(void* p) {
  auto* r = static_cast<Reader*>(p);
  jpeg_start_decompress(&r->cinfo);
  unsigned char row[64];
  while (r->cinfo.output_scanline < r->cinfo.output_height) {
    JSAMPROW rows[1] = {row};
    jpeg_read_scanlines(&r->cinfo, rows, 1);
  }
  jpeg_finish_decompress(&r->cinfo);
}

// Opens the bytes as the JPEG reader does: header under one recovery point, pixels under
// another. Returns whether both succeeded; the codec is destroyed either way.
bool open_jpeg(const std::vector<unsigned char>& bytes, bool* headerOk) {
  QK_JpegErrorMgr err;
  Reader r;
  r.cinfo.err = QK_JpegSetupErrorMgr(&err);
  jpeg_create_decompress(&r.cinfo);
  r.data = bytes.data();
  r.size = static_cast<unsigned long>(bytes.size());
  *headerOk = QK_JpegTry(&err, read_header, &r);
  const bool ok = *headerOk && QK_JpegTry(&err, read_all, &r);
  jpeg_destroy_decompress(&r.cinfo);
  return ok;
}

} // namespace

TEST_CASE("a damaged JPEG makes the open fail with one line on stderr", "[foundation]") {
  const std::vector<unsigned char> good = make_jpeg();
  REQUIRE(good.size() > 100);
  bool header = false;
  CHECK(open_jpeg(good, &header));

  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
  std::vector<unsigned char> cut(good.begin(), good.begin() + 20);
  const Case cases[] = {{"not a JPEG", png}, {"cut inside the header", cut}};
  for (const Case& c : cases) {
    INFO(c.what);
    StderrCapture capture;
    const bool ok = open_jpeg(c.bytes, &header);
    const std::string text = capture.Finish();
    CHECK_FALSE(ok);
    CHECK_FALSE(header);
    // The error's line ends the output; a cut file may first get libjpeg's warning line.
    REQUIRE(text.size() > 1);
    CHECK(text.back() == '\n');
    if (c.bytes == png)
      CHECK(text.find('\n') == text.size() - 1);
  }
}

TEST_CASE("an error after the header returns to its own recovery point", "[foundation]") {
  // A good header followed by a corrupted scan: the header's recovery point has been left when
  // the error comes, so the error must come back to the second one.
  std::vector<unsigned char> bytes = make_jpeg();
  // Keep the scan header and a few bytes of scan data, then put a second frame header where
  // the end marker belongs: libjpeg rejects it while the pixels are read.
  size_t sos = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA)
      sos = i;
  REQUIRE(sos > 0);
  const size_t length = (bytes[sos + 2] << 8) | bytes[sos + 3];
  bytes.resize(sos + 2 + length + 4);
  const unsigned char bad[] = {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10,
                               0x00, 0x10, 0x01, 0x01, 0x11, 0x00};
  bytes.insert(bytes.end(), bad, bad + sizeof bad);
  bool header = false;
  StderrCapture capture;
  const bool ok = open_jpeg(bytes, &header);
  capture.Finish();
  CHECK(header);
  CHECK_FALSE(ok);
}
