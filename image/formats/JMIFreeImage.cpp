#include "image/formats/JMIFreeImage.h"

#include "image/core/JMIText_p.h"

#include <FreeImage.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

thread_local std::string tLastMessage;

void keep_message(FREE_IMAGE_FORMAT, const char* text) {
  tLastMessage = text ? text : "";
}

// FreeImage asks libtiff for tags that this libtiff does not know, and libtiff prints a line for
// each; what matters of a failed read comes back through FreeImage's own message.
void quiet_tiff(const char*, const char*, va_list) {}

}  // namespace

void JMIFreeImageInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    FreeImage_Initialise(FALSE);
    FreeImage_SetOutputMessage(keep_message);
    TIFFSetWarningHandler(quiet_tiff);
    TIFFSetErrorHandler(quiet_tiff);
  });
}

const std::string& JMIFreeImageLastMessage() {
  return tLastMessage;
}

namespace {

uint16_t le16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}

// The size of a GIF's first image (FreeImage reads no GIF header alone): false when the header
// cannot be walked to it.
bool gif_size(FILE* f, uint64_t* width, uint64_t* height) {
  uint8_t b[13];
  if (fread(b, 1, 13, f) != 13)
    return false;
  *width = le16(b + 6);
  *height = le16(b + 8);
  if (b[10] & 0x80 && fseek(f, 3L << ((b[10] & 7) + 1), SEEK_CUR) != 0)
    return false;
  for (;;) {
    const int kind = fgetc(f);
    if (kind == 0x2C) {
      uint8_t d[8];
      if (fread(d, 1, 8, f) != 8)
        return false;
      *width = le16(d + 4);
      *height = le16(d + 6);
      return true;
    }
    if (kind != 0x21 || fgetc(f) == EOF)
      return false;
    for (int n; (n = fgetc(f)) > 0;)
      if (fseek(f, n, SEEK_CUR) != 0)
        return false;
  }
}

// The frame of a Macintosh PICT (FreeImage reads no PICT header alone): after the optional
// 512-byte header of zeros, the picture size (2 bytes) and the frame as top, left, bottom, right
// (big-endian). False when the file is too short for it.
bool pict_size(FILE* f, uint64_t* width, uint64_t* height) {
  uint8_t b[522] = {};
  const size_t n = fread(b, 1, sizeof b, f);
  bool header = n == sizeof b;
  for (size_t i = 0; header && i < 512; ++i)
    header = b[i] == 0;
  const uint8_t* frame = b + (header ? 514 : 2);
  if (!header && n < 10)
    return false;
  auto be16 = [](const uint8_t* p) { return int32_t(int16_t(uint16_t(p[0] << 8 | p[1]))); };
  const int32_t w = be16(frame + 6) - be16(frame + 2);
  const int32_t h = be16(frame + 4) - be16(frame);
  *width = uint64_t(std::max(w, 0));
  *height = uint64_t(std::max(h, 0));
  return true;
}

// Whether the sections of a Photoshop file lie inside it: the colour table, every image resource
// and the layer section. FreeImage's reader trusts these lengths.
bool psd_sections_fit(FILE* f, uint64_t length) {
  uint8_t h[26];
  if (fseek(f, 0, SEEK_SET) != 0 || fread(h, 1, 26, f) != 26)
    return false;
  const int version = h[4] << 8 | h[5];
  auto read_be = [f](int bytes, uint64_t* v) {
    uint8_t b[8];
    if (fread(b, 1, size_t(bytes), f) != size_t(bytes))
      return false;
    *v = 0;
    for (int i = 0; i < bytes; ++i)
      *v = *v << 8 | b[i];
    return true;
  };
  uint64_t at = 26, n = 0;
  // The colour table.
  if (!read_be(4, &n) || at + 4 + n > length)
    return false;
  at += 4 + n;
  // The image resources, each "8BIM", an id, a padded name and its padded data.
  if (fseek(f, long(at), SEEK_SET) != 0 || !read_be(4, &n) || at + 4 + n > length)
    return false;
  const uint64_t end = at + 4 + n;
  at += 4;
  while (at < end) {
    uint8_t r[7];
    if (end - at < 7 || fseek(f, long(at), SEEK_SET) != 0 || fread(r, 1, 7, f) != 7)
      return false;
    const uint64_t name = (uint64_t(r[6]) + 2) & ~uint64_t(1);  // length byte and text, even
    uint64_t size = 0;
    if (at + 6 + name + 4 > end || fseek(f, long(at + 6 + name), SEEK_SET) != 0 ||
        !read_be(4, &size))
      return false;
    at += 6 + name + 4 + ((size + 1) & ~uint64_t(1));
    if (at > end)
      return false;
  }
  // The layer and mask section.
  const int wide = version == 2 ? 8 : 4;
  return fseek(f, long(end), SEEK_SET) == 0 && read_be(wide, &n) && end + wide + n <= length;
}

