#include "engine/geometry/BSpline2D.h"

#include <cmath>
#include <new>

// ============================================================================================
// BSpline2D - editing
// ============================================================================================

BSpline2D::BSpline2D(float x0, float y0, float x1, float y1, float tolerance) {
  AddPoint(x0, y0, true);
  AddPoint(x1, y1, true);
  fTolerance = tolerance;
}

BSpline2D::BSpline2D(const BSpline2D& other) { *this = other; }

BSpline2D& BSpline2D::operator=(const BSpline2D& other) {
  if (this == &other) return *this;
  fXs = other.fXs;
  fYs = other.fYs;
  fCurrent = other.fCurrent;
  fTolerance = 0;
  BSpline2D::Prepare();
  return *this;
}

void BSpline2D::Reset() {
  fSlopes.clear();
  fXs.clear();
  fYs.clear();
  fCurrent = 0;
  fTolerance = 0;
}

int16_t BSpline2D::AddPoint(float x, float y, bool prepare) {
  if (!fXs.empty()) {
    float fx = x, fy = y;
    if (const int16_t found = FindPoint(&fx, &fy, true)) {
      if (MatchTakesY()) fYs[static_cast<size_t>(found - 1)] = y;
      fCurrent = found;
      if (prepare) Prepare();
      return found;
    }
  }
  if (fXs.size() >= 32767) return 0;
  size_t at = 0;
  while (at < fXs.size() && fXs[at] <= x) ++at;
  try {
    fXs.insert(fXs.begin() + static_cast<std::ptrdiff_t>(at), x);
    fYs.insert(fYs.begin() + static_cast<std::ptrdiff_t>(at), y);
    fSlopes.resize(fXs.size());
  } catch (const std::bad_alloc&) {
    if (fYs.size() < fXs.size()) fXs.erase(fXs.begin() + static_cast<std::ptrdiff_t>(at));
    return 0;
  }
  fCurrent = static_cast<int16_t>(at + 1);
  if (prepare) Prepare();
  return fCurrent;
}

int16_t BSpline2D::FindPoint(float* x, float* y, bool xOnly) {
  for (size_t i = 0; i < fXs.size(); ++i) {
    if (!(std::fabs(*x - fXs[i]) <= fTolerance)) continue;
    *x = fXs[i];
    if (!xOnly && !(std::fabs(*y - fYs[i]) <= fTolerance)) continue;
    *y = fYs[i];
    return static_cast<int16_t>(i + 1);
  }
  return 0;
}

bool BSpline2D::SnapToCurve(float* x, float* y) {
  for (float candidate : {*x, *x - fTolerance, *x + fTolerance}) {
    const float v = Evaluate(candidate);
    if (std::fabs(v - *y) <= fTolerance) {
      *y = v;
      *x = candidate;
      return true;
    }
  }
  return false;
}

int16_t BSpline2D::Locate(float x, int16_t* backward, int16_t* forward) {
  *backward = *forward = -1;
  for (size_t i = 0; i < fXs.size(); ++i)
    if (fXs[i] >= x + fTolerance) {
      if (x >= fXs[i]) *forward = static_cast<int16_t>(i + 1);
      break;
    }
  for (size_t i = fXs.size(); i-- > 0;)
    if (fXs[i] <= x) {
      if (x == fXs[i]) {
        *backward = static_cast<int16_t>(i + 1);
        return 1;
      }
      break;
    }
  return 0;
}

int16_t BSpline2D::GetPoint(int16_t index, float* x, float* y) {
  if (index >= 1 && index <= GetCount()) {
    *x = fXs[static_cast<size_t>(index - 1)];
    *y = fYs[static_cast<size_t>(index - 1)];
  } else {
    *x = *y = -1.0f;
  }
  return index;
}

void BSpline2D::DeletePoint(int16_t index) {
  if (index <= 0 || index > GetCount()) return;
  fXs.erase(fXs.begin() + (index - 1));
  fYs.erase(fYs.begin() + (index - 1));
  fSlopes.resize(fXs.size());
  if (fXs.empty()) {
    std::vector<float>().swap(fXs);
    std::vector<float>().swap(fYs);
    std::vector<double>().swap(fSlopes);
  }
  Prepare();
  if (index < fCurrent)
    --fCurrent;
  else if (index == fCurrent && index > 2)
    fCurrent = static_cast<int16_t>(index - 1);
}

