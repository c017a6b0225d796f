#include "model/K_Brush.h"

#include "archive/QK_ZipArchive.h"
#include "archive/handle/archive_handle.h"
#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"
#include "foundation/QK_Color.h"
#include "foundation/QK_Error.h"
#include "graphics/images/QK_ImageFormats.h"
#include "graphics/pixels/QK_Composite.h"
#include "graphics/pixels/QK_Filters.h"
#include "graphics/pixels/QK_PixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr float kPi = 3.1415927f;
constexpr int32_t kBrushPackageType = 7;
constexpr int32_t kThumbnailSide = 64;

// Owns its brushes; they are freed when the process ends.
std::vector<std::unique_ptr<K_Brush>>& BrushList() {
  static std::vector<std::unique_ptr<K_Brush>> list;
  return list;
}

// The JSON text of a package: the zip member "brush.json", or the whole file when it is not a zip.
// False for a missing, damaged or oversized package.
bool ReadPackageText(const char* path, std::string* text) {
  QK_Error* error = nullptr;
  QK_ZipArchive zip;
  if (zip.Open(path, &error)) {
    zip_item_info* item = zip.FindItem("brush.json", &error);
    if (!item || item->uncompressed_size > K_Brush::kMaxPackageText) {
      QK_DeleteError(&error);
      return false;
    }
    uint64_t count = 0;
    std::unique_ptr<uint8_t[]> data(zip.ExtractItem(item, &count, &error));
    QK_DeleteError(&error);
    if (!data || count > K_Brush::kMaxPackageText) return false;
    text->assign(reinterpret_cast<const char*>(data.get()), size_t(count));
    return true;
  }
  QK_DeleteError(&error);
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  text->clear();
  char block[8192];
  size_t n;
  bool ok = true;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
    if (text->size() + n > K_Brush::kMaxPackageText) {
      ok = false;
      break;
    }
    text->append(block, n);
  }
  if (std::ferror(file)) ok = false;
  std::fclose(file);
  return ok;
}

// True exactly when the member is the literal true.
void ReadLiteralTrue(const rapidjson::Value& object, const char* name, bool* out) {
  const auto it = object.FindMember(name);
  if (it != object.MemberEnd()) *out = it->value.IsBool() && it->value.GetBool();
}

uint32_t* Pixel(const QK_PixelBuffer& b, int32_t x, int32_t y) {
  return reinterpret_cast<uint32_t*>(b.data + intptr_t(y) * b.rowBytes) + x;
}

}  // namespace

K_Brush::K_Brush() = default;

K_Brush::K_Brush(const K_Brush& other)
    : fUserBrush(other.fUserBrush),
      fHasTransparency(other.fHasTransparency),
      fAlign(other.fAlign),
      fJitter(other.fJitter),
      fSpacing(other.fSpacing),
      fAngleDrift(other.fAngleDrift),
      fRandomize(other.fRandomize),
      fRandomOrder(other.fRandomOrder),
      fMergedAlpha(other.fMergedAlpha),
      fIsFolder(other.fIsFolder),
      fIsPackage(other.fIsPackage) {}

K_Brush::~K_Brush() = default;

void K_Brush::ResetImages() {
  std::lock_guard<std::mutex> hold(fLock);
  fThumbnail.FreePixels();
  fColorImage.FreePixels();
  fMaskImage.FreePixels();
  fMaskCopy.FreePixels();
  fMaskMips.Clear();
  fColorMips.Clear();
  fImagesMade = false;
}

bool K_Brush::Load(const char* path) {
  ResetImages();
  fPath = path ? path : "";
  fName = fPath.FileName().Length() ? fPath.FileName() : QK_String(fPath);
  fHasTransparency = false;
  fAlign = false;
  fMergedAlpha = false;
  fJitter = 2.0f * kPi;
  fSpacing = 0.25f;
  fAngleDrift = 0.0f;
  fIsPackage = false;
  fBrushFiles.clear();
  if (QK_FileTypeOfPath(fPath.Buffer()) == kBrushPackageType)
    ReadPackage();
  else
    ParseNameParameters();
  fIsFolder = fPath.IsFolder();
  return fIsFolder || fPath.FileExists();
}

