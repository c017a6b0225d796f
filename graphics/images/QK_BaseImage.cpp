#include "graphics/images/QK_BaseImage.h"

#include "graphics/pixels/QK_Composite.h"
#include "graphics/pixels/QK_Filters.h"
#include "graphics/pixels/QK_PixelOps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A zeroed block of n bytes, or null when memory runs out.
// Large blocks come zeroed from the system without being touched.
std::shared_ptr<uint8_t> new_block(size_t n) {
  uint8_t* p = static_cast<uint8_t*>(std::calloc(n, 1));
  if (!p) return nullptr;
  return std::shared_ptr<uint8_t>(p, [](uint8_t* q) { std::free(q); });
}

// Copies the overlapping rows of src into dst (both described; depths already equal).
void copy_rows(const QK_PixelBuffer& src, const QK_PixelBuffer& dst) {
  const QK_PixelBuffer s = QK_Pixels::Packed(src);
  if (!dst.data || !s.data || s.width <= 0 || s.height <= 0 || dst.width <= 0 || dst.height <= 0)
    return;
  const int32_t rows = std::min(s.height, dst.height);
  const size_t bytes = size_t(std::min(s.width, dst.width)) * size_t(s.bytesPerPixel);
  for (int32_t y = 0; y < rows; ++y) std::memcpy(dst.At(0, y), s.At(0, y), bytes);
}

}  // namespace

// ==== QK_BaseImage ===============================================================================

QK_BaseImage::~QK_BaseImage() { ReleaseBase(); }

int32_t QK_BaseImage::BytesPerPixelFor(int32_t width, int32_t height, int32_t depth) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return 0;
  int32_t bpp = 0;
  switch (depth) {
    case 8: bpp = 1; break;
    case 15: case 16: bpp = 2; break;
    case 24: bpp = 3; break;
    case 32: bpp = 4; break;
    default: return 0;
  }
  const int64_t rowBytes = (int64_t(width) * bpp + 3) & ~int64_t(3);
  if (rowBytes * height > kMaxBytes) return 0;
  return bpp;
}

void QK_BaseImage::ReleaseBase() {
  fPixels.reset();
  fBuffer.data = nullptr;
  fBuffer.hiRes = nullptr;
  fHiRes.reset();
}

void QK_BaseImage::FreePixels() { ReleaseBase(); }

int32_t QK_BaseImage::Allocate(int32_t width, int32_t height, int32_t depth) {
  if (HasPixels() && fBuffer.width == width && fBuffer.height == height && Depth() == depth)
    return 0;
  FreePixels();
  const int32_t bpp = BytesPerPixelFor(width, height, depth);
  if (!bpp) return kBadSize;
  fBuffer.width = width;
  fBuffer.height = height;
  fBuffer.bitsPerPixel = depth;
  fBuffer.bytesPerPixel = bpp;
  fBuffer.rowBytes = (width * bpp + 3) & ~3;
  fPixels = new_block(size_t(fBuffer.rowBytes) * size_t(height));
  if (!fPixels) return kOutOfMemory;
  fBuffer.data = fPixels.get();
  return 0;
}

int32_t QK_BaseImage::TryCopyFromPixelBuffer(const QK_PixelBuffer& source) {
  if (!source.data) {
    FreePixels();
    return kNoPixels;
  }
  if (source.data == fBuffer.data) return 0;
  // A source living in this image's own block (a sub-buffer of it) must outlive the new block.
  std::shared_ptr<uint8_t> keep = fPixels;
  const int32_t result = Allocate(source.width, source.height, source.Bits());
  if (result != 0) return result;
  copy_rows(source, fBuffer);
  return 0;
}

QK_BaseImage& QK_BaseImage::CopyFromPixelBuffer(const QK_PixelBuffer& source) {
  (void)TryCopyFromPixelBuffer(source);
  return *this;
}

QK_BaseImage& QK_BaseImage::CopyFrom(const QK_BaseImage& source) {
  if (&source != this) {
    if (source.HasPixels()) CopyFromPixelBuffer(source.fBuffer);
    else FreePixels();
  }
  return *this;
}

