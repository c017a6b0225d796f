#pragma once
// QK_PsdReader: reads Photoshop documents ("8BPS", RGB or indexed, 8 bits per channel) layer by
// layer. The composite picture is left to the general image reader. Reads through zlib's gzip
// reader, so a gzip-compressed document reads like a plain one.

#include "foundation/QK_Rect.h"

#include <cstdint>
#include <string>
#include <vector>

class QK_BaseImage;

struct QK_PsdLayerRecord {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  uint16_t channelCount = 0;
  std::vector<int16_t> channelIds;        // 0 red, 1 green, 2 blue, 3 transparency, -2/-3 masks
  std::vector<int32_t> channelLengths;    // as stored (compression field included)
  char blendMode[5] = {};
  uint8_t opacity = 255, clipping = 0, flags = 0;  // flags bit 1: hidden
  int32_t extraLength = 0;
  int32_t maskLength = 0;
  int32_t maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0;
  uint8_t maskDefaultColor = 0, maskFlags = 0;
  int32_t blendingRangesLength = 0;
  std::string name;
  std::string unicodeName;  // from the "luni" block, at most 2046 bytes
  int32_t layerId = -1;     // from the "lyid" block
  int16_t compression = 0;  // of the last channel read at open
  int32_t sectionType = 0;  // from the "lsct" block; 3 ends a group
  int64_t channelDataStart = 0;
};

class QK_PsdReader {
public:
  // Reader result codes.
  static constexpr int32_t kOK = 0;
  static constexpr int32_t kSeekFailed = 1;
  static constexpr int32_t kCannotOpen = 2;
  static constexpr int32_t kNotSupported = 3;
  static constexpr int32_t kOutOfMemory = 4;
  static constexpr int32_t kBadLayer = 5;

  QK_PsdReader() = default;
  ~QK_PsdReader() { Close(); }
  QK_PsdReader(const QK_PsdReader&) = delete;
  QK_PsdReader& operator=(const QK_PsdReader&) = delete;

  // Reads the header, the resources and every layer record. A result code above.
  [[nodiscard]] int32_t Open(const char* path);
  void Close();
  // Fills a 32-bit blue-green-red-alpha destination of the layer's size. A result code.
  [[nodiscard]] int32_t ReadLayerPixels(int32_t layer, uint8_t* destination, int32_t rowBytes);

  int16_t fVersion = 0;
  int16_t fChannels = 0;
  int32_t fHeight = 0, fWidth = 0;
  int16_t fDepth = 0;
  int16_t fColorMode = -1;  // -1 until read
  int32_t fColorDataLength = 0;
  int32_t fLayerInfoLength = 0;
  int16_t fLayerCount = 0;
  std::vector<QK_PsdLayerRecord> fLayers;
  std::string fPath;

private:
  int32_t ReadLayerRecord(QK_PsdLayerRecord* layer);
  int32_t SkipChannelData(QK_PsdLayerRecord* layer);
  bool Read(void* bytes, size_t n);
  bool U8(uint8_t* v);
  bool U16(uint16_t* v);
  bool U32(uint32_t* v);
  bool Seek(int64_t position);
  bool Skip(int64_t n);
  int64_t Tell();
  bool Signature(const char* sig);

  void* fFile = nullptr;  // gzFile
};

// Result of QK_OpenPsdFile for a document of other than 8 bits per channel.
constexpr int32_t kQK_PsdDepthNotSupported = -27;
constexpr int32_t kQK_PsdNoSuchLayer = -26;

// Sets *holder to a new reader, or null when memory runs out.
void QK_NewPsdReader(QK_PsdReader** holder);
void QK_DeletePsdReader(QK_PsdReader** holder);
// Closes and opens. 0; -20 CMYK, -21 bitmap, -22 greyscale, -23 multichannel, -24 duotone,
// -25 Lab; kQK_PsdDepthNotSupported; -5 anything else.
[[nodiscard]] int32_t QK_OpenPsdFile(QK_PsdReader** holder, const char* path);
QK_Rect QK_PsdBounds(QK_PsdReader** holder);
// The layer's id, or -2 for a bad index or a negative id.
int32_t QK_PsdLayerId(QK_PsdReader** holder, int32_t layer);
// The layer's bounds; all zero for a bad index.
QK_Rect QK_PsdLayerRect(QK_PsdReader** holder, int32_t layer);
// Reads a layer (by id when layerId >= -1, else by index) into image with its opacity applied
// to alpha. 0; -26 no such layer; -2 an empty layer; -5 unreadable.
[[nodiscard]] int32_t QK_LoadPsdLayer(QK_PsdReader** holder, int32_t layer, QK_BaseImage* image,
                                      int32_t layerId);
