#include "image/formats/JMImageIO.h"

#include "image/core/JMIText_p.h"
#include "image/core/JMImage.h"
#include "image/core/JMImageWorld.h"
#include "image/formats/JMIFreeImage.h"
#include "image/formats/JMIPsdWriter.h"

#include "base/BFileReplacement.h"

#include <FreeImage.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

// ==== Loader ====

JMImageLoader::JMImageLoader() {
  JMIFreeImageInitOnce();
}

JMImageLoader::~JMImageLoader() {
  Reset();
}

void JMImageLoader::Reset() {
  delete fImage;
  fImage = nullptr;
  free(fBuffer);
  fBuffer = nullptr;
  fWidth = fHeight = fBitsPerPixel = fRowBytes = 0;
}

int32_t JMImageLoader::Load(const char* path) {
  Reset();
  if (!path)
    return 1;
  if (JMImageSource* source = GetImageWorld()->OpenSource(path)) {
    fImage = source->CreateImage(0);
    delete source;
    // A picture whose pixels have no 32-bit form (complex numbers) cannot be copied out.
    if (!fImage || !fImage->GetRow32(0)) {
      Reset();
      return 1;
    }
    fWidth = fImage->GetWidth();
    fHeight = fImage->GetHeight();
    return 0;
  }
  return LoadDirect(path);
}

int32_t JMImageLoader::Load(const char16_t* path) {
  std::string utf8;
  if (!path || !JMIUtf16ToUtf8(path, &utf8)) {
    Reset();
    return 1;
  }
  return Load(utf8.c_str());
}

int32_t JMImageLoader::LoadDirect(const char* path) {
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path, 0);
  if (fif == FIF_UNKNOWN)
    return 1;
  FIBITMAP* dib = JMIFreeImageLoad(fif, path, 0);
  if (!dib)
    return 1;
  if (FreeImage_GetBPP(dib) > 32) {
    FIBITMAP* mapped = FreeImage_TmoDrago03(dib, 2.2, 0);
    FreeImage_Unload(dib);
    dib = mapped;
  }
  if (dib && FreeImage_GetBPP(dib) != 32) {
    FIBITMAP* converted = FreeImage_ConvertTo32Bits(dib);
    FreeImage_Unload(dib);
    dib = converted;
  }
  if (!dib)
    return 1;
  const int32_t width = int32_t(FreeImage_GetWidth(dib));
  const int32_t height = int32_t(FreeImage_GetHeight(dib));
  if (Allocate(width, height, 32) != 0) {
    FreeImage_Unload(dib);
    return 1;
  }
  // The own buffer holds the top row first, as the image path delivers it.
  for (int32_t y = 0; y < height; ++y)
    memcpy(fBuffer + size_t(y) * size_t(fRowBytes), FreeImage_GetScanLine(dib, height - 1 - y),
           size_t(fRowBytes));
  FreeImage_Unload(dib);
  return 0;
}

int32_t JMImageLoader::CopyRows(uint8_t* destination, int32_t stride, bool bottomUp) {
  if (!destination)
    return 0;
  if (fImage) {
    JMIMemoryBitmap32 target(fWidth, fHeight, destination, stride, bottomUp, kJMIOrderBGRA);
    fImage->CopyTo(&target);
  } else if (fBuffer) {
    const size_t rowBytes = size_t(fWidth) * size_t(fBitsPerPixel) / 8;
    for (int32_t y = 0; y < fHeight; ++y) {
      const int32_t to = bottomUp ? fHeight - 1 - y : y;
      memcpy(destination + size_t(to) * size_t(stride), fBuffer + size_t(y) * size_t(fRowBytes),
             rowBytes);
    }
  }
  return 0;
}

