#pragma once
// QK_PsdWriter: a layered Photoshop document (RGB, 8 bits per channel) written layer by layer:
// every layer covers the whole document, its four channels PackBits-compressed; the composite is
// plain white. Calling order: Open, WriteHeader, AddLayer for every layer, WriteLayerPixels for
// every layer in the same order, Finish. The file at the path is replaced only by a Finish that
// succeeded.

#include "foundation/QK_PixelBuffer.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class BFileReplacement;

class QK_PsdWriter {
public:
  QK_PsdWriter();
  ~QK_PsdWriter();
  QK_PsdWriter(const QK_PsdWriter&) = delete;
  QK_PsdWriter& operator=(const QK_PsdWriter&) = delete;

  // 0, or -5 when the file cannot be created. Reopening drops the document begun before.
  [[nodiscard]] int32_t Open(const char* path);
  void WriteHeader(int32_t width, int32_t height);
  // name: UTF-8, cut to 255 bytes; key: the 4-character blend mode key; layerId -1 or more is
  // stored, below -1 none.
  void AddLayer(const char* name, const char* key, uint8_t opacity, int32_t layerId);
  // The pixels of the next layer without them: 4-byte pixels of the document size.
  void WriteLayerPixels(const QK_PixelBuffer& pixels);
  // Completes and commits the file. 0; -7 when any write failed (the file at the path is then
  // untouched); -5 without an open file.
  [[nodiscard]] int32_t Finish();

  // PackBits of n bytes appended to out.
  static void PackBits(const uint8_t* bytes, int32_t n, std::vector<uint8_t>* out);

private:
  void Put(const void* bytes, size_t n);
  void Put8(uint32_t v) { const uint8_t b = uint8_t(v); Put(&b, 1); }
  void Put16(uint32_t v);
  void Put32(uint32_t v);
  long Tell();
  void Patch16(long at, uint32_t v);
  void Patch32(long at, uint32_t v);
  void WriteChannels(const QK_PixelBuffer& pixels, const int byteOf[], int channels,
                     std::vector<long>* lengthPositions);

  std::unique_ptr<BFileReplacement> fFile;
  FILE* fStream = nullptr;  // owned by fFile
  bool fFailed = false;
  int32_t fWidth = 0, fHeight = 0;
  int32_t fLayersAdded = 0, fLayersFilled = 0;
  long fLayerMaskLengthAt = 0, fLayerInfoLengthAt = 0;
  // Per layer, the positions of the data-length fields of alpha, red, green and blue.
  std::vector<long> fChannelLengthAt[4];
};
