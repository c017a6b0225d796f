// Turns a stroked polyline into fill edges for the fill raster (non-zero rule): the two side
// edges of every piece, joins (round, miter, bevel) at inner vertices and caps (round, square,
// butt) at the ends, one closed loop per open polyline. Half widths may differ at the two ends
// of a piece. For a point P on a piece with unit direction (ux, uy) and half width w, the first
// side is P + w·(−uy, ux) and the second P + w·(uy, −ux).
//
// An open polyline P0 … Pn closes when added as: ResetJoin; AddStartCap (P0, P1); AddSegment
// (P0, P1); for every inner vertex AddJoin (Pi−1, Pi, Pi+1) then AddSegment (Pi, Pi+1); finally
// AddEndCap (Pn−1, Pn). A closed polyline uses joins at every vertex and no caps.
#pragma once

#include <cstdint>

#include "engine/raster/common/CPB_Array.h"

class CPB_FillRaster;

class CPB_Stroker {
 public:
  CPB_Stroker();
  ~CPB_Stroker();
  CPB_Stroker(const CPB_Stroker&) = delete;
  CPB_Stroker& operator=(const CPB_Stroker&) = delete;

  void ResetJoin() { pending = false; }
  void AddStartCap(float x0, float y0, float x1, float y1);
  // Side edges with half width w0 at the start and w1 at the end; connects to the remembered
  // side points of the previous piece or cap.
  void AddSegment(float x0, float y0, float x1, float y1, float w0, float w1);
  void AddSegmentUniform(float x0, float y0, float x1, float y1) {
    AddSegment(x0, y0, x1, y1, halfWidth, halfWidth);
  }
  void AddJoin(float x0, float y0, float x1, float y1, float x2, float y2);
  void AddEndCap(float x0, float y0, float x1, float y1);
  // A polygonal circle of radius halfWidth.
  void AddDisc(float cx, float cy);
  // The crossing of the line through (a, b)–(c, d) with the line through (e, f)–(g, h); false
  // for parallel lines.
  static bool IntersectLines(float a, float b, float c, float d, float e, float f, float g,
                             float h, float* x, float* y);

  bool pending = false;
  float prevFirstX = 0, prevFirstY = 0;
  float prevSecondX = 0, prevSecondY = 0;
  CPB_Array<float> circle;  // 65 (cos, sin) pairs of i × π/32
  float halfWidth = 1.0f;
  float miterLimit = -0.3f;  // a miter needs the directions' cosine above this
  int32_t joinStyle = 2;     // 0 round, 1 miter, other bevel
  int32_t capStyle = 2;      // 0 round, 1 square, other butt
  CPB_FillRaster* raster = nullptr;

 private:
  void EmitEdge(float x0, float y0, float x1, float y1);
  // The cap from one side point to the other: square caps go out by (outX, outY), round caps
  // add a disc at (cx, cy).
  void AddCap(float fromX, float fromY, float toX, float toY, float outX, float outY, float cx,
              float cy);
};
