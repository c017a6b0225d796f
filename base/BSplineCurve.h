// BSplineCurve - a one-dimensional cubic B-spline through data points (x, y) given in
// increasing x, with optional end slopes set by a neighbouring point beyond each end. It is
// evaluated with a normalised parameter u = (x - first x) / (last x - first x).
#pragma once

#include <cstdint>
#include <vector>

class BSplineCurve {
public:
  BSplineCurve() { Init(); }
  BSplineCurve(const BSplineCurve& other);
  BSplineCurve& operator=(const BSplineCurve& other);
  ~BSplineCurve() { Destroy(); }

  void Init();
  // Fits the curve through n >= 2 points. False for fewer points, x values that do not
  // increase, or a neighbour at the same x as its end point.
  bool Create(const float* xs, const float* ys, int32_t n, bool startSlope, float startX,
              float startY, bool endSlope, float endX, float endY);
  void Destroy();

  // The value at u (0..1); 0 outside the knot range.
  float Evaluate(float u) const;
  // The derivative with respect to u.
  float Derivative(float u);
  // The span of u, or -1 when outside.
  int32_t FindSpan(float u) const;
  // The four non-zero cubic basis values at u into out; the span, or -1.
  int32_t BasisFunctions(float u, float out[4]) const;
  // Cubic Bezier control values, four per span, into out (or the curve's own array when null).
  bool MakeBezierSegments(float* out = nullptr);
  float EvaluateBezier(float u);

  int32_t ControlCount() const { return fControlCount; }
  const std::vector<float>& Controls() const { return fControls; }
  const std::vector<float>& Knots() const { return fKnots; }
  float FirstX() const { return fFirstX; }
  float LastX() const { return fLastX; }

  BSplineCurve* fNext = nullptr;  // the next piece over the following x range; not owned

private:
  bool IsLine() const { return fControlCount == 4 && !fStartSlope && !fEndSlope; }

  float fLastX = 0;
  float fFirstX = 0;
  int16_t fOrder = 4;
  int32_t fControlCount = 0;
  std::vector<float> fControls;
  std::vector<float> fKnots;
  bool fStartSlope = false;
  bool fEndSlope = false;
  float fStartNeighbour[2] = {0, 0};
  float fEndNeighbour[2] = {0, 0};
  float fStartInner = 0;
  float fEndInner = 0;
  std::vector<float> fDerivative;
  std::vector<float> fBezier;
};

// The angle of the point (b, a) in radians; 0 with errno EDOM for a = b = 0.
double BAtan2(double a, double b);
