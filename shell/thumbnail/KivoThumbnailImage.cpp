#include "shell/thumbnail/KivoThumbnailImage.h"

#include "shell/thumbnail/KivoThumbnail.h"

#include "base/BFileReplacement.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace {

bool fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

// ==== JPEG ======================================================================================

// Bytes libjpeg may allocate for one image; progressive images hold all their coefficients.
constexpr long kJpegMemoryLimit = 256L << 20;

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
  bool cut = false;  // the data ended before the image did
};

[[noreturn]] void jpeg_error_exit(j_common_ptr info) {
  longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void jpeg_message(j_common_ptr info, int level) {
  // libjpeg goes on when the data or a segment of it ends early, filling the rest with grey;
  // such an image is refused.
  const int code = info->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
    reinterpret_cast<JpegError*>(info->err)->cut = true;
}

// Kept apart from C++ objects with destructors, which longjmp would skip.
bool decode_jpeg(const uint8_t* data, size_t count, uint32_t fit, KivoRgbaImage* image,
                 const char** reason) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_error_exit;
  error.manager.emit_message = jpeg_message;
  *reason = "the JPEG data is damaged";
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kJpegMemoryLimit;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(count));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_RGBA;
  // The largest reduction whose result still covers fit on the longer side.
  const uint32_t longer = std::max(info.image_width, info.image_height);
  info.scale_num = 1;
  info.scale_denom = 1;
  for (unsigned denom = 8; fit > 0 && denom > 1; denom /= 2) {
    if ((longer + denom - 1) / denom >= std::min(fit, longer)) {
      info.scale_denom = denom;
      break;
    }
  }
  jpeg_calc_output_dimensions(&info);
  // Reduced further where the side limit asks for it.
  while ((info.output_width > kKivoThumbnailSideLimit || info.output_height > kKivoThumbnailSideLimit) &&
         info.scale_denom < 8) {
    info.scale_denom *= 2;
    jpeg_calc_output_dimensions(&info);
  }
  if (info.output_width > kKivoThumbnailSideLimit || info.output_height > kKivoThumbnailSideLimit) {
    *reason = "the image is too large";
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  image->width = info.output_width;
  image->height = info.output_height;
  image->pixels.resize(size_t(image->width) * image->height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image->pixels.data() + size_t(info.output_scanline) * image->width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (error.cut) return false;
  return true;
}

// ==== PNG =======================================================================================

bool decode_png(const uint8_t* data, size_t count, KivoRgbaImage* image, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data, count)) return fail(error, "the PNG data is damaged");
  if (png.width > kKivoThumbnailSideLimit || png.height > kKivoThumbnailSideLimit) {
    png_image_free(&png);
    return fail(error, "the image is too large");
  }
  png.format = PNG_FORMAT_RGBA;
  image->width = png.width;
  image->height = png.height;
  image->pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return fail(error, "the PNG data is damaged");
  }
  return true;
}

// ==== Writing ===================================================================================

// Kept apart from C++ objects with destructors, which longjmp would skip.
bool write_png_rows(FILE* file, const KivoRgbaImage& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < image.height; ++y)
    png_write_row(png, image.pixels.data() + size_t(y) * image.width * 4);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool KivoDecodeImage(const uint8_t* data, size_t count, uint32_t fit, KivoRgbaImage* image,
                     std::string* error) {
  *image = KivoRgbaImage();
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  try {
    if (count >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
      const char* reason = nullptr;
      if (decode_jpeg(data, count, fit, image, &reason)) return true;
      *image = KivoRgbaImage();
      return fail(error, reason);
    }
    if (count >= 8 && std::memcmp(data, kPngSignature, 8) == 0) {
      if (decode_png(data, count, image, error)) return true;
      *image = KivoRgbaImage();
      return false;
    }
  } catch (const std::bad_alloc&) {
    *image = KivoRgbaImage();
    return fail(error, "out of memory");
  }
  return fail(error, "the thumbnail is neither JPEG nor PNG");
}

