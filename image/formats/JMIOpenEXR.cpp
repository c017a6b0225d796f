#include "image/formats/JMIOpenEXR.h"

#include "image/core/JMIText_p.h"

#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfStandardAttributes.h>
#include <ImfTestFile.h>
#include <ImfThreading.h>
#include <ImfVersion.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static bool has_exr_magic(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f)
    return false;
  char bytes[4];
  size_t n = fread(bytes, 1, 4, f);
  fclose(f);
  return n == 4 && Imf::isImfMagic(bytes);
}

static Imf::RgbaInputFile* open_rgba(const char* path) {
  try {
    return new Imf::RgbaInputFile(path, Imf::globalThreadCount());
  } catch (...) {
    return nullptr;
  }
}

int32_t JMIOpenEXRBitsPerPixel(const Imf::RgbaInputFile& file) {
  int32_t bits = 0;
  const Imf::ChannelList& channels = file.header().channels();
  for (auto it = channels.begin(); it != channels.end(); ++it)
    bits += it.channel().type == Imf::HALF ? 16 : 32;
  return bits;
}

static int32_t channel_count(const Imf::RgbaInputFile& file) {
  int32_t n = 0;
  const Imf::ChannelList& channels = file.header().channels();
  for (auto it = channels.begin(); it != channels.end(); ++it)
    ++n;
  return n;
}

// ==== Format ====

JMImageSource* JMIOpenEXRFormat::OpenSource(const char* path) {
  if (!path || !has_exr_magic(path))
    return nullptr;
  Imf::RgbaInputFile* file = open_rgba(path);
  return file ? new JMIOpenEXRSource(file) : nullptr;
}

JMImageSource* JMIOpenEXRFormat::OpenSource(const char16_t* path) {
  std::string utf8;
  if (!path || !JMIUtf16ToUtf8(path, &utf8))
    return nullptr;
  return OpenSource(utf8.c_str());
}

JMImageDestination* JMIOpenEXRFormat::CreateDestination(const char16_t*) {
  return new JMIOpenEXRDestination();
}

JMImageDestination* JMIOpenEXRFormat::CreateDestination(const char*) {
  return new JMIOpenEXRDestination();
}

// ==== Source ====

JMIOpenEXRSource::JMIOpenEXRSource(Imf::RgbaInputFile* file) : fFile(file) {}

JMIOpenEXRSource::~JMIOpenEXRSource() = default;

int32_t JMIOpenEXRSource::GetImageCount() {
  return fFile ? 1 : 0;
}

int32_t JMIOpenEXRSource::GetImageInfo(int32_t, int32_t* width, int32_t* height,
                                       int32_t* bitsPerPixel) {
  if (!fFile)
    return 4;
  const Imath::Box2i& dw = fFile->dataWindow();
  *width = dw.max.x - dw.min.x + 1;
  *height = dw.max.y - dw.min.y + 1;
  *bitsPerPixel = JMIOpenEXRBitsPerPixel(*fFile);
  return 0;
}

JMImage* JMIOpenEXRSource::CreateImage(int32_t) {
  if (!fFile)
    return nullptr;
  Imf::RgbaInputFile* file = open_rgba(fFile->fileName());
  return file ? new JMIOpenEXR(file) : nullptr;
}

// ==== Image ====

JMIOpenEXR::JMIOpenEXR(Imf::RgbaInputFile* file) : fFile(file) {
  const Imath::Box2i& dw = fFile->dataWindow();
  fMinX = dw.min.x;
  fMinY = dw.min.y;
  fWidth = dw.max.x - dw.min.x + 1;
  fHeight = dw.max.y - dw.min.y + 1;
  fChannelCount = channel_count(*fFile);
  fBitsPerPixel = JMIOpenEXRBitsPerPixel(*fFile);
  // Reckoned wide: a header's channel count and width can make the product overflow 32 bits.
  const int64_t rowBytes = int64_t(fBitsPerPixel / 4) * int64_t(fChannelCount) * int64_t(fWidth);
  fRowBytes = rowBytes > INT32_MAX ? INT32_MAX : int32_t(rowBytes);
  fResolutionX = fResolutionY = 72;
  fBottomUp = false;
  fChannelOrder = kJMIOrderRGBA;
  fSampleKind = kJMISampleFloat;
  if (const Imf::FloatAttribute* gamma =
          fFile->header().findTypedAttribute<Imf::FloatAttribute>("halvoGamma"))
    fGammaExponent = 1.0f / gamma->value();
}

