#include "graphics/images/QK_PsdWriter.h"

#include "base/BFileReplacement.h"

#include <algorithm>
#include <cstring>

QK_PsdWriter::QK_PsdWriter() = default;
QK_PsdWriter::~QK_PsdWriter() = default;

// ==== Output =====================================================================================

void QK_PsdWriter::Put(const void* bytes, size_t n) {
  if (!fStream || fFailed) return;
  if (std::fwrite(bytes, 1, n, fStream) != n) fFailed = true;
}
void QK_PsdWriter::Put16(uint32_t v) {
  const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
  Put(b, 2);
}
void QK_PsdWriter::Put32(uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  Put(b, 4);
}
long QK_PsdWriter::Tell() { return fStream ? std::ftell(fStream) : 0; }
void QK_PsdWriter::Patch16(long at, uint32_t v) {
  const long end = Tell();
  if (!fStream || std::fseek(fStream, at, SEEK_SET) != 0) { fFailed = true; return; }
  Put16(v);
  if (std::fseek(fStream, end, SEEK_SET) != 0) fFailed = true;
}
void QK_PsdWriter::Patch32(long at, uint32_t v) {
  const long end = Tell();
  if (!fStream || std::fseek(fStream, at, SEEK_SET) != 0) { fFailed = true; return; }
  Put32(v);
  if (std::fseek(fStream, end, SEEK_SET) != 0) fFailed = true;
}

void QK_PsdWriter::PackBits(const uint8_t* b, int32_t n, std::vector<uint8_t>* out) {
  int32_t i = 0;
  while (i < n) {
    if (i >= n - 3) {
      out->push_back(uint8_t(n - i - 1));
      out->insert(out->end(), b + i, b + n);
      return;
    }
    if (b[i] == b[i + 1] && b[i] == b[i + 2]) {
      int32_t run = 1;
      while (i + run < n && run < 128 && b[i + run] == b[i]) ++run;
      out->push_back(uint8_t(1 - run));
      out->push_back(b[i]);
      i += run;
      continue;
    }
    int32_t len = 1;
    while (i + len < n && len < 128 &&
           !(i + len + 2 < n && b[i + len] == b[i + len + 1] && b[i + len] == b[i + len + 2]))
      ++len;
    out->push_back(uint8_t(len - 1));
    out->insert(out->end(), b + i, b + i + len);
    i += len;
  }
}

// ==== The document ===============================================================================

int32_t QK_PsdWriter::Open(const char* path) {
  fFile.reset();
  fStream = nullptr;
  fFailed = false;
  auto file = std::make_unique<BFileReplacement>();
  if (!path || !file->Open(path)) return -5;
  // Read-write, so the length fields can be patched by seeking back.
  fStream = file->Stream(true);
  if (!fStream) return -5;
  fFile = std::move(file);
  return 0;
}

void QK_PsdWriter::WriteHeader(int32_t width, int32_t height) {
  if (!fStream) return;
  fWidth = width;
  fHeight = height;
  fLayersAdded = fLayersFilled = 0;
  for (std::vector<long>& table : fChannelLengthAt) table.clear();
  Put("8BPS", 4);
  Put16(1);
  Put32(0);
  Put16(0);
  Put16(3);
  Put32(uint32_t(height));
  Put32(uint32_t(width));
  Put16(8);
  Put16(3);
  Put32(0);
  Put32(0);
  fLayerMaskLengthAt = Tell();
  Put32(0);
  fLayerInfoLengthAt = Tell();
  Put32(0);
  Put16(0);
}

void QK_PsdWriter::AddLayer(const char* name, const char* key, uint8_t opacity, int32_t layerId) {
  if (!fStream) return;
  Put32(0);
  Put32(0);
  Put32(uint32_t(fHeight));
  Put32(uint32_t(fWidth));
  Put16(4);
  static const int16_t kIds[4] = {-1, 0, 1, 2};
  for (int c = 0; c < 4; ++c) {
    Put16(uint16_t(kIds[c]));
    fChannelLengthAt[c].push_back(Tell());
    Put32(uint32_t(fWidth) * uint32_t(fHeight) + 2);
  }
  char blend[4] = {'n', 'o', 'r', 'm'};
  if (key && std::strlen(key) >= 4) std::memcpy(blend, key, 4);
  Put("8BIM", 4);
  Put(blend, 4);
  Put8(opacity);
  Put8(0);
  Put8(0);
  Put8(0);
  const long extraAt = Tell();
  Put32(0);
  Put32(0);
  Put32(0);
  const size_t length = std::min<size_t>(name ? std::strlen(name) : 0, 255);
  Put8(uint32_t(length));
  if (length) Put(name, length);
  for (size_t filled = 1 + length; filled % 4; ++filled) Put8(0);
  if (layerId >= -1) {
    Put("8BIMlyid", 8);
    Put32(4);
    Put32(uint32_t(layerId));
  }
  Patch32(extraAt, uint32_t(Tell() - extraAt - 4));
  ++fLayersAdded;
}

