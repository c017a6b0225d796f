// The built-in codec module of the image-format table: JPEG through libjpeg, and our own BMP, GIF
// and Targa readers; JPEG, BMP and Targa writers. Readers deliver grey or red-green-blue samples
// that become 32-bit blue-green-red-alpha pixels; GIF's transparent colour arrives as the marker
// (0, 0, 1), which the alpha pass leaves transparent.

#include "graphics/images/QK_ImageFormats.h"

#include "graphics/images/QK_ImageCodecs_p.h"

#include "foundation/QK_JpegErrorExit.h"

#include "base/BFileReplacement.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

enum { kJpeg = 0, kBmp = 1, kGif = 2, kTarga = 3 };
const char* const kReaderMime[] = {"image/jpeg", "image/x-bmp", "image/gif", "image/x-targa"};
const char* const kReaderExt[] = {"jpg", "bmp", "gif", "tga"};
const char* const kWriterName[] = {"JPEG", "BMP", "Targa"};
const char* const kWriterExt[] = {"jpg", "bmp", "tga"};

// ==== JPEG =======================================================================================

struct JpegHandle {
  FILE* file;
  jpeg_decompress_struct cinfo;
  QK_JpegErrorMgr err;
  int32_t maxSize;
  const QK_PixelBuffer* target;
};

void jpeg_open_body(void* data) {
  JpegHandle* h = static_cast<JpegHandle*>(data);
  jpeg_create_decompress(&h->cinfo);
  jpeg_stdio_src(&h->cinfo, h->file);
  jpeg_read_header(&h->cinfo, TRUE);
  const int32_t m = int32_t(std::max(h->cinfo.image_width, h->cinfo.image_height));
  const int32_t M = h->maxSize;
  if (M > 0 && m > M) {
    h->cinfo.scale_num = 1;
    h->cinfo.scale_denom = m >= 8 * M ? 8 : m >= 4 * M ? 4 : m >= 2 * M ? 2 : 1;
  }
  // Colour pictures decode straight into blue, green, red, alpha 255.
  if (h->cinfo.num_components == 3 && h->cinfo.out_color_space == JCS_RGB)
    h->cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&h->cinfo);
}

uint8_t clamp_byte(float v) { return v <= 0.f ? 0 : v >= 255.f ? 255 : uint8_t(v); }

void jpeg_read_body(void* data) {
  JpegHandle* h = static_cast<JpegHandle*>(data);
  jpeg_decompress_struct& c = h->cinfo;
  const QK_PixelBuffer& t = *h->target;
  const int32_t components = c.output_components;
  JSAMPARRAY row = (*c.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE,
                                          c.output_width * JDIMENSION(components), 1);
  // (output_components is 4 for the BGRA output, so the row holds a whole line either way.)
  const bool fits = t.bytesPerPixel == 4 && t.width >= int32_t(c.output_width) &&
                    t.height >= int32_t(c.output_height);
  if (c.out_color_space == JCS_EXT_BGRA) {
    while (c.output_scanline < c.output_height) {
      JSAMPROW out = fits ? t.At(0, int32_t(c.output_scanline)) : row[0];
      if (jpeg_read_scanlines(&c, &out, 1) != 1) break;
    }
    jpeg_finish_decompress(&c);
    return;
  }
  while (c.output_scanline < c.output_height) {
    const int32_t y = int32_t(c.output_scanline);
    if (jpeg_read_scanlines(&c, row, 1) != 1) break;
    if (!fits) continue;
    uint8_t* out = t.At(0, y);
    const JSAMPLE* s = row[0];
    for (JDIMENSION x = 0; x < c.output_width; ++x, out += 4, s += components) {
      if (components == 1) {
        out[0] = out[1] = out[2] = s[0];
      } else if (components == 4) {
        const float k = s[3];
        out[2] = clamp_byte(s[0] / 255.f * k * 1.17f);
        out[1] = clamp_byte(s[1] / 255.f * k * 0.933f);
        out[0] = clamp_byte(s[2] / 255.f * k * 0.921f);
      } else {
        out[0] = s[2];
        out[1] = s[1];
        out[2] = s[0];
      }
      out[3] = 0;
    }
  }
  jpeg_finish_decompress(&c);
}

void jpeg_close(JpegHandle* h) {
  jpeg_destroy_decompress(&h->cinfo);
  std::fclose(h->file);
  delete h;
}

