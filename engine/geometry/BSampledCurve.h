// BSampledCurve - a uniform Catmull-Rom curve in double precision through 3D control points,
// sampled into a polyline with tangents, curvatures and cumulative length for walking along it
// by distance, by fraction or to the nearest sample. The array itself holds the control points.
#pragma once

#include <cstdint>

#include "base/BArray.h"

struct Point3Struct {
  double x, y, z;
};
struct Point4Struct {
  double x, y, z, w;
};

Point3Struct Point3Lerp(const Point3Struct& a, const Point3Struct& b, double t);
Point3Struct Point3Difference(const Point3Struct& a, const Point3Struct& b);
double Point3Length(const Point3Struct& a);
// Squared distance of p from the line through a and b; |p - a|^2 when a and b coincide.
double PointLineDistanceSquared(const Point3Struct& p, const Point3Struct& a,
                                const Point3Struct& b);

class BSampledCurve : public BArray<Point3Struct> {
 public:
  BSampledCurve(const BArray<Point3Struct>& points, int32_t endMode);

  // Mode 0: open through every point (reflected ends added); 1: closed loop; other: the points
  // as they are (the curve runs from the second to the last but one). Fewer than two points
  // change nothing. Samples are not redone.
  void SetControlPoints(const BArray<Point3Struct>& points, int32_t endMode);
  // Inserts after index i (appends after the last); the new index, 0 when i is past the end.
  int32_t InsertControlPoint(int32_t i, float x, float y, float z);
  // Segment k (0 .. count - 4) at t in 0 .. 1; w keeps t.
  Point4Struct PositionOnSegment(int32_t segment, double t) const;
  Point4Struct TangentOnSegment(int32_t segment, double t) const;
  // |D x D2| / |D|^3 with D the derivative given (its w is t); 0 where D is zero.
  double CurvatureOnSegment(int32_t segment, const Point4Struct& derivative) const;
  // Subdivides at random places between 45 and 55 % until the squared distance of the middle from
  // the chord is below tolerance (runtime random generator; at most 2^24 pieces per segment).
  void SampleAdaptive(double tolerance);
  // n samples evenly spaced along the control polygon.
  void SampleUniform(int32_t n);
  void ComputeLengths();
  // Position, unit tangent and (result) curvature at distance d along the samples (clamped to
  // them); 0 and the outputs untouched with fewer than two samples.
  double LookupAtDistance(double d, Point3Struct* position, Point3Struct* tangent) const;
  void PointAtFraction(double fraction, Point3Struct* position) const;
  // Segment of the nearest sample when it is closer than maxDistance, else -1.
  int32_t NearestSegment(float x, float y, float z, float maxDistance) const;
  void SavePoints();
  void RestoreSavedPoints();
  void RestoreSwappedPoints();

  BArray<Point4Struct> samples{8, 4};
  BArray<Point4Struct> tangents{8, 4};
  BArray<double> curvatures{8, 4};
  BArray<int> segments{8, 4};
  BArray<Point3Struct> savedPoints{8, 4};
  BArray<Point3Struct> swapPoints{8, 4};
  double tolerance = 0.0001;
  double length = 0;
  int32_t endMode = 0;

 private:
  void ClearSamples();
  void AppendSample(int32_t segment, double t, const Point4Struct& position, double tangentT);
  void Refine(int32_t segment, const Point4Struct& a, const Point4Struct& b, int depth);
};
