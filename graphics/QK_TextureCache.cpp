#include "graphics/QK_TextureCache.h"

#include "graphics/images/QK_BaseImage.h"
#include "graphics/pixels/QK_PixelOps.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

bool QK_HasGLExtension(const char* list, const char* name) {
  if (!list || !name || !*name) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list; *p;) {
    while (*p == ' ') ++p;
    const char* end = p;
    while (*end && *end != ' ') ++end;
    if (size_t(end - p) == n && std::strncmp(p, name, n) == 0) return true;
    p = end;
  }
  return false;
}

QK_TextureCache& QK_TextureCache::Shared() {
  static QK_TextureCache* cache = nullptr;
  if (!cache) {
    cache = new QK_TextureCache();
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    cache->fPowersOfTwo = !QK_HasGLExtension(extensions, "GL_ARB_texture_non_power_of_two");
  }
  return *cache;
}

QK_CachedTexture* QK_TextureCache::Acquire(const QK_PixelBuffer* source, bool smooth,
                                           bool keepCopy, bool grey) {
  if (!source || !source->data || source->width < 1 || source->height < 1) return nullptr;
  for (const std::unique_ptr<QK_CachedTexture>& t : fTextures)
    if (t->source == source) {
      ++t->users;
      return t.get();
    }
  int64_t used = 0;
  for (const std::unique_ptr<QK_CachedTexture>& t : fTextures) used += int64_t(t->width) * t->height * 4;
  if (!fTextures.empty() && kBudget < used + int64_t(source->width) * source->height * 4) {
    const int64_t limit = kBudget * 3 / 4 / int64_t(fTextures.size());
    if (limit < fByteLimit) {
      fByteLimit = limit;
      for (const std::unique_ptr<QK_CachedTexture>& t : fTextures) t->shrinkPending = true;
    }
  }
  int32_t d = 2048;
  while (fByteLimit < kTextureByteLimit && int64_t(d) * d * 4 > fByteLimit && d >= 16) d /= 2;
  const int32_t m = std::max(source->width, source->height);
  auto texture = std::make_unique<QK_CachedTexture>();
  texture->source = source;
  texture->smooth = smooth;
  texture->grey = grey;
  if (fPowersOfTwo) {
    const int32_t mm = std::min(m, d);
    int32_t side = 8;
    if (mm >= 16)
      for (side = 16; side * 2 <= mm; side *= 2) {}
    texture->width = texture->height = side;
  } else {
    const float f = m > d ? float(d) / float(m) : 1.0f;
    texture->width = std::max(1, int32_t(std::lround(source->width * f)));
    texture->height = std::max(1, int32_t(std::lround(source->height * f)));
  }
  texture->valid = true;
  if (texture->width != source->width || texture->height != source->height || grey) {
    texture->copy = std::make_unique<QK_BaseImage>();
    if (texture->copy->Allocate(texture->width, texture->height, 32) != 0) texture->valid = false;
  }
  if (!texture->valid) return nullptr;
  Fill(texture.get());
  texture->mipmapped = smooth && fMipmaps;
  GLuint name = 0;
  glGenTextures(1, &name);
  texture->name = name;
  glBindTexture(GL_TEXTURE_2D, name);
  ApplyFilters(texture.get());
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, texture->mipmapped ? GL_TRUE : GL_FALSE);
  const QK_PixelBuffer pixels = QK_Pixels::Packed(texture->copy ? texture->copy->PixelBuffer() : *source);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels.rowBytes / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture->width, texture->height, 0, GL_BGRA,
               GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (!keepCopy && texture->copy) texture->copy->FreePixels();
  fTextures.push_back(std::move(texture));
  return fTextures.back().get();
}

void QK_TextureCache::Fill(QK_CachedTexture* texture) {
  QK_BaseImage* copy = texture->copy.get();
  if (!copy) return;
  if (!copy->HasPixels() && copy->Allocate(texture->width, texture->height, 32) != 0) return;
  const QK_PixelBuffer& s = *texture->source;
  if (copy->Width() == s.width && copy->Height() == s.height && s.bytesPerPixel == 4)
    copy->CopyFromPixelBuffer(s);
  else
    QK_Pixels::CopyScaledTo(s, copy->PixelBuffer(), 0, 0, copy->Width(), copy->Height(), true);
  if (texture->grey) {
    const QK_PixelBuffer& b = copy->PixelBuffer();
    for (int32_t y = 0; y < b.height; ++y) {
      uint8_t* p = b.At(0, y);
      for (int32_t x = 0; x < b.width; ++x, p += 4)
        p[0] = p[1] = p[2] = uint8_t((p[0] + 2 * p[1] + 2 * p[2]) / 5);
    }
  }
}

void QK_TextureCache::ApplyFilters(const QK_CachedTexture* t) {
  if (t->smooth) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    fMipmaps && t->mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  }
}

void QK_TextureCache::Bind(const QK_CachedTexture* texture) {
  if (!texture) return;
  glBindTexture(GL_TEXTURE_2D, texture->name);
  ApplyFilters(texture);
}

void QK_TextureCache::Upload(QK_CachedTexture* texture) {
  if (!texture || !texture->valid) return;
  Fill(texture);
  glBindTexture(GL_TEXTURE_2D, texture->name);
  const QK_PixelBuffer pixels =
      QK_Pixels::Packed(texture->copy ? texture->copy->PixelBuffer() : *texture->source);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels.rowBytes / 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture->width, texture->height, GL_BGRA,
                  GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  ApplyFilters(texture);
}

void QK_TextureCache::Delete(QK_CachedTexture* texture) {
  const GLuint name = texture->name;
  if (name) glDeleteTextures(1, &name);
}

void QK_TextureCache::Release(QK_CachedTexture* texture) {
  if (!texture) return;
  --texture->users;
  auto it = std::find_if(fTextures.begin(), fTextures.end(),
                         [texture](const std::unique_ptr<QK_CachedTexture>& t) { return t.get() == texture; });
  if (it == fTextures.end() || texture->users > 0) return;
  Delete(texture);
  fTextures.erase(it);
  if (fTextures.empty()) fByteLimit = kTextureByteLimit;
}

void QK_TextureCache::Purge() {
  for (const std::unique_ptr<QK_CachedTexture>& t : fTextures) Delete(t.get());
  fTextures.clear();
  fByteLimit = kTextureByteLimit;
}
