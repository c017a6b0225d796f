// JMIMipMap - sampling through the texture cache.
#include "image/texture/JMIMipMap.h"

#include "image/texture/JMITextureCache.h"

#include <algorithm>
#include <cmath>

// A floored or ceiled texel position as an index within lo..hi; NaN gives lo. Positions past
// the level (coordinates beyond 0..1) address its edge texel instead of memory outside it.
static int32_t texel_index(float position, int32_t lo, int32_t hi) {
  if (!(position > float(lo)))
    return lo;
  if (position >= float(hi))
    return hi;
  return int32_t(position);
}

float JMIMipMap::LevelPosition(float width) const {
  return float(std::log(std::max(width, 1e-8f)) * 1.442695) + float(int64_t(fLevelCount) - 1);
}

int32_t JMIMipMap::FetchTexel(JMITextureCache* cache, float* r, float* g, float* b, uint32_t i,
                              uint32_t j, uint32_t level) {
  // Tiles of any size (exrmaketiled -t 48 48 is legal): division, not shifts.
  if (fTileWidth <= 0 || fTileHeight <= 0)
    return kJMITileUnreadable;
  const uint32_t tileWidth = uint32_t(fTileWidth), tileHeight = uint32_t(fTileHeight);
  const int32_t tx = int32_t(i / tileWidth);
  const int32_t ty = int32_t(j / tileHeight);
  if (!fLastTile || fLastTileX != tx || fLastTileY != ty || fLastLevel != level) {
    JMICachedTile* tile = nullptr;
    int result = cache->GetTile(this, tx, ty, int32_t(level), fTileWidth, fTileHeight, &tile);
    if (result != 0)
      return result;
    fLastTile = tile;
    fLastTileX = tx;
    fLastTileY = ty;
    fLastLevel = level;
  }
  const uint32_t u = i % tileWidth;
  const uint32_t v = j % tileHeight;
  const float* p = fLastTile->pixels + (size_t(v) * size_t(fTileWidth) + u) * 3;
  *r = p[0];
  *g = p[1];
  *b = p[2];
  return 0;
}

int32_t JMIMipMap::SampleBilinear(JMITextureCache* cache, float* r, float* g, float* b, float x,
                                  float y, uint32_t level) {
  if (fLevelCount == 0)
    return 0;
  if (level >= fLevelCount)
    level = fLevelCount - 1;
  const int32_t W = fLevels[level].width, H = fLevels[level].height;
  // Positions outside the level are pulled onto its edge, so no weight falls outside it.
  const float u = std::clamp(x * float(W - 1), 0.0f, float(W - 1));
  const float v = std::clamp(y * float(H - 1), 0.0f, float(H - 1));
  const int32_t i0 = texel_index(std::floor(u), 0, W - 1);
  const int32_t j0 = texel_index(std::floor(v), 0, H - 1);
  const int32_t i1 = std::min(i0 + 1, W - 1), j1 = std::min(j0 + 1, H - 1);
  const float fu = u - float(i0), fv = v - float(j0);
  float t[4][3];
  const int32_t coords[4][2] = {{i0, j0}, {i1, j0}, {i0, j1}, {i1, j1}};
  for (int k = 0; k < 4; ++k) {
    int32_t result = FetchTexel(cache, &t[k][0], &t[k][1], &t[k][2], uint32_t(coords[k][0]),
                                uint32_t(coords[k][1]), level);
    if (result != 0)
      return result;
  }
  const float w00 = (1 - fu) * (1 - fv), w10 = fu * (1 - fv), w01 = (1 - fu) * fv, w11 = fu * fv;
  float* out[3] = {r, g, b};
  for (int c = 0; c < 3; ++c)
    *out[c] = w00 * t[0][c] + w10 * t[1][c] + w01 * t[2][c] + w11 * t[3][c];
  return 0;
}

int32_t JMIMipMap::SampleTrilinear(JMITextureCache* cache, float* r, float* g, float* b, float x,
                                   float y, float width) {
  const float L = LevelPosition(width);
  if (!(L >= 0) || L >= float(int64_t(fLevelCount) - 1))  // NaN footprints included
    return SampleBilinear(cache, r, g, b, x, y, 0);
  const uint32_t n = uint32_t(std::floor(L));
  const float f = L - float(n);
  float a[3], c[3];
  int32_t result = SampleBilinear(cache, &a[0], &a[1], &a[2], x, y, n);
  if (result == 0)
    result = SampleBilinear(cache, &c[0], &c[1], &c[2], x, y, n + 1);
  if (result != 0)
    return result;
  *r = (1 - f) * a[0] + f * c[0];
  *g = (1 - f) * a[1] + f * c[1];
  *b = (1 - f) * a[2] + f * c[2];
  return 0;
}