int32_t JMImageLoader::Allocate(int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (bitsPerPixel % 8 != 0 || width < 0 || height < 0 || bitsPerPixel < 0)
    return 1;
  const int64_t rowBytes = int64_t(width) * int64_t(bitsPerPixel) / 8;
  if (rowBytes > INT32_MAX)
    return 5;
  fWidth = width;
  fHeight = height;
  fBitsPerPixel = bitsPerPixel;
  fRowBytes = int32_t(rowBytes);
  free(fBuffer);
  fBuffer = static_cast<uint8_t*>(malloc(size_t(height) * size_t(fRowBytes) + 1));
  return fBuffer ? 0 : 5;
}

void JMImageLoader::SetPixels(const uint8_t* source, int32_t stride, const uint8_t map[4]) {
  if (!fBuffer || !source || fBitsPerPixel != 32)
    return;
  for (int32_t y = 0; y < fHeight; ++y) {
    const uint8_t* s = source + size_t(y) * size_t(stride);
    uint8_t* d = fBuffer + size_t(y) * size_t(fRowBytes);
    for (int32_t x = 0; x < fWidth; ++x)
      for (int k = 0; k < 4; ++k)
        d[4 * x + k] = s[4 * x + (map[k] & 3)];
  }
}

bool JMImageLoader::IsNotImageFile(const char* path) {
  JMIFreeImageInitOnce();
  return !path || FreeImage_GetFileType(path, 0) == FIF_UNKNOWN;
}

// ==== Saving ====

