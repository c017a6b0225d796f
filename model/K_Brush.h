#pragma once
// K_Brush: a line brush, a stamp image (or a vertical strip of stamp frames) and the parameters a
// line is stamped with. A brush comes from an image file, a folder of images or a brush package
// ("kivobrush": a zip holding "brush.json", or the JSON text itself) whose stamp images lie
// beside it. The process-wide brush list is filled at start-up and searched by name.
//
// Threads: the stamp images, the thumbnail and both mip chains are made once under the brush's
// lock, so a render thread and the interface thread may ask for them at the same time. Loading
// and the parameters take no lock: they belong to start-up and to the brush dialogs.

#include "foundation/QK_Path.h"
#include "foundation/QK_String.h"
#include "graphics/images/QK_BaseImage.h"

#include <cstdint>
#include <mutex>
#include <vector>

class KivoDocWriter;

class K_Brush {
public:
  // LoadSourceImage: a package or folder that yields no image.
  static constexpr int32_t kNoImage = -5;
  // The tallest strip of frames, in pixels.
  static constexpr int32_t kMaxStripHeight = 2048;
  // Stamp images larger than this either way are scaled down to fit on loading.
  static constexpr int32_t kMaxStampSide = 256;
  // A package's JSON text larger than this is refused as damaged.
  static constexpr uint64_t kMaxPackageText = uint64_t(4) << 20;
  // A package refers to at most this many stamp files; further entries are ignored.
  static constexpr uint32_t kMaxBrushFiles = 1024;

  K_Brush();
  // Copies the flags and the seven parameters; name, path, file list and images start empty.
  K_Brush(const K_Brush& other);
  K_Brush& operator=(const K_Brush&) = delete;
  ~K_Brush();

  // Resets the images and parameters, then reads the package or the name's parameters. True when
  // the path names a folder or an existing file.
  bool Load(const char* path);
  // Reads "brush.json" of the package at fPath; a package that cannot be read leaves the values
  // as they were and fIsPackage false.
  void ReadPackage();
  // Writes the parameters and the file list as a package at path.
  bool SavePackage(const char* path) const;
  void WriteJSON(KivoDocWriter& writer) const;
  // Parameters from the name: "Name_align_jitter°_spacing%_fixed_randomOrder_merged_drift°_n".
  void ParseNameParameters();

  // Makes the colour image and the masks once.
  void LoadImage();
  // The preview of at most 64 by 64, made once.
  QK_BaseImage* Thumbnail();
  // The halved levels of the mask or of the colour image, made once (after LoadImage when needed).
  const QK_ImagePyramid& MaskMipMaps();
  const QK_ImagePyramid& ColorMipMaps();

  bool HasSeveralImages() const;
  QK_Path FirstFilePath() const;
  // Joins the images into one 32-bit strip of equal frames; the images are deleted. 0, or the
  // image's error when the strip cannot be allocated.
  static int32_t StackFrames(QK_BaseImage* destination, std::vector<QK_BaseImage*>& images);
  // 0, kNoImage, or the image loader's error.
  int32_t LoadSourceImage(QK_BaseImage* destination) const;

  const QK_BaseImage& ColorImage() const { return fColorImage; }
  const QK_BaseImage& MaskImage() const { return fMaskImage; }
  const QK_BaseImage& MaskCopy() const { return fMaskCopy; }

  // The process-wide brush list. RegisterBrush takes ownership; brushes stay until exit.
  static void RegisterBrush(K_Brush* brush);
  // The first registered brush whose name equals name byte for byte; null when none.
  static K_Brush* FindByName(const char* name);
  static int32_t CountBrushes();
  static K_Brush* BrushAt(int32_t index);

  bool fUserBrush = false;
  QK_String fName;
  bool fHasTransparency = false;
  bool fAlign = false;
  float fJitter = 6.2831855f;
  float fSpacing = 0.25f;
  float fAngleDrift = 0.0f;
  bool fRandomize = false;
  bool fRandomOrder = true;
  bool fMergedAlpha = false;
  bool fIsFolder = false;
  bool fIsPackage = false;
  QK_Path fPath;
  std::vector<QK_Path> fBrushFiles;

private:
  void ResetImages();
  void LoadImageLocked();

  QK_BaseImage fThumbnail;
  QK_BaseImage fColorImage;
  QK_BaseImage fMaskImage;
  QK_BaseImage fMaskCopy;
  QK_ImagePyramid fMaskMips;
  QK_ImagePyramid fColorMips;
  bool fImagesMade = false;
  std::mutex fLock;
};
