#pragma once
// QK_TextureCache: turns 32-bit pixel buffers into OpenGL textures, one texture per buffer however
// many users draw it, and keeps texture memory within a budget by making new textures smaller.
// Runs on the thread whose OpenGL context is current; takes no lock.

#include "foundation/QK_PixelBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

class QK_BaseImage;

// One cached texture; owned by the cache until its last user releases it.
struct QK_CachedTexture {
  uint32_t name = 0;  // GLuint
  int32_t width = 0, height = 0;
  bool smooth = false;
  bool mipmapped = false;
  bool grey = false;
  bool valid = false;
  bool shrinkPending = false;
  const QK_PixelBuffer* source = nullptr;  // the cache key; not owned
  std::unique_ptr<QK_BaseImage> copy;      // resized or grey copy, or null
  int32_t users = 1;
};

class QK_TextureCache {
public:
  static constexpr int64_t kBudget = 0x10000000;         // 256 MiB
  static constexpr int64_t kTextureByteLimit = 0x1000000;  // 16 MiB

  // The cache, created on first call (a current OpenGL context answers the extension test).
  static QK_TextureCache& Shared();

  // The texture of source (shared by pointer identity), or null when it cannot be made.
  QK_CachedTexture* Acquire(const QK_PixelBuffer* source, bool smooth, bool keepCopy, bool grey);
  void Bind(const QK_CachedTexture* texture);
  // Sends the source's current pixels to the texture.
  void Upload(QK_CachedTexture* texture);
  void Release(QK_CachedTexture* texture);
  // Deletes every texture (process shutdown).
  void Purge();

  int32_t Count() const { return int32_t(fTextures.size()); }
  int64_t ByteLimit() const { return fByteLimit; }
  // Set from the OpenGL extensions at creation.
  void SetRoundToPowersOfTwo(bool on) { fPowersOfTwo = on; }

private:
  QK_TextureCache() = default;
  void Fill(QK_CachedTexture* texture);
  void ApplyFilters(const QK_CachedTexture* texture);
  void Delete(QK_CachedTexture* texture);

  int64_t fByteLimit = kTextureByteLimit;
  bool fPowersOfTwo = true;
  bool fMipmaps = true;
  std::vector<std::unique_ptr<QK_CachedTexture>> fTextures;  // in creation order
};

// Whether a space-separated extension list names the extension exactly.
bool QK_HasGLExtension(const char* list, const char* name);