// How many bytes of pixels one byte of a file of this type can give at most; 0 when unknown.
uint64_t most_pixel_bytes_per_file_byte(FREE_IMAGE_FORMAT fif, FILE* f) {
  uint8_t b[34] = {};
  const size_t n = fread(b, 1, sizeof b, f);
  switch (fif) {
  case FIF_BMP: {
    // Stored rows (no compression or bit fields); run-length data can skip whole areas.
    const uint32_t compression = n >= 34 ? uint32_t(b[30] | b[31] << 8 | b[32] << 16) : 1;
    return compression == 0 || compression == 3 || compression == 6 ? 1 : 0;
  }
  case FIF_TARGA:
    // Types 1 to 3 are stored; run-length packets give 128 pixels at most.
    return n >= 3 && b[2] >= 1 && b[2] <= 3 ? 1 : 128;
  case FIF_PBM:
  case FIF_PGM:
  case FIF_PPM:
  case FIF_PBMRAW:
  case FIF_PGMRAW:
  case FIF_PPMRAW:
    // P4 to P6 are stored; the text forms have a digit at least for each sample of 16 bits.
    return n >= 2 && b[1] >= '4' && b[1] <= '6' ? 1 : 2;
  case FIF_PFM:
    return 1;
  case FIF_PNG:
  case FIF_PSD:
  case FIF_PICT:
    return 1100;  // deflate's and PackBits' best ratios lie below
  case FIF_GIF:
    return 4096;  // LZW codes of 12 bits for strings of 4,096 pixels at most
  default:
    return 0;
  }
}

// True when the file's header declares a picture its length can hold and below the pixel cap;
// formats whose header says nothing without decoding pass.
bool file_can_hold_picture(FREE_IMAGE_FORMAT fif, const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f)
    return true;  // FreeImage reports it
  uint64_t width = 0, height = 0, bits = 8;
  bool known = false;
  if (fif == FIF_GIF) {
    known = gif_size(f, &width, &height);
  } else if (fif == FIF_PICT) {
    known = pict_size(f, &width, &height);
    bits = 32;
  } else if (FreeImage_FIFSupportsNoPixels(fif)) {
    tLastMessage.clear();
    FIBITMAP* header = nullptr;
    try {
      header = FreeImage_Load(fif, path, FIF_LOAD_NOPIXELS);
    } catch (...) {
    }
    if (header) {
      width = FreeImage_GetWidth(header);
      height = FreeImage_GetHeight(header);
      bits = FreeImage_GetBPP(header);
      known = true;
      FreeImage_Unload(header);
    }
  }
  bool ok = true;
  struct stat st;
  const uint64_t length = fstat(fileno(f), &st) == 0 ? uint64_t(st.st_size) : 0;
  if (fif == FIF_PSD && !psd_sections_fit(f, length)) {
    tLastMessage = "the file is damaged";
    ok = false;
  } else if (known && width > 0 && height > 0) {
    fseek(f, 0, SEEK_SET);
    const uint64_t ratio = most_pixel_bytes_per_file_byte(fif, f);
    const uint64_t pixelBytes = (width * std::max<uint64_t>(bits, 1) + 7) / 8 * height;
    if (width * height > kJMIMaxPixels) {
      tLastMessage = "the picture is too large";
      ok = false;
    } else if (ratio && pixelBytes > length * ratio) {
      tLastMessage = "the file is too short for the picture it declares";
      ok = false;
    }
  }
  fclose(f);
  return ok;
}

}  // namespace