bool jpeg_open(const char* path, int32_t maxSize, void** handle, int32_t* width,
               int32_t* height) {
  JpegHandle* h = new (std::nothrow) JpegHandle();
  if (!h) return false;
  h->file = std::fopen(path, "rb");
  if (!h->file) {
    delete h;
    return false;
  }
  h->cinfo.err = QK_JpegSetupErrorMgr(&h->err);
  h->maxSize = maxSize;
  if (!QK_JpegTry(&h->err, jpeg_open_body, h)) {
    jpeg_close(h);
    return false;
  }
  // Pictures beyond what an image may hold are refused here, before any pixel is decoded.
  *width = int32_t(h->cinfo.output_width);
  *height = int32_t(h->cinfo.output_height);
  if (!QK_ImageSizeFits(*width, *height)) {
    jpeg_close(h);
    return false;
  }
  *handle = h;
  return true;
}

bool jpeg_read(void* handle, const QK_PixelBuffer* target) {
  JpegHandle* h = static_cast<JpegHandle*>(handle);
  h->target = target;
  const bool ok = QK_JpegTry(&h->err, jpeg_read_body, h);
  jpeg_close(h);
  return ok;
}

struct JpegWrite {
  FILE* file;
  jpeg_compress_struct cinfo;
  QK_JpegErrorMgr err;
  const QK_PixelBuffer* source;
  int32_t quality;
  uint8_t* line;
};

void jpeg_write_body(void* data) {
  JpegWrite* w = static_cast<JpegWrite*>(data);
  jpeg_compress_struct& c = w->cinfo;
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, w->file);
  c.image_width = JDIMENSION(w->source->width);
  c.image_height = JDIMENSION(w->source->height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, std::max(1, std::min(100, w->quality)), TRUE);
  jpeg_start_compress(&c, TRUE);
  for (int32_t y = 0; y < w->source->height; ++y) {
    const uint8_t* p = w->source->At(0, y);
    for (int32_t x = 0; x < w->source->width; ++x, p += 4) {
      w->line[3 * x] = p[2];
      w->line[3 * x + 1] = p[1];
      w->line[3 * x + 2] = p[0];
    }
    JSAMPROW row = w->line;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
}

bool jpeg_write(const char* path, const QK_PixelBuffer& source, int32_t quality) {
  BFileReplacement file;
  if (!file.Open(path)) return false;
  std::vector<uint8_t> line(size_t(source.width) * 3);
  JpegWrite* w = new (std::nothrow) JpegWrite();
  if (!w) return false;
  w->file = file.Stream();
  w->source = &source;
  w->quality = quality;
  w->line = line.data();
  w->cinfo.err = QK_JpegSetupErrorMgr(&w->err);
  const bool ok = w->file && QK_JpegTry(&w->err, jpeg_write_body, w);
  jpeg_destroy_compress(&w->cinfo);
  delete w;
  return ok && file.Commit();
}

// ==== BMP, GIF and Targa readers =================================================================

struct SampleHandle {
  QK_DecodedSamples samples;
};

bool sample_open(int32_t reader, const char* path, void** handle, int32_t* width,
                 int32_t* height) {
  std::vector<uint8_t> bytes;
  if (!QK_ReadWholeFile(path, &bytes)) return false;
  auto* h = new (std::nothrow) SampleHandle();
  if (!h) return false;
  const bool ok = reader == kBmp   ? QK_DecodeBmp(bytes, &h->samples)
                  : reader == kGif ? QK_DecodeGif(bytes, &h->samples)
                                   : QK_DecodeTarga(bytes, &h->samples);
  *width = h->samples.width;
  *height = h->samples.height;
  if (!ok) {
    delete h;
    return false;
  }
  *handle = h;
  return true;
}

bool sample_read(void* handle, const QK_PixelBuffer* target) {
  auto* h = static_cast<SampleHandle*>(handle);
  const QK_DecodedSamples& s = h->samples;
  if (target->bytesPerPixel == 4 && target->width >= s.width && target->height >= s.height) {
    for (int32_t y = 0; y < s.height; ++y) {
      const uint8_t* in = s.rgb.data() + size_t(y) * size_t(s.width) * 3;
      uint8_t* out = target->At(0, y);
      for (int32_t x = 0; x < s.width; ++x, in += 3, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 0;
      }
    }
  }
  delete h;
  return true;
}

// ==== BMP and Targa writers ======================================================================

void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}

bool write_bytes(const char* path, const std::vector<uint8_t>& bytes) {
  BFileReplacement file;
  if (!file.Open(path)) return false;
  if (!file.Write(bytes.data(), bytes.size())) return false;
  return file.Commit();
}

