#pragma once
// The OpenEXR format of the image registry: reads OpenEXR files through the RGBA interface.
// 32-bit rows are gamma-encoded 8-bit RGBA; float rows are the linear values.

#include "image/core/JMImage.h"

#include <memory>
#include <vector>

#include <ImfRgba.h>
#include <ImfRgbaFile.h>

class JMIOpenEXRFormat : public JMImageFormat {
public:
  bool CanRead() override { return true; }
  bool CanWrite() override { return true; }
  // A source when the file starts with the OpenEXR magic number and its header reads; else null.
  JMImageSource* OpenSource(const char16_t* path) override;
  JMImageSource* OpenSource(const char* path) override;
  JMImageDestination* CreateDestination(const char16_t* path) override;
  JMImageDestination* CreateDestination(const char* path) override;
};

class JMIOpenEXRSource : public JMImageSource {
public:
  JMIOpenEXRSource(Imf::RgbaInputFile* file);  // takes ownership
  ~JMIOpenEXRSource() override;
  int32_t GetImageCount() override;
  const char* GetName() override { return "exr"; }
  int32_t GetImageInfo(int32_t index, int32_t* width, int32_t* height,
                       int32_t* bitsPerPixel) override;
  // A new image reading its own copy of the file; null when it cannot be opened.
  JMImage* CreateImage(int32_t index) override;

private:
  std::unique_ptr<Imf::RgbaInputFile> fFile;
};

class JMIOpenEXRDestination : public JMImageDestination {};

class JMIOpenEXR : public JMImage {
public:
  explicit JMIOpenEXR(Imf::RgbaInputFile* file);  // takes ownership
  ~JMIOpenEXR() override;
  uint8_t* GetPixels() override { return nullptr; }
  void CopyRectTo(JMImage* target, const JMIRect& rect) override;
  uint8_t* GetRow(uint32_t y) override;
  float* GetRowFloat(uint32_t y) override;
  float GammaExponent() const { return fGammaExponent; }

private:
  // Decodes picture row y into fScratch; false on failure.
  bool ReadScanline(uint32_t y);

  std::unique_ptr<Imf::RgbaInputFile> fFile;
  std::vector<Imf::Rgba> fScratch;
  uint8_t* fRowBuffer = nullptr;
  float fGammaExponent = 0.45454544f;
  int32_t fMinX = 0;
  int32_t fMinY = 0;
};

// Bits per pixel summed over an OpenEXR header's channels (16 per half, 32 otherwise).
int32_t JMIOpenEXRBitsPerPixel(const Imf::RgbaInputFile& file);
