#include "base/BSplineCurve.h"

#include <cerrno>
#include <cmath>

namespace {

// de Boor's algorithm of the given degree on the span (knot index) over controls and knots.
float de_boor(const float* c, const float* t, int degree, int32_t span, float u) {
  float d[4];
  for (int j = 0; j <= degree; ++j)
    d[j] = c[j + span - degree];
  for (int r = 1; r <= degree; ++r) {
    for (int j = degree; j >= r; --j) {
      float denom = t[j + 1 + span - r] - t[j + span - degree];
      if (denom == 0)
        denom = 1;
      const float alpha = (u - t[j + span - degree]) / denom;
      d[j] = (1 - alpha) * d[j - 1] + alpha * d[j];
    }
  }
  return d[degree];
}

// Thomas algorithm: a x(i-1) + b x(i) + c x(i+1) = r; false when a pivot vanishes.
bool solve_tridiagonal(std::vector<double> a, std::vector<double> b, std::vector<double> c,
                       std::vector<double> r, std::vector<double>* x) {
  const size_t n = b.size();
  for (size_t i = 1; i < n; ++i) {
    if (b[i - 1] == 0)
      return false;
    const double m = a[i] / b[i - 1];
    b[i] -= m * c[i - 1];
    r[i] -= m * r[i - 1];
  }
  if (b[n - 1] == 0)
    return false;
  x->assign(n, 0);
  (*x)[n - 1] = r[n - 1] / b[n - 1];
  for (size_t i = n - 1; i-- > 0;)
    (*x)[i] = (r[i] - c[i] * (*x)[i + 1]) / b[i];
  return true;
}

}  // namespace

BSplineCurve::BSplineCurve(const BSplineCurve& other) {
  Init();
  *this = other;
}

BSplineCurve& BSplineCurve::operator=(const BSplineCurve& other) {
  if (this == &other)
    return *this;
  fLastX = other.fLastX;
  fFirstX = other.fFirstX;
  fOrder = other.fOrder;
  fControlCount = other.fControlCount;
  fControls = other.fControls;
  fKnots = other.fKnots;
  fStartSlope = other.fStartSlope;
  fEndSlope = other.fEndSlope;
  fStartNeighbour[0] = other.fStartNeighbour[0];
  fStartNeighbour[1] = other.fStartNeighbour[1];
  fEndNeighbour[0] = other.fEndNeighbour[0];
  fEndNeighbour[1] = other.fEndNeighbour[1];
  fStartInner = other.fStartInner;
  fEndInner = other.fEndInner;
  fDerivative.clear();
  fBezier.clear();
  return *this;
}

void BSplineCurve::Init() {
  fNext = nullptr;
  fLastX = fFirstX = 0;
  fOrder = 4;
  fControlCount = 0;
  fControls.clear();
  fKnots.clear();
  fStartSlope = fEndSlope = false;
  fStartNeighbour[0] = fStartNeighbour[1] = fEndNeighbour[0] = fEndNeighbour[1] = 0;
  fStartInner = fEndInner = 0;
  fDerivative.clear();
  fBezier.clear();
}

void BSplineCurve::Destroy() {
  fControls.clear();
  fKnots.clear();
  fDerivative.clear();
  fBezier.clear();
  fControlCount = 0;
}

