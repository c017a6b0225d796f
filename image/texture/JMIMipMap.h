#pragma once
// Mip-mapped texture files: tiled OpenEXR with half R, G, B at every level (32 x 32 tiles, levels
// rounded up, "wrapmodes" "clamp,clamp", "halvoGamma", "halvoTexturePath"). JMICreateMipMap
// builds one from any picture the image world opens; JMIMipMap describes an existing one and
// samples it through a texture cache.

#include <cstdint>
#include <memory>
#include <string>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>

#include <ImfForward.h>

class JMImage;
class ChannelImage;
class ImageChannel;
class JMITextureCache;
struct JMICachedTile;

struct JMIMipLevel {
  int32_t firstTile;    // tiles of all lower-numbered levels
  int32_t width;
  int32_t height;
  int32_t tileColumns;
};

// The process-wide Gaussian weights, entry i = e^(-2i / 127); built with the first map.
const float* JMIGaussianTable();

class JMIMipMap {
public:
  // Opens a texture file; any failure (missing, incomplete, not tiled as expected) gives a map
  // without levels.
  explicit JMIMipMap(const char* path);
  // Opens a file that a build has just completed; a failure to open throws.
  explicit JMIMipMap(const char16_t* path);
  virtual ~JMIMipMap();
  JMIMipMap(const JMIMipMap&) = delete;
  JMIMipMap& operator=(const JMIMipMap&) = delete;

  const char* GetPath() const { return fPath.c_str(); }
  const std::string& Path() const { return fPath; }
  const std::string& SourcePath() const { return fSourcePath; }
  uint64_t PathHash() const { return fPathHash; }
  bool HasLevels() const { return fLevels != nullptr; }
  uint32_t LevelCount() const { return fLevelCount; }
  const JMIMipLevel& Level(uint32_t l) const { return fLevels[l]; }
  int32_t TileCount() const { return fTileCount; }
  int32_t TileWidth() const { return fTileWidth; }
  int32_t TileHeight() const { return fTileHeight; }
  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  float Gamma() const { return fGamma; }
  void ClearTileMemo();

  // Samplers: 0, or the texture cache's code of a tile it could not serve (r, g, b then keep
  // their values). Coordinates run 0..1 with y = 0 at the top row; widths in the same units.
  int32_t SampleBilinear(JMITextureCache* cache, float* r, float* g, float* b, float x, float y,
                         uint32_t level);
  int32_t SampleTrilinear(JMITextureCache* cache, float* r, float* g, float* b, float x, float y,
                          float width);
  int32_t SampleElliptical(JMITextureCache* cache, float* r, float* g, float* b, float x, float y,
                           float du, float dv);
  int32_t SampleNearest(JMITextureCache* cache, float* r, float* g, float* b, float x, float y,
                        float width);
  int32_t SelectLevel(JMITextureCache* cache, float* r, float* g, float* b, float x, float y,
                      float width);
  int32_t FilterEllipse(JMITextureCache* cache, float* r, float* g, float* b, float x, float y,
                        float radiusX, float radiusY, uint32_t level);
  int32_t FetchTexel(JMITextureCache* cache, float* r, float* g, float* b, uint32_t i, uint32_t j,
                     uint32_t level);

private:
  void Open(const char* path, bool tolerant);
  float LevelPosition(float width) const;

  std::unique_ptr<JMIMipLevel[]> fLevels;
  int32_t fTileWidth = 0;
  int32_t fTileHeight = 0;
  uint32_t fLevelCount = 0;
  int32_t fTileCount = 0;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int16_t fLog2TileWidth = -1;
  int16_t fLog2TileHeight = -1;
  float fGamma = 1.0f;
  std::string fPath;
  std::string fSourcePath;
  uint64_t fPathHash = 0;
  int32_t fLastTileX = -1;
  int32_t fLastTileY = -1;
  uint32_t fLastLevel = 0;
  JMICachedTile* fLastTile = nullptr;
};

// 64-bit FNV-1a of the path's bytes, folded as h ^ (h >> 32).
uint64_t JMIPathHash(const std::string& path);

// Builds a texture file from a source picture; a new map (caller owns) or null. Nothing throws.
JMIMipMap* JMICreateMipMap(const char16_t* sourcePath, const char16_t* destinationPath,
                           bool compress, float gamma);
JMIMipMap* JMICreateMipMap(const char* sourcePath, const char* destinationPath, bool compress,
                           float gamma);
// Builds from an image the caller keeps; throws on file and memory errors.
JMIMipMap* JMIBuildMipMap(const char* sourcePath, JMImage* image, const char* destinationPath,
                          bool compress, float gamma);

// Build steps.
// False when a row of the picture cannot be had (the texture would hold made-up texels).
bool JMIFillMipImage(Imf::FrameBuffer& frameBuffer, JMImage* image, float gamma);
void JMIStoreLevel(Imf::TiledOutputFile& file, const Imf::ChannelList& channels, int32_t level,
                   ChannelImage& image);
void JMIShrinkX(const Imf::ChannelList& channels, ChannelImage& source, ChannelImage& destination);
void JMIShrinkY(const Imf::ChannelList& channels, ChannelImage& source, ChannelImage& destination);
void JMIShrinkChannelX(ImageChannel& source, ImageChannel& destination);
void JMIShrinkChannelY(ImageChannel& source, ImageChannel& destination);
