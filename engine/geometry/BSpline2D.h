// BSpline2D and BAcmSpline - editable one-dimensional curves y = f(x) through control points kept
// sorted by x (never two at one x), addressed by a 1-based index (0: none). BSpline2D is a cubic
// Hermite curve with natural-spline slopes, held flat outside its points; BAcmSpline, the one the
// engine evaluates, is a spline under tension (hyperbolic), continued by the end chords.
#pragma once

#include <cstdint>
#include <vector>

class BSpline2D {
 public:
  BSpline2D() = default;
  // Adds both points with preparation, then sets the tolerance.
  BSpline2D(float x0, float y0, float x1, float y1, float tolerance);
  // Copies points and current index (tolerance 0) and prepares.
  BSpline2D(const BSpline2D& other);
  BSpline2D& operator=(const BSpline2D& other);
  virtual ~BSpline2D() = default;

  // Clears every field (not the tension of a BAcmSpline's copy: Reset sets it to 1).
  virtual void Reset();
  // Recomputes the curve from the points.
  virtual void Prepare();
  // Adds a point, or matches one within the tolerance of x (BSpline2D keeps its y, BAcmSpline
  // takes the new y); it becomes current. Its index, 0 when the spline is full (32,767 points).
  virtual int16_t AddPoint(float x, float y, bool prepare);
  virtual bool SnapToCurve(float* x, float* y);
  // The first point within the tolerance of x (and y unless xOnly); x (and on a match y) take the
  // point's values. Its index or 0.
  virtual int16_t FindPoint(float* x, float* y, bool xOnly);
  // Backward (last point at or before x) and forward (first at or after x + tolerance) indices,
  // -1 for none; 1 when x is exactly a point's x.
  virtual int16_t Locate(float x, int16_t* backward, int16_t* forward);
  // -1, -1 for an index outside 1 .. count. Returns index.
  virtual int16_t GetPoint(int16_t index, float* x, float* y);
  virtual void DeleteCurrentPoint() { DeletePoint(fCurrent); }
  virtual void DeletePoint(int16_t index);
  // Moves point *index (made current) to (x, y); the index it ends under, also into *index.
  virtual int16_t MovePoint(int16_t* index, float x, float y);
  virtual int16_t GetCount() const { return static_cast<int16_t>(fXs.size()); }
  virtual float Evaluate(float x);
  // The tension is not used by this curve.
  virtual float EvaluateWithTension(float x, float tension);
  virtual double EvaluateDouble(double x);
  virtual void SetTolerance(float t) { fTolerance = t; }
  virtual float GetTolerance() const { return fTolerance; }
  virtual void SetCurrent(int16_t index) { fCurrent = index; }
  virtual int16_t GetCurrent() const { return fCurrent; }

 protected:
  // Whether a matched point takes the new y.
  virtual bool MatchTakesY() const { return false; }
  double EvaluateHermite(double x) const;

  std::vector<double> fSlopes;
  std::vector<float> fXs, fYs;
  int16_t fCurrent = 0;
  float fTolerance = 0;
};

class BAcmSpline : public BSpline2D {
 public:
  BAcmSpline() = default;
  BAcmSpline(float x0, float y0, float x1, float y1, float tolerance);
  // Copies points, coefficients, tension and current index (tolerance 0).
  BAcmSpline(const BAcmSpline& other);
  BAcmSpline& operator=(const BAcmSpline& other);

  void Reset() override;
  void Prepare() override;
  float Evaluate(float x) override;
  // Evaluates with the given tension (at least 0.001); the coefficients stay those of tension 1.
  float EvaluateWithTension(float x, float tension) override;
  double EvaluateDouble(double x) override;
  virtual void SetTension(float tension);
  virtual float GetTension() const { return -fNegTension; }

 protected:
  bool MatchTakesY() const override { return true; }

 private:
  std::vector<float> fTemp, fYp;  // per point: the preparation's scratch, the coefficient
  float fNegTension = -1.0f;
};