FIBITMAP* JMIFreeImageLoad(int32_t formatId, const char* path, int flags) {
  JMIFreeImageInitOnce();
  tLastMessage.clear();
  const FREE_IMAGE_FORMAT fif = FREE_IMAGE_FORMAT(formatId);
  if (!path || fif == FIF_UNKNOWN)
    return nullptr;
  // FreeImage's own OpenEXR reader spins forever on a header cut short.
  if (fif == FIF_EXR) {
    tLastMessage = "OpenEXR files are read by the OpenEXR format";
    return nullptr;
  }
  if (!file_can_hold_picture(fif, path))
    return nullptr;
  tLastMessage.clear();
  FIBITMAP* bitmap = nullptr;
  try {
    bitmap = FreeImage_Load(fif, path, flags);
  } catch (...) {
    bitmap = nullptr;
  }
  if (!bitmap) {
    if (tLastMessage.empty())
      tLastMessage = "the file cannot be read";
    return nullptr;
  }
  // A reader that reports a problem may still hand out a bitmap: part of it is made up.
  if (!tLastMessage.empty() && !(flags & FIF_LOAD_NOPIXELS)) {
    FreeImage_Unload(bitmap);
    return nullptr;
  }
  // FreeImage hands out PFM rows as stored, bottom row first.
  if (fif == FIF_PFM && FreeImage_HasPixels(bitmap))
    FreeImage_FlipVertical(bitmap);
  return bitmap;
}

// ==== Format ====

JMIFreeImageFormat::JMIFreeImageFormat() {
  JMIFreeImageInitOnce();
}

JMIFreeImageFormat::~JMIFreeImageFormat() = default;

JMImageSource* JMIFreeImageFormat::OpenSource(const char* path) {
  if (!path)
    return nullptr;
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path, 0);
  // OpenEXR files go to the OpenEXR format (see JMIFreeImageLoad).
  if (fif == FIF_UNKNOWN || fif == FIF_EXR)
    return nullptr;
  return new JMIFreeImageSource(path, fif);
}

JMImageSource* JMIFreeImageFormat::OpenSource(const char16_t* path) {
  std::string utf8;
  if (!path || !JMIUtf16ToUtf8(path, &utf8))
    return nullptr;
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(utf8.c_str(), 0);
  if (fif == FIF_UNKNOWN || fif == FIF_EXR)
    return nullptr;
  return new JMIFreeImageSourceU(path, fif);
}

JMImageDestination* JMIFreeImageFormat::CreateDestination(const char* path) {
  return new JMIFreeImageDestination(path);
}

JMImageDestination* JMIFreeImageFormat::CreateDestination(const char16_t* path) {
  return new JMIFreeImageDestinationU(path);
}

// ==== Sources ====

JMIFreeImageSource::JMIFreeImageSource(const char* path, int32_t formatId) : fFormatId(formatId) {
  JMICopyText(fPath, sizeof fPath, path);
}

JMIFreeImageSource::JMIFreeImageSource(int32_t formatId) : fFormatId(formatId) {}

JMIFreeImageSource::~JMIFreeImageSource() {
  if (fHeld)
    FreeImage_Unload(fHeld);
}

int32_t JMIFreeImageSource::GetImageInfo(int32_t index, int32_t* width, int32_t* height,
                                         int32_t* bitsPerPixel) {
  const char* path = LoadPath();
  // The size without decoding, where the format's reader can stop after the header.
  if (FreeImage_FIFSupportsNoPixels(FREE_IMAGE_FORMAT(fFormatId))) {
    if (FIBITMAP* header = JMIFreeImageLoad(fFormatId, path, FIF_LOAD_NOPIXELS)) {
      *width = int32_t(FreeImage_GetWidth(header));
      *height = int32_t(FreeImage_GetHeight(header));
      *bitsPerPixel = int32_t(FreeImage_GetBPP(header));
      FreeImage_Unload(header);
      return 0;
    }
  }
  if (fHeld && fHeldIndex == index) {
    *width = int32_t(FreeImage_GetWidth(fHeld));
    *height = int32_t(FreeImage_GetHeight(fHeld));
    *bitsPerPixel = int32_t(FreeImage_GetBPP(fHeld));
    return 0;
  }
  if (fHeld) {
    FreeImage_Unload(fHeld);
    fHeld = nullptr;
    fHeldIndex = -1;
  }
  FIBITMAP* bitmap = JMIFreeImageLoad(fFormatId, path, 0);
  if (!bitmap)
    return 1;
  *width = int32_t(FreeImage_GetWidth(bitmap));
  *height = int32_t(FreeImage_GetHeight(bitmap));
  *bitsPerPixel = int32_t(FreeImage_GetBPP(bitmap));
  fHeld = bitmap;
  fHeldIndex = index;
  return 0;
}