bool bmp_write(const char* path, const QK_PixelBuffer& s) {
  const uint64_t padded = (uint64_t(s.width) * 3 + 3) & ~uint64_t(3);
  const uint64_t size = 54 + padded * uint64_t(s.height);
  if (size > 0xFFFFFFFFu) return false;
  std::vector<uint8_t> v;
  v.reserve(size_t(size));
  v.push_back('B');
  v.push_back('M');
  put32(v, uint32_t(size));
  put32(v, 0);
  put32(v, 54);
  put32(v, 40);
  put32(v, uint32_t(s.width));
  put32(v, uint32_t(s.height));
  put16(v, 1);
  put16(v, 24);
  for (int i = 0; i < 6; ++i) put32(v, 0);
  for (int32_t y = s.height - 1; y >= 0; --y) {
    const uint8_t* p = s.At(0, y);
    for (int32_t x = 0; x < s.width; ++x, p += 4) v.insert(v.end(), p, p + 3);
    for (uint64_t pad = uint64_t(s.width) * 3; pad < padded; ++pad) v.push_back(0);
  }
  return write_bytes(path, v);
}

bool targa_write(const char* path, const QK_PixelBuffer& s) {
  // Targa sides are 16-bit: a larger picture cannot be stored truthfully.
  if (s.width > 0xFFFF || s.height > 0xFFFF) return false;
  std::vector<uint8_t> v = {0, 0, 2, 0, 0, 0, 0, 0};
  put16(v, 0);
  put16(v, 0);
  put16(v, uint32_t(s.width));
  put16(v, uint32_t(s.height));
  v.push_back(32);
  v.push_back(0x20);
  v.reserve(v.size() + size_t(s.width) * size_t(s.height) * 4);
  for (int32_t y = 0; y < s.height; ++y) {
    const uint8_t* p = s.At(0, y);
    v.insert(v.end(), p, p + size_t(s.width) * 4);
  }
  return write_bytes(path, v);
}

// ==== The module =================================================================================

int32_t count_readers() { return 4; }
const char* reader_mime(int32_t i) { return i >= 0 && i < 4 ? kReaderMime[i] : nullptr; }
const char* reader_ext(int32_t i) { return i >= 0 && i < 4 ? kReaderExt[i] : nullptr; }
int32_t count_writers() { return 3; }
const char* writer_name(int32_t i) { return i >= 0 && i < 3 ? kWriterName[i] : nullptr; }
const char* writer_ext(int32_t i) { return i >= 0 && i < 3 ? kWriterExt[i] : nullptr; }

bool open_reader(int32_t reader, const char* path, int32_t maxSize, void** handle,
                 int32_t* width, int32_t* height, uint8_t* hasAlpha) {
  *hasAlpha = 0;
  if (!path) return false;
  if (reader == kJpeg) return jpeg_open(path, maxSize, handle, width, height);
  if (reader >= kBmp && reader <= kTarga) return sample_open(reader, path, handle, width, height);
  return false;
}

void set_alpha(int32_t reader, const QK_PixelBuffer& t) {
  if (t.bytesPerPixel != 4) return;
  for (int32_t y = 0; y < t.height; ++y) {
    uint8_t* p = t.At(0, y);
    for (int32_t x = 0; x < t.width; ++x, p += 4)
      p[3] = reader == kGif && p[0] == 1 && p[1] == 0 && p[2] == 0 ? 0 : 255;
  }
}

bool read_pixels(int32_t reader, void* handle, const QK_PixelBuffer* target) {
  if (!handle || reader < kJpeg || reader > kTarga) return false;
  if (!target) {
    QK_BuiltInCodecModule().CloseReader(reader, handle);
    return false;
  }
  // JPEG colour pictures arrive opaque already.
  const bool opaque = reader == kJpeg &&
                      static_cast<JpegHandle*>(handle)->cinfo.out_color_space == JCS_EXT_BGRA;
  const bool ok = reader == kJpeg ? jpeg_read(handle, target) : sample_read(handle, target);
  if (ok && !opaque) set_alpha(reader, *target);
  return ok;
}

void close_reader(int32_t reader, void* handle) {
  if (!handle) return;
  if (reader == kJpeg) jpeg_close(static_cast<JpegHandle*>(handle));
  else if (reader >= kBmp && reader <= kTarga) delete static_cast<SampleHandle*>(handle);
}

bool write_image(int32_t writer, const char* path, const QK_PixelBuffer* source, int32_t,
                 int32_t quality) {
  if (!path || !source || !source->data || source->bytesPerPixel != 4 || source->width < 1 ||
      source->height < 1)
    return false;
  switch (writer) {
    case 0: return jpeg_write(path, *source, quality);
    case 1: return bmp_write(path, *source);
    case 2: return targa_write(path, *source);
    default: return false;
  }
}

}  // namespace

const QK_ImageCodecModule& QK_BuiltInCodecModule() {
  static const QK_ImageCodecModule module = {count_readers, reader_mime,  reader_ext,
                                             count_writers, writer_name,  writer_ext,
                                             open_reader,   read_pixels,  close_reader,
                                             write_image};
  return module;
}
