// CPB_Scanner - scan conversion of convex polygons (float x, y and depth per vertex) into bands
// of rows between one left and one right edge, each handed to a span routine. The derived
// shaded, pick and textured scanners add gradients and their own span routines.
#pragma once

#include <cstdint>

#include "engine/raster/common/CPB_ScannerState.h"

class CPB_Scanner : public CPB_ScannerState {
 public:
  CPB_Scanner();

  // ---- Virtual operations, in slot order.
  // Walks the edge chains of n ≥ 2 edges, calling DrawSpans per band; returns the last row.
  virtual int32_t Scan(uint32_t edgeCount);
  virtual ~CPB_Scanner();
  // Installs the routine for the target depth, flags, opacity and depth buffer (or lets the
  // hook choose). Call after any change of those fields.
  virtual void SelectSpanRoutine();
  // Copies the descriptor and clamps the clip rectangle to it; null clears the target.
  virtual void SetBitmap(const CPB_PixelBuffer* buffer);
  virtual void SetAlphaInverted(bool inverted);
  // Clamps rect to the target, writes it back and makes it the clip rectangle.
  virtual void SetClipRect(CPB_Rect& rect);
  // Null: the whole target.
  virtual void SetClip(const CPB_Rect* rect);
  virtual void GetClipRect(CPB_Rect& out);
  // Flat fill of a convex polygon; points are (x, y, depth) floats.
  virtual void FillPolygon(const float* points, const uint32_t* indices, uint32_t count,
                           int32_t value);
  virtual int32_t DrawSpans(uint32_t a, uint32_t b, int32_t firstRow, int32_t endRow);

  // ---- Non-virtual
  // Fills the edge table; the number of edges, or 0 for a polygon wholly left or right of the
  // clip rectangle, with more than 512 sides, or with a coordinate that is not finite or too
  // large for the fixed-point formats (refused before anything is stored).
  uint32_t SetupEdges(const float* points, const uint32_t* indices, uint32_t count);
  int32_t ScanWithRoutine(uint32_t edgeCount);
  void SetupDepthPlane(const float* p0, const float* p1, const float* p2);

  // Shared tables, built by the first construction.
  static const float* ReciprocalTable();      // 2048: 1 / ((k − 1024) / 32), entry 1024 is 0
  static const int32_t* ChannelClampTable();  // 256: i, except 0 and 1 → 2, 255 → 254
  static const float* StepTable();            // index −255..255 (pointer at 0): i / 256
  static const uint8_t* IdentityAlphaMap();
  static const uint8_t* InvertedAlphaMap();

 protected:
  // The flat fill of a polygon whose n edges SetupEdges has stored.
  void FillEdges(const float* points, const uint32_t* indices, uint32_t count, uint32_t n,
                 int32_t value);

 private:
  template <typename Span>
  int32_t Walk(uint32_t edgeCount, Span span);
};

// The pixel of a colour (floats 0..1) for a target depth of 8, 16 or 32; 0 for others.
int32_t CPB_PackPixel(int32_t depth, const float* colour);
// Nearest integer, ties to even, of a float (the scanner's rounding of reference pixels).
int32_t CPB_RoundToInt(float v);