int16_t BSpline2D::MovePoint(int16_t* index, float x, float y) {
  const int16_t i = *index;
  if (i < 1 || i > GetCount()) return i;
  fCurrent = i;
  const float before = i > 1 ? fXs[static_cast<size_t>(i - 2)] : x - 1;
  const float after = i < GetCount() ? fXs[static_cast<size_t>(i)] : x + 1;
  if (x > before && x < after) {
    fXs[static_cast<size_t>(i - 1)] = x;
    fYs[static_cast<size_t>(i - 1)] = y;
    Prepare();
    return i;
  }
  float fx = x, fy = y;
  if (const int16_t found = FindPoint(&fx, &fy, true)) {
    *index = found;
    return found;
  }
  DeletePoint(i);
  *index = AddPoint(x, y, true);
  return *index;
}

// ============================================================================================
// BSpline2D - curve
// ============================================================================================

void BSpline2D::Prepare() {
  const size_t count = fXs.size();
  if (count < 2) return;
  fSlopes.resize(count);
  const size_t N = count - 1;
  std::vector<float> h(N);
  std::vector<double> s(N), m(count);
  for (size_t k = 0; k < N; ++k) {
    h[k] = fXs[k + 1] - fXs[k];
    s[k] = (static_cast<double>(fYs[k + 1]) - fYs[k]) / h[k];
  }
  if (count == 2) {
    fSlopes[0] = fSlopes[1] = s[0];
    return;
  }
  for (size_t k = 1; k < N; ++k)
    m[k] = (h[k - 1] * s[k] + h[k] * s[k - 1]) / (static_cast<double>(h[k - 1]) + h[k]);
  m[N] = 2 * s[N - 1] - m[N - 1];
  m[0] = 2 * s[0] - m[1];
  if (count < 4) {
    fSlopes = m;
    return;
  }
  // Natural-spline slopes: a tridiagonal system solved by elimination and back substitution.
  std::vector<double> sub(count), super(count), rhs(count);
  for (size_t k = 1; k < N; ++k) {
    const double w = 2 * (static_cast<double>(h[k - 1]) + h[k]);
    sub[k] = h[k] / w;
    super[k] = h[k - 1] / w;
    rhs[k] = 1.5 * m[k];
  }
  sub[N] = 0.5;
  rhs[0] = 0.75 * (m[0] + m[1]);
  rhs[N] = 0.75 * (m[N - 1] + m[N]);
  super[0] = 0.5;
  for (size_t k = 1; k <= N; ++k) {
    const double pivot = 1 - sub[k] * super[k - 1];
    super[k] = k < N ? super[k] / pivot : 0;
    rhs[k] = (rhs[k] - sub[k] * rhs[k - 1]) / pivot;
  }
  fSlopes[N] = rhs[N];
  for (size_t k = N; k-- > 0;) fSlopes[k] = rhs[k] - super[k] * fSlopes[k + 1];
}

double BSpline2D::EvaluateHermite(double x) const {
  const size_t count = fXs.size();
  if (count == 0) return 0;
  if (x < fXs[0]) return fYs[0];
  if (x > fXs[count - 1]) return fYs[count - 1];
  if (count == 1) return fYs[0];
  if (count == 2) {
    const double f = (x - fXs[0]) / (static_cast<double>(fXs[1]) - fXs[0]);
    return fYs[0] + f * (static_cast<double>(fYs[1]) - fYs[0]);
  }
  size_t i = 1;
  while (i < count - 1 && x > fXs[i]) ++i;
  const double h = static_cast<double>(fXs[i]) - fXs[i - 1];
  const double b = (fXs[i] - x) / h, c = (x - fXs[i - 1]) / h;
  return ((1 + 2 * c) * fYs[i - 1] + h * fSlopes[i - 1] * c) * b * b +
         ((1 + 2 * b) * fYs[i] - h * fSlopes[i] * b) * c * c;
}

float BSpline2D::Evaluate(float x) { return static_cast<float>(EvaluateHermite(x)); }
float BSpline2D::EvaluateWithTension(float x, float) { return Evaluate(x); }
double BSpline2D::EvaluateDouble(double x) { return EvaluateHermite(x); }

// ============================================================================================
// BAcmSpline
// ============================================================================================

BAcmSpline::BAcmSpline(float x0, float y0, float x1, float y1, float tolerance) {
  AddPoint(x0, y0, true);
  AddPoint(x1, y1, true);
  fTolerance = tolerance;
}

BAcmSpline::BAcmSpline(const BAcmSpline& other) : BSpline2D() { *this = other; }

BAcmSpline& BAcmSpline::operator=(const BAcmSpline& other) {
  if (this == &other) return *this;
  fXs = other.fXs;
  fYs = other.fYs;
  fTemp = other.fTemp;
  fYp = other.fYp;
  fNegTension = other.fNegTension;
  fCurrent = other.fCurrent;
  fTolerance = 0;
  return *this;
}

void BAcmSpline::Reset() {
  BSpline2D::Reset();
  fTemp.clear();
  fYp.clear();
  fNegTension = -1.0f;
}