void K_Brush::ReadPackage() {
  std::string text;
  if (!ReadPackageText(fPath.Buffer(), &text)) return;
  KivoDocReader reader;
  QK_Error* error = nullptr;
  if (!reader.Parse(text, &error)) {
    QK_DeleteError(&error);
    return;
  }
  const rapidjson::Value& root = reader.TopValue();
  if (!root.IsObject()) return;
  const QK_Path folder = fPath.ParentFolder();
  try {
    int32_t version = 0;
    reader.ReadInt("version", &version, true);
    ReadLiteralTrue(root, "align", &fAlign);
    reader.ReadFloat("jitter", &fJitter, false);
    reader.ReadFloat("spacing", &fSpacing, false);
    reader.ReadFloat("angleDrift", &fAngleDrift, false);
    ReadLiteralTrue(root, "randomize", &fRandomize);
    ReadLiteralTrue(root, "randomOrder", &fRandomOrder);
    reader.ReadBool("mergedAlpha", &fMergedAlpha, false);
    reader.ReadArray("brushFiles", false, [&](uint32_t) {
      if (fBrushFiles.size() >= kMaxBrushFiles) return;
      reader.ReadCurrentObject(false, [&] {
        std::string ref;
        if (!reader.ReadFileReference("brushFileRef", &ref)) return;
        const QK_Path file(QK_Path::FromStoredText(
            QK_Path::Joined(folder.Buffer(), ref).c_str()));
        if (file.FileExists()) fBrushFiles.push_back(file);
      });
    });
  } catch (const QK_DocumentReader::MissingParameter&) {
    return;
  } catch (const QK_DocumentReader::TypeMismatch&) {
    return;
  }
  fIsPackage = true;
}

void K_Brush::WriteJSON(KivoDocWriter& writer) const {
  writer.WriteObject(nullptr, [&](KivoDocWriter& w) {
    w.WriteIntMember("version", 1);
    w.WriteBoolMember("align", fAlign);
    w.WriteFloatMember("jitter", fJitter);
    w.WriteFloatMember("spacing", fSpacing);
    w.WriteFloatMember("angleDrift", fAngleDrift);
    w.WriteBoolMember("randomize", fRandomize);
    w.WriteBoolMember("randomOrder", fRandomOrder);
    w.WriteBoolMember("mergedAlpha", fMergedAlpha);
    w.WriteArray("brushFiles", [&](KivoDocWriter& a) {
      for (const QK_Path& file : fBrushFiles)
        a.WriteObject(nullptr, [&](KivoDocWriter& o) {
          o.Key("brushFileRef");
          o.WriteFileReference(file.Buffer());
        });
    });
  });
}

bool K_Brush::SavePackage(const char* path) const {
  if (!path || !*path) return false;
  KivoDocWriter writer(path, SourceRootSet(), false);
  WriteJSON(writer);
  QK_Error* error = nullptr;
  QK_ZipArchive zip;
  bool ok = zip.Create(path, &error) &&
            zip.AddFile("brush.json", writer.Text(), uint32_t(writer.Length()), &error);
  if (ok)
    ok = zip.Close();
  else
    zip.Abandon();
  QK_DeleteError(&error);
  return ok;
}

void K_Brush::ParseNameParameters() {
  const std::string name = fName.Buffer();
  const size_t underscore = name.find('_');
  if (underscore == std::string::npos) return;
  const size_t dot = name.rfind('.');
  const size_t end = (dot == std::string::npos || dot < underscore) ? name.size() : dot;
  std::string text = name.substr(underscore + 1, end - underscore - 1);
  std::replace(text.begin(), text.end(), '_', ' ');
  int align = 0, fixed = 0, order = 0, merged = 0, unused = 0;
  float jitter = 0, spacing = 0, drift = 0;
  const int read = std::sscanf(text.c_str(), "%d %f %f %d %d %d %f %d", &align, &jitter, &spacing,
                               &fixed, &order, &merged, &drift, &unused);
  if (read >= 1) fAlign = align != 0;
  if (read >= 2) fJitter = jitter * kPi / 180.0f;
  if (read >= 3) fSpacing = spacing / 100.0f;
  if (read >= 4) fRandomize = fixed == 0;
  if (read >= 5) fRandomOrder = order != 0;
  if (read >= 6) fMergedAlpha = merged != 0;
  if (read >= 7) fAngleDrift = drift * kPi / 180.0f;
}

