#include "image/formats/JMIFreeImage.h"

#include "image/core/JMIText_p.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

void JMIFreeImageInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { FreeImage_Initialise(FALSE); });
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
  if (fif == FIF_UNKNOWN)
    return nullptr;
  return new JMIFreeImageSource(path, fif);
}

JMImageSource* JMIFreeImageFormat::OpenSource(const char16_t* path) {
  std::string utf8;
  if (!path || !JMIUtf16ToUtf8(path, &utf8))
    return nullptr;
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(utf8.c_str(), 0);
  if (fif == FIF_UNKNOWN)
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

static FIBITMAP* load_bitmap(int32_t fif, const char* path, int flags) {
  try {
    return FreeImage_Load(FREE_IMAGE_FORMAT(fif), path, flags);
  } catch (...) {
    return nullptr;
  }
}

int32_t JMIFreeImageSource::GetImageInfo(int32_t index, int32_t* width, int32_t* height,
                                         int32_t* bitsPerPixel) {
  const char* path = LoadPath();
  // The size without decoding, where the format's reader can stop after the header.
  if (FreeImage_FIFSupportsNoPixels(FREE_IMAGE_FORMAT(fFormatId))) {
    if (FIBITMAP* header = load_bitmap(fFormatId, path, FIF_LOAD_NOPIXELS)) {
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
  FIBITMAP* bitmap = load_bitmap(fFormatId, path, 0);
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
    bitmap = load_bitmap(fFormatId, LoadPath(), fFormatId == FIF_JPEG ? JPEG_ACCURATE : 0);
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
  switch (fImageType) {
  case FIT_BITMAP:
    switch (fBitsPerPixel) {
    case 1:
      FreeImage_ConvertLine1To32(out, line, w, palette);
      break;
    case 4:
      FreeImage_ConvertLine4To32(out, line, w, palette);
      break;
    case 8:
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
  if (depth == GetBitsPerPixel()) {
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