bool BSplineCurve::Create(const float* xs, const float* ys, int32_t n, bool startSlope,
                          float startX, float startY, bool endSlope, float endX, float endY) {
  if (!xs || !ys || n < 2)
    return false;
  for (int32_t i = 1; i < n; ++i)
    if (!(xs[i] > xs[i - 1]))
      return false;
  if ((startSlope && startX == xs[0]) || (endSlope && endX == xs[n - 1]))
    return false;
  fStartSlope = startSlope;
  fEndSlope = endSlope;
  fStartNeighbour[0] = startX;
  fStartNeighbour[1] = startY;
  fEndNeighbour[0] = endX;
  fEndNeighbour[1] = endY;
  fControlCount = n + 2;
  fFirstX = xs[0];
  fLastX = xs[n - 1];
  fDerivative.clear();
  fBezier.clear();
  const float s0 = startSlope ? (ys[0] - startY) / (xs[0] - startX) : 0;
  const float s1 = endSlope ? (endY - ys[n - 1]) / (endX - xs[n - 1]) : 0;

  if (n == 2) {
    fKnots = {0, 0, 0, 0, 1, 1, 1, 1};
    const float c1 = startSlope ? ys[0] + s0 * 0.25f * (xs[1] - xs[0]) : ys[0];
    const float c2 = endSlope ? ys[1] - s1 * 0.25f * (xs[1] - xs[0]) : ys[1];
    fControls = {ys[0], c1, c2, ys[1]};
    fStartInner = c1;
    fEndInner = c2;
    return true;
  }

  const int32_t m = fControlCount;
  fKnots.assign(static_cast<size_t>(fOrder + m), 0);
  const float span = xs[n - 1] - xs[0];
  for (int32_t i = 1; i <= n - 2; ++i)
    fKnots[static_cast<size_t>(i + 3)] = (xs[i] - xs[0]) / span;
  for (int32_t k = 0; k < 4; ++k)
    fKnots[static_cast<size_t>(n + 2 + k)] = 1;
  fStartInner = startSlope ? ys[0] + s0 * 0.25f * (xs[1] - xs[0]) : ys[0] + 0.25f * (ys[1] - ys[0]);
  fEndInner = endSlope ? ys[n - 1] - s1 * 0.25f * (xs[n - 1] - xs[n - 2])
                       : ys[n - 1] - 0.25f * (ys[n - 1] - ys[n - 2]);

  // Unknowns: controls 1..n. Row 0 fixes control 1, the last row control n; each interior
  // data point i interpolates y_i with the three basis functions alive at its knot.
  const size_t rows = static_cast<size_t>(n);
  std::vector<double> a(rows, 0), b(rows, 0), c(rows, 0), r(rows, 0), x;
  b[0] = 1;
  r[0] = fStartInner;
  b[rows - 1] = 1;
  r[rows - 1] = fEndInner;
  fControls.assign(static_cast<size_t>(m), 0);
  fControls[0] = ys[0];
  fControls[static_cast<size_t>(m - 1)] = ys[n - 1];
  for (int32_t i = 1; i <= n - 2; ++i) {
    const float u = fKnots[static_cast<size_t>(i + 3)];
    // Basis values at the knot over the span that starts there: N_i, N_(i+1), N_(i+2).
    float basis[4];
    const int32_t s = i + 3;
    float left[4], right[4];
    basis[0] = 1;
    for (int j = 1; j <= 3; ++j) {
      left[j] = u - fKnots[static_cast<size_t>(s + 1 - j)];
      right[j] = fKnots[static_cast<size_t>(s + j)] - u;
      float saved = 0;
      for (int k = 0; k < j; ++k) {
        const float denom = right[k + 1] + left[j - k];
        const float temp = denom != 0 ? basis[k] / denom : 0;
        basis[k] = saved + right[k + 1] * temp;
        saved = left[j - k] * temp;
      }
      basis[j] = saved;
    }
    // basis[k] belongs to control s - 3 + k = i + k; basis[3] is 0 at the span's start.
    const size_t row = static_cast<size_t>(i);  // centre unknown: control i + 1
    a[row] = basis[0];
    b[row] = basis[1];
    c[row] = basis[2];
    r[row] = ys[i];
  }
  if (!solve_tridiagonal(a, b, c, r, &x))
    return false;
  for (int32_t j = 1; j <= n; ++j)
    fControls[static_cast<size_t>(j)] = static_cast<float>(x[static_cast<size_t>(j - 1)]);
  return true;
}

int32_t BSplineCurve::FindSpan(float u) const {
  if (fControlCount < 4 || fKnots.empty())
    return -1;
  const int32_t first = fOrder - 1;
  if (!(u >= fKnots[static_cast<size_t>(first)]))
    return -1;
  int32_t i = first;
  while (i < fControlCount - 1 && u > fKnots[static_cast<size_t>(i + 1)])
    ++i;
  if (u > fKnots[static_cast<size_t>(i + 1)] || i == 0)
    return -1;
  return i;
}

