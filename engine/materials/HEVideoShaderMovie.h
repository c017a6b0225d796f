#pragma once
// Video frame sources: a movie read through the media plug-ins or a run of numbered images,
// turned into image files the texture handler loads. Sources are shared between video nodes
// by file name with reference counts; the factory, the registries and the final Release take
// one process-wide lock.

#include "base/BMutex.h"
#include "base/BString.h"
#include "engine/materials/HERendererImage.h"

#include <cstdint>

class BMediaFile;
class BOffscreenBitmap;

class HEVideoShaderMovie {
public:
  explicit HEVideoShaderMovie(const char* fileName);
  virtual ~HEVideoShaderMovie();
  HEVideoShaderMovie(const HEVideoShaderMovie&) = delete;
  HEVideoShaderMovie& operator=(const HEVideoShaderMovie&) = delete;

  virtual const char* FileName();
  virtual int32_t IsValid() { return fValid; }
  virtual void AddRef();
  // Drops one reference; the last one unregisters and deletes the source.
  virtual void Release();
  virtual int32_t Width() { return fWidth; }
  virtual int32_t Height() { return fHeight; }
  virtual int32_t FrameRate() { return fFrameRate; }
  virtual int32_t FrameCount() { return fFrameCount; }
  virtual bool HasAlpha() { return false; }
  // Makes the image of a frame number (from 1) available as a file; false without an image.
  virtual bool PrepareFrame(int32_t frame, bool loop);
  // Copies the current frame into a 32-bit bitmap, resized to the frame; false without pixels.
  virtual bool DrawFrame(BOffscreenBitmap* target);
  // The frame file recorded for an image index, empty when none.
  virtual BString FramePath(int32_t index);
  // Where the frame file of an image index lives in the texture cache folder.
  virtual BString CacheFramePath(int32_t index);
  // The image index of a frame number (from 1) at the scene's rate; -1 when there is none.
  virtual int32_t FrameIndex(int32_t frame, bool loop);
  // A frame image of the source's size over the given pixels, or allocated when null.
  virtual bool CreateFrameBuffer(uint8_t* pixels);
  virtual bool FreeFrameBuffer();
  virtual void SaveFrame(const char* path);
  virtual bool DecodeFrame(int32_t index) = 0;

  int32_t RefCount() const { return fRefCount; }
  const HERendererImage* FrameImage() const { return fFrameImage; }

protected:
  // Size, length and modification time of the file, for frame file names.
  BString SourceKey();

  HERendererImage* fFrameImage = nullptr;
  int32_t fWidth = 256;
  int32_t fHeight = 256;
  bool fBorrowedPixels = false;
  int32_t fFrameCount = 0;
  int32_t fValid = 0;
  int32_t fRefCount = 0;
  int32_t fFrameRate = 30;
  BString fFileName;
  BMutex fLock;
};

class HEVideoShaderImageSequence : public HEVideoShaderMovie {
public:
  explicit HEVideoShaderImageSequence(const char* fileName);
  ~HEVideoShaderImageSequence() override;
  bool PrepareFrame(int32_t frame, bool loop) override;
  BString FramePath(int32_t index) override;
  bool DecodeFrame(int32_t) override { return true; }
  // The image of a number, zero-padded to the digit count.
  virtual BString ElementPath(int32_t number);

  int32_t FirstNumber() const { return fFirst; }
  int32_t DigitCount() const { return fDigits; }

private:
  BString fStem;
  BString fExtension;
  int32_t fDigits = 0;
  int32_t fFirst = 0;
};

class HEVideoShaderMPMovie : public HEVideoShaderMovie {
public:
  explicit HEVideoShaderMPMovie(const char* fileName);
  ~HEVideoShaderMPMovie() override;
  const char* FileName() override;
  bool HasAlpha() override;
  bool DecodeFrame(int32_t index) override;

private:
  BMediaFile* fMediaFile = nullptr;
};

// A new source for a file (reference count 0), or null. Names that neither kind opens are
// remembered and never tried again.
HEVideoShaderMovie* HEVideoShaderOpenSource(const char* fileName);
// The registered source of a name (exact bytes) with one more reference, or null.
HEVideoShaderMovie* HEVideoShaderFindSource(const char* fileName);
// Registers a source under its FileName, replacing what that name named.
void HEVideoShaderRegisterSource(HEVideoShaderMovie* source);
// Forgets every failed name (tests only).
void HEVideoShaderResetFailedNames();
