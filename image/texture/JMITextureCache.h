#pragma once
// The texture cache: filtered colour samples of mip-mapped texture files, decoding tiles on
// demand into RGB floats within a byte budget (oldest loaded tile evicted first). Open files
// are shared by every cache of the process, at most 64 at a time. One cache per render thread.

#include <cstdint>
#include <string>
#include <unordered_map>

class JMIMipMap;

enum JMITextureFilter : int32_t {
  kJMIFilterBilinear = 0,
  kJMIFilterElliptical = 1,
  kJMIFilterTrilinear = 2,
  kJMIFilterNearest = 3,
  kJMIFilterShowLevel = 4,
};

// Tile request results.
constexpr int kJMITileOK = 0;
constexpr int kJMITileUnreadable = 4;
constexpr int kJMITileNoMemory = 5;

struct JMITileKey {
  int32_t tileX;
  int32_t tileY;
  int32_t level;
  const std::string* path;  // held by the tile's mip map, which outlives it
  uint64_t pathHash;
  bool operator==(const JMITileKey& other) const {
    return tileX == other.tileX && tileY == other.tileY && level == other.level &&
           *path == *other.path;
  }
};

struct JMITileKeyHash {
  size_t operator()(const JMITileKey& key) const {
    int32_t sum = int32_t(uint32_t(key.tileX) * 53u + uint32_t(key.tileY) * 97u +
                          uint32_t(key.level) * 1543u);
    return size_t(key.pathHash * 769u + uint64_t(int64_t(sum)));
  }
};

struct JMICachedTile {
  int32_t tileX = -1;
  int32_t tileY = -1;
  uint64_t size = 0;
  float* pixels = nullptr;  // tile rows of R, G, B floats, top to bottom
  JMICachedTile* newer = nullptr;
  JMICachedTile* older = nullptr;
  JMITileKey key{};
  bool loaded = false;
  ~JMICachedTile();
};

class JMITextureCache {
public:
  // budget 0 selects the automatic budget from the machine's memory.
  explicit JMITextureCache(uint64_t budget);
  virtual ~JMITextureCache();
  JMITextureCache(const JMITextureCache&) = delete;
  JMITextureCache& operator=(const JMITextureCache&) = delete;

  // Samples the texture at (u, v) (v counts up from the bottom) with footprint (du, dv). A null
  // path or an unreadable file gives white; a filter outside 0..4 leaves r, g, b unchanged.
  void Lookup(const char* path, float* r, float* g, float* b, int32_t filter, const float* u,
              const float* v, const float* du, const float* dv);
  // The tile of a map's level; 0, kJMITileUnreadable or kJMITileNoMemory.
  int GetTile(JMIMipMap* map, int32_t tileX, int32_t tileY, int32_t level, int32_t tileWidth,
              int32_t tileHeight, JMICachedTile** tile);

  JMICachedTile* AllocateTile(uint64_t size);
  JMICachedTile* RecycleOldest();
  int Evict(uint64_t limit);

  uint64_t Budget() const { return fBudget; }
  uint64_t BytesInUse() const { return fBytesInUse; }
  size_t TileCount() const { return fTiles.size(); }
  // The budget of a cache made with 0 on a machine with that much memory.
  static uint64_t AutomaticBudget(uint64_t physicalMemory);
  // Paths registered in the process-wide open-file registry, oldest first (for tests).
  static size_t OpenFileCount();

private:
  void Unlink(JMICachedTile* tile);

  JMICachedTile* fNewest = nullptr;
  JMICachedTile* fOldest = nullptr;
  std::unordered_map<JMITileKey, JMICachedTile*, JMITileKeyHash> fTiles;
  std::unordered_map<std::string, JMIMipMap*> fMaps;
  uint64_t fBudget = 0;
  uint64_t fBytesInUse = 0;
};