JMImage* JMIFreeImageSource::CreateImage(int32_t index) {
  FIBITMAP* bitmap = nullptr;
  if (fHeld && fHeldIndex == index) {
    bitmap = fHeld;
    fHeld = nullptr;
    fHeldIndex = -1;
  } else {
    bitmap = JMIFreeImageLoad(fFormatId, LoadPath(), fFormatId == FIF_JPEG ? JPEG_ACCURATE : 0);
  }
  if (!bitmap)
    return nullptr;
  return new JMIFreeImage(bitmap);
}

JMIFreeImageSourceU::JMIFreeImageSourceU(const char16_t* path, int32_t formatId)
    : JMIFreeImageSource(formatId) {
  size_t n = 0;
  while (path && path[n] && n < 1023) {
    fPathU[n] = path[n];
    ++n;
  }
  fPathU[n] = 0;
  JMIUtf16ToUtf8(fPathU, &fUtf8);
}

JMIFreeImageDestination::JMIFreeImageDestination(const char* path) {
  JMICopyText(fPath, sizeof fPath, path);
}

JMIFreeImageDestinationU::JMIFreeImageDestinationU(const char16_t* path) {
  size_t n = 0;
  while (path && path[n] && n < 1023) {
    fPathU[n] = path[n];
    ++n;
  }
  fPathU[n] = 0;
}

// ==== Image ====

JMIFreeImage::JMIFreeImage(FIBITMAP* bitmap) {
  Attach(bitmap);
}

JMIFreeImage::JMIFreeImage(const JMIFreeImage* other) {
  Attach(other && other->fBitmap ? FreeImage_Clone(other->fBitmap) : nullptr);
}

JMIFreeImage::JMIFreeImage(const JMIFreeImage* other, uint32_t& width, uint32_t& height) {
  Attach(other && other->fBitmap
             ? FreeImage_Rescale(other->fBitmap, int(width), int(height), FILTER_LANCZOS3)
             : nullptr);
}

JMIFreeImage::~JMIFreeImage() {
  if (fBitmap)
    FreeImage_Unload(fBitmap);
  free(fRowBuffer);
}

void JMIFreeImage::Attach(FIBITMAP* bitmap) {
  if (fBitmap && fBitmap != bitmap)
    FreeImage_Unload(fBitmap);
  fBitmap = bitmap;
  free(fRowBuffer);
  fRowBuffer = nullptr;
  free(fFloatRow);
  fFloatRow = nullptr;
  fResolutionX = 72;
  fResolutionY = 72;
  fBottomUp = false;
  fChannelOrder = kJMIOrderBGRA;
  if (!bitmap) {
    fWidth = fHeight = fBitsPerPixel = fRowBytes = 0;
    fImageType = FIT_UNKNOWN;
    fSampleKind = kJMISample8;
    f565 = false;
    fPalette = nullptr;
    fTransparency = nullptr;
    fTransparentCount = 0;
    return;
  }
  fWidth = int32_t(FreeImage_GetWidth(bitmap));
  fHeight = int32_t(FreeImage_GetHeight(bitmap));
  fBitsPerPixel = int32_t(FreeImage_GetBPP(bitmap));
  fRowBytes = int32_t(FreeImage_GetPitch(bitmap));
  fImageType = FreeImage_GetImageType(bitmap);
  switch (fImageType) {
  case FIT_UINT16:
  case FIT_INT16:
  case FIT_UINT32:
  case FIT_INT32:
  case FIT_RGB16:
  case FIT_RGBA16:
    fSampleKind = kJMISampleWide;
    break;
  case FIT_RGBF:
  case FIT_RGBAF:
    fSampleKind = kJMISampleFloat;
    break;
  default:
    fSampleKind = kJMISample8;
    break;
  }
  f565 = fBitsPerPixel == 16 && fImageType == FIT_BITMAP &&
         FreeImage_GetGreenMask(bitmap) == FI16_565_GREEN_MASK;
  fPalette = fBitsPerPixel < 16 ? FreeImage_GetPalette(bitmap) : nullptr;
  // A GIF's transparent index or a PNG's tRNS chunk: alpha per palette entry.
  const bool mapped = fPalette && FreeImage_IsTransparent(bitmap);
  fTransparency = mapped ? FreeImage_GetTransparencyTable(bitmap) : nullptr;
  fTransparentCount = fTransparency ? int32_t(FreeImage_GetTransparencyCount(bitmap)) : 0;
}