namespace {

struct SaveType {
  const char* name;
  FREE_IMAGE_FORMAT fif;
  int flags;
};

const SaveType kSaveTypes[] = {{"png", FIF_PNG, 0},   {"tif", FIF_TIFF, 0}, {"bmp", FIF_BMP, 1},
                               {"jpg", FIF_JPEG, 0},  {"tga", FIF_TARGA, 0}, {"hdr", FIF_HDR, 0},
                               {"xpm", FIF_XPM, 0},   {"pbm", FIF_PBM, 0},  {"pgm", FIF_PGM, 0}};

const SaveType* find_type(const char* type) {
  if (!type)
    return nullptr;
  for (const SaveType& t : kSaveTypes)
    if (strcmp(t.name, type) == 0)
      return &t;
  return nullptr;
}

// Calls f for every pixel of a 32-bit bitmap (blue, green, red, alpha bytes).
template <class F> void for_each_pixel(FIBITMAP* dib, F&& f) {
  const unsigned width = FreeImage_GetWidth(dib), height = FreeImage_GetHeight(dib);
  for (unsigned y = 0; y < height; ++y) {
    uint8_t* p = FreeImage_GetScanLine(dib, int(y));
    for (unsigned x = 0; x < width; ++x, p += 4)
      f(p);
  }
}

// Straight colours from premultiplied ones against the matte colour of the fully transparent
// pixels, when they all share one colour.
void remove_matte(FIBITMAP* dib, bool invertAlpha) {
  bool found = false, uniform = true;
  uint8_t m[3] = {0, 0, 0};
  for_each_pixel(dib, [&](uint8_t* p) {
    if (p[3] != 0 || !uniform)
      return;
    if (!found) {
      memcpy(m, p, 3);
      found = true;
    } else if (memcmp(m, p, 3) != 0) {
      uniform = false;
    }
  });
  if (!uniform)
    return;
  for_each_pixel(dib, [&](uint8_t* p) {
    const int A = invertAlpha ? 255 - p[3] : p[3];
    if (A == 0 || A == 255)
      return;
    const double k = 1.0 - A / 255.0;
    for (int c = 0; c < 3; ++c) {
      double v = std::trunc(double(p[c]) - double(m[c]) * k);
      if (v < 0)
        v = 0;
      v = std::trunc(v * 255.0 / A);
      p[c] = uint8_t(v > 255 ? 255 : v);
    }
  });
}

// Dots per inch x 39.375, truncated; a resolution no count can hold gives 0 or the largest.
unsigned dots_per_metre(float dpi) {
  const double v = double(dpi) * 39.375;
  if (!(v > 0.0))
    return 0;
  return v >= 4294967295.0 ? 4294967295u : unsigned(v);
}

// Whole dots per inch for the PSD writer's 16-bit fields.
int16_t whole_dpi(float dpi) {
  if (!(dpi > 0.0f))
    return 0;
  return dpi >= 32767.0f ? int16_t(32767) : int16_t(dpi);
}

// Steps shared by the file and memory forms: the bitmap to save, or a result code.
int32_t build_bitmap(const char* type, uint8_t* pixels, int32_t width, int32_t height,
                     int32_t stride, bool topDown, bool invertAlpha, int32_t* saveFlags,
                     bool opaque, float resolutionX, float resolutionY, FIBITMAP** out,
                     const SaveType** saveType) {
  JMIFreeImageInitOnce();
  if (!pixels)
    return kJMISaveBadPixels;
  const SaveType* t = find_type(type);
  if (!t)
    return kJMISaveUnknownType;
  int flags = t->flags;
  if (t->fif == FIF_JPEG)
    flags = std::min(std::max(*saveFlags, 10), 100) | JPEG_PROGRESSIVE;
  *saveFlags = flags;
  if (width <= 0 || height <= 0)
    return kJMISaveBadPixels;
  FIBITMAP* dib = FreeImage_ConvertFromRawBits(pixels, width, height, stride, 32, 0x00FF0000,
                                               0x0000FF00, 0x000000FF, topDown ? TRUE : FALSE);
  if (!dib)
    return kJMISaveBadPixels;
  if (opaque) {
    for_each_pixel(dib, [](uint8_t* p) { p[3] = 255; });
  } else {
    if (t->fif == FIF_PNG)
      remove_matte(dib, invertAlpha);
    if (invertAlpha)
      for_each_pixel(dib, [](uint8_t* p) { p[3] = uint8_t(255 - p[3]); });
  }
  // Formats that cannot hold 32-bit pixels get theirs converted, opaque or not.
  FIBITMAP* converted = nullptr;
  if (t->fif == FIF_BMP || t->fif == FIF_JPEG || t->fif == FIF_XPM)
    converted = FreeImage_ConvertTo24Bits(dib);
  else if (t->fif == FIF_HDR)
    converted = FreeImage_ConvertToRGBF(dib);
  else if (t->fif == FIF_PGM)
    converted = FreeImage_ConvertToGreyscale(dib);
  else if (t->fif == FIF_PBM)
    converted = FreeImage_Threshold(dib, 128);
  // FreeImage writes the threshold's bits as they are, white as 1; in PBM 1 is black.
  if (converted && t->fif == FIF_PBM)
    FreeImage_Invert(converted);
  if (converted) {
    FreeImage_Unload(dib);
    dib = converted;
  }
  FreeImage_SetDotsPerMeterX(dib, dots_per_metre(resolutionX));
  FreeImage_SetDotsPerMeterY(dib, dots_per_metre(resolutionY));
  *out = dib;
  *saveType = t;
  return kJMISaveOK;
}

}  // namespace

namespace {

// FreeImage's output over a C stream.
unsigned stream_write(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  return unsigned(fwrite(buffer, size, count, static_cast<FILE*>(handle)));
}
int stream_seek(fi_handle handle, long offset, int origin) {
  return fseek(static_cast<FILE*>(handle), offset, origin);
}
long stream_tell(fi_handle handle) {
  return ftell(static_cast<FILE*>(handle));
}

bool save_to_stream(FREE_IMAGE_FORMAT fif, FIBITMAP* dib, FILE* stream, int32_t flags) {
  FreeImageIO io = {nullptr, stream_write, stream_seek, stream_tell};
  return FreeImage_SaveToHandle(fif, dib, &io, static_cast<fi_handle>(stream), flags) != FALSE &&
         fflush(stream) == 0 && !ferror(stream);
}

}  // namespace

