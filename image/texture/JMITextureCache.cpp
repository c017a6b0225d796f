#include "image/texture/JMITextureCache.h"

#include "image/texture/JMIMipMap.h"

#include <ImfFrameBuffer.h>
#include <ImfTiledInputFile.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

// ==== Process-wide open files ====

namespace {

struct OpenFile {
  std::unique_ptr<Imf::TiledInputFile> file;
  std::unique_ptr<std::mutex> lock;
};

std::mutex gInstanceLock;
int32_t gInstanceCount = 0;
std::mutex gRegistryLock;
std::unordered_map<std::string, OpenFile> gRegistry;
std::deque<std::string> gQueue;
constexpr size_t kMaxOpenFiles = 64;

// With the registry lock held.
void close_entry(const std::string& path) {
  auto it = gRegistry.find(path);
  if (it == gRegistry.end())
    return;
  // Wait for a tile read in progress on that file.
  it->second.lock->lock();
  it->second.lock->unlock();
  gRegistry.erase(it);
}

// With the registry lock held.
OpenFile& register_file(std::unique_ptr<Imf::TiledInputFile> file, const std::string& path) {
  if (gQueue.size() >= kMaxOpenFiles) {
    std::string oldest = gQueue.front();
    gQueue.pop_front();
    close_entry(oldest);
  }
  OpenFile& entry = gRegistry[path];
  entry.file = std::move(file);
  entry.lock = std::make_unique<std::mutex>();
  gQueue.push_back(path);
  return entry;
}

}  // namespace

JMICachedTile::~JMICachedTile() {
  free(pixels);
}

uint64_t JMITextureCache::AutomaticBudget(uint64_t physicalMemory) {
  uint64_t budget = 62914560ull;  // 60 MiB
  if (physicalMemory > 2122317824ull)  // 2024 MiB
    budget = std::min<uint64_t>(physicalMemory / 32, 2147483648ull);
  return budget;
}

size_t JMITextureCache::OpenFileCount() {
  std::lock_guard<std::mutex> hold(gRegistryLock);
  return gQueue.size();
}

JMITextureCache::JMITextureCache(uint64_t budget) : fBudget(budget) {
  if (fBudget == 0) {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    uint64_t memory = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
    fBudget = AutomaticBudget(memory);
  }
  std::lock_guard<std::mutex> hold(gInstanceLock);
  ++gInstanceCount;
}

JMITextureCache::~JMITextureCache() {
  for (JMICachedTile* tile = fOldest; tile;) {
    JMICachedTile* newer = tile->newer;
    delete tile;
    tile = newer;
  }
  fTiles.clear();
  for (auto& entry : fMaps)
    delete entry.second;
  fMaps.clear();
  std::lock_guard<std::mutex> hold(gInstanceLock);
  if (--gInstanceCount == 0) {
    std::lock_guard<std::mutex> registry(gRegistryLock);
    while (!gQueue.empty()) {
      std::string path = gQueue.front();
      gQueue.pop_front();
      close_entry(path);
    }
  }
}

// ==== Lookup ====

void JMITextureCache::Lookup(const char* path, float* r, float* g, float* b, int32_t filter,
                             const float* u, const float* v, const float* du, const float* dv) {
  if (!path) {
    *r = *g = *b = 1.0f;
    return;
  }
  auto it = fMaps.find(path);
  if (it == fMaps.end())
    it = fMaps.emplace(path, new JMIMipMap(path)).first;
  JMIMipMap* map = it->second;
  if (!map || !map->HasLevels()) {
    *r = *g = *b = 1.0f;
    return;
  }
  const float x = *u, y = 1.0f - *v;
  switch (filter) {
  case kJMIFilterBilinear:
    map->SampleBilinear(this, r, g, b, x, y, 0);
    break;
  case kJMIFilterElliptical:
    map->SampleElliptical(this, r, g, b, x, y, *du, *dv);
    break;
  case kJMIFilterTrilinear:
    map->SampleTrilinear(this, r, g, b, x, y, (*du + *dv) / 2);
    break;
  case kJMIFilterNearest:
    map->SampleNearest(this, r, g, b, x, y, (*du + *dv) / 2);
    break;
  case kJMIFilterShowLevel:
    map->SelectLevel(this, r, g, b, x, y, (*du + *dv) / 2);
    break;
  default:
    break;
  }
  map->ClearTileMemo();
}

// ==== Tiles ====