namespace {

// One pass of the area average along one axis: every destination sample covers
// source / destination source samples, the ones at its edges in part.
void average_axis(const float* in, float* out, uint32_t inCount, uint32_t outCount, size_t lines,
                  size_t inLineStep, size_t outLineStep, size_t inStep, size_t outStep) {
  const double ratio = double(inCount) / outCount;
  for (uint32_t o = 0; o < outCount; ++o) {
    const double from = o * ratio, to = (o + 1) * ratio;
    const uint32_t first = uint32_t(from);
    const uint32_t last = std::min(inCount - 1, uint32_t(to - 1e-9));
    for (size_t line = 0; line < lines; ++line) {
      float sum[4] = {0, 0, 0, 0};
      for (uint32_t i = first; i <= last; ++i) {
        const double weight = std::min<double>(i + 1, to) - std::max<double>(i, from);
        const float* p = in + line * inLineStep + i * inStep;
        for (int c = 0; c < 4; ++c) sum[c] += float(weight) * p[c];
      }
      float* q = out + line * outLineStep + o * outStep;
      for (int c = 0; c < 4; ++c) q[c] = float(sum[c] / ratio);
    }
  }
}

}  // namespace

KivoRgbaImage KivoFitImage(const KivoRgbaImage& image, uint32_t size) {
  const uint32_t longer = std::max(image.width, image.height);
  if (size == 0 || longer <= size) return image;
  KivoRgbaImage result;
  const double scale = double(size) / longer;
  result.width = image.width == longer ? size : std::max(1u, uint32_t(image.width * scale + 0.5));
  result.height = image.height == longer ? size : std::max(1u, uint32_t(image.height * scale + 0.5));
  const size_t w = image.width, h = image.height, ow = result.width, oh = result.height;
  // Rows first, one source row at a time, premultiplied so that transparent pixels lend no
  // colour to their neighbours; then columns.
  std::vector<float> row(w * 4), rows(ow * h * 4);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* p = &image.pixels[y * w * 4];
    for (size_t x = 0; x < w; ++x, p += 4) {
      const float a = p[3] / 255.0f;
      row[x * 4 + 0] = p[0] * a;
      row[x * 4 + 1] = p[1] * a;
      row[x * 4 + 2] = p[2] * a;
      row[x * 4 + 3] = p[3];
    }
    average_axis(row.data(), &rows[y * ow * 4], image.width, result.width, 1, 0, 0, 4, 4);
  }
  std::vector<float> done(ow * oh * 4);
  average_axis(rows.data(), done.data(), image.height, result.height, ow, 4, 4, ow * 4, ow * 4);
  result.pixels.resize(ow * oh * 4);
  for (size_t i = 0; i < ow * oh; ++i) {
    const float* p = &done[i * 4];
    const float a = p[3];
    for (int c = 0; c < 3; ++c) {
      const float v = a > 0 ? p[c] * 255.0f / a : 0.0f;
      result.pixels[i * 4 + c] = uint8_t(std::min(255.0f, v + 0.5f));
    }
    result.pixels[i * 4 + 3] = uint8_t(std::min(255.0f, a + 0.5f));
  }
  return result;
}

bool KivoWritePng(const KivoRgbaImage& image, const char* path, std::string* error) {
  BFileReplacement out;
  if (!out.Open(path)) return fail(error, std::strerror(out.Error()));
  FILE* file = out.Stream();
  if (!file || !write_png_rows(file, image)) {
    out.Abort();
    return fail(error, "the PNG cannot be written");
  }
  if (!out.Commit()) return fail(error, std::strerror(out.Error()));
  return true;
}

bool KivoMakeThumbnail(const char* input, const char* output, uint32_t size, std::string* error) {
  std::string reason;
  const char* concerned = input;
  try {
    std::vector<uint8_t> encoded;
    KivoRgbaImage image;
    if (KivoExtractThumbnail(input, &encoded, &reason) &&
        KivoDecodeImage(encoded.data(), encoded.size(), size, &image, &reason)) {
      encoded = std::vector<uint8_t>();
      concerned = output;
      if (KivoWritePng(KivoFitImage(image, size), output, &reason)) return true;
    }
  } catch (const std::bad_alloc&) {
    reason = "out of memory";
  }
  if (error) *error = std::string(concerned) + ": " + reason;
  return false;
}
