// CPB_ScannerPick - the polygon scanner that records what lies under pixels instead of drawing:
// the column interval of every row (mode 0), hit records of object id, depth and pixel (mode 1
// and others), or the two nearest depths of every pixel (mode 2).
#pragma once

#include <cstdint>

#include "engine/raster/common/CPB_Array.h"
#include "engine/raster/scan/CPB_Scanner.h"

struct CPB_PickHit {
  uint64_t id;
  int32_t depth;  // 5.27
  int32_t x, y;
  int32_t unused;  // zero
};

struct CPB_RowSpan {
  int32_t left, right;  // [left, right); left ≥ right for a row crossed with no pixel
};

class CPB_ScannerPick : public CPB_Scanner {
 public:
  CPB_ScannerPick();
  ~CPB_ScannerPick() override;
  void SelectSpanRoutine() override;
  // As the base fill; a polygon of fewer than two edges in mode 1 is picked as its first
  // vertex (points and degenerate polygons).
  void FillPolygon(const float* points, const uint32_t* indices, uint32_t count,
                   int32_t value) override;

  uint8_t pickMode = 1;  // 0 row spans, 2 depth pairs, other values hit records
  uint8_t allHits = 0;   // hit mode: every depth-test winner into depthHits
  uint64_t pickId = 0;
  CPB_Array<CPB_PickHit> hits;
  CPB_Array<CPB_PickHit> depthHits;
  CPB_Array<CPB_RowSpan> rowSpans;  // entry y: the interval last recorded for row y
  // Rows recorded so far: [spanFirstRow, spanEndRow); empty at construction.
  int32_t spanFirstRow = INT32_MAX, spanEndRow = INT32_MIN;
  // Two int32 per pixel (nearest, second nearest), the target's size; not owned.
  const CPB_PixelBuffer* depthPairs = nullptr;
};

int32_t CPB_PickRowSpans(CPB_Scanner* s, uint32_t a, uint32_t b, int32_t first, int32_t end);
int32_t CPB_PickHits(CPB_Scanner* s, uint32_t a, uint32_t b, int32_t first, int32_t end);
int32_t CPB_PickDepthPairs(CPB_Scanner* s, uint32_t a, uint32_t b, int32_t first, int32_t end);
