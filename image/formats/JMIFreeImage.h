#pragma once
// The FreeImage format of the image registry: reads every file type FreeImage recognises.
// Its destinations write nothing; files are written by JMISaveImage (JMImageIO.h).

#include "image/core/JMImage.h"

#include <string>

struct FIBITMAP;

// Initialises FreeImage once per process; every user of FreeImage in this library calls it.
// FreeImage's and libtiff's messages are kept (JMIFreeImageLastMessage) instead of printed.
void JMIFreeImageInitOnce();

// Pictures of more pixels are refused before anything is allocated for them.
constexpr uint64_t kJMIMaxPixels = uint64_t(1) << 28;

// Every load of a file through FreeImage: null for OpenEXR files (the OpenEXR format reads
// them), for a picture whose size its file cannot hold or that is larger than kJMIMaxPixels,
// when FreeImage fails or throws, and when it reports a problem while loading. PFM files come
// back with their top row first, as every other type. flags as for FreeImage_Load.
FIBITMAP* JMIFreeImageLoad(int32_t formatId, const char* path, int flags);
// The last message FreeImage reported on this thread, or why JMIFreeImageLoad refused a file;
// empty when there was none.
const std::string& JMIFreeImageLastMessage();

class JMIFreeImageFormat : public JMImageFormat {
public:
  JMIFreeImageFormat();
  ~JMIFreeImageFormat() override;
  bool CanRead() override { return true; }
  bool CanWrite() override { return true; }
  JMImageSource* OpenSource(const char16_t* path) override;
  JMImageSource* OpenSource(const char* path) override;
  JMImageDestination* CreateDestination(const char16_t* path) override;
  JMImageDestination* CreateDestination(const char* path) override;
};

class JMIFreeImageSource : public JMImageSource {
public:
  JMIFreeImageSource(const char* path, int32_t formatId);
  ~JMIFreeImageSource() override;
  int32_t GetImageInfo(int32_t index, int32_t* width, int32_t* height,
                       int32_t* bitsPerPixel) override;
  JMImage* CreateImage(int32_t index) override;
  int32_t FormatId() const { return fFormatId; }

protected:
  JMIFreeImageSource(int32_t formatId);
  // The path handed to FreeImage (UTF-8; FreeImage's wide calls do nothing on this platform).
  virtual const char* LoadPath() const { return fPath; }

  char fPath[1024] = {};
  int32_t fFormatId;
  FIBITMAP* fHeld = nullptr;
  int32_t fHeldIndex = -1;
};

class JMIFreeImageSourceU : public JMIFreeImageSource {
public:
  JMIFreeImageSourceU(const char16_t* path, int32_t formatId);

protected:
  const char* LoadPath() const override { return fUtf8.c_str(); }

private:
  char16_t fPathU[1024] = {};
  std::string fUtf8;
};

class JMIFreeImageDestination : public JMImageDestination {
public:
  explicit JMIFreeImageDestination(const char* path);

protected:
  JMIFreeImageDestination() = default;
  char fPath[1024] = {};
};

class JMIFreeImageDestinationU : public JMIFreeImageDestination {
public:
  explicit JMIFreeImageDestinationU(const char16_t* path);

private:
  char16_t fPathU[1024] = {};
};

class JMIFreeImage : public JMImage {
public:
  explicit JMIFreeImage(FIBITMAP* bitmap);  // takes ownership
  explicit JMIFreeImage(const JMIFreeImage* other);  // a clone of other's bitmap
  // other's bitmap rescaled with the Lanczos3 filter.
  JMIFreeImage(const JMIFreeImage* other, uint32_t& width, uint32_t& height);
  ~JMIFreeImage() override;

  uint8_t* GetPixels() override;
  void CopyRectTo(JMImage* target, const JMIRect& rect) override;
  uint8_t* GetRow(uint32_t y) override;
  uint8_t* GetRow32(uint32_t y) override;
  float* GetRowFloat(uint32_t y) override;

  // Replaces the bitmap by a rescaled one (a FreeImage filter); unchanged on failure.
  virtual void Rescale(uint32_t& width, uint32_t& height, int32_t filter);
  // Rotates by whole degrees; unchanged on failure.
  virtual void Rotate(uint32_t& degrees);
  // Copies source into this bitmap at (left, top) without blending.
  virtual bool Paste(JMIFreeImage* source, int32_t left, int32_t top);
  // Takes ownership of a bitmap and sets every field from it.
  virtual void Attach(FIBITMAP* bitmap);

  FIBITMAP* Bitmap() const { return fBitmap; }
  int32_t ImageType() const { return fImageType; }

private:
  void Replace(FIBITMAP* bitmap);
  uint8_t* RowBuffer();

  FIBITMAP* fBitmap = nullptr;
  int32_t fImageType = 0;
  uint8_t* fRowBuffer = nullptr;
  bool f565 = false;
  void* fPalette = nullptr;
  uint8_t* fTransparency = nullptr;  // alpha of each palette entry, for fTransparentCount entries
  int32_t fTransparentCount = 0;
};
