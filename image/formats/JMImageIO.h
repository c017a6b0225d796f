#pragma once
// Loading image files into plain 32-bit buffers (blue, green, red, alpha bytes) and saving such
// buffers through FreeImage or the PSD writer.

#include <cstdint>

class JMImage;

class JMImageLoader {
public:
  JMImageLoader();
  ~JMImageLoader();
  JMImageLoader(const JMImageLoader&) = delete;
  JMImageLoader& operator=(const JMImageLoader&) = delete;

  // 0 when the picture loaded, 1 otherwise (the loader then stays empty).
  int32_t Load(const char* path);
  int32_t Load(const char16_t* path);
  // Copies the picture as blue, green, red, alpha bytes; a bottom-up destination receives the
  // top picture row as its last row. Always 0.
  int32_t CopyRows(uint8_t* destination, int32_t stride, bool bottomUp);
  // 1 for a depth that is not whole bytes, 5 without memory, else 0.
  int32_t Allocate(int32_t width, int32_t height, int32_t bitsPerPixel);
  // Fills the own buffer: byte k of each pixel from byte map[k] of the 32-bit source pixel.
  void SetPixels(const uint8_t* source, int32_t stride, const uint8_t map[4]);
  static bool IsNotImageFile(const char* path);

  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  int32_t BitsPerPixel() const { return fBitsPerPixel; }
  int32_t RowBytes() const { return fRowBytes; }
  JMImage* Image() const { return fImage; }
  const uint8_t* Buffer() const { return fBuffer; }

private:
  int32_t LoadDirect(const char* path);
  void Reset();

  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fBitsPerPixel = 0;
  int32_t fRowBytes = 0;
  uint8_t* fBuffer = nullptr;  // malloc'ed, top row first
  JMImage* fImage = nullptr;
};

// Save results.
constexpr int32_t kJMISaveOK = 0;
constexpr int32_t kJMISaveBadPixels = 1;
constexpr int32_t kJMISaveWriteFailed = 4;
constexpr int32_t kJMISaveUnknownType = 6;

// Writes 32-bit pixels as "png", "tif", "bmp", "jpg", "tga", "hdr", "xpm", "pbm", "pgm" or
// "psd" (exactly these lower-case names). topDown: the first memory row is the top picture row.
// The file is replaced only once all of it is written, so a failed save leaves the earlier file
// untouched.
int32_t JMISaveImage(const char* path, const char* type, uint8_t* pixels, int32_t width,
                     int32_t height, int32_t stride, bool topDown, bool invertAlpha,
                     int32_t saveFlags, bool opaque, float resolutionX, float resolutionY);
int32_t JMISaveImage(const char16_t* path, const char* type, uint8_t* pixels, int32_t width,
                     int32_t height, int32_t stride, bool topDown, bool invertAlpha,
                     int32_t saveFlags, bool opaque, float resolutionX, float resolutionY);
// The same into a new byte block (caller frees with delete[]); "psd" and "exr" give 6.
int32_t JMISaveImageToMemory(uint8_t** block, uint32_t* blockSize, const char* type,
                             uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                             bool topDown, bool invertAlpha, int32_t saveFlags, bool opaque,
                             float resolutionX, float resolutionY);
