// The polygon filler of the 2D context. Straight edges arrive between Begin and End; End scans
// the polygon in sub-rows (level 2, 4 or 8 sub-rows per pixel row, anti-aliased through the
// coverage buffer) or pixel rows (level 1, aliased) by the non-zero or even-odd rule, clipped to
// the clip rectangle, with the colour, opacity, blend callback, optional clip mask and texture.
#pragma once

#include <cstdint>

#include "engine/raster/2d/CoverageBuffer.h"
#include "engine/raster/common/CPB_Array.h"
#include "engine/raster/common/CPB_PixelBuffer.h"

class CPB_FillRaster {
 public:
  CPB_FillRaster();
  ~CPB_FillRaster();
  CPB_FillRaster(const CPB_FillRaster&) = delete;
  CPB_FillRaster& operator=(const CPB_FillRaster&) = delete;

  // Starts a polygon of about hint edges. False without a target or memory.
  [[nodiscard]] bool Begin(int32_t hint);
  // Stores an edge in pixels; false for points, horizontal edges and edges outside the clip
  // rows. A non-finite coordinate, one beyond ±1e9 or a refused allocation refuses the whole
  // polygon: End then draws nothing.
  bool AddEdge(float x0, float y0, float x1, float y1);
  // Draws the polygon and empties the edge list. False when it was skipped: refused, wholly
  // beyond one side of the clip rectangle, or at opacity 0.
  bool End();
  // 0..256; negative counts as 256.
  void SetOpacity(int32_t a);
  // An 8-bit mask of the target's size, or null. False without a target or for another mask.
  [[nodiscard]] bool SetMask(const CPB_PixelBuffer* m);
  void SetTexture(const CPB_PixelBuffer* t);
  void SetTextureMapping(const float p0[2], const float p1[2], const float p2[2],
                         const float t0[2], const float t1[2], const float t2[2]);
  void SetBlend(CPB_BlendCallback callback) {
    blend = callback;
    coverage.blend = callback;
  }
  // Sizes the per-edge and per-row arrays.
  [[nodiscard]] bool Reserve(int32_t edges, int32_t rows);

  // Written by the 2D context.
  float level = 8.0f;   // 1 aliased, else 2, 4 or 8
  uint32_t colour = 0;  // a 32-bit pixel value (bytes 2, 1, 0 red, green, blue)
  bool nonZero = true;  // false: even-odd
  int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;  // inside the target
  const CPB_PixelBuffer* target = nullptr;
  CoverageBuffer coverage;

  int32_t EdgeCount() const { return edgeCount; }
  int32_t Opacity() const { return opacity; }

 private:
  bool GrowEdges();
  void Sweep();
  void ProcessRow(int32_t c, int32_t j);
  void FillSpan(int32_t a, int32_t b, int32_t c);
  void WriteAliased(int32_t c, int32_t xl, int32_t xr);
  void Flush(int32_t y);
  void SaveRow(int32_t y, int32_t x0, int32_t x1);
  void CompositeMaskRow(int32_t y, int32_t x0, int32_t x1);

  CPB_Array<int32_t> next;
  CPB_Array<int32_t> bucketHead;
  CPB_Array<int32_t> bucketStamp;
  CPB_Array<int64_t> x;   // 16.16 sub-pixels at the centre of the current sub-row
  CPB_Array<int64_t> dx;  // per sub-row
  CPB_Array<int32_t> firstRow;
  CPB_Array<int32_t> endRow;
  CPB_Array<int32_t> winding;
  CPB_Array<int32_t> active;
  int32_t generation = 0;
  int32_t outsideLeft = 1, outsideRight = 1, outsideTop = 1, outsideBottom = 1;
  int32_t minRow = 0, maxRow = 0;
  int32_t edgeCount = 0;
  int32_t edgeCapacity = 0, rowCapacity = 0;
  int32_t levelShift = 0;
  bool refused = false;
  CPB_BlendCallback blend = nullptr;
  const CPB_PixelBuffer* mask = nullptr;
  uint8_t* saved = nullptr;
  int32_t savedMin = 0, savedMax = 0;
  int32_t savedCapacity = 0;
  int32_t opacity = 256;
  const CPB_PixelBuffer* texture = nullptr;
};