bool K_Brush::HasSeveralImages() const {
  return fIsFolder || (fIsPackage && fBrushFiles.size() > 1);
}

QK_Path K_Brush::FirstFilePath() const {
  if (fIsPackage && !fBrushFiles.empty()) return fBrushFiles.front();
  return fPath;
}

int32_t K_Brush::StackFrames(QK_BaseImage* destination, std::vector<QK_BaseImage*>& images) {
  struct Deleter {
    std::vector<QK_BaseImage*>& list;
    ~Deleter() {
      for (QK_BaseImage* image : list) delete image;
      list.clear();
    }
  } deleter{images};
  if (images.empty()) return kNoImage;
  const int32_t count = int32_t(images.size());
  const int32_t firstWidth = images[0]->Width();
  const int32_t firstHeight = images[0]->Height();
  int32_t frameWidth = firstWidth;
  int32_t frameHeight = firstHeight;
  if (frameWidth != frameHeight) frameWidth = frameHeight = std::max(frameWidth, frameHeight);
  if (int64_t(count) * frameHeight > kMaxStripHeight) {
    // At least one row per frame, so many frames still make an image rather than none.
    const int32_t height = std::max(1, kMaxStripHeight / count);
    frameWidth = std::max(1, int32_t(std::lround(double(height) / firstHeight * frameWidth)));
    frameHeight = height;
  }
  const int32_t result = destination->Allocate(frameWidth, int32_t(int64_t(count) * frameHeight), 32);
  if (result != 0) return result;
  const QK_PixelBuffer& strip = destination->PixelBuffer();
  for (int32_t i = 0; i < count; ++i) {
    const QK_PixelBuffer& frame = images[i]->PixelBuffer();
    const int32_t top = i * frameHeight;
    if (frame.width == frameWidth && frame.height == frameHeight)
      QK_Pixels::CopyTo(frame, strip, 0, top);
    else
      QK_Pixels::CopyScaledTo(frame, strip, 0, top, frameWidth, frameHeight, true);
  }
  return 0;
}

int32_t K_Brush::LoadSourceImage(QK_BaseImage* destination) const {
  std::vector<QK_BaseImage*> images;
  auto loadInto = [&](const char* file) {
    std::unique_ptr<QK_BaseImage> image(new QK_BaseImage);
    if (QK_LoadImage(file, image.get(), kMaxStampSide, true, -2) == 0 && image->HasPixels()) {
      images.push_back(image.release());
    }
  };
  if (fIsPackage) {
    for (const QK_Path& file : fBrushFiles) loadInto(file.Buffer());
    return StackFrames(destination, images);
  }
  if (!fIsFolder) return QK_LoadImage(fPath.Buffer(), destination, kMaxStampSide, true, -2);
  QK_FileListing listing(fPath.Buffer(), false);
  while (const char* entry = listing.NextFile()) {
    const QK_Path file(QK_Path::Joined(fPath.Buffer(), entry).c_str());
    if (file.FileExists() && std::strcmp(file.MimeCategory().Buffer(), "image") == 0)
      loadInto(file.Buffer());
    if (images.size() >= kMaxBrushFiles) break;
  }
  return StackFrames(destination, images);
}

void K_Brush::LoadImage() {
  std::lock_guard<std::mutex> hold(fLock);
  LoadImageLocked();
}

