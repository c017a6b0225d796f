#include "image/core/JMImage.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

JMImage::~JMImage() {
  free(fFloatRow);
}

void JMImage::CopyTo(JMImage* target) {
  CopyRectTo(target, JMIRect{0, 0, uint32_t(GetHeight()), uint32_t(GetWidth())});
}

bool JMImage::RectFits(JMImage* target, const JMIRect& r) {
  if (!target)
    return false;
  if (r.right > uint32_t(GetWidth()) || r.right > uint32_t(target->GetWidth()))
    return false;
  if (r.bottom > uint32_t(GetHeight()) || r.bottom > uint32_t(target->GetHeight()))
    return false;
  return r.top < r.bottom && r.left < r.right;
}

void JMIReorderBytes(const uint8_t* src, uint32_t srcOrder, uint8_t* dst, uint32_t dstOrder,
                     uint32_t count) {
  for (uint32_t i = 0; i < count; ++i, src += 4, dst += 4) {
    for (int c = 0; c < 4; ++c) {
      uint32_t from = JMIChannelPos(srcOrder, c);
      uint32_t to = JMIChannelPos(dstOrder, c);
      if (to > 3)
        continue;
      // An absent source channel gives opaque alpha and black colour.
      dst[to] = from > 3 ? (c == 0 ? 255 : 0) : src[from];
    }
  }
}

void JMIReorderFloats(const float* src, uint32_t srcOrder, float* dst, uint32_t dstOrder,
                      uint32_t count) {
  for (uint32_t i = 0; i < count; ++i, src += 4, dst += 4) {
    for (int c = 0; c < 4; ++c) {
      uint32_t from = JMIChannelPos(srcOrder, c);
      uint32_t to = JMIChannelPos(dstOrder, c);
      if (to > 3)
        continue;
      dst[to] = from > 3 ? (c == 0 ? 1.0f : 0.0f) : src[from];
    }
  }
}

void JMImage::CopyRectTo(JMImage* target, const JMIRect& r) {
  if (!RectFits(target, r) || !GetPixels() || !target->GetPixels())
    return;
  if (GetBitsPerPixel() != target->GetBitsPerPixel())
    return;
  const uint32_t bpp = uint32_t(GetBitsPerPixel()) / 8;
  const uint32_t count = r.right - r.left;
  const bool same = GetChannelOrder() == target->GetChannelOrder();
  for (uint32_t y = r.top; y < r.bottom; ++y) {
    uint8_t* s = GetRow(y);
    uint8_t* d = target->GetRow(y);
    if (!s || !d)
      continue;
    s += r.left * bpp;
    d += r.left * bpp;
    if (same)
      memcpy(d, s, size_t(count) * bpp);
    else if (bpp == 4)
      JMIReorderBytes(s, GetChannelOrder(), d, target->GetChannelOrder(), count);
    else if (bpp == 16)
      JMIReorderFloats(reinterpret_cast<float*>(s), GetChannelOrder(),
                       reinterpret_cast<float*>(d), target->GetChannelOrder(), count);
    else if (bpp == 12) {
      // Three floats per pixel: move red, green and blue by their positions.
      const float* sf = reinterpret_cast<const float*>(s);
      float* df = reinterpret_cast<float*>(d);
      for (uint32_t i = 0; i < count; ++i, sf += 3, df += 3)
        for (int c = 1; c < 4; ++c) {
          uint32_t from = JMIChannelPos(GetChannelOrder(), c);
          uint32_t to = JMIChannelPos(target->GetChannelOrder(), c);
          if (to < 3)
            df[to] = from < 3 ? sf[from] : 0.0f;
        }
    }
  }
}

uint8_t* JMImage::GetRow(uint32_t y) {
  uint8_t* pixels = GetPixels();
  if (y >= uint32_t(GetHeight()) || !pixels)
    return nullptr;
  uint32_t row = IsBottomUp() ? uint32_t(GetHeight()) - 1 - y : y;
  return pixels + size_t(row) * size_t(GetRowBytes());
}

float* JMImage::GetRowFloat(uint32_t y) {
  if (y >= uint32_t(GetHeight()))
    return nullptr;
  if (!fFloatRow) {
    fFloatRow = static_cast<float*>(malloc(size_t(GetWidth()) * 16));
    if (!fFloatRow)
      return nullptr;
  }
  const uint8_t* row = GetRow32(y);
  if (!row)
    return nullptr;
  const uint32_t order = GetChannelOrder();
  const uint32_t a = JMIChannelPos(order, 0), rp = JMIChannelPos(order, 1),
                 g = JMIChannelPos(order, 2), b = JMIChannelPos(order, 3);
  float* out = fFloatRow;
  for (int32_t x = 0; x < GetWidth(); ++x, row += 4, out += 4) {
    out[0] = a > 3 ? 1.0f : float(row[a] / 255.0);
    out[1] = rp > 3 ? 0.0f : float(row[rp] / 255.0);
    out[2] = g > 3 ? 0.0f : float(row[g] / 255.0);
    out[3] = b > 3 ? 0.0f : float(row[b] / 255.0);
  }
  return fFloatRow;
}

int32_t JMImageSource::GetImageInfo(int32_t, int32_t*, int32_t*, int32_t*) {
  return 1;
}

JMImage* JMImageSource::CreateImage(int32_t) {
  return nullptr;
}

int32_t JMImageDestination::WriteImage(JMImage*) {
  return -1;
}

JMImageSource* JMImageFormat::OpenSource(const char*) {
  return nullptr;
}

JMImageDestination* JMImageFormat::CreateDestination(const char*) {
  return nullptr;
}

// ==== Memory images ====

JMIMemoryBitmap::JMIMemoryBitmap(int32_t width, int32_t height, void* pixels, int32_t rowBytes,
                                 bool bottomUp, uint32_t order, int32_t bitsPerPixel,
                                 int32_t channels, int32_t sampleKind)
    : fPixels(static_cast<uint8_t*>(pixels)) {
  fWidth = width;
  fHeight = height;
  fRowBytes = rowBytes;
  fBottomUp = bottomUp;
  fChannelOrder = order;
  fBitsPerPixel = bitsPerPixel;
  fChannelCount = channels;
  fSampleKind = sampleKind;
}

JMIMemoryBitmap::~JMIMemoryBitmap() {
  if (fOwnsPixels)
    free(fPixels);
}

template <class T>
static T* new_owned(int32_t width, int32_t height, int32_t bytesPerPixel, uint32_t order) {
  // The row bytes are a 32-bit count.
  if (width <= 0 || height <= 0 || int64_t(width) * bytesPerPixel > INT32_MAX)
    return nullptr;
  void* pixels = malloc(size_t(width) * size_t(height) * size_t(bytesPerPixel));
  if (!pixels)
    return nullptr;
  T* image = new (std::nothrow) T(width, height, pixels, width * bytesPerPixel, false, order);
  if (!image) {
    free(pixels);
    return nullptr;
  }
  image->TakePixelOwnership();
  return image;
}

JMIMemoryBitmap32* JMINewMemoryBitmap32(int32_t width, int32_t height) {
  return new_owned<JMIMemoryBitmap32>(width, height, 4, kJMIOrderBGRA);
}

JMIMemoryBitmap96* JMINewMemoryBitmap96(int32_t width, int32_t height) {
  return new_owned<JMIMemoryBitmap96>(width, height, 12, kJMIOrderBGR);
}

JMIMemoryBitmap128* JMINewMemoryBitmap128(int32_t width, int32_t height) {
  return new_owned<JMIMemoryBitmap128>(width, height, 16, kJMIOrderRGBA);
}
