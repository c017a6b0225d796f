#include "engine/raster/scan/CPB_MipChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/raster/CPB_Offscreen.h"
#include "engine/raster/2d/CPB_LineScanner.h"
#include "engine/raster/bitmap/CPB_PixelFX.h"
#include "engine/raster/scan/CPB_ScannerShaded.h"

namespace {

// The unbiased exponent of a float: floor(log2 |x|) for normal numbers.
int32_t float_exponent(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, 4);
  return static_cast<int32_t>((bits >> 23) & 0xFF) - 127;
}

}  // namespace

void CPB_MipChain::Empty() {
  Release();
  levels.SetZeroFill(true);
  base.Clear();
  owner = nullptr;
}

void CPB_MipChain::InitFromOffscreen(CPB_Offscreen* offscreen) {
  Empty();
  if (!offscreen) return;
  Build(&offscreen->fDesc);
  owner = offscreen;
}

void CPB_MipChain::InitFromBuffer(const CPB_PixelBuffer* buffer) {
  Empty();
  if (buffer) Build(buffer);
}

void CPB_MipChain::Build(const CPB_PixelBuffer* buffer) {
  if (!buffer) return;
  owner = nullptr;
  lineBias = 1.0f;
  base = *buffer;
  int32_t w = base.width, h = base.height;
  const int32_t n = std::max(0, float_exponent(static_cast<float>(std::max(w, h) - 1)));
  if (!levels.SetCount(n)) return;
  baseWidth = static_cast<float>(w);
  baseHeight = static_cast<float>(h);
  for (int32_t i = 0; i < n; ++i) levels[i] = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    w = std::max(w >> 1, 2);
    h = std::max(h >> 1, 2);
    CPB_Offscreen* level = nullptr;
    try {
      level = new CPB_Offscreen(w, h, base.depth, base.topDown != 0, false);
    } catch (const std::bad_alloc&) {
      return;  // unbuilt: no level is selected in
    }
    levels[i] = level;
    if (!level->fValid) return;
  }
  built = 1;
  Update(nullptr);
  uScale = baseWidth * 0.00390625f * 0.75f;
  vScale = baseHeight * 0.00390625f * 0.75f;
  baseBias = std::max(2048.0f / std::sqrt(baseWidth * baseWidth + baseHeight * baseHeight),
                      1.0f) * 0.25f;
  biasFactor = 1.0f;
  lineBias = baseBias;
}

void CPB_MipChain::Update(const CPB_PixelBuffer* buffer) {
  if (!built) return;
  if (buffer) base = *buffer;
  const CPB_PixelBuffer* source = &base;
  for (int32_t i = 0; i < levels.Count() && levels[i]; ++i) {
    if (!CPB_HalveInto(*source, levels[i]->fDesc)) return;
    source = &levels[i]->fDesc;
  }
}

void CPB_MipChain::Release() {
  for (int32_t i = 0; i < levels.Count(); ++i) {
    delete levels[i];
    levels[i] = nullptr;
  }
  levels.Free();
  delete owner;
  owner = nullptr;
  built = 0;
}

const CPB_PixelBuffer* CPB_MipChain::Level(int32_t level) const {
  if (level <= 0 || level > LevelCount()) return &base;
  return &levels[level - 1]->fDesc;
}

void CPB_MipChain::SelectLevel(int32_t level) {
  level = std::clamp(level, 0, LevelCount());
  currentLevel = static_cast<uint32_t>(level);
  current = Level(level);
}

void CPB_MipChain::SelectByExponent(int32_t e) {
  const int32_t count = LevelCount();
  SelectLevel(std::clamp(count + e, 0, count));
}

void CPB_MipChain::SetBiasFactor(float x) {
  biasFactor = x;
  lineBias = x * baseBias;
}

void CPB_MipChain::SelectForTexture(CPB_ScannerGouraud* scanner) {
  if (!scanner || !scanner->textureChain) return;
  CPB_MipChain* chain = scanner->textureChain;
  const float* g = scanner->gradF;
  const float m = std::max(std::max(std::fabs(g[kCPB_DuDx]), std::fabs(g[kCPB_DuDy])) *
                               chain->uScale,
                           std::max(std::fabs(g[kCPB_DvDx]), std::fabs(g[kCPB_DvDy])) *
                               chain->vScale) *
                  chain->biasFactor;
  const int32_t e = float_exponent(m);
  chain->SelectByExponent(e);
  scanner->texture = chain->current;
  scanner->mipLevel = static_cast<int32_t>(chain->currentLevel);
  scanner->maskU = scanner->baseMaskU >> chain->currentLevel;
  scanner->maskV = scanner->baseMaskV >> chain->currentLevel;
  if (scanner->textureChain2) {
    scanner->textureChain2->SelectByExponent(e);
    scanner->texture2 = scanner->textureChain2->current;
  }
}

void CPB_MipChain::SelectLine(CPB_MipChain* chain, CPB_LineScanner* line, bool env) {
  if (!chain || !line) return;
  const float m = static_cast<float>(line->channelStep[0]) *
                  static_cast<float>(line->channelStep[1]) * chain->lineBias;
  chain->SelectByExponent(float_exponent(m) >> 1);
  const uint32_t level = chain->currentLevel;
  for (int k = 0; k < 2; ++k) {
    line->channel[k] >>= level;
    line->channelStep[k] >>= level;
  }
  line->uMask = static_cast<int32_t>(static_cast<uint32_t>(line->uMask) >> level);
  line->vMask = static_cast<int32_t>(static_cast<uint32_t>(line->vMask) >> level);
  if (env)
    line->envTexture = chain->current;
  else
    line->texture = chain->current;
}

void CPB_MipChain::SelectForLine(CPB_MipChain* chain, CPB_LineScanner* line) {
  SelectLine(chain, line, false);
}

void CPB_MipChain::SelectForLineEnv(CPB_MipChain* chain, CPB_LineScanner* line) {
  SelectLine(chain, line, true);
}
