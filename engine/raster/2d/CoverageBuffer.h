// The anti-aliasing accumulator of the polygon fill. A polygon is scanned at `level` sub-rows
// and sub-pixel positions per pixel (2, 4 or 8); every sub-row span adds the count of covered
// eighth-pixel positions into one row of per-pixel counts (full coverage is 8 × level), and after
// the last sub-row of a pixel row the counts resolve into the target row through an alpha table
// (a fixed gamma curve scaled by the opacity) and are cleared for the next row.
#pragma once

#include <cstdint>

#include "engine/raster/2d/CPB_PixelBlend.h"
#include "engine/raster/common/CPB_PixelBuffer.h"

class CoverageBuffer {
 public:
  struct Mapping {
    int32_t rowX, rowY;        // group start and row, relative to the origin pixel
    int32_t originX, originY;  // integer origin pixel of the mapping
    int32_t uOrigin, vOrigin;  // texel coordinates at the centre of the origin pixel
    int32_t dudx, dvdx, dudy, dvdy;
  };  // texel values carry 23 fraction bits

  CoverageBuffer();
  virtual ~CoverageBuffer();
  CoverageBuffer(const CoverageBuffer&) = delete;
  CoverageBuffer& operator=(const CoverageBuffer&) = delete;

  // Sizes the count row for a target width and a level of 2, 4 or 8; free when neither
  // changed. False for another level, a width out of range or no memory.
  [[nodiscard]] bool Setup(int32_t width, int32_t level);
  // Adds the span [x0, x1) of one sub-row, in sub-pixel units (row is not used).
  void AddSpan(int32_t row, int32_t x0, int32_t x1);
  // Writes pixel row y of target from the counts (pixels left of right) in colour (a 32-bit
  // pixel value; bytes 2, 1, 0 are red, green, blue for 16-bit targets) and clears the counts.
  void ResolveRow(const CPB_PixelBuffer& target, int32_t y, int32_t right, uint32_t colour);
  void ClearRow();
  void ResetDirty() {
    firstGroup = width;
    lastGroup = 0;
  }
  void SetOpacity(int32_t a);
  void SetGamma(float b);
  // A 32-bit texture or null; not owned.
  void SetTexture(const CPB_PixelBuffer* t);
  // Three screen points (x, y) and the texture points (u, v in 0..1 across the texture).
  void SetTextureMapping(const float p0[2], const float p1[2], const float p2[2],
                         const float t0[2], const float t1[2], const float t2[2]);

  // The count of pixel x (tests and the fill raster read the row).
  uint8_t CountAt(int32_t x) const {
    return static_cast<uint8_t>(counts[x >> 2] >> ((x & 3) * 8));
  }
  int32_t Full() const { return 8 * level; }

  uint32_t* counts = nullptr;  // group w holds pixel 4w + k in bits 8k..8k+7
  int32_t width = 0;
  int32_t limit = 0;  // (width + 1) × level
  int32_t rowBytes = 0;
  int32_t level = 0;
  int32_t levelMask = 0;
  int32_t levelShift = 0;
  int32_t firstGroup = 0, lastGroup = 0;
  int32_t configuredArea = 0, configuredWidth = 0;
  int32_t opacity = 256;
  bool smooth = false;
  bool transformed = false;
  CPB_BlendCallback blend = nullptr;
  int32_t gamma[257];
  uint8_t alpha[256];
  Mapping mapping{};
  const CPB_PixelBuffer* texture = nullptr;
  int32_t widthMask = 0, heightMask = 0;

 private:
  void Resolve8(uint8_t* row, int32_t right);
  void ResolveSolid16(uint16_t* row, int32_t right, uint32_t colour, int32_t y);
  void ResolveSolid32(uint32_t* row, int32_t right, uint32_t colour);
  void ResolveTexture16(uint16_t* row, int32_t right, bool smoothed);
  void ResolveTexture32(uint32_t* row, int32_t right, bool smoothed);
  // The last group to visit.
  int32_t LastVisited(int32_t right) const;
  template <typename FullPixel, typename PartialPixel>
  void VisitCounts(int32_t right, FullPixel full, PartialPixel partial) const;
  // u and v of the first visited pixel (mapping.rowX and rowY set).
  void TextureStart(bool smoothed, uint32_t* u0, uint32_t* v0);
};

// Texel samplers of the smoothed texture resolves: 2-bit bilinear weights from the top
// fraction bits of u and v (23 fraction bits). The 32-bit form clamps to the texture, the 16-bit
// form repeats it. pitch is in 32-bit texels.
uint32_t CPB_SampleSmooth32(const uint32_t* texels, int32_t pitch, int32_t u, int32_t v,
                            int32_t widthMask, int32_t heightMask);
uint16_t CPB_SampleSmooth16(const uint32_t* texels, int32_t pitch, int32_t u, int32_t v,
                            int32_t widthMask, int32_t heightMask);
