// The PNG module of the image-format table, through libpng. libpng reports errors by jumping to
// the recovery point of the running call; the functions that set one hold no C++ objects.

#include "graphics/images/QK_ImageFormats.h"

#include "graphics/images/QK_ImageCodecs_p.h"

#include "base/BFileReplacement.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

namespace {

struct PngHandle {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_infop endInfo = nullptr;
  int32_t channels = 0;
};

void png_quiet_warning(png_structp, png_const_charp) {}

void png_close(PngHandle* h) {
  png_destroy_read_struct(&h->png, h->info ? &h->info : nullptr,
                          h->endInfo ? &h->endInfo : nullptr);
  if (h->file) std::fclose(h->file);
  delete h;
}

// The steps that may jump: header and transformations.
bool png_open_steps(PngHandle* h, int32_t* width, int32_t* height, uint8_t* hasAlpha) {
  if (setjmp(png_jmpbuf(h->png))) return false;
  png_set_user_limits(h->png, 65535, 65535);
  png_init_io(h->png, h->file);
  png_read_info(h->png, h->info);
  png_uint_32 w = 0, hgt = 0;
  int depth = 0, colour = 0;
  png_get_IHDR(h->png, h->info, &w, &hgt, &depth, &colour, nullptr, nullptr, nullptr);
  *width = int32_t(std::min<png_uint_32>(w, INT32_MAX));
  *height = int32_t(std::min<png_uint_32>(hgt, INT32_MAX));
  if (!QK_ImageSizeFits(*width, *height)) return false;
  const bool trns = png_get_valid(h->png, h->info, PNG_INFO_tRNS) != 0;
  png_set_strip_16(h->png);
  if (depth < 8) png_set_packing(h->png);
  if (trns) png_set_tRNS_to_alpha(h->png);
  h->channels = colour == PNG_COLOR_TYPE_PALETTE ? 1 : 3;
  *hasAlpha = (colour & PNG_COLOR_MASK_ALPHA) ? 1 : 0;
  h->channels += *hasAlpha;
  if (colour == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(h->png);
  } else if (!(colour & PNG_COLOR_MASK_COLOR)) {
    if (depth < 8) png_set_expand_gray_1_2_4_to_8(h->png);
    png_set_gray_to_rgb(h->png);
  }
  png_set_bgr(h->png);
  png_set_filler(h->png, 0xFF, PNG_FILLER_AFTER);
  // Interlaced files need their passes run by libpng.
  png_set_interlace_handling(h->png);
  png_read_update_info(h->png, h->info);
  *width = int32_t(w);
  *height = int32_t(hgt);
  return true;
}

bool open_reader(int32_t reader, const char* path, int32_t, void** handle, int32_t* width,
                 int32_t* height, uint8_t* hasAlpha) {
  if (reader != 0 || !path) return false;
  PngHandle* h = new (std::nothrow) PngHandle();
  if (!h) return false;
  h->file = std::fopen(path, "rb");
  if (h->file)
    h->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, png_quiet_warning);
  if (h->png) h->info = png_create_info_struct(h->png);
  if (h->info) h->endInfo = png_create_info_struct(h->png);
  if (!h->endInfo || !png_open_steps(h, width, height, hasAlpha)) {
    png_close(h);
    return false;
  }
  *handle = h;
  return true;
}

// A libpng error while decoding keeps the rows decoded so far.
void png_read_steps(PngHandle* h, png_bytep* rows) {
  if (setjmp(png_jmpbuf(h->png))) return;
  png_read_image(h->png, rows);
  png_read_end(h->png, h->endInfo);
}

bool read_pixels(int32_t reader, void* handle, const QK_PixelBuffer* target) {
  if (reader != 0 || !handle || !target || target->bytesPerPixel != 4) return false;
  PngHandle* h = static_cast<PngHandle*>(handle);
  const int32_t height = int32_t(png_get_image_height(h->png, h->info));
  const int32_t width = int32_t(png_get_image_width(h->png, h->info));
  if (target->width < width || target->height < height) return false;
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) rows[size_t(y)] = target->At(0, y);
  png_read_steps(h, rows.data());
  png_close(h);
  return true;
}

void close_reader(int32_t, void* handle) {
  if (handle) png_close(static_cast<PngHandle*>(handle));
}

struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
};

bool png_write_steps(PngWrite* w, FILE* file, const QK_PixelBuffer& s, png_bytep* rows) {
  if (setjmp(png_jmpbuf(w->png))) return false;
  png_init_io(w->png, file);
  png_set_bgr(w->png);
  png_set_IHDR(w->png, w->info, png_uint_32(s.width), png_uint_32(s.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w->png, w->info);
  png_write_image(w->png, rows);
  png_write_end(w->png, w->info);
  return true;
}

bool write_image(int32_t writer, const char* path, const QK_PixelBuffer* source, int32_t,
                 int32_t) {
  if (writer != 0 || !path || !source || !source->data || source->bytesPerPixel != 4 ||
      source->width < 1 || source->height < 1)
    return false;
  BFileReplacement file;
  if (!file.Open(path)) return false;
  FILE* stream = file.Stream();
  if (!stream) return false;
  std::vector<png_bytep> rows(size_t(source->height));
  for (int32_t y = 0; y < source->height; ++y) rows[size_t(y)] = source->At(0, y);
  PngWrite w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, png_quiet_warning);
  if (w.png) w.info = png_create_info_struct(w.png);
  const bool ok = w.info && png_write_steps(&w, stream, *source, rows.data());
  png_destroy_write_struct(&w.png, w.info ? &w.info : nullptr);
  return ok && file.Commit();
}

int32_t count_one() { return 1; }
const char* mime(int32_t i) { return i == 0 ? "image/png" : nullptr; }
const char* extension(int32_t i) { return i == 0 ? "png" : nullptr; }
const char* name(int32_t i) { return i == 0 ? "PNG" : nullptr; }

}  // namespace

const QK_ImageCodecModule& QK_PngCodecModule() {
  static const QK_ImageCodecModule module = {count_one, mime,        extension,
                                             count_one, name,        extension,
                                             open_reader, read_pixels, close_reader,
                                             write_image};
  return module;
}