int32_t JMISaveImage(const char* path, const char* type, uint8_t* pixels, int32_t width,
                     int32_t height, int32_t stride, bool topDown, bool invertAlpha,
                     int32_t saveFlags, bool opaque, float resolutionX, float resolutionY) {
  if (!path)
    return kJMISaveWriteFailed;
  if (type && strcmp(type, "psd") == 0) {
    if (!pixels || width > kJMIPsdMaxSize || height > kJMIPsdMaxSize)
      return kJMISaveBadPixels;
    // Read the same way up as the FreeImage types.
    JMIMemoryBitmap32 image(width, height, pixels, stride, !topDown, kJMIOrderBGRA);
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = image.GetRow(uint32_t(y));
      for (int32_t x = 0; x < width; ++x) {
        if (opaque)
          row[4 * x + 3] = 255;
        else if (invertAlpha)
          row[4 * x + 3] = uint8_t(255 - row[4 * x + 3]);
      }
    }
    JMIPsdWriter writer;
    writer.SetResolution(whole_dpi(resolutionX), whole_dpi(resolutionY));
    writer.SetImage(&image);
    return writer.Write(path) ? kJMISaveOK : kJMISaveWriteFailed;
  }
  if (type && strcmp(type, "exr") == 0) {
    // The registry's destinations write nothing; the type then answers as unknown below.
    JMIMemoryBitmap32 image(width, height, pixels, stride, topDown, kJMIOrderBGRA);
    std::unique_ptr<JMImageDestination> destination(GetImageWorld()->CreateDestination(path));
    if (destination)
      destination->WriteImage(&image);
  }
  FIBITMAP* dib = nullptr;
  const SaveType* t = nullptr;
  int32_t result = build_bitmap(type, pixels, width, height, stride, topDown, invertAlpha,
                                &saveFlags, opaque, resolutionX, resolutionY, &dib, &t);
  if (result != kJMISaveOK)
    return result;
  BFileReplacement file;
  FILE* stream = file.Open(path) ? file.Stream() : nullptr;
  const bool saved = stream && save_to_stream(t->fif, dib, stream, saveFlags);
  FreeImage_Unload(dib);
  return saved && file.Commit() ? kJMISaveOK : kJMISaveWriteFailed;
}

int32_t JMISaveImage(const char16_t* path, const char* type, uint8_t* pixels, int32_t width,
                     int32_t height, int32_t stride, bool topDown, bool invertAlpha,
                     int32_t saveFlags, bool opaque, float resolutionX, float resolutionY) {
  std::string utf8;
  if (!path || !JMIUtf16ToUtf8(path, &utf8))
    return kJMISaveWriteFailed;
  return JMISaveImage(utf8.c_str(), type, pixels, width, height, stride, topDown, invertAlpha,
                      saveFlags, opaque, resolutionX, resolutionY);
}

int32_t JMISaveImageToMemory(uint8_t** block, uint32_t* blockSize, const char* type,
                             uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                             bool topDown, bool invertAlpha, int32_t saveFlags, bool opaque,
                             float resolutionX, float resolutionY) {
  if (!block || !blockSize)
    return kJMISaveWriteFailed;
  *block = nullptr;
  *blockSize = 0;
  FIBITMAP* dib = nullptr;
  const SaveType* t = nullptr;
  int32_t result = build_bitmap(type, pixels, width, height, stride, topDown, invertAlpha,
                                &saveFlags, opaque, resolutionX, resolutionY, &dib, &t);
  if (result != kJMISaveOK)
    return result;
  FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
  if (!memory) {
    FreeImage_Unload(dib);
    return kJMISaveBadPixels;
  }
  result = kJMISaveWriteFailed;
  BYTE* data = nullptr;
  DWORD size = 0;
  if (FreeImage_SaveToMemory(t->fif, dib, memory, saveFlags) &&
      FreeImage_AcquireMemory(memory, &data, &size) && data) {
    *block = new (std::nothrow) uint8_t[size ? size : 1];
    if (*block) {
      memcpy(*block, data, size);
      *blockSize = size;
      result = kJMISaveOK;
    }
  }
  FreeImage_CloseMemory(memory);
  FreeImage_Unload(dib);
  return result;
}