int32_t QK_BaseImage::GetPixelBuffer(QK_PixelBuffer* out, QK_Rect rect) const {
  *out = fBuffer;
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min(rect.right, fBuffer.width - 1);
  rect.bottom = std::min(rect.bottom, fBuffer.height - 1);
  if (rect.left > rect.right || rect.top > rect.bottom) return kBadSize;
  if (!HasPixels()) return kNoPixels;
  out->data = fBuffer.At(rect.left, rect.top);
  out->width = rect.right - rect.left + 1;
  out->height = rect.bottom - rect.top + 1;
  return 0;
}

void QK_BaseImage::SetHiRes(std::unique_ptr<QK_BaseImage> variant) {
  fHiRes = std::move(variant);
  fBuffer.hiRes = fHiRes ? &fHiRes->fBuffer : nullptr;
}

// ==== QK_PlatformImage ===========================================================================

QK_PlatformImage::QK_PlatformImage(const QK_PixelBuffer* source, bool withAlpha)
    : fWithAlpha(withAlpha) {
  if (source && source->data &&
      Allocate(source->width, source->height, source->Bits(), withAlpha) == 0)
    copy_rows(*source, fBuffer);
}

int32_t QK_PlatformImage::Allocate(int32_t width, int32_t height, int32_t depth, bool withAlpha) {
  // The palette of 8-bit bitmaps is the process-wide one; set it up on first use.
  (void)QK_Pixels::DefaultPalette();
  if (HasPixels() && fBuffer.width == width && fBuffer.height == height && Depth() == depth)
    return 0;
  FreePixels();
  const int32_t bpp = BytesPerPixelFor(width, height, depth);
  if (!bpp) return kBadSize;
  const int32_t dibWidth = (width + 3) & ~3;
  const int32_t dibRowBytes = dibWidth * bpp;
  fPixels = new_block(size_t(dibRowBytes) * size_t(height));
  if (!fPixels) return kOutOfMemory;
  fDibWidth = dibWidth;
  fWithAlpha = withAlpha;
  fBuffer.width = width;
  fBuffer.height = height;
  fBuffer.bitsPerPixel = depth;
  fBuffer.bytesPerPixel = bpp;
  fBuffer.rowBytes = -dibRowBytes;
  fBuffer.data = fPixels.get() + size_t(dibRowBytes) * size_t(height - 1);
  return 0;
}

void QK_PlatformImage::FreePixels() {
  QK_BaseImage::FreePixels();
  fDibWidth = 0;
}

QK_PlatformImage& QK_PlatformImage::CopyFromPlatformImage(const QK_PlatformImage& source) {
  if (&source == this) return *this;
  FreePixels();
  if (source.HasPixels() &&
      Allocate(source.fBuffer.width, source.fBuffer.height, source.Depth(), source.fWithAlpha) == 0)
    copy_rows(source.fBuffer, fBuffer);
  return *this;
}

// ==== QK_ImagePyramid ============================================================================

void QK_ImagePyramid::BuildFrom(const QK_PixelBuffer& source) {
  Clear();
  if (!source.data || source.width < 1 || source.height < 1) return;
  int32_t count = 1;
  for (int32_t w = source.width, h = source.height; w > 4 && h > 4; w /= 2, h /= 2) ++count;
  fLevels.reset(new QK_BaseImage[size_t(count)]);
  if (fLevels[0].Allocate(source.width, source.height, 32) != 0) {
    Clear();
    return;
  }
  copy_rows(source, fLevels[0].PixelBuffer());
  fCount = 1;
  QK_BaseImage scratch;
  for (int32_t i = 1; i < count; ++i) {
    const QK_PixelBuffer& prev = fLevels[i - 1].PixelBuffer();
    if (scratch.Allocate(prev.width, prev.height, 32) != 0) return;
    QK_Pixels::Fill(scratch.PixelBuffer(), rgb_color{0, 0, 0, 0});
    QK_Pixels::CompositeNormal(prev, scratch.PixelBuffer(), 0, 0, true);
    QK_Pixels::GaussianBlur(scratch.PixelBuffer(), 0.75f);
    QK_Pixels::UnpremultiplyAlpha(scratch.PixelBuffer());
    if (fLevels[i].Allocate(prev.width / 2, prev.height / 2, 32) != 0) return;
    QK_Pixels::CopyScaledTo(scratch.PixelBuffer(), fLevels[i].PixelBuffer(), 0, 0,
                            prev.width / 2, prev.height / 2, true);
    fCount = i + 1;
  }
}
