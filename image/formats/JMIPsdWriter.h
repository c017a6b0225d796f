#pragma once
// JMIPsdWriter - an 8-bit RGB Photoshop document (version 1, big-endian) from a composite picture
// and optional layers. Channel data is PackBits-compressed where that is smaller.

#include "base/BArray.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class JMImage;

struct OffscreenLayer {
  JMImage* image = nullptr;  // a four-channel 32-bit picture; not owned
  char name[256] = {};
  int32_t visible = 1;
};

// The largest width and height a version-1 Photoshop document holds.
constexpr int32_t kJMIPsdMaxSize = 30000;

class JMIPsdWriter {
public:
  JMIPsdWriter();
  ~JMIPsdWriter();
  JMIPsdWriter(const JMIPsdWriter&) = delete;
  JMIPsdWriter& operator=(const JMIPsdWriter&) = delete;

  void SetImage(JMImage* composite) { fComposite = composite; }  // not owned
  void SetResolution(int16_t horizontal, int16_t vertical);
  // Adds a layer above the ones added before (bottom first); the picture is not owned. A null
  // picture adds nothing.
  void AddLayer(JMImage* image, const char* name, bool visible = true);
  // Writes the document, replacing the file at path once all of it is written. False for a null
  // path, a file that cannot be created or a write that fails; the file at path is then
  // untouched.
  // Pictures or layers wider or taller than kJMIPsdMaxSize are refused before the file is made.
  bool Write(const char* path);
  bool Write(const char16_t* path);
  // Why the last Write failed; empty after a write that succeeded.
  const std::string& Message() const { return fMessage; }

  int32_t CountLayers() const { return int32_t(fLayers.GetCount()); }

private:
  void WriteU8(uint8_t v);
  void WriteU16(uint16_t v);
  void WriteU32(uint32_t v);
  void WriteBytes(const void* data, size_t n);
  long Tell();
  void PatchU32(long at, uint32_t v);
  // Every section after the file is open; may throw when memory runs out.
  void WriteSections();
  void WriteLayerSection();
  void WriteCompositeData(JMImage* composite);

  BArray<OffscreenLayer> fLayers{8, 4};  // bottom first
  char fFileName[512] = {};
  FILE* fFile = nullptr;
  bool fBigEndian = true;
  JMImage* fComposite = nullptr;
  std::vector<std::vector<long>> fChannelLengthPositions;
  int16_t fResolutionX = 72;
  int16_t fResolutionY = 72;
  std::string fMessage;
};

// PackBits of one row, appended to out; returns the number of bytes appended.
size_t JMIPackBitsRow(const uint8_t* row, size_t count, std::vector<uint8_t>* out);