namespace {
struct Hyperbolic {
  float diag, off;
};
// The tridiagonal entries of an interval of width h under the denormalised tension.
Hyperbolic hyperbolic(float sigma, float h) {
  const float e = static_cast<float>(std::exp(static_cast<double>(sigma) * h));
  const float sh = (e - 1 / e) / 2, ch = (e + 1 / e) / 2;
  return {(sigma * h * ch - sh) / (h * sh), (sh - sigma * h) / (h * sh)};
}
}  // namespace

void BAcmSpline::Prepare() {
  const size_t n = fXs.size();
  fTemp.assign(n, 0);
  fYp.assign(n, 0);
  if (n < 3) return;
  const float* x = fXs.data();
  const float* y = fYs.data();
  // The coefficients are those of tension 1; other tensions apply at evaluation only.
  const float sigma = 1.0f * static_cast<float>(n - 1) / (x[n - 1] - x[0]);
  const float h1 = x[1] - x[0], h12 = x[2] - x[0], h2 = x[2] - x[1];
  const float first =
      -(h12 + h1) / (h12 * h1) * y[0] + h12 / (h1 * h2) * y[1] - h1 / (h12 * h2) * y[2];
  const float hn = x[n - 1] - x[n - 2], hnn = x[n - 1] - x[n - 3], hm = x[n - 2] - x[n - 3];
  const float last =
      (hnn + hn) / (hnn * hn) * y[n - 1] - hnn / (hn * hm) * y[n - 2] + hn / (hnn * hm) * y[n - 3];
  float* yp = fYp.data();
  float* temp = fTemp.data();
  Hyperbolic prev = hyperbolic(sigma, h1);
  float dPrev = (y[1] - y[0]) / h1;
  yp[0] = (dPrev - first) / prev.diag;
  temp[0] = prev.off / prev.diag;
  for (size_t i = 1; i + 1 < n; ++i) {
    const float hi = x[i + 1] - x[i];
    const Hyperbolic cur = hyperbolic(sigma, hi);
    const float d = (y[i + 1] - y[i]) / hi;
    const float D = 1 / (prev.diag + cur.diag - prev.off * temp[i - 1]);
    yp[i] = (d - dPrev - prev.off * yp[i - 1]) * D;
    temp[i] = cur.off * D;
    prev = cur;
    dPrev = d;
  }
  yp[n - 1] = (last - dPrev - prev.off * yp[n - 2]) / (prev.diag - prev.off * temp[n - 2]);
  for (size_t i = n - 1; i-- > 0;) yp[i] -= temp[i] * yp[i + 1];
}

float BAcmSpline::Evaluate(float t) {
  const size_t n = fXs.size();
  if (n == 0) return 0;
  const float* x = fXs.data();
  const float* y = fYs.data();
  if (n == 1) return y[0];
  if (n == 2 || t <= x[0]) {
    if (x[1] == x[0] || y[1] == y[0]) return y[0];
    return y[0] - (x[0] - t) * (y[1] - y[0]) / (x[1] - x[0]);
  }
  if (t >= x[n - 1]) {
    if (x[n - 1] == x[n - 2] || y[n - 1] == y[n - 2]) return y[n - 1];
    return y[n - 1] + (t - x[n - 1]) * (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]);
  }
  if (fYp.size() != n) Prepare();
  const float sigma = std::fabs(fNegTension) * static_cast<float>(n - 1) / (x[n - 1] - x[0]);
  size_t i = 1;
  while (i < n - 1 && !(x[i] > t)) ++i;
  const float d1 = t - x[i - 1], d2 = x[i] - t, h = x[i] - x[i - 1];
  const float e1 = static_cast<float>(std::exp(static_cast<double>(sigma) * d1));
  const float e2 = static_cast<float>(std::exp(static_cast<double>(sigma) * d2));
  const float s1 = (e1 - 1 / e1) / 2, s2 = (e2 - 1 / e2) / 2, s12 = (e1 * e2 - 1 / (e1 * e2)) / 2;
  const float* yp = fYp.data();
  return (yp[i] * s1 + yp[i - 1] * s2) / s12 +
         ((y[i] - yp[i]) * d1 + (y[i - 1] - yp[i - 1]) * d2) / h;
}

float BAcmSpline::EvaluateWithTension(float x, float tension) {
  const float saved = fNegTension;
  fNegTension = -(tension < 0.001f ? 0.001f : tension);
  const float v = Evaluate(x);
  fNegTension = saved;
  return v;
}

double BAcmSpline::EvaluateDouble(double x) { return Evaluate(static_cast<float>(x)); }

void BAcmSpline::SetTension(float tension) {
  fNegTension = -tension;
  Prepare();
}
