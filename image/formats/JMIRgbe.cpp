#include "image/formats/JMIRgbe.h"

#include "image/core/JMIText_p.h"
#include "image/core/JMImage.h"

#include "base/BFileReplacement.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

enum RgbeError { kReadError, kWriteError, kFormatError, kMemoryError };

int rgbe_error(RgbeError code, const char* message) {
  switch (code) {
  case kReadError:
    perror("RGBE read error");
    break;
  case kWriteError:
    perror("RGBE write error");
    break;
  case kFormatError:
    fprintf(stderr, "RGBE bad file format: %s\n", message);
    break;
  case kMemoryError:
    fprintf(stderr, "RGBE error: %s\n", message);
    break;
  }
  return -1;
}

}  // namespace

// A scaled channel as a mantissa byte: negative or NaN channels give 0, overflow 255.
static uint8_t mantissa_byte(float scaled) {
  if (!(scaled > 0.0f))
    return 0;
  return scaled >= 255.0f ? 255 : uint8_t(scaled);
}

void JMIFloatToRgbe(uint8_t rgbe[4], float r, float g, float b) {
  float v = r;
  if (g > v)
    v = g;
  if (b > v)
    v = b;
  if (!(v >= 1e-32f)) {  // NaN too
    rgbe[0] = rgbe[1] = rgbe[2] = rgbe[3] = 0;
    return;
  }
  if (std::isinf(v))
    v = 3.4028235e38f;
  int e;
  const float m = std::frexp(v, &e);
  const float f = m * 256.0f / v;
  rgbe[0] = mantissa_byte(r * f);
  rgbe[1] = mantissa_byte(g * f);
  rgbe[2] = mantissa_byte(b * f);
  rgbe[3] = uint8_t(std::min(e + 128, 255));
}

void JMIRgbeToFloat(const uint8_t rgbe[4], float* r, float* g, float* b) {
  if (rgbe[3] == 0) {
    *r = *g = *b = 0.0f;
    return;
  }
  const float f = std::ldexp(1.0f, int(rgbe[3]) - 136);
  *r = float(rgbe[0]) * f;
  *g = float(rgbe[1]) * f;
  *b = float(rgbe[2]) * f;
}

int JMIRgbeWriteHeader(FILE* stream, int32_t width, int32_t height, const JMIRgbeHeaderInfo* info) {
  const char* program = "RADIANCE";
  if (info && (info->valid & kJMIRgbeProgramType))
    program = info->programType;
  if (fprintf(stream, "#?%s\n", program) < 0)
    return rgbe_error(kWriteError, nullptr);
  if (info && (info->valid & kJMIRgbeGamma) && fprintf(stream, "GAMMA=%g\n", info->gamma) < 0)
    return rgbe_error(kWriteError, nullptr);
  if (info && (info->valid & kJMIRgbeExposure) &&
      fprintf(stream, "EXPOSURE=%g\n", info->exposure) < 0)
    return rgbe_error(kWriteError, nullptr);
  if (fprintf(stream, "FORMAT=32-bit_rle_rgbe\n\n") < 0)
    return rgbe_error(kWriteError, nullptr);
  if (fprintf(stream, "-Y %d +X %d\n", height, width) < 0)
    return rgbe_error(kWriteError, nullptr);
  return 0;
}

int JMIRgbeReadHeader(FILE* stream, int32_t* width, int32_t* height, JMIRgbeHeaderInfo* info) {
  char line[128];
  if (info) {
    info->valid = 0;
    info->programType[0] = 0;
    info->gamma = info->exposure = 1.0f;
  }
  if (!fgets(line, sizeof line, stream))
    return rgbe_error(kReadError, nullptr);
  if (line[0] == '#' && line[1] == '?') {
    if (info) {
      info->valid |= kJMIRgbeProgramType;
      size_t i = 0;
      for (; i < 15 && line[i + 2] && !isspace(uint8_t(line[i + 2])); ++i)
        info->programType[i] = line[i + 2];
      info->programType[i] = 0;
    }
    if (!fgets(line, sizeof line, stream))
      return rgbe_error(kReadError, nullptr);
  }
  // Header lines come in any order (FreeImage puts GAMMA= and EXPOSURE= after FORMAT=) up to
  // the blank line.
  bool format = false;
  for (;;) {
    if (line[0] == 0)
      return rgbe_error(kFormatError, "no FORMAT specifier found");
    if (line[0] == '\n')
      break;
    float value;
    if (strcmp(line, "FORMAT=32-bit_rle_rgbe\n") == 0) {
      format = true;
    } else if (info && sscanf(line, "GAMMA=%g", &value) == 1) {
      info->gamma = value;
      info->valid |= kJMIRgbeGamma;
    } else if (info && sscanf(line, "EXPOSURE=%g", &value) == 1) {
      info->exposure = value;
      info->valid |= kJMIRgbeExposure;
    }
    if (!fgets(line, sizeof line, stream))
      return rgbe_error(kReadError, nullptr);
  }
  if (!format)
    return rgbe_error(kFormatError, "no FORMAT specifier found");
  if (!fgets(line, sizeof line, stream))
    return rgbe_error(kReadError, nullptr);
  // Both sizes positive, and the picture's float count within a 32-bit count.
  long long h = 0, w = 0;
  if (sscanf(line, "-Y %lld +X %lld", &h, &w) < 2)
    return rgbe_error(kFormatError, "missing image size specifier");
  if (h <= 0 || w <= 0 || h > INT32_MAX || w > INT32_MAX || h * w > INT32_MAX / 3)
    return rgbe_error(kFormatError, "bad image size");
  *height = int32_t(h);
  *width = int32_t(w);
  return 0;
}