int JMITextureCache::GetTile(JMIMipMap* map, int32_t tileX, int32_t tileY, int32_t level,
                             int32_t tileWidth, int32_t tileHeight, JMICachedTile** out) {
  JMITileKey key{tileX, tileY, level, &map->Path(), map->PathHash()};
  auto hit = fTiles.find(key);
  if (hit != fTiles.end()) {
    *out = hit->second;
    return kJMITileOK;
  }

  std::unique_lock<std::mutex> registry(gRegistryLock);
  auto entry = gRegistry.find(map->Path());
  OpenFile* open = nullptr;
  if (entry == gRegistry.end()) {
    std::unique_ptr<Imf::TiledInputFile> file;
    try {
      file = std::make_unique<Imf::TiledInputFile>(map->GetPath(), 0);
    } catch (...) {
      return kJMITileUnreadable;
    }
    open = &register_file(std::move(file), map->Path());
  } else {
    open = &entry->second;
  }
  bool complete = false;
  try {
    complete = open->file->isComplete();
  } catch (...) {
  }
  if (!complete)
    return kJMITileUnreadable;
  std::unique_lock<std::mutex> fileLock(*open->lock);
  registry.unlock();

  try {
    open->file->dataWindowForTile(tileX, tileY, level, level);
  } catch (...) {
    return kJMITileUnreadable;
  }
  const uint64_t size = uint64_t(tileWidth) * uint64_t(tileHeight) * 12;
  JMICachedTile* tile = AllocateTile(size);
  if (!tile)
    return kJMITileNoMemory;
  tile->tileX = tileX;
  tile->tileY = tileY;
  try {
    char* base = reinterpret_cast<char*>(tile->pixels);
    const size_t yStride = size_t(tileWidth) * 12;
    Imf::FrameBuffer frameBuffer;
    frameBuffer.insert("R", Imf::Slice(Imf::FLOAT, base, 12, yStride, 1, 1, 0.0, true, true));
    frameBuffer.insert("G", Imf::Slice(Imf::FLOAT, base + 4, 12, yStride, 1, 1, 0.0, true, true));
    frameBuffer.insert("B", Imf::Slice(Imf::FLOAT, base + 8, 12, yStride, 1, 1, 0.0, true, true));
    open->file->setFrameBuffer(frameBuffer);
    open->file->readTile(tileX, tileY, level, level);
    tile->loaded = true;
  } catch (...) {
    // The whole tile reads as black, not just its first pixel.
    memset(tile->pixels, 0, size_t(size));
    tile->loaded = false;
  }
  tile->key = key;
  fTiles[key] = tile;
  *out = tile;
  return tile->loaded ? kJMITileOK : kJMITileUnreadable;
}

JMICachedTile* JMITextureCache::AllocateTile(uint64_t size) {
  JMICachedTile* tile = nullptr;
  if (fBytesInUse + size > fBudget && fOldest) {
    tile = RecycleOldest();
    if (tile->size != size) {
      // A recycled buffer of another size is replaced and the bytes in use follow.
      float* pixels = static_cast<float*>(realloc(tile->pixels, size_t(size)));
      if (!pixels) {
        fBytesInUse -= tile->size;
        delete tile;
        return nullptr;
      }
      tile->pixels = pixels;
      fBytesInUse = fBytesInUse - tile->size + size;
    }
    tile->loaded = false;
    tile->tileX = tile->tileY = -1;
  } else {
    auto fresh = std::make_unique<JMICachedTile>();
    fresh->pixels = static_cast<float*>(malloc(size_t(size)));
    if (!fresh->pixels) {
      Evict(fBytesInUse / 2);
      fresh->pixels = static_cast<float*>(malloc(size_t(size)));
      if (!fresh->pixels)
        return nullptr;
    }
    fBytesInUse += size;
    tile = fresh.release();
  }
  tile->size = size;
  tile->older = fNewest;
  tile->newer = nullptr;
  if (fNewest)
    fNewest->newer = tile;
  fNewest = tile;
  if (!fOldest)
    fOldest = tile;
  return tile;
}

void JMITextureCache::Unlink(JMICachedTile* tile) {
  if (tile->older)
    tile->older->newer = tile->newer;
  else
    fOldest = tile->newer;
  if (tile->newer)
    tile->newer->older = tile->older;
  else
    fNewest = tile->older;
  tile->newer = tile->older = nullptr;
}

JMICachedTile* JMITextureCache::RecycleOldest() {
  JMICachedTile* tile = fOldest;
  if (!tile)
    return nullptr;
  if (tile->key.path)
    fTiles.erase(tile->key);
  Unlink(tile);
  return tile;
}

int JMITextureCache::Evict(uint64_t limit) {
  int freed = 0;
  while (fOldest && (freed == 0 || fBytesInUse > limit)) {
    JMICachedTile* tile = fOldest;
    fBytesInUse -= tile->size;
    if (tile->key.path)
      fTiles.erase(tile->key);
    Unlink(tile);
    delete tile;
    ++freed;
  }
  return freed;
}
