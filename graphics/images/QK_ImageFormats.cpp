#include "graphics/images/QK_ImageFormats.h"

#include "graphics/images/QK_BaseImage.h"
#include "graphics/images/QK_ImageCodecs_p.h"
#include "graphics/images/QK_PsdReader.h"
#include "graphics/pixels/QK_PixelOps.h"

#include "foundation/QK_Path.h"

#include "image/formats/JMImageIO.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

int32_t QK_JpegWriterIndex = -1;
int32_t QK_BmpWriterIndex = -1;
int32_t QK_TargaWriterIndex = -1;
int32_t QK_PngWriterIndex = -1;
int32_t QK_PsdWriterIndex = -1;

namespace {

constexpr int32_t kMaxCodecs = 8;

struct Module {
  const QK_ImageCodecModule* codec = nullptr;
  int32_t readerCount = 0;
  char readerMime[kMaxCodecs][32] = {};
  int32_t writerCount = 0;
  char writerName[kMaxCodecs][16] = {};
  char writerExtension[kMaxCodecs][8] = {};
};

Module gModules[2];
int32_t gModuleCount = 0;
QK_String gImportPattern;

void copy_name(char* to, size_t size, const char* from) {
  std::strncpy(to, from ? from : "", size - 1);
  to[size - 1] = 0;
}

// The module and local index of a global writer index, or false.
bool find_writer(int32_t index, const Module** module, int32_t* local) {
  if (index < 0) return false;
  for (int32_t m = 0; m < gModuleCount; ++m) {
    if (index < gModules[m].writerCount) {
      *module = &gModules[m];
      *local = index;
      return true;
    }
    index -= gModules[m].writerCount;
  }
  return false;
}

// The registered readers in table order; true once one delivered the picture into image.
// *tooLarge is set when the reader refused the picture for its size: the general reader must not
// try it either.
bool load_with_registered_reader(const char* path, const QK_String& mime, QK_BaseImage* image,
                                 int32_t maxSize, bool* tooLarge) {
  for (int32_t m = 0; m < gModuleCount; ++m) {
    const Module& module = gModules[m];
    for (int32_t r = 0; r < module.readerCount; ++r) {
      if (!mime.Equals(module.readerMime[r])) continue;
      void* handle = nullptr;
      int32_t width = 0, height = 0;
      uint8_t hasAlpha = 0;
      if (!module.codec->OpenReader(r, path, maxSize, &handle, &width, &height, &hasAlpha)) {
        *tooLarge = (width != 0 || height != 0) && !QK_ImageSizeFits(width, height);
        return false;
      }
      const QK_PixelBuffer& b = image->PixelBuffer();
      if (!(image->HasPixels() && b.width == width && b.height == height && b.Bits() == 32))
        (void)image->Allocate(width, height, 32);
      if (!image->HasPixels() || b.width != width || b.height != height) {
        module.codec->CloseReader(r, handle);
        return false;
      }
      QK_PixelBuffer target = b;
      return module.codec->ReadPixels(r, handle, &target);
    }
  }
  return false;
}

// Shrinks image to fit maxSize, keeping the aspect ratio. 0 or kQK_ImageCannotReduce.
int32_t reduce_to(QK_BaseImage* image, int32_t maxSize) {
  const int32_t w = image->Width(), h = image->Height();
  if (maxSize <= 0 || (w <= maxSize && h <= maxSize)) return 0;
  int32_t nw = maxSize, nh = maxSize;
  if (w > h) nh = int32_t(std::lround(float(maxSize) * float(h) / float(w)));
  else nw = int32_t(std::lround(float(maxSize) * float(w) / float(h)));
  nw = nw < 1 ? 1 : (nw > maxSize ? maxSize : nw);
  nh = nh < 1 ? 1 : (nh > maxSize ? maxSize : nh);
  QK_BaseImage scratch;
  if (scratch.Allocate(nw, nh, 32) != 0) {
    image->FreePixels();
    return kQK_ImageCannotReduce;
  }
  QK_Pixels::CopyScaledTo(image->PixelBuffer(), scratch.PixelBuffer(), 0, 0, nw, nh, true);
  if (image->Allocate(nw, nh, 32) != 0) return kQK_ImageCannotReduce;
  image->CopyFromPixelBuffer(scratch.PixelBuffer());
  return 0;
}

}  // namespace

// ==== The table ==================================================================================

void QK_InitImageFormats() {
  QK_FreeImageFormats();
  const QK_ImageCodecModule* codecs[2] = {&QK_BuiltInCodecModule(), &QK_PngCodecModule()};
  QK_JpegWriterIndex = QK_BmpWriterIndex = QK_TargaWriterIndex = QK_PngWriterIndex = -1;
  int32_t globalWriter = 0;
  for (const QK_ImageCodecModule* codec : codecs) {
    Module& m = gModules[gModuleCount];
    m = Module();
    m.codec = codec;
    m.readerCount = std::min(codec->CountReaders(), kMaxCodecs);
    for (int32_t r = 0; r < m.readerCount; ++r)
      copy_name(m.readerMime[r], sizeof m.readerMime[r], codec->ReaderMimeType(r));
    m.writerCount = std::min(codec->CountWriters(), kMaxCodecs);
    for (int32_t w = 0; w < m.writerCount; ++w, ++globalWriter) {
      copy_name(m.writerName[w], sizeof m.writerName[w], codec->WriterName(w));
      copy_name(m.writerExtension[w], sizeof m.writerExtension[w], codec->WriterExtension(w));
      const char* ext = m.writerExtension[w];
      if (!std::strcmp(ext, "jpg")) QK_JpegWriterIndex = globalWriter;
      else if (!std::strcmp(ext, "bmp")) QK_BmpWriterIndex = globalWriter;
      else if (!std::strcmp(ext, "tga")) QK_TargaWriterIndex = globalWriter;
      else if (!std::strcmp(ext, "png")) QK_PngWriterIndex = globalWriter;
    }
    ++gModuleCount;
  }
  QK_PsdWriterIndex = 4096;
  gImportPattern = "";
  for (int32_t m = 0; m < gModuleCount; ++m)
    for (int32_t r = 0; r < gModules[m].readerCount; ++r) {
      if (!gImportPattern.IsEmpty()) gImportPattern += ";";
      gImportPattern += "*.";
      gImportPattern += gModules[m].codec->ReaderExtension(r);
    }
  if (!gImportPattern.IsEmpty()) gImportPattern += ";";
  gImportPattern += "*.jpeg";
}