void JMIFreeImage::Replace(FIBITMAP* bitmap) {
  Attach(bitmap);
}

uint8_t* JMIFreeImage::GetPixels() {
  return fBitmap ? FreeImage_GetBits(fBitmap) : nullptr;
}

uint8_t* JMIFreeImage::GetRow(uint32_t y) {
  if (!fBitmap || y >= uint32_t(fHeight))
    return nullptr;
  return FreeImage_GetScanLine(fBitmap, int(fHeight - 1 - int32_t(y)));
}

uint8_t* JMIFreeImage::RowBuffer() {
  if (!fRowBuffer)
    fRowBuffer = static_cast<uint8_t*>(malloc(size_t(fWidth) * 16));
  return fRowBuffer;
}

static uint8_t clamp_byte(float v) {
  float s = v * 255.0f;
  if (!(s > 0.0f))
    return 0;
  if (s > 255.0f)
    return 255;
  return uint8_t(s);
}

// Grey types other than 16-bit unsigned: converted through grey_sample.
static bool is_wide_grey(int32_t type) {
  return type == FIT_INT16 || type == FIT_UINT32 || type == FIT_INT32 || type == FIT_FLOAT ||
         type == FIT_DOUBLE;
}

// Sample x of a grey row of one of the wider types, with the type's largest value at 1.0.
static float grey_sample(int32_t type, const uint8_t* line, int x) {
  switch (type) {
  case FIT_INT16:
    return float(reinterpret_cast<const int16_t*>(line)[x] / 32767.0);
  case FIT_UINT32:
    return float(reinterpret_cast<const uint32_t*>(line)[x] / 4294967295.0);
  case FIT_INT32:
    return float(reinterpret_cast<const int32_t*>(line)[x] / 2147483647.0);
  case FIT_FLOAT:
    return reinterpret_cast<const float*>(line)[x];
  case FIT_DOUBLE:
    return float(reinterpret_cast<const double*>(line)[x]);
  default:
    return 0.0f;
  }
}