float BSplineCurve::Evaluate(float u) const {
  if (IsLine())
    return fControls[0] + (fControls[3] - fControls[0]) * u;
  const int32_t span = FindSpan(u);
  if (span < 0)
    return 0;
  return de_boor(fControls.data(), fKnots.data(), 3, span, u);
}

int32_t BSplineCurve::BasisFunctions(float u, float out[4]) const {
  const int32_t s = FindSpan(u);
  if (s < 0)
    return -1;
  float left[4], right[4];
  out[0] = 1;
  for (int j = 1; j <= 3; ++j) {
    left[j] = u - fKnots[static_cast<size_t>(s + 1 - j)];
    right[j] = fKnots[static_cast<size_t>(s + j)] - u;
    float saved = 0;
    for (int k = 0; k < j; ++k) {
      const float denom = right[k + 1] + left[j - k];
      const float temp = denom != 0 ? out[k] / denom : 0;
      out[k] = saved + right[k + 1] * temp;
      saved = left[j - k] * temp;
    }
    out[j] = saved;
  }
  return s;
}

float BSplineCurve::Derivative(float u) {
  if (fControlCount < 4)
    return 0;
  if (fDerivative.empty()) {
    fDerivative.resize(static_cast<size_t>(fControlCount - 1));
    for (int32_t i = 0; i < fControlCount - 1; ++i) {
      const float dt = fKnots[static_cast<size_t>(i + fOrder)] - fKnots[static_cast<size_t>(i + 1)];
      fDerivative[static_cast<size_t>(i)] =
          dt != 0 ? (fOrder - 1) * (fControls[static_cast<size_t>(i + 1)] - fControls[static_cast<size_t>(i)]) / dt
                  : 0;
    }
  }
  if (IsLine())
    return fControls[3] - fControls[0];
  const int32_t span = FindSpan(u);
  if (span < 0)
    return 0;
  // Order 3 over the derivative controls and the knots without the first one.
  return de_boor(fDerivative.data(), fKnots.data() + 1, 2, span - 1, u);
}

bool BSplineCurve::MakeBezierSegments(float* out) {
  const int32_t spans = fControlCount - 3;
  if (spans <= 0)
    return false;
  if (!out) {
    fBezier.assign(static_cast<size_t>(4 * spans), 0);
    out = fBezier.data();
  }
  for (int32_t k = 0; k < spans; ++k) {
    const float a = fKnots[static_cast<size_t>(k + fOrder - 1)];
    const float b = fKnots[static_cast<size_t>(k + fOrder)];
    const float h = b - a;
    const float va = Evaluate(a), vb = Evaluate(b);
    out[4 * k] = va;
    out[4 * k + 1] = va + h * Derivative(a) / 3;
    out[4 * k + 2] = vb - h * Derivative(b) / 3;
    out[4 * k + 3] = vb;
  }
  return true;
}

float BSplineCurve::EvaluateBezier(float u) {
  const int32_t span = FindSpan(u);
  if (span < 0)
    return 0;
  if (fBezier.empty() && !MakeBezierSegments())
    return 0;
  const int32_t k = span - (fOrder - 1);
  const float a = fKnots[static_cast<size_t>(span)], b = fKnots[static_cast<size_t>(span + 1)];
  const float t = b != a ? (u - a) / (b - a) : 0;
  const float s = 1 - t;
  const float* p = fBezier.data() + 4 * k;
  return s * s * s * p[0] + 3 * s * s * t * p[1] + 3 * s * t * t * p[2] + t * t * t * p[3];
}

double BAtan2(double a, double b) {
  if (b == 0) {
    if (a > 0)
      return M_PI / 2;
    if (a < 0)
      return -M_PI / 2;
    errno = EDOM;
    return 0;
  }
  double angle = std::atan(a / b);
  if (b < 0)
    angle += a >= 0 ? M_PI : -M_PI;
  return angle;
}
