#pragma once
// QK_BaseImage: the program's owned raster image, a block of pixels with the QK_PixelBuffer
// record that describes it, so every drawing and pixel operation can work on it. QK_PlatformImage
// keeps its rows bottom-up the way a window system's bitmaps are laid out; QK_ImagePyramid keeps
// successively halved copies of a picture.

#include "foundation/QK_PixelBuffer.h"
#include "foundation/QK_Rect.h"

#include <cstdint>
#include <memory>

class QK_BaseImage {
public:
  // Result codes of the image operations.
  static constexpr int32_t kOutOfMemory = -1;
  static constexpr int32_t kBadSize = -3;
  static constexpr int32_t kNoPixels = -4;
  // The largest side and the largest pixel block an image accepts; larger requests are refused
  // with kBadSize rather than attempted.
  static constexpr int32_t kMaxSide = 65536;
  static constexpr int64_t kMaxBytes = int64_t(1) << 31;

  QK_BaseImage() = default;
  virtual ~QK_BaseImage();
  QK_BaseImage(const QK_BaseImage&) = delete;
  QK_BaseImage& operator=(const QK_BaseImage&) = delete;

  // Copies the source's size, depth and rows (the smaller of the two sizes). A source without
  // data frees the pixels. Returns the image; TryCopyFromPixelBuffer gives the result code.
  virtual QK_BaseImage& CopyFromPixelBuffer(const QK_PixelBuffer& source);
  virtual QK_BaseImage& CopyFrom(const QK_BaseImage& source);
  // 0; kBadSize for a side below 1 or above kMaxSide, a depth other than 8, 15, 16, 24, 32 or a
  // block above kMaxBytes; kOutOfMemory. An unchanged size and depth keeps the pixels. New pixels
  // are zero; rows are padded to 4 bytes.
  [[nodiscard]] virtual int32_t Allocate(int32_t width, int32_t height, int32_t depth);
  // Drops the pixels and the high-resolution variant; the stored size stays.
  virtual void FreePixels();

  // 0, kNoPixels for a source without data, or the result of Allocate.
  [[nodiscard]] int32_t TryCopyFromPixelBuffer(const QK_PixelBuffer& source);

  bool HasPixels() const { return fBuffer.data != nullptr; }
  // -1 without pixels.
  int32_t Width() const { return HasPixels() ? fBuffer.width : -1; }
  int32_t Height() const { return HasPixels() ? fBuffer.height : -1; }
  int32_t RowBytes() const { return HasPixels() ? fBuffer.rowBytes : -1; }
  int32_t Depth() const { return fBuffer.Bits(); }
  // The description of the whole image (its hiRes links the variant's description).
  const QK_PixelBuffer& PixelBuffer() const { return fBuffer; }
  // out describes the part inside rect (normalised, clipped to the image). 0; kBadSize when rect
  // misses the image (out then describes all of it); kNoPixels without pixels.
  [[nodiscard]] int32_t GetPixelBuffer(QK_PixelBuffer* out, QK_Rect rect) const;

  // The double-resolution picture loaded beside the image, or null; owned.
  QK_BaseImage* HiRes() const { return fHiRes.get(); }
  // Takes the variant (null clears it) and links its description.
  void SetHiRes(std::unique_ptr<QK_BaseImage> variant);
  // Gives the variant to the caller and unlinks it.
  std::unique_ptr<QK_BaseImage> TakeHiRes() {
    fBuffer.hiRes = nullptr;
    return std::move(fHiRes);
  }

protected:
  // Checks size and depth; bytes per pixel, or 0 when they are refused.
  static int32_t BytesPerPixelFor(int32_t width, int32_t height, int32_t depth);
  // Drops pixels, link and variant without the virtual slot.
  void ReleaseBase();

  QK_PixelBuffer fBuffer;
  std::unique_ptr<QK_BaseImage> fHiRes;
  // The block fBuffer.data points into when the image holds pixels; shared with the images a
  // cache hands out, so a block lives while any of them draws from it.
  std::shared_ptr<uint8_t> fPixels;
};

// An image whose rows lie bottom-up in a block of 4-pixel-aligned rows, as the window system's
// bitmaps do; fBuffer addresses them top-down through a negative row stride.
class QK_PlatformImage : public QK_BaseImage {
public:
  // Without pixels when source is null; otherwise a copy of it.
  explicit QK_PlatformImage(const QK_PixelBuffer* source = nullptr, bool withAlpha = false);

  [[nodiscard]] int32_t Allocate(int32_t width, int32_t height, int32_t depth) override {
    return Allocate(width, height, depth, false);
  }
  // As the base class, rows bottom-up, each DibWidth() pixels long.
  [[nodiscard]] int32_t Allocate(int32_t width, int32_t height, int32_t depth, bool withAlpha);
  void FreePixels() override;
  QK_PlatformImage& CopyFromPlatformImage(const QK_PlatformImage& source);

  bool WithAlpha() const { return fWithAlpha; }
  // The row length in pixels of the bitmap: the width rounded up to a multiple of 4.
  int32_t DibWidth() const { return fDibWidth; }
  // The first byte of the bitmap (its bottom row), or null.
  const uint8_t* Bits() const { return fPixels.get(); }

private:
  bool fWithAlpha = false;
  int32_t fDibWidth = 0;
};

// Successively halved copies of a picture: level 0 is a 32-bit copy of the source, each next
// level half of the one before (filtered), while both sides stay above 4.
class QK_ImagePyramid {
public:
  void BuildFrom(const QK_PixelBuffer& source);
  void Clear() { fLevels.reset(); fCount = 0; }
  int32_t Count() const { return fCount; }
  // Level i (0 <= i < Count()); not owned by the caller.
  QK_BaseImage& Level(int32_t i) const { return fLevels[i]; }

private:
  std::unique_ptr<QK_BaseImage[]> fLevels;
  int32_t fCount = 0;
};