JMIOpenEXR::~JMIOpenEXR() {
  free(fRowBuffer);
}

bool JMIOpenEXR::ReadScanline(uint32_t y) {
  if (y >= uint32_t(fHeight))
    return false;
  try {
    if (fScratch.size() != size_t(fWidth))
      fScratch.resize(size_t(fWidth));
    // The frame buffer is placed by the data window, so pixel (minX, y) lands at element 0.
    const long fileY = long(fMinY) + long(y);
    Imf::Rgba* base = fScratch.data() - fMinX - fileY * long(fWidth);
    fFile->setFrameBuffer(base, 1, size_t(fWidth));
    fFile->readPixels(int(fileY));
    return true;
  } catch (...) {
    return false;
  }
}

static uint8_t half_byte(half v) {
  float s = float(half(float(v) * 255.0f));
  if (!(s > 0.0f))
    return 0;
  if (s > 255.0f)
    return 255;
  return uint8_t(s);
}

uint8_t* JMIOpenEXR::GetRow(uint32_t y) {
  if (y >= uint32_t(fHeight))
    return nullptr;
  if (!fRowBuffer) {
    fRowBuffer = static_cast<uint8_t*>(malloc(size_t(fWidth) * 16));
    if (!fRowBuffer)
      return nullptr;
  }
  if (!ReadScanline(y))
    return nullptr;
  const float e = fGammaExponent;
  uint8_t* out = fRowBuffer;
  for (int32_t x = 0; x < fWidth; ++x, out += 4) {
    const Imf::Rgba& p = fScratch[size_t(x)];
    out[0] = half_byte(half(std::pow(float(p.r), e)));
    out[1] = half_byte(half(std::pow(float(p.g), e)));
    out[2] = half_byte(half(std::pow(float(p.b), e)));
    out[3] = half_byte(p.a);
  }
  return fRowBuffer;
}

float* JMIOpenEXR::GetRowFloat(uint32_t y) {
  if (y >= uint32_t(fHeight))
    return nullptr;
  if (!fRowBuffer) {
    fRowBuffer = static_cast<uint8_t*>(malloc(size_t(fWidth) * 16));
    if (!fRowBuffer)
      return nullptr;
  }
  if (!ReadScanline(y))
    return nullptr;
  float* out = reinterpret_cast<float*>(fRowBuffer);
  for (int32_t x = 0; x < fWidth; ++x, out += 4) {
    const Imf::Rgba& p = fScratch[size_t(x)];
    out[0] = float(p.a);
    out[1] = float(p.r);
    out[2] = float(p.g);
    out[3] = float(p.b);
  }
  return reinterpret_cast<float*>(fRowBuffer);
}

void JMIOpenEXR::CopyRectTo(JMImage* target, const JMIRect& r) {
  if (!RectFits(target, r) || !target->GetPixels())
    return;
  const uint32_t count = r.right - r.left;
  if (target->GetBitsPerPixel() == 32) {
    const bool same = GetChannelOrder() == target->GetChannelOrder();
    for (uint32_t y = r.top; y < r.bottom; ++y) {
      uint8_t* s = GetRow(y);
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
  } else if (target->GetBitsPerPixel() == 96 && target->GetSampleKind() == kJMISampleFloat) {
    for (uint32_t y = r.top; y < r.bottom; ++y) {
      float* d = reinterpret_cast<float*>(target->GetRow(y));
      if (!d || !ReadScanline(y))
        continue;
      for (uint32_t x = r.left; x < r.right; ++x) {
        const Imf::Rgba& p = fScratch[x];
        const float a = float(p.a);
        d[3 * x] = float(p.r) * a;
        d[3 * x + 1] = float(p.g) * a;
        d[3 * x + 2] = float(p.b) * a;
      }
    }
  }
}
