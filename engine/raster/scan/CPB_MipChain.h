// A texture's mip chain: the image itself as level 0 and offscreens of half the size, down to
// 2 pixels, each the 2 × 2 average of the level above. The textured scanners and lines select
// a level from their texture steps.
#pragma once

#include <cstdint>

#include "engine/raster/common/CPB_Array.h"
#include "engine/raster/common/CPB_PixelBuffer.h"

class CPB_Offscreen;
class CPB_ScannerGouraud;
class CPB_LineScanner;

class CPB_MipChain {
 public:
  CPB_MipChain() = default;
  ~CPB_MipChain() { Release(); }
  CPB_MipChain(const CPB_MipChain&) = delete;
  CPB_MipChain& operator=(const CPB_MipChain&) = delete;

  // Empties the chain, then builds it from the offscreen (which the chain then owns and deletes)
  // or from the buffer (not owned).
  void InitFromOffscreen(CPB_Offscreen* offscreen);
  void InitFromBuffer(const CPB_PixelBuffer* buffer);
  void Build(const CPB_PixelBuffer* buffer);
  // With a buffer it becomes level 0; then every level is made again from level 0.
  void Update(const CPB_PixelBuffer* buffer);
  void Release();
  // Clamped to 0 .. the number of levels (0 levels while the chain is not built).
  void SelectLevel(int32_t level);
  static void SelectForTexture(CPB_ScannerGouraud* scanner);
  static void SelectForLine(CPB_MipChain* chain, CPB_LineScanner* line);
  static void SelectForLineEnv(CPB_MipChain* chain, CPB_LineScanner* line);
  void SetBiasFactor(float x);

  int32_t LevelCount() const { return built ? levels.Count() : 0; }
  const CPB_PixelBuffer* Level(int32_t level) const;

  uint8_t built = 0;
  uint32_t currentLevel = 0;
  CPB_Offscreen* owner = nullptr;
  const CPB_PixelBuffer* current = nullptr;
  float baseWidth = 0, baseHeight = 0;
  CPB_PixelBuffer base{};
  CPB_Array<CPB_Offscreen*> levels;
  float uScale = 0, vScale = 0;
  float baseBias = 0;
  float biasFactor = 1.0f;
  float lineBias = 1.0f;

 private:
  void Empty();
  // Selects clamp(L + e, 0, L).
  void SelectByExponent(int32_t e);
  static void SelectLine(CPB_MipChain* chain, CPB_LineScanner* line, bool env);
};
