// The store of the outline a 2D context is building: points with a kind byte each, the bounding
// box, the current point, the start of the current sub-path and the per-vertex half-width
// multipliers of a thick stroke. It draws and flattens nothing.
#pragma once

#include <cstdint>

#include "engine/raster/common/CPB_Array.h"
#include "engine/raster/common/ICPB_Counted.h"

#include "base/CPB_Memory.h"

struct CPB_PathPoint {
  float x, y, z;
};

// Kind bits, stored as given; the path itself tests only kCPB_PathMove.
enum : uint8_t {
  kCPB_PathMove = 0x01,
  kCPB_PathLine = 0x02,
  kCPB_PathQuad = 0x04,   // control and end point
  kCPB_PathCubic = 0x08,  // both control points and the end point
  kCPB_PathClose = 0x10,  // last point of a closed sub-path
  kCPB_PathOpen = 0x20,   // with a move: a fill does not close the sub-path
};

// Abstract: the reference count comes from its holder, CPB_RefObj<CPB_PathConstructor, 0>.
// After every operation that succeeds the kinds hold exactly one byte per point.
class CPB_PathConstructor : public ICPB_Counted, public CPB_BaseObject {
 public:
  CPB_PathConstructor();
  ~CPB_PathConstructor() override;
  CPB_PathConstructor(const CPB_PathConstructor&) = delete;
  CPB_PathConstructor& operator=(const CPB_PathConstructor&) = delete;

  // Every operation is false when an allocation is refused; points and kinds stay of equal
  // length, though a segment may be stored in part.
  [[nodiscard]] bool AddPoint(const CPB_PathPoint& point, uint8_t kind);
  // A move right after a move replaces it.
  [[nodiscard]] bool AddPointMerged(const CPB_PathPoint& point, uint8_t kind);
  // Nothing when the path is not empty and (x, y, default z) is the current point.
  [[nodiscard]] bool MoveTo(float x, float y);
  [[nodiscard]] bool QuadTo(float cx, float cy, float x, float y);
  [[nodiscard]] bool QuadTo(const float control[2], const float end[2]);
  [[nodiscard]] bool CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
  [[nodiscard]] bool CubicTo(const float c1[2], const float c2[2], const float end[2]);
  [[nodiscard]] bool QuadToPoints(const CPB_PathPoint& control, const CPB_PathPoint& end);
  [[nodiscard]] bool CubicToPoints(const CPB_PathPoint& c1, const CPB_PathPoint& c2,
                                   const CPB_PathPoint& end);
  [[nodiscard]] bool AddWidth(float value) { return widths.Append(value); }
  // New points are (0, 0, 0) with kind 0; false for a negative count.
  [[nodiscard]] bool SetPointCount(int32_t n);
  // Empties points, kinds and widths and forgets the external profile; keeps the storage,
  // the bounds, the current point and the sub-path start.
  bool Reset();
  // An empty path gives the inverted box (10, 10, 10) to (−10, −10, −10).
  void ComputeBounds();
  // ComputeBounds, then trims the point and kind storage to the count.
  bool Compact();
  CPB_PathPoint* GetPoints() { return points.Items(); }
  static void ExtendBounds(CPB_PathPoint* minimum, CPB_PathPoint* maximum,
                           const CPB_PathPoint& point);

  int32_t PointCount() const { return points.Count(); }
  uint8_t KindAt(int32_t i) const { return kinds[i]; }
  const CPB_PathPoint& PointAt(int32_t i) const { return points[i]; }

  CPB_PathPoint boundsMin{}, boundsMax{};
  CPB_Array<uint8_t> kinds;
  CPB_Array<CPB_PathPoint> points;
  CPB_Array<float> widths;
  CPB_PathPoint subPathStart{0, 0, 0};
  CPB_PathPoint current{0, 0, 0};
  float defaultZ = 1.0f;
  const float* externalWidths = nullptr;  // not owned
  int32_t externalWidthCount = 0;
};

// Exact equality; a NaN component makes points unequal.
inline bool CPB_PointsEqual(const CPB_PathPoint& a, const CPB_PathPoint& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