int32_t JMIMipMap::SampleElliptical(JMITextureCache* cache, float* r, float* g, float* b, float x,
                                    float y, float du, float dv) {
  float ru = du / 2, rv = dv / 2;
  float m = std::min(du, dv);
  const float larger = std::max(du, dv), smaller = std::min(du, dv);
  if (larger > 8 * smaller) {
    const float R = std::sqrt(8 * smaller * larger);
    if (du >= dv) {
      ru = R;
      rv = R / 8;
    } else {
      rv = R;
      ru = R / 8;
    }
    m = R / 8;
  }
  const float L = std::max(LevelPosition(m), 0.0f);
  if (!(L < float(int64_t(fLevelCount) - 1)))  // NaN footprints included
    return SampleBilinear(cache, r, g, b, x, y, 0);
  const uint32_t n = uint32_t(std::floor(L));
  const float f = L - float(n);
  float a[3], c[3];
  int32_t result = FilterEllipse(cache, &a[0], &a[1], &a[2], x, y, ru, rv, n);
  if (result == 0)
    result = FilterEllipse(cache, &c[0], &c[1], &c[2], x, y, ru, rv, n + 1);
  if (result != 0)
    return result;
  *r = (1 - f) * a[0] + f * c[0];
  *g = (1 - f) * a[1] + f * c[1];
  *b = (1 - f) * a[2] + f * c[2];
  return 0;
}

int32_t JMIMipMap::FilterEllipse(JMITextureCache* cache, float* r, float* g, float* b, float x,
                                 float y, float radiusX, float radiusY, uint32_t level) {
  if (fLevelCount == 0)
    return 0;
  if (level >= fLevelCount)
    level = fLevelCount - 1;
  const int32_t W = fLevels[level].width, H = fLevels[level].height;
  const float rx = radiusX * float(W), ry = radiusY * float(H);
  const float A = 1 / (rx * rx + 1), B = 1 / (ry * ry + 1);
  const float cx = x * float(W - 1), cy = y * float(H - 1);
  const float ex = std::sqrt(rx * rx + 1), ey = std::sqrt(ry * ry + 1);
  // Ranges that miss the level stay empty: first above last.
  const int32_t i0 = texel_index(std::ceil(cx - ex), 0, W);
  const int32_t i1 = texel_index(std::floor(cx + ex), -1, W - 1);
  const int32_t j0 = texel_index(std::ceil(cy - ey), 0, H);
  const int32_t j1 = texel_index(std::floor(cy + ey), -1, H - 1);
  *r = *g = *b = 0;
  float sum = 0;
  const float* table = JMIGaussianTable();
  for (int32_t j = j0; j <= j1; ++j)
    for (int32_t i = i0; i <= i1; ++i) {
      const float di = float(i) - cx, dj = float(j) - cy;
      const float q = A * di * di + B * dj * dj;
      if (q >= 1)
        continue;
      const float w = table[std::min(int32_t(std::floor(128 * q)), 127)];
      float t[3];
      int32_t result = FetchTexel(cache, &t[0], &t[1], &t[2], uint32_t(i), uint32_t(j), level);
      if (result != 0)
        return result;
      *r += w * t[0];
      *g += w * t[1];
      *b += w * t[2];
      sum += w;
    }
  if (sum > 0) {
    *r /= sum;
    *g /= sum;
    *b /= sum;
  }
  return 0;
}

static uint32_t clamp_level(float L, uint32_t count) {
  float n = std::floor(L);
  if (!(n > 0))
    return 0;
  if (n > float(count) - 1)
    return count == 0 ? 0 : count - 1;
  return uint32_t(n);
}

int32_t JMIMipMap::SampleNearest(JMITextureCache* cache, float* r, float* g, float* b, float x,
                                 float y, float width) {
  if (fLevelCount == 0)
    return 0;
  const uint32_t n = clamp_level(LevelPosition(width), fLevelCount);
  const int32_t W = fLevels[n].width, H = fLevels[n].height;
  const int32_t i = texel_index(std::floor(x * float(W - 1) + 0.5f), 0, W - 1);
  const int32_t j = texel_index(std::floor(y * float(H - 1) + 0.5f), 0, H - 1);
  FetchTexel(cache, r, g, b, uint32_t(i), uint32_t(j), n);
  return 0;
}

int32_t JMIMipMap::SelectLevel(JMITextureCache*, float* r, float* g, float* b, float, float,
                               float width) {
  const float n = float(clamp_level(LevelPosition(width), fLevelCount));
  *r = *g = *b = n;
  return 0;
}