uint8_t* JMIFreeImage::GetRow32(uint32_t y) {
  if (!fBitmap || y >= uint32_t(fHeight))
    return nullptr;
  uint8_t* line = GetRow(y);
  if (fImageType == FIT_BITMAP && fBitsPerPixel == 32)
    return line;
  uint8_t* out = RowBuffer();
  if (!out || !line)
    return nullptr;
  const int w = fWidth;
  RGBQUAD* palette = static_cast<RGBQUAD*>(fPalette);
  if (is_wide_grey(fImageType)) {
    for (int x = 0; x < w; ++x) {
      out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = clamp_byte(grey_sample(fImageType, line, x));
      out[4 * x + 3] = 255;
    }
    return out;
  }
  uint8_t* alpha = fTransparency;
  const int32_t alphas = fTransparentCount;
  switch (fImageType) {
  case FIT_BITMAP:
    switch (fBitsPerPixel) {
    case 1:
      if (alpha)
        FreeImage_ConvertLine1To32MapTransparency(out, line, w, palette, alpha, alphas);
      else
        FreeImage_ConvertLine1To32(out, line, w, palette);
      break;
    case 4:
      if (alpha)
        FreeImage_ConvertLine4To32MapTransparency(out, line, w, palette, alpha, alphas);
      else
        FreeImage_ConvertLine4To32(out, line, w, palette);
      break;
    case 8:
      if (alpha)
        FreeImage_ConvertLine8To32MapTransparency(out, line, w, palette, alpha, alphas);
      else
        FreeImage_ConvertLine8To32(out, line, w, palette);
      break;
    case 16:
      if (f565)
        FreeImage_ConvertLine16To32_565(out, line, w);
      else
        FreeImage_ConvertLine16To32_555(out, line, w);
      break;
    case 24:
      FreeImage_ConvertLine24To32(out, line, w);
      break;
    default:
      return nullptr;
    }
    return out;
  case FIT_UINT16: {
    const uint16_t* s = reinterpret_cast<const uint16_t*>(line);
    for (int x = 0; x < w; ++x) {
      uint8_t v = uint8_t(s[x] >> 8);
      out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = v;
      out[4 * x + 3] = 255;
    }
    return out;
  }
  case FIT_RGB16: {
    const FIRGB16* s = reinterpret_cast<const FIRGB16*>(line);
    for (int x = 0; x < w; ++x) {
      out[4 * x] = uint8_t(s[x].blue >> 8);
      out[4 * x + 1] = uint8_t(s[x].green >> 8);
      out[4 * x + 2] = uint8_t(s[x].red >> 8);
      out[4 * x + 3] = 255;
    }
    return out;
  }
  case FIT_RGBA16: {
    const FIRGBA16* s = reinterpret_cast<const FIRGBA16*>(line);
    for (int x = 0; x < w; ++x) {
      out[4 * x] = uint8_t(s[x].blue >> 8);
      out[4 * x + 1] = uint8_t(s[x].green >> 8);
      out[4 * x + 2] = uint8_t(s[x].red >> 8);
      out[4 * x + 3] = uint8_t(s[x].alpha >> 8);
    }
    return out;
  }
  case FIT_RGBF: {
    const FIRGBF* s = reinterpret_cast<const FIRGBF*>(line);
    for (int x = 0; x < w; ++x) {
      out[4 * x] = clamp_byte(s[x].blue);
      out[4 * x + 1] = clamp_byte(s[x].green);
      out[4 * x + 2] = clamp_byte(s[x].red);
      out[4 * x + 3] = 255;
    }
    return out;
  }
  case FIT_RGBAF: {
    const FIRGBAF* s = reinterpret_cast<const FIRGBAF*>(line);
    for (int x = 0; x < w; ++x) {
      out[4 * x] = clamp_byte(s[x].blue);
      out[4 * x + 1] = clamp_byte(s[x].green);
      out[4 * x + 2] = clamp_byte(s[x].red);
      out[4 * x + 3] = clamp_byte(s[x].alpha);
    }
    return out;
  }
  default:
    return nullptr;
  }
}

float* JMIFreeImage::GetRowFloat(uint32_t y) {
  if (!fBitmap || y >= uint32_t(fHeight))
    return nullptr;
  if (fImageType == FIT_BITMAP)
    return JMImage::GetRowFloat(y);
  uint8_t* line = GetRow(y);
  float* out = reinterpret_cast<float*>(RowBuffer());
  if (!out || !line)
    return nullptr;
  // 16-bit samples are scaled by 65525, as the stored textures have always been.
  const double k16 = 65525.0;
  const int w = fWidth;
  if (is_wide_grey(fImageType)) {
    for (int x = 0; x < w; ++x) {
      out[4 * x] = 1.0f;
      out[4 * x + 1] = out[4 * x + 2] = out[4 * x + 3] = grey_sample(fImageType, line, x);
    }
    return out;
  }
  switch (fImageType) {
  case FIT_UINT16: {
    const uint16_t* s = reinterpret_cast<const uint16_t*>(line);
    for (int x = 0; x < w; ++x) {
      float v = float(s[x] / k16);
      out[4 * x] = 1.0f;
      out[4 * x + 1] = out[4 * x + 2] = out[4 * x + 3] = v;
    }
    return out;
  }
  case FIT_RGB16: {
    const FIRGB16* s = reinterpret_cast<const FIRGB16*>(line);
    for (int x = 0; x < w; ++x) {
      out[4 * x] = 1.0f;
      out[4 * x + 1] = float(s[x].red / k16);
      out[4 * x + 2] = float(s[x].green / k16);
      out[4 * x + 3] = float(s[x].blue / k16);
    }
    return out;
  }
  case FIT_RGBA16: {
    const FIRGBA16* s = reinterpret_cast<const FIRGBA16*>(line);
    for (int x = 0; x < w; ++x) {
      out[4 * x] = float(s[x].alpha / k16);
      out[4 * x + 1] = float(s[x].red / k16);
      out[4 * x + 2] = float(s[x].green / k16);
      out[4 * x + 3] = float(s[x].blue / k16);
    }
    return out;
  }
  case FIT_RGBF: {
    const FIRGBF* s = reinterpret_cast<const FIRGBF*>(line);
    for (int x = 0; x < w; ++x) {
      out[4 * x] = 1.0f;
      out[4 * x + 1] = s[x].red;
      out[4 * x + 2] = s[x].green;
      out[4 * x + 3] = s[x].blue;
    }
    return out;
  }
  case FIT_RGBAF: {
    const FIRGBAF* s = reinterpret_cast<const FIRGBAF*>(line);
    for (int x = 0; x < w; ++x) {
      out[4 * x] = s[x].alpha;
      out[4 * x + 1] = s[x].red;
      out[4 * x + 2] = s[x].green;
      out[4 * x + 3] = s[x].blue;
    }
    return out;
  }
  default:
    return nullptr;
  }
}