void QK_FreeImageFormats() {
  for (Module& m : gModules) m = Module();
  gModuleCount = 0;
}

int32_t QK_CountImageWriters() {
  int32_t n = 0;
  for (int32_t m = 0; m < gModuleCount; ++m) n += gModules[m].writerCount;
  return n;
}

const char* QK_ImageWriterName(int32_t index) {
  const Module* module = nullptr;
  int32_t local = 0;
  return find_writer(index, &module, &local) ? module->writerName[local] : "";
}

QK_String QK_ImageImportFilter() {
  QK_String filter(gImportPattern);
  filter += ";*.psd;*.tif;*.tiff";
  return filter;
}

// ==== Loading and saving =========================================================================

int32_t QK_LoadImageWithLibrary(const char* path, QK_BaseImage* image) {
  JMImageLoader loader;
  if (loader.Load(path) != 0) return kQK_ImageNoReaderOrWriter;
  if (image->Allocate(loader.Width(), loader.Height(), 32) != 0) return kQK_ImageUnreadable;
  return loader.CopyRows(image->PixelBuffer().data, image->PixelBuffer().rowBytes, false);
}

int32_t QK_LoadImage(const char* path, QK_BaseImage* image, int32_t maxSize,
                     bool fillTransparent, int32_t layerId) {
  if (!path || !image) return kQK_ImageNoReaderOrWriter;
  QK_String file(path);
  int32_t layerIndex = -1;
  // "name.psd*3*" or "name.psd*_*" names one layer of a Photoshop file.
  if (file.EndsWith("*")) {
    const int32_t first = file.Find("*");
    const char* inner = file.Buffer() + first + 1;
    const char* second = std::strchr(inner, '*');
    if (second && second > inner) {
      layerIndex = inner[0] == '_' ? 0 : std::atoi(inner);
      file = QK_String(std::string(file.Buffer(), size_t(first)).c_str());
    }
  }
  const QK_String mime = QK_Path(file.Buffer()).MimeTypeOf();
  const bool psd = mime.Equals("image/x-photoshop");
  if (psd) {
    QK_PsdReader* reader = nullptr;
    QK_NewPsdReader(&reader);
    if (!reader) return kQK_ImageUnreadable;
    const int32_t opened = QK_OpenPsdFile(&reader, file.Buffer());
    if (opened != 0 || layerIndex < 0) {
      QK_DeletePsdReader(&reader);
      if (opened != 0) return opened;
    } else {
      const int32_t result = QK_LoadPsdLayer(&reader, layerIndex, image, layerId);
      QK_DeletePsdReader(&reader);
      if (result != 0) return result;
    }
  }
  if (!psd || layerIndex < 0) {
    bool tooLarge = false;
    if (!load_with_registered_reader(file.Buffer(), mime, image, maxSize, &tooLarge)) {
      if (tooLarge) return kQK_ImageUnreadable;
      const int32_t result = QK_LoadImageWithLibrary(file.Buffer(), image);
      if (result != 0) return result;
    }
  }

  if (fillTransparent && image->PixelBuffer().bytesPerPixel == 4)
    QK_Pixels::BleedIntoTransparent(image->PixelBuffer());
  // The "@2x" twin, formed from the path as given.
  const QK_String given(path);
  const int32_t dot = given.FindLast(".");
  if (dot >= 0) {
    std::string twin(given.Buffer(), size_t(dot));
    twin += "@2x.";
    twin += given.Buffer() + dot + 1;
    if (QK_Path(twin.c_str()).FileExists()) {
      auto variant = std::make_unique<QK_BaseImage>();
      if (QK_LoadImage(twin.c_str(), variant.get(), 2 * maxSize, fillTransparent, -2) == 0)
        image->SetHiRes(std::move(variant));
    }
  }
  // Reducing reallocates the pixels, which drops the variant: keep it across.
  std::unique_ptr<QK_BaseImage> variant = image->TakeHiRes();
  const int32_t reduced = reduce_to(image, maxSize);
  if (reduced == 0) image->SetHiRes(std::move(variant));
  return reduced;
}

int32_t QK_SaveImage(const char* path, const QK_BaseImage* image, int32_t writer,
                     int32_t quality) {
  const Module* module = nullptr;
  int32_t local = 0;
  if (!find_writer(writer, &module, &local)) return kQK_ImageNoReaderOrWriter;
  if (!image || !path) return kQK_ImageWriterFailed;
  QK_PixelBuffer source = image->PixelBuffer();
  source.hiRes = image->HiRes() ? const_cast<QK_PixelBuffer*>(&image->HiRes()->PixelBuffer())
                                : nullptr;
  return module->codec->WriteImage(local, path, &source, 0, quality) ? 0
                                                                     : kQK_ImageWriterFailed;
}