int JMIRgbeWritePixels(FILE* stream, const float* pixels, int32_t count) {
  uint8_t rgbe[4];
  for (int32_t i = 0; i < count; ++i, pixels += 3) {
    JMIFloatToRgbe(rgbe, pixels[0], pixels[1], pixels[2]);
    if (fwrite(rgbe, 4, 1, stream) < 1)
      return rgbe_error(kWriteError, nullptr);
  }
  return 0;
}

int JMIRgbeReadPixels(FILE* stream, float* pixels, int32_t count) {
  uint8_t rgbe[4];
  for (int32_t i = 0; i < count; ++i, pixels += 3) {
    if (fread(rgbe, 4, 1, stream) < 1)
      return rgbe_error(kReadError, nullptr);
    JMIRgbeToFloat(rgbe, &pixels[0], &pixels[1], &pixels[2]);
  }
  return 0;
}

// One plane of a scanline with the adaptive run-length scheme.
static int write_plane(FILE* stream, const uint8_t* data, int32_t n) {
  constexpr int kMinRun = 4;
  int32_t cur = 0;
  uint8_t buf[2];
  while (cur < n) {
    int32_t begRun = cur, runCount = 0, oldRunCount = 0;
    // The next run of at least kMinRun equal bytes.
    while (runCount < kMinRun && begRun < n) {
      begRun += runCount;
      oldRunCount = runCount;
      runCount = 1;
      while (begRun + runCount < n && runCount < 127 && data[begRun] == data[begRun + runCount])
        ++runCount;
    }
    // A short run of 2 or 3 just before it.
    if (oldRunCount > 1 && oldRunCount == begRun - cur) {
      buf[0] = uint8_t(128 + oldRunCount);
      buf[1] = data[cur];
      if (fwrite(buf, 2, 1, stream) < 1)
        return rgbe_error(kWriteError, nullptr);
      cur = begRun;
    }
    // Literals up to the run.
    while (cur < begRun) {
      int32_t nonrun = begRun - cur;
      if (nonrun > 128)
        nonrun = 128;
      buf[0] = uint8_t(nonrun);
      if (fwrite(buf, 1, 1, stream) < 1 || fwrite(&data[cur], size_t(nonrun), 1, stream) < 1)
        return rgbe_error(kWriteError, nullptr);
      cur += nonrun;
    }
    if (runCount >= kMinRun) {
      buf[0] = uint8_t(128 + runCount);
      buf[1] = data[begRun];
      if (fwrite(buf, 2, 1, stream) < 1)
        return rgbe_error(kWriteError, nullptr);
      cur += runCount;
    }
  }
  return 0;
}

int JMIRgbeWritePixelsRLE(FILE* stream, const float* pixels, int32_t width, int32_t lines) {
  if (width < 8 || width > 0x7FFF)
    return JMIRgbeWritePixels(stream, pixels, width * lines);
  std::vector<uint8_t> buffer(size_t(width) * 4);
  for (int32_t line = 0; line < lines; ++line) {
    const uint8_t marker[4] = {2, 2, uint8_t(width >> 8), uint8_t(width & 0xFF)};
    if (fwrite(marker, 4, 1, stream) < 1)
      return rgbe_error(kWriteError, nullptr);
    for (int32_t i = 0; i < width; ++i, pixels += 3) {
      uint8_t rgbe[4];
      JMIFloatToRgbe(rgbe, pixels[0], pixels[1], pixels[2]);
      for (int c = 0; c < 4; ++c)
        buffer[size_t(i) + size_t(c) * size_t(width)] = rgbe[c];
    }
    for (int c = 0; c < 4; ++c)
      if (write_plane(stream, &buffer[size_t(c) * size_t(width)], width) != 0)
        return -1;
  }
  return 0;
}

