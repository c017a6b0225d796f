#pragma once
// The image interface shared by the engine library and the program, the memory images that
// wrap caller pixels, and the format interfaces behind the image registry (JMImageWorld.h).

#include <cstdint>

// Positions of alpha (byte 0), red (1), green (2) and blue (3) within one pixel; 0xFF: absent.
constexpr uint32_t kJMIOrderBGRA = 0x00010203;  // FreeImage images, 32-bit memory images
constexpr uint32_t kJMIOrderRGBA = 0x02010003;  // OpenEXR images, JMINewMemoryBitmap128
constexpr uint32_t kJMIOrderBGR = 0x000102FF;   // JMINewMemoryBitmap96

// Sample kinds.
constexpr int32_t kJMISample8 = 0;
constexpr int32_t kJMISampleWide = 1;
constexpr int32_t kJMISampleFloat = 4;

// Rows top and bottom, columns left and right; bottom and right are exclusive.
struct JMIRect {
  uint32_t top;
  uint32_t left;
  uint32_t bottom;
  uint32_t right;
};

// Position of a channel (0 alpha, 1 red, 2 green, 3 blue) inside a pixel, from an order code.
inline uint32_t JMIChannelPos(uint32_t order, int channel) {
  return (order >> (8 * channel)) & 0xFF;
}

class JMImage {
public:
  JMImage() = default;
  JMImage(const JMImage&) = delete;
  JMImage& operator=(const JMImage&) = delete;
  virtual ~JMImage();

  virtual int32_t GetWidth() const { return fWidth; }
  virtual int32_t GetHeight() const { return fHeight; }
  virtual int32_t GetBitsPerPixel() const { return fBitsPerPixel; }
  virtual int32_t GetRowBytes() const { return fRowBytes; }
  virtual int32_t GetResolutionX() const { return fResolutionX; }
  virtual int32_t GetResolutionY() const { return fResolutionY; }
  virtual int32_t GetChannelCount() const { return fChannelCount; }
  virtual int32_t GetSampleKind() const { return fSampleKind; }
  virtual bool IsBottomUp() const { return fBottomUp; }
  // Pixel memory, or null for images that decode rows on demand.
  virtual uint8_t* GetPixels() { return nullptr; }
  virtual uint32_t GetChannelOrder() const { return fChannelOrder; }
  // Copies a rectangle into the same place of target; does nothing unless the rectangle is
  // non-empty and inside both images, both have pixel memory and equal depth.
  virtual void CopyRectTo(JMImage* target, const JMIRect& rect);
  void CopyTo(JMImage* target);
  // Row y counted from the top of the picture; null outside the image. Row buffers are reused
  // by the next request on the same image.
  virtual uint8_t* GetRow(uint32_t y);
  virtual uint8_t* GetRow32(uint32_t y) { return GetRow(y); }
  // Row y as alpha, red, green, blue floats per pixel.
  virtual float* GetRowFloat(uint32_t y);

protected:
  // Checks the shared preconditions of a rectangle copy (no depth check).
  bool RectFits(JMImage* target, const JMIRect& rect);

  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fBitsPerPixel = 0;
  int32_t fRowBytes = 0;
  int32_t fChannelCount = 0;
  uint32_t fChannelOrder = kJMIOrderBGRA;
  int32_t fResolutionX = 72;
  int32_t fResolutionY = 72;
  bool fBottomUp = false;
  int32_t fSampleKind = kJMISample8;
  float* fFloatRow = nullptr;  // malloc'ed, width x 16 bytes
};

// Byte-wise reordering of `count` 32-bit pixels between two channel order codes.
void JMIReorderBytes(const uint8_t* src, uint32_t srcOrder, uint8_t* dst, uint32_t dstOrder,
                     uint32_t count);
// Float-wise reordering of `count` four-float pixels between two channel order codes.
void JMIReorderFloats(const float* src, uint32_t srcOrder, float* dst, uint32_t dstOrder,
                      uint32_t count);

// An image over pixel memory; owns the memory only when made by JMINewMemoryBitmap*.
class JMIMemoryBitmap : public JMImage {
public:
  ~JMIMemoryBitmap() override;
  uint8_t* GetPixels() override { return fPixels; }

protected:
  JMIMemoryBitmap(int32_t width, int32_t height, void* pixels, int32_t rowBytes, bool bottomUp,
                  uint32_t order, int32_t bitsPerPixel, int32_t channels, int32_t sampleKind);

public:
  // Makes the image free its pixel memory (malloc'ed) in its destructor.
  void TakePixelOwnership() { fOwnsPixels = true; }

private:
  uint8_t* fPixels;
  bool fOwnsPixels = false;
};

class JMIMemoryBitmap32 : public JMIMemoryBitmap {
public:
  JMIMemoryBitmap32(int32_t width, int32_t height, void* pixels, int32_t rowBytes, bool bottomUp,
                    uint32_t order = kJMIOrderBGRA)
      : JMIMemoryBitmap(width, height, pixels, rowBytes, bottomUp, order, 32, 4, kJMISample8) {}
};

class JMIMemoryBitmap96 : public JMIMemoryBitmap {
public:
  JMIMemoryBitmap96(int32_t width, int32_t height, void* pixels, int32_t rowBytes, bool bottomUp,
                    uint32_t order = kJMIOrderBGR)
      : JMIMemoryBitmap(width, height, pixels, rowBytes, bottomUp, order, 96, 3, kJMISampleFloat) {}
};

class JMIMemoryBitmap128 : public JMIMemoryBitmap {
public:
  JMIMemoryBitmap128(int32_t width, int32_t height, void* pixels, int32_t rowBytes, bool bottomUp,
                     uint32_t order = kJMIOrderRGBA)
      : JMIMemoryBitmap(width, height, pixels, rowBytes, bottomUp, order, 128, 4, kJMISampleFloat) {}
};

// New images that own uninitialised, top-down pixel memory; caller owns; null when out of memory.
JMIMemoryBitmap32* JMINewMemoryBitmap32(int32_t width, int32_t height);
JMIMemoryBitmap96* JMINewMemoryBitmap96(int32_t width, int32_t height);
JMIMemoryBitmap128* JMINewMemoryBitmap128(int32_t width, int32_t height);

// ==== Formats ====

class JMImageSource {
public:
  virtual ~JMImageSource() = default;
  virtual int32_t GetImageCount() { return 1; }
  virtual const char* GetName() { return ""; }
  virtual void* GetMetadata() { return nullptr; }
  // 0 when width, height and bits per pixel are filled; non-zero on failure.
  virtual int32_t GetImageInfo(int32_t index, int32_t* width, int32_t* height,
                               int32_t* bitsPerPixel);
  // A new image (caller owns) that stays valid after the source is deleted, or null.
  virtual JMImage* CreateImage(int32_t index);
};

class JMImageDestination {
public:
  // 0 when written; every destination of this system answers -1 and writes nothing.
  virtual int32_t WriteImage(JMImage* image);
  virtual ~JMImageDestination() = default;
  virtual void* GetDestinationInfo() { return nullptr; }
  virtual bool IsFinished() { return false; }
};

class JMImageFormat {
public:
  virtual ~JMImageFormat() = default;
  virtual bool CanRead() { return false; }
  virtual bool CanWrite() { return false; }
  // A new source (caller owns), or null when the format does not take the file.
  virtual JMImageSource* OpenSource(const char16_t* path) = 0;
  virtual JMImageSource* OpenSource(const char* path);
  virtual JMImageDestination* CreateDestination(const char16_t* path) = 0;
  virtual JMImageDestination* CreateDestination(const char* path);
};
