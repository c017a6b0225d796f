#pragma once
// The image-format table: codec modules register their readers and writers at start-up, and
// QK_LoadImage / QK_SaveImage read and write every single image file of the program through it.
// Files no registered reader takes go to the image library's general reader.

#include "foundation/QK_PixelBuffer.h"
#include "foundation/QK_String.h"

#include <cstdint>

class QK_BaseImage;

// One codec module: up to 8 readers and 8 writers addressed by index. Reader handles are
// allocated by OpenReader and consumed by ReadPixels or CloseReader.
struct QK_ImageCodecModule {
  int32_t (*CountReaders)();
  const char* (*ReaderMimeType)(int32_t reader);   // null outside the table
  const char* (*ReaderExtension)(int32_t reader);  // null outside the table
  int32_t (*CountWriters)();
  const char* (*WriterName)(int32_t writer);
  const char* (*WriterExtension)(int32_t writer);
  // maxSize > 0 lets a reader decode smaller; the reported size is what ReadPixels delivers. A
  // reader that refuses a picture as too large (QK_ImageSizeFits) still reports its size.
  bool (*OpenReader)(int32_t reader, const char* path, int32_t maxSize, void** handle,
                     int32_t* width, int32_t* height, uint8_t* hasAlpha);
  // Decodes into a 4-byte target of the reported size (blue, green, red, alpha).
  bool (*ReadPixels)(int32_t reader, void* handle, const QK_PixelBuffer* target);
  void (*CloseReader)(int32_t reader, void* handle);
  // Writes a 4-byte source; false for other depths and files that cannot be written (the file
  // at path is then untouched).
  bool (*WriteImage)(int32_t writer, const char* path, const QK_PixelBuffer* source,
                     int32_t reserved, int32_t quality);
};

// The two modules: JPEG, BMP, GIF and Targa, and PNG.
const QK_ImageCodecModule& QK_BuiltInCodecModule();
const QK_ImageCodecModule& QK_PngCodecModule();

// Whether a picture of this size may be decoded (both sides 1..65535, at most 2^28 pixels).
bool QK_ImageSizeFits(int32_t width, int32_t height);

// Result codes of loading and saving.
constexpr int32_t kQK_ImageCannotReduce = -1;
constexpr int32_t kQK_ImagePsdLayerEmpty = -2;
constexpr int32_t kQK_ImageUnreadable = -5;
constexpr int32_t kQK_ImageWriterFailed = -7;
constexpr int32_t kQK_ImageNoReaderOrWriter = -8;

// Global writer indices, set by QK_InitImageFormats (-1 before). QK_PsdWriterIndex (4096) is no
// writer's: it stands for a layered Photoshop file, which its callers write themselves.
extern int32_t QK_JpegWriterIndex;
extern int32_t QK_BmpWriterIndex;
extern int32_t QK_TargaWriterIndex;
extern int32_t QK_PngWriterIndex;
extern int32_t QK_PsdWriterIndex;

// (Re)builds the table. Main thread, at start-up; read-only afterwards.
void QK_InitImageFormats();
void QK_FreeImageFormats();
int32_t QK_CountImageWriters();
// The writer's name, or "" when no writer has that global index.
const char* QK_ImageWriterName(int32_t index);
// "*.jpg;*.bmp;*.gif;*.tga;*.png;*.jpeg;*.psd;*.tif;*.tiff" with the modules above.
QK_String QK_ImageImportFilter();

// Loads path into image as 32-bit pixels. maxSize > 0 shrinks larger pictures to fit (aspect
// kept); fillTransparent bleeds colour into fully transparent pixels; layerId -1 or above picks a
// Photoshop layer by id when the path ends in "*index*". A "@2x" twin beside the file becomes the
// image's high-resolution variant. 0 or a negative code (see above; -20..-26 Photoshop).
[[nodiscard]] int32_t QK_LoadImage(const char* path, QK_BaseImage* image, int32_t maxSize,
                                   bool fillTransparent, int32_t layerId);
// The general reader alone (the image library). 0, -8 unreadable, -5 no memory.
[[nodiscard]] int32_t QK_LoadImageWithLibrary(const char* path, QK_BaseImage* image);
// Writes image with the writer of a global index. 0; -7 the writer failed; -8 no such writer.
[[nodiscard]] int32_t QK_SaveImage(const char* path, const QK_BaseImage* image, int32_t writer,
                                   int32_t quality);