int JMIRgbeReadPixelsRLE(FILE* stream, float* pixels, int32_t width, int32_t lines) {
  if (width < 0 || lines < 0 || int64_t(width) * int64_t(lines) > INT32_MAX)
    return rgbe_error(kFormatError, "wrong image size");
  if (width < 8 || width > 0x7FFF)
    return JMIRgbeReadPixels(stream, pixels, width * lines);
  std::vector<uint8_t> scanline;
  for (int32_t line = 0; line < lines; ++line) {
    uint8_t rgbe[4];
    if (fread(rgbe, 4, 1, stream) < 1)
      return rgbe_error(kReadError, nullptr);
    if (rgbe[0] != 2 || rgbe[1] != 2 || (rgbe[2] & 0x80)) {
      // Not run-length encoded: these bytes are the first pixel, the rest is flat.
      JMIRgbeToFloat(rgbe, &pixels[0], &pixels[1], &pixels[2]);
      return JMIRgbeReadPixels(stream, pixels + 3, width * lines - 1 - line * width);
    }
    if ((int32_t(rgbe[2]) << 8 | rgbe[3]) != width)
      return rgbe_error(kFormatError, "wrong scanline width");
    if (scanline.empty()) {
      try {
        scanline.resize(size_t(width) * 4);
      } catch (...) {
        return rgbe_error(kMemoryError, "unable to allocate buffer space");
      }
    }
    for (int c = 0; c < 4; ++c) {
      uint8_t* ptr = &scanline[size_t(c) * size_t(width)];
      uint8_t* end = ptr + width;
      while (ptr < end) {
        uint8_t buf[2];
        if (fread(buf, 2, 1, stream) < 1)
          return rgbe_error(kReadError, nullptr);
        if (buf[0] > 128) {
          int count = buf[0] - 128;
          if (count > end - ptr)
            return rgbe_error(kFormatError, "bad scanline data");
          while (count-- > 0)
            *ptr++ = buf[1];
        } else {
          int count = buf[0];
          if (count == 0 || count > end - ptr)
            return rgbe_error(kFormatError, "bad scanline data");
          *ptr++ = buf[1];
          if (--count > 0) {
            if (fread(ptr, size_t(count), 1, stream) < 1)
              return rgbe_error(kReadError, nullptr);
            ptr += count;
          }
        }
      }
    }
    for (int32_t i = 0; i < width; ++i, pixels += 3) {
      const uint8_t p[4] = {scanline[size_t(i)], scanline[size_t(i + width)],
                            scanline[size_t(i + 2 * width)], scanline[size_t(i + 3 * width)]};
      JMIRgbeToFloat(p, &pixels[0], &pixels[1], &pixels[2]);
    }
  }
  return 0;
}

int32_t JMISaveImageRGBE(const char* path, JMImage* image) {
  if (!path || !image)
    return 4;
  BFileReplacement file;
  FILE* f = file.Open(path) ? file.Stream() : nullptr;
  if (!f)
    return 4;
  const int32_t width = image->GetWidth(), height = image->GetHeight();
  JMIRgbeWriteHeader(f, width, height, nullptr);
  std::unique_ptr<float[]> row(new (std::nothrow) float[size_t(width) * 3 + 1]);
  if (!row)
    return 5;
  for (int32_t y = 0; y < height; ++y) {
    const float* in = image->GetRowFloat(uint32_t(y));
    if (!in)
      return 1;
    for (int32_t x = 0; x < width; ++x) {
      row[3 * x] = in[4 * x + 1];
      row[3 * x + 1] = in[4 * x + 2];
      row[3 * x + 2] = in[4 * x + 3];
    }
    JMIRgbeWritePixelsRLE(f, row.get(), width, 1);
  }
  return !ferror(f) && file.Commit() ? 0 : 4;
}

int32_t JMISaveImageRGBE(const char16_t* path, JMImage* image) {
  std::string utf8;
  if (!path || !JMIUtf16ToUtf8(path, &utf8))
    return 4;
  return JMISaveImageRGBE(utf8.c_str(), image);
}