void K_Brush::LoadImageLocked() {
  if (fImagesMade) return;
  fImagesMade = true;
  if (LoadSourceImage(&fColorImage) != 0 || !fColorImage.HasPixels() ||
      fColorImage.Depth() != 32) {
    if (fColorImage.Allocate(64, 64, 32) != 0) return;
    QK_Pixels::Fill(fColorImage.PixelBuffer(), rgb_color{0, 0, 0, 255});
  }
  fMaskImage.CopyFrom(fColorImage);
  const QK_PixelBuffer& mask = fMaskImage.PixelBuffer();
  if (!fMaskImage.HasPixels()) return;
  bool transparent = false;
  for (int32_t y = 0; y < mask.height && !transparent; ++y)
    for (int32_t x = 0; x < mask.width; ++x)
      if ((*Pixel(mask, x, y) >> 24) != 255) {
        transparent = true;
        break;
      }
  if (transparent) {
    fHasTransparency = true;
    QK_Pixels::Fill(mask, rgb_color{255, 255, 255, 255});
    QK_Pixels::CompositeNormal(fColorImage.PixelBuffer(), mask, 0, 0, false);
  }
  // Dark parts of the image become the opaque parts of the stamp.
  for (int32_t y = 0; y < mask.height; ++y)
    for (int32_t x = 0; x < mask.width; ++x) {
      uint32_t* p = Pixel(mask, x, y);
      const uint32_t b = *p & 0xFF, g = (*p >> 8) & 0xFF, r = (*p >> 16) & 0xFF;
      const uint32_t grey = (r + 2 * g + 2 * b) / 5;
      *p = ((255 - grey) << 24) | 0x00FFFFFFu;
    }
  fMaskCopy.CopyFrom(fMaskImage);
}

QK_BaseImage* K_Brush::Thumbnail() {
  std::lock_guard<std::mutex> hold(fLock);
  if (fThumbnail.HasPixels()) return &fThumbnail;
  QK_BaseImage source;
  if (LoadSourceImage(&source) != 0 || !source.HasPixels() || source.Depth() != 32) {
    if (fThumbnail.Allocate(kThumbnailSide, kThumbnailSide, 32) == 0)
      QK_Pixels::Fill(fThumbnail.PixelBuffer(), rgb_color{255, 255, 255, 255});
    return &fThumbnail;
  }
  QK_PixelBuffer frame = source.PixelBuffer();
  const int32_t frames = int32_t(std::lround(double(frame.height) / frame.width));
  if (frames > 1) frame.height = std::max(1, frame.height / frames);
  int32_t width = frame.width, height = frame.height;
  if (width > kThumbnailSide || height > kThumbnailSide) {
    const int32_t longer = std::max(width, height), shorter = std::min(width, height);
    const int32_t side =
        std::clamp(int32_t(std::lround(double(shorter) / longer * kThumbnailSide)), 1, kThumbnailSide);
    if (width >= height) {
      width = kThumbnailSide;
      height = side;
    } else {
      width = side;
      height = kThumbnailSide;
    }
  }
  if (fThumbnail.Allocate(width, height, 32) != 0) return &fThumbnail;
  const double scale = double(width) / frame.width;
  if (scale < 0.999999) QK_Pixels::BoxBlur(frame, 4);
  QK_Pixels::CopyScaledTo(frame, fThumbnail.PixelBuffer(), 0, 0, width, height, true);
  return &fThumbnail;
}

const QK_ImagePyramid& K_Brush::MaskMipMaps() {
  std::lock_guard<std::mutex> hold(fLock);
  LoadImageLocked();
  if (fMaskMips.Count() == 0 && fMaskImage.HasPixels()) fMaskMips.BuildFrom(fMaskImage.PixelBuffer());
  return fMaskMips;
}

const QK_ImagePyramid& K_Brush::ColorMipMaps() {
  std::lock_guard<std::mutex> hold(fLock);
  LoadImageLocked();
  if (fColorMips.Count() == 0 && fColorImage.HasPixels())
    fColorMips.BuildFrom(fColorImage.PixelBuffer());
  return fColorMips;
}

void K_Brush::RegisterBrush(K_Brush* brush) {
  if (brush) BrushList().emplace_back(brush);
}

K_Brush* K_Brush::FindByName(const char* name) {
  if (!name) return nullptr;
  for (const auto& brush : BrushList())
    if (std::strcmp(brush->fName.Buffer(), name) == 0) return brush.get();
  return nullptr;
}

int32_t K_Brush::CountBrushes() { return int32_t(BrushList().size()); }

K_Brush* K_Brush::BrushAt(int32_t index) {
  return index >= 0 && index < CountBrushes() ? BrushList()[size_t(index)].get() : nullptr;
}
