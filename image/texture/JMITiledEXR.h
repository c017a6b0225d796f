#pragma once
// Tiled OpenEXR render output: the writer renderers hand finished tiles to, the reader that
// reads such files back tile by tile, and the preview embedding.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ImfForward.h>
#include <half.h>

class JMIExrOutput;
class JMImage;

// One extra render pass: kind 0 one float channel, 1 name.R/.G/.B floats (buffer order B, G, R),
// 2 one 32-bit unsigned channel, 3 name.X/.Y floats; other kinds add nothing.
struct JMIExtraChannel {
  std::string name;
  int32_t kind = 0;
};

// Bytes per pixel of an extra channel kind in a caller's buffer; 0 for kinds that add nothing.
int32_t JMIExtraChannelBytes(int32_t kind);

class JMITiledWriter {
public:
  JMITiledWriter(int32_t tileWidth, int32_t tileHeight)
      : fTileWidth(tileWidth), fTileHeight(tileHeight) {}
  virtual ~JMITiledWriter() = default;
  // Writes one tile of level 0 from a tile-sized image plus one buffer per extra channel.
  virtual void WriteTile(int32_t tileX, int32_t tileY, JMImage* image,
                         const std::vector<void*>* extraBuffers) = 0;
  int32_t TileWidth() const { return fTileWidth; }
  int32_t TileHeight() const { return fTileHeight; }

protected:
  int32_t fTileWidth;
  int32_t fTileHeight;
};

class JMITiledEXRWriter : public JMITiledWriter {
public:
  // Creates the file, which replaces an old one when the writer is destroyed; when that fails
  // the writer exists without a file and writes nothing.
  JMITiledEXRWriter(const char* path, int32_t width, int32_t height, int32_t tileWidth,
                    int32_t tileHeight, bool compress, float gamma,
                    const std::vector<JMIExtraChannel>* extraChannels);
  ~JMITiledEXRWriter() override;  // completes the file
  void WriteTile(int32_t tileX, int32_t tileY, JMImage* image,
                 const std::vector<void*>* extraBuffers) override;

  bool HasFile() const { return fFile != nullptr; }
  int32_t TileColumns() const { return fTileColumns; }
  int32_t TileRows() const { return fTileRows; }

private:
  int32_t fTileColumns = 0;
  int32_t fTileRows = 0;
  std::unique_ptr<JMIExrOutput> fOutput;  // outlives fFile, which writes into it
  std::unique_ptr<Imf::TiledOutputFile> fFile;
  std::unique_ptr<half[]> fTileBuffer;  // R, G, B, A per pixel
  std::vector<JMIExtraChannel> fExtraChannels;
};

// A writer for the type "exr" exactly (caller owns), null for any other type.
JMITiledWriter* JMICreateTiledWriter(const char* type, const char* path, int32_t width,
                                     int32_t height, int32_t tileWidth, int32_t tileHeight,
                                     bool compress, float gamma,
                                     const std::vector<JMIExtraChannel>* extraChannels);

// Copies an OpenEXR file to destination with an 8-bit preview of the given width embedded.
// The copy replaces the destination only when complete. False on any failure, a width below 1
// or a pixel aspect of 0.
bool JMIAddEXRPreview(const char* sourcePath, const char* destinationPath, float previewWidth);
bool JMIAddEXRPreview(const char16_t* sourcePath, const char16_t* destinationPath,
                      float previewWidth);

// ==== Reading back ====

// Tile read results.
constexpr int32_t kJMIReadOK = 0;
constexpr int32_t kJMIReadNoFile = 4;
constexpr int32_t kJMIReadNoBuffer = 5;
constexpr int32_t kJMIReadWrongSize = 7;
constexpr int32_t kJMIReadFailed = 8;

class JMITiledReader {
public:
  virtual ~JMITiledReader() = default;
  // Reads tile (tileX, tileY) of level 0 into a tile-sized image (32-bit or four floats) and
  // the extra channels into the caller's buffers (only as many records as buffers are used).
  virtual int32_t ReadTile(int32_t tileX, int32_t tileY, JMImage* image,
                           const std::vector<JMIExtraChannel>* channels,
                           const std::vector<void*>* buffers) = 0;
  virtual uint32_t GetTileWidth() const { return fTileWidth; }
  virtual uint32_t GetTileHeight() const { return fTileHeight; }
  virtual int32_t GetWidth() const { return fWidth; }
  virtual int32_t GetHeight() const { return fHeight; }
  virtual int32_t GetTilesAcross() const { return fTilesAcross; }
  virtual int32_t GetTilesDown() const { return fTilesDown; }
  virtual float GetGamma() const { return 1.0f; }
  // The name the file was opened under, or null without a file.
  virtual const char* GetFileName() const = 0;
  virtual bool GetPreviewSize(int32_t* width, int32_t* height) const = 0;
  // Copies width x height x 4 bytes (R, G, B, A) when the capacity holds the preview.
  virtual bool GetPreview(uint8_t* destination, int32_t capacityWidth,
                          int32_t capacityHeight) const = 0;

protected:
  uint32_t fTileWidth = 32;
  uint32_t fTileHeight = 32;
  int32_t fHeight = 0;
  int32_t fWidth = 0;
  int32_t fTilesAcross = 0;
  int32_t fTilesDown = 0;
};

class JMITiledEXRReader : public JMITiledReader {
public:
  explicit JMITiledEXRReader(const char* path);
  ~JMITiledEXRReader() override;
  int32_t ReadTile(int32_t tileX, int32_t tileY, JMImage* image,
                   const std::vector<JMIExtraChannel>* channels,
                   const std::vector<void*>* buffers) override;
  float GetGamma() const override { return fGamma; }
  const char* GetFileName() const override;
  bool GetPreviewSize(int32_t* width, int32_t* height) const override;
  bool GetPreview(uint8_t* destination, int32_t capacityWidth,
                  int32_t capacityHeight) const override;

private:
  std::unique_ptr<Imf::TiledInputFile> fFile;
  std::unique_ptr<half[]> fTileBuffer;
  float fGamma = 1.0f;
};

// True when the file starts with the OpenEXR magic number.
bool JMIIsEXRFile(const char* path);
bool JMIIsEXRFile(const char16_t* path);
// A reader (caller owns) for a file with the magic number, null otherwise. A file OpenEXR
// cannot open as tiled still gives a reader, whose ReadTile answers kJMIReadNoBuffer.
JMITiledEXRReader* JMIOpenTiledEXRReader(const char* path);
JMITiledEXRReader* JMIOpenTiledEXRReader(const char16_t* path);