void QK_PsdWriter::WriteChannels(const QK_PixelBuffer& pixels, const int byteOf[], int channels,
                                 std::vector<long>* lengthPositions) {
  const int32_t rows = fHeight, width = fWidth;
  std::vector<uint8_t> row(size_t(std::max(width, 0))), packed;
  for (int c = 0; c < channels; ++c) {
    const long start = Tell();
    Put16(1);
    const long countsAt = Tell();
    for (int32_t y = 0; y < rows; ++y) Put16(0);
    for (int32_t y = 0; y < rows; ++y) {
      for (int32_t x = 0; x < width; ++x)
        row[size_t(x)] = byteOf[c] < 0 ? 255
                         : pixels.data && x < pixels.width && y < pixels.height
                             ? pixels.At(x, y)[byteOf[c]]
                             : 0;
      packed.clear();
      PackBits(row.data(), width, &packed);
      Put(packed.data(), packed.size());
      Patch16(countsAt + 2 * y, uint32_t(packed.size()));
    }
    if (lengthPositions) Patch32((*lengthPositions)[size_t(c)], uint32_t(Tell() - start));
  }
}

void QK_PsdWriter::WriteLayerPixels(const QK_PixelBuffer& pixels) {
  if (!fStream || fLayersFilled >= fLayersAdded) return;
  if (pixels.bytesPerPixel != 4) fFailed = true;
  const int byteOf[4] = {3, 2, 1, 0};
  std::vector<long> positions;
  for (const std::vector<long>& table : fChannelLengthAt)
    positions.push_back(table[size_t(fLayersFilled)]);
  WriteChannels(pixels.bytesPerPixel == 4 ? pixels : QK_PixelBuffer(), byteOf, 4, &positions);
  ++fLayersFilled;
}

int32_t QK_PsdWriter::Finish() {
  if (!fStream) return -5;
  if (fLayersAdded == 0) {
    AddLayer("Empty Layer", "norm", 255, -2);
    std::vector<uint8_t> clear(size_t(fWidth) * size_t(fHeight) * 4, 0);
    QK_PixelBuffer empty;
    empty.data = clear.data();
    empty.width = fWidth;
    empty.height = fHeight;
    empty.rowBytes = fWidth * 4;
    WriteLayerPixels(empty);
  }
  // Layers added without their pixels get transparent ones, so every length stays true.
  while (fLayersFilled < fLayersAdded) WriteLayerPixels(QK_PixelBuffer());
  // The layer info is padded to an even length.
  if ((Tell() - fLayerInfoLengthAt - 4) % 2) Put8(0);
  Put32(0);
  const long end = Tell();
  Patch32(fLayerMaskLengthAt, uint32_t(end - fLayerMaskLengthAt - 4));
  Patch32(fLayerInfoLengthAt, uint32_t(end - 4 - fLayerInfoLengthAt - 4));
  Patch16(fLayerInfoLengthAt + 4, uint32_t(fLayersAdded));
  // The composite: plain white, compressed as one block of three channels.
  Put16(1);
  const long countsAt = Tell();
  for (int32_t i = 0; i < 3 * fHeight; ++i) Put16(0);
  std::vector<uint8_t> white(size_t(std::max(fWidth, 0)), 255), packed;
  PackBits(white.data(), fWidth, &packed);
  for (int32_t i = 0; i < 3 * fHeight; ++i) {
    Put(packed.data(), packed.size());
    Patch16(countsAt + 2 * i, uint32_t(packed.size()));
  }
  fStream = nullptr;
  std::unique_ptr<BFileReplacement> file = std::move(fFile);
  if (fFailed) return -7;
  return file->Commit() ? 0 : -7;
}