void JMIFreeImage::CopyRectTo(JMImage* target, const JMIRect& r) {
  if (!RectFits(target, r) || !GetPixels() || !target->GetPixels())
    return;
  const int32_t depth = target->GetBitsPerPixel();
  const uint32_t count = r.right - r.left;
  const bool same = GetChannelOrder() == target->GetChannelOrder();
  // Raw bytes only where the target's pixels are of this bitmap's kind: a 32-bit float or
  // integer grey picture is no 32-bit colour picture.
  bool sameKind = fImageType == FIT_BITMAP ? target->GetSampleKind() == kJMISample8
                        : fImageType == FIT_RGBF  ? depth == 96
                        : fImageType == FIT_RGBAF ? depth == 128
                                                  : false;
  auto* twin = dynamic_cast<JMIFreeImage*>(target);
  if (twin && twin->fImageType == fImageType)
    sameKind = true;
  if (depth == GetBitsPerPixel() && sameKind) {
    JMImage::CopyRectTo(target, r);
  } else if (depth == 32) {
    for (uint32_t y = r.top; y < r.bottom; ++y) {
      uint8_t* s = GetRow32(y);
      uint8_t* d = target->GetRow(y);
      if (!s || !d)
        continue;
      s += r.left * 4;
      d += r.left * 4;
      if (same)
        memcpy(d, s, size_t(count) * 4);
      else
        JMIReorderBytes(s, GetChannelOrder(), d, target->GetChannelOrder(), count);
    }
  } else if (depth == 96) {
    if (!same)
      return;
    uint8_t* pixels = target->GetPixels();
    const size_t rowBytes = size_t(target->GetRowBytes());
    // Memory row 0 receives the bottom row of the picture, whatever the target's flag says.
    for (uint32_t y = r.top; y < r.bottom; ++y) {
      const float* s = GetRowFloat(uint32_t(fHeight) - 1 - y);
      if (!s)
        continue;
      float* d = reinterpret_cast<float*>(pixels + y * rowBytes);
      for (uint32_t x = r.left; x < r.right; ++x) {
        d[3 * x] = s[4 * x + 1];
        d[3 * x + 1] = s[4 * x + 2];
        d[3 * x + 2] = s[4 * x + 3];
      }
    }
  } else if (depth == 128) {
    for (uint32_t y = r.top; y < r.bottom; ++y) {
      // The target's memory row itself: its float row would be a scratch copy.
      float* s = GetRowFloat(y);
      float* d = reinterpret_cast<float*>(target->GetRow(y));
      if (!s || !d)
        continue;
      s += r.left * 4;
      d += r.left * 4;
      if (same)
        memcpy(d, s, size_t(count) * 16);
      else
        JMIReorderFloats(s, GetChannelOrder(), d, target->GetChannelOrder(), count);
    }
  }
}

void JMIFreeImage::Rescale(uint32_t& width, uint32_t& height, int32_t filter) {
  if (!fBitmap)
    return;
  FIBITMAP* scaled = FreeImage_Rescale(fBitmap, int(width), int(height), FREE_IMAGE_FILTER(filter));
  if (scaled)
    Replace(scaled);
}

void JMIFreeImage::Rotate(uint32_t& degrees) {
  if (!fBitmap)
    return;
  FIBITMAP* rotated = FreeImage_Rotate(fBitmap, double(degrees), nullptr);
  if (rotated)
    Replace(rotated);
}

bool JMIFreeImage::Paste(JMIFreeImage* source, int32_t left, int32_t top) {
  if (!fBitmap || !source || !source->fBitmap)
    return false;
  return FreeImage_Paste(fBitmap, source->fBitmap, left, top, 256) != FALSE;
}
