#include "graphics/pixels/QK_Filters.h"

#include "graphics/pixels/QK_BlendTables.h"
#include "graphics/pixels/QK_PixelOps.h"

#include "foundation/QK_Math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

bool usable(const QK_PixelBuffer& b) { return b.data && b.bytesPerPixel == 4 && b.width > 0 && b.height > 0; }
bool same_size(const QK_PixelBuffer& b, const QK_PixelBuffer& d) {
  return usable(b) && usable(d) && b.width == d.width && b.height == d.height;
}

inline int32_t smooth_weight(int32_t r, float e) {
  e = std::clamp(e, 0.0f, 1.0f);
  return Round(static_cast<float>(r + 1) - static_cast<float>(r) * (3.0f * e * e - 2.0f * e * e * e));
}

// Runs f over every row, then every column, of b: f receives the line's channel values (of the
// chosen channels, as `channels` consecutive ints per pixel) and writes the results back.
template <class F>
void separable(const QK_PixelBuffer& b, int first, int count, F f) {
  const int32_t longest = std::max(b.width, b.height);
  std::vector<int32_t> line(static_cast<size_t>(longest) * count);
  for (int pass = 0; pass < 2; ++pass) {
    const int32_t lines = pass == 0 ? b.height : b.width, len = pass == 0 ? b.width : b.height;
    for (int32_t l = 0; l < lines; ++l) {
      auto px = [&](int32_t i) { return pass == 0 ? b.At(i, l) : b.At(l, i); };
      for (int32_t i = 0; i < len; ++i)
        for (int c = 0; c < count; ++c)
          line[static_cast<size_t>(i) * count + c] = px(i)[first + c];
      f(line.data(), len, count);
      for (int32_t i = 0; i < len; ++i)
        for (int c = 0; c < count; ++c)
          px(i)[first + c] = static_cast<uint8_t>(line[static_cast<size_t>(i) * count + c]);
    }
  }
}

// One pass of an integer kernel (taps -r..r) with replicating edges: out = min(255, sum / div).
void kernel_pass(int32_t* line, int32_t len, int count, const std::vector<int32_t>& taps, int32_t div) {
  const int32_t r = static_cast<int32_t>(taps.size() / 2);
  std::vector<int32_t> src(line, line + static_cast<size_t>(len) * count);
  for (int32_t i = 0; i < len; ++i)
    for (int c = 0; c < count; ++c) {
      int64_t sum = 0;
      for (int32_t k = -r; k <= r; ++k)
        sum += int64_t(taps[static_cast<size_t>(k + r)]) * src[static_cast<size_t>(std::clamp(i + k, 0, len - 1)) * count + c];
      line[static_cast<size_t>(i) * count + c] = static_cast<int32_t>(std::min<int64_t>(255, sum / div));
    }
}

// One running-sum box pass with the window x - n/2 .. x - n/2 + n - 1, replicating edges.
void box_pass(int32_t* line, int32_t len, int count, int32_t n) {
  std::vector<int32_t> src(line, line + static_cast<size_t>(len) * count);
  const int32_t lead = n / 2;
  for (int c = 0; c < count; ++c) {
    auto at = [&](int32_t i) { return src[static_cast<size_t>(std::clamp(i, 0, len - 1)) * count + c]; };
    int64_t sum = 0;
    for (int32_t k = 0; k < n; ++k)
      sum += at(k - lead);
    for (int32_t i = 0; i < len; ++i) {
      line[static_cast<size_t>(i) * count + c] = static_cast<int32_t>(sum / n);
      sum += at(i - lead + n) - at(i - lead);
    }
  }
}

// The Gaussian taps (-r..r) of sigma, or empty when no weight is usable.
std::vector<float> gaussian_taps(float sigma, float* wmin) {
  const int32_t r = std::max(2, static_cast<int32_t>(std::floor(2.0f * sigma)) + 1);
  if (r > 4096)
    return {};
  std::vector<float> w(static_cast<size_t>(2 * r + 1));
  *wmin = 1000000.0f;
  for (int32_t k = 0; k <= 2 * r; ++k) {
    const float d = static_cast<float>(std::abs(k - r));
    w[static_cast<size_t>(k)] = std::exp(-(d * d) / (2.0f * sigma * sigma)) / std::sqrt(2.0f * kPi * sigma * sigma);
    if (w[static_cast<size_t>(k)] > 0.000001f)
      *wmin = std::min(*wmin, w[static_cast<size_t>(k)]);
  }
  if (*wmin > 100000.0f)
    return {};
  return w;
}

void gaussian_integer(const QK_PixelBuffer& b, float sigma, int first, int count) {
  float wmin;
  const std::vector<float> w = gaussian_taps(sigma, &wmin);
  if (w.empty())
    return;
  std::vector<int32_t> taps(w.size());
  int32_t total = 0;
  for (size_t k = 0; k < w.size(); ++k)
    total += taps[k] = Round(w[k] / wmin);
  separable(b, first, count, [&](int32_t* line, int32_t len, int n) { kernel_pass(line, len, n, taps, std::max(1, total)); });
}

}  // namespace

// =================================================================================================
// Kernels
// =================================================================================================

void QK_BuildRoundKernel(QK_ConvKernel* k, int32_t* size) {
  const int32_t r = std::clamp(*size / 2, 1, 30);
  *size = r;
  k->radius = r;
  int32_t sum = 0;
  for (int32_t i = 0; i <= 2 * r; ++i)
    for (int32_t j = 0; j <= 2 * r; ++j) {
      const float dx = static_cast<float>(j - r), dy = static_cast<float>(i - r);
      const int32_t w = smooth_weight(r, std::sqrt(dx * dx + dy * dy) / static_cast<float>(r));
      k->weights[i][j] = w;
      sum += w;
    }
  k->weightSum = sum > 0 ? sum : 1;
}

void QK_BuildAngledKernel(QK_ConvKernel* k, int32_t* radius, int32_t angle) {
  const int32_t r = std::clamp(*radius, 1, 30);
  *radius = r;
  k->radius = r;
  angle = angle >= 0 ? angle % 360 : 359 - ((-(angle + 1)) % 360);
  const float d = static_cast<float>(angle >= 180 ? angle - 180 : angle) * kPi / 180.0f;
  int32_t sum = 0;
  for (int32_t i = 0; i <= 2 * r; ++i)
    for (int32_t j = 0; j <= 2 * r; ++j) {
      const int32_t dx = j - r, dy = i - r;
      const float D = std::sqrt(static_cast<float>(dx * dx + dy * dy));
      float g = 1.0f;
      if (dx != 0 || dy != 0) {
        float theta = std::atan2(static_cast<float>(-dy), static_cast<float>(dx));
        if (theta < 0.0f)
          theta += 2.0f * kPi;
        if (theta >= kPi)
          theta -= kPi;
        const float l = std::fabs(theta - d);
        const float a = l <= kPi / 2.0f ? l : kPi - l;
        const float h = std::clamp(a / (kPi / 2.0f), 0.0f, 1.0f);
        g = static_cast<float>(r - 1) * h + 1.0f;
      }
      const float q = g * D / static_cast<float>(r);
      const int32_t w = q > 1.0f ? 0 : smooth_weight(r, q);
      k->weights[i][j] = w;
      sum += w;
    }
  k->weightSum = sum > 0 ? sum : 1;
}

namespace QK_Pixels {

// =================================================================================================
// Convolution, erosion, dilation
// =================================================================================================

void Convolve(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, const QK_ConvKernel& kernel, bool colour, bool alpha) {
  if (!same_size(b, dest) || (!colour && !alpha))
    return;
  const int32_t r = std::clamp(kernel.radius, 1, 30);
  std::vector<uint8_t> out(static_cast<size_t>(b.width) * b.height * 4);
  for (int32_t y = 0; y < b.height; ++y)
    for (int32_t x = 0; x < b.width; ++x) {
      int64_t sum[4] = {0, 0, 0, 0};
      int64_t div = kernel.weightSum;
      const bool inside = x >= r && y >= r && x + r < b.width && y + r < b.height;
      for (int32_t i = -r; i <= r; ++i)
        for (int32_t j = -r; j <= r; ++j) {
          const int32_t w = kernel.weights[i + r][j + r];
          if (y + i < 0 || y + i >= b.height || x + j < 0 || x + j >= b.width) {
            div -= w;
            continue;
          }
          const uint8_t* p = b.At(x + j, y + i);
          for (int c = 0; c < 4; ++c)
            sum[c] += int64_t(w) * p[c];
        }
      if (inside)
        div = kernel.weightSum;
      div = std::max<int64_t>(1, div);
      const uint8_t* s = b.At(x, y);
      uint8_t* o = &out[(static_cast<size_t>(y) * b.width + x) * 4];
      for (int c = 0; c < 4; ++c) {
        const bool filtered = c == 3 ? alpha : colour;
        o[c] = filtered ? static_cast<uint8_t>(std::clamp<int64_t>(sum[c] / div, 0, 255)) : s[c];
      }
    }
  for (int32_t y = 0; y < b.height; ++y)
    std::memcpy(dest.At(0, y), &out[static_cast<size_t>(y) * b.width * 4], static_cast<size_t>(b.width) * 4);
}

void ConvolveAdd(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, const QK_ConvKernel& kernel) {
  if (!same_size(b, dest))
    return;
  std::vector<uint8_t> tmp(static_cast<size_t>(b.width) * b.height * 4);
  QK_PixelBuffer t = b;
  t.data = tmp.data();
  t.rowBytes = b.width * 4;
  Convolve(b, t, kernel, true, false);
  for (int32_t y = 0; y < b.height; ++y)
    for (int32_t x = 0; x < b.width; ++x) {
      const uint8_t* s = t.At(x, y);
      uint8_t* d = dest.At(x, y);
      for (int c = 0; c < 3; ++c)
        d[c] = static_cast<uint8_t>(std::min(255, d[c] + s[c]));
    }
}

namespace {

// The extreme (by pick) of b's alpha over a disc of radius r around every pixel, clipped to the
// buffer. Each disc row is a window of half-width floor(sqrt(r^2 - j^2)) on one source row, taken
// from a table of running window extremes per half-width, so the cost grows with r, not r^2.
template <class Pick>
void morph_alpha(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, int32_t r, uint8_t start, Pick pick) {
  if (!same_size(b, dest))
    return;
  const int32_t w = b.width, h = b.height;
  r = std::clamp(r, 0, std::max(w, h));
  std::vector<uint8_t> out(static_cast<size_t>(w) * h, start);
  std::vector<int32_t> halfWidth(static_cast<size_t>(r) + 1);
  for (int32_t j = 0; j <= r; ++j) {
    int32_t hw = static_cast<int32_t>(std::sqrt(static_cast<double>(r) * r - static_cast<double>(j) * j));
    while (hw * hw + j * j > r * r)
      --hw;
    while ((hw + 1) * (hw + 1) + j * j <= r * r)
      ++hw;
    halfWidth[static_cast<size_t>(j)] = hw;
  }
  std::vector<uint8_t> row(static_cast<size_t>(w)), window(static_cast<size_t>(w));
  for (int32_t sy = 0; sy < h; ++sy) {
    for (int32_t x = 0; x < w; ++x)
      row[static_cast<size_t>(x)] = b.At(x, sy)[3];
    // window[x] for growing half-widths: each step widens every window by one on both sides.
    window = row;
    int32_t have = 0;
    for (int32_t j = r; j >= 0; --j) {
      const int32_t hw = halfWidth[static_cast<size_t>(j)];
      while (have < hw) {
        std::vector<uint8_t> wider(window);
        for (int32_t x = 0; x < w; ++x) {
          if (x > 0)
            wider[static_cast<size_t>(x)] = pick(wider[static_cast<size_t>(x)], window[static_cast<size_t>(x - 1)]);
          if (x + 1 < w)
            wider[static_cast<size_t>(x)] = pick(wider[static_cast<size_t>(x)], window[static_cast<size_t>(x + 1)]);
        }
        window.swap(wider);
        ++have;
      }
      // The source row sy lies at disc row offset +-j from the pixels it serves.
      for (int32_t y : {sy - j, sy + j}) {
        if (y < 0 || y >= h)
          continue;
        uint8_t* o = &out[static_cast<size_t>(y) * w];
        for (int32_t x = 0; x < w; ++x)
          o[x] = pick(o[x], window[static_cast<size_t>(x)]);
        if (j == 0)
          break;
      }
    }
  }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      dest.At(x, y)[3] = out[static_cast<size_t>(y) * w + x];
}

}  // namespace

void ErodeAlpha(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, int32_t radius) {
  morph_alpha(b, dest, radius, 255, [](uint8_t a, uint8_t c) { return std::min(a, c); });
}

void DilateAlpha(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, int32_t radius) {
  morph_alpha(b, dest, radius, 0, [](uint8_t a, uint8_t c) { return std::max(a, c); });
}

// =================================================================================================
// Separable blurs
// =================================================================================================

void BlurAlphaRound(const QK_PixelBuffer& b, int32_t size) {
  if (size <= 0 || !usable(b))
    return;
  QK_ConvKernel k;
  QK_BuildRoundKernel(&k, &size);
  const int32_t r = k.radius;
  std::vector<int32_t> taps(k.weights[r], k.weights[r] + 2 * r + 1);
  int32_t sum = 0;
  for (int32_t t : taps)
    sum += t;
  separable(b, 3, 1, [&](int32_t* line, int32_t len, int n) { kernel_pass(line, len, n, taps, sum ? sum : 1); });
}

int32_t BoxWindow(int32_t size) {
  const float s = static_cast<float>(std::clamp(size, 1, 256)) / 2.0f;
  int32_t m = Round(s);
  if ((m & 1) == 0)
    m = s < static_cast<float>(m) ? m - 1 : m + 1;
  return m <= 2 ? 3 : std::min(m, 128);
}

void BoxBlur(const QK_PixelBuffer& b, int32_t size) {
  if (!usable(b))
    return;
  const int32_t n = BoxWindow(size);
  separable(b, 0, 4, [n](int32_t* line, int32_t len, int count) {
    box_pass(line, len, count, n);
    box_pass(line, len, count, n);
  });
}

void BoxBlurAlpha(const QK_PixelBuffer& b, int32_t size) {
  if (!usable(b))
    return;
  const int32_t n = BoxWindow(size);
  separable(b, 3, 1, [n](int32_t* line, int32_t len, int count) {
    box_pass(line, len, count, n);
    box_pass(line, len, count, n);
  });
}

void GaussianBlur(const QK_PixelBuffer& b, float sigma) {
  if (!(sigma >= 0.000001f) || !usable(b))
    return;
  if (!QK_BlendVectorised()) {
    gaussian_integer(b, sigma, 0, 4);
    return;
  }
  float wmin;
  std::vector<float> w = gaussian_taps(sigma, &wmin);
  if (w.empty())
    return;
  float total = 0.0f;
  for (float& v : w) {
    v /= wmin;
    total += v;
  }
  for (float& v : w)
    v /= total;
  const int32_t r = static_cast<int32_t>(w.size() / 2);
  std::vector<float> src;
  separable(b, 0, 4, [&](int32_t* line, int32_t len, int count) {
    src.assign(line, line + static_cast<size_t>(len) * count);
    for (int32_t i = 0; i < len; ++i) {
      float acc[4] = {0, 0, 0, 0};
      for (int32_t k = -r; k <= r; ++k) {
        const float* s4 = &src[static_cast<size_t>(std::clamp(i + k, 0, len - 1)) * 4];
        const float wk = w[static_cast<size_t>(k + r)];
        for (int c = 0; c < 4; ++c)
          acc[c] += wk * s4[c];
      }
      for (int c = 0; c < 4; ++c)
        line[static_cast<size_t>(i) * 4 + c] = static_cast<int32_t>(std::nearbyint(std::min(acc[c], 255.0f)));
    }
  });
}

void GaussianBlurAlpha(const QK_PixelBuffer& b, float sigma) {
  if (!usable(b) || !(sigma >= 0.0f))
    return;
  gaussian_integer(b, sigma, 3, 1);
}

// =================================================================================================
// Median
// =================================================================================================

void MedianFilter(const QK_PixelBuffer& b, const QK_PixelBuffer& dest, int32_t radius) {
  if (!same_size(b, dest))
    return;
  const int32_t h = std::clamp(radius, 1, 255);
  std::vector<uint8_t> out(static_cast<size_t>(b.width) * b.height * 4);
  for (int32_t y = 0; y < b.height; ++y) {
    const int32_t y0 = std::max(0, y - h), y1 = std::min(b.height - 1, y + h);
    int32_t hist[3][256] = {};
    int32_t n = 0;
    auto column = [&](int32_t x, int32_t sign) {
      for (int32_t yy = y0; yy <= y1; ++yy) {
        const uint8_t* p = b.At(x, yy);
        hist[0][p[2]] += sign;
        hist[1][p[1]] += sign;
        hist[2][p[0]] += sign;
        n += sign;
      }
    };
    // The histograms slide along the row: one column leaves and one enters per pixel.
    for (int32_t x = 0; x <= std::min(b.width - 1, h); ++x)
      column(x, 1);
    for (int32_t x = 0; x < b.width; ++x) {
      if (x > 0) {
        if (x - h - 1 >= 0)
          column(x - h - 1, -1);
        if (x + h < b.width)
          column(x + h, 1);
      }
      uint8_t* o = &out[(static_cast<size_t>(y) * b.width + x) * 4];
      for (int c = 0; c < 3; ++c) {
        int32_t cum = 0, v = 0;
        for (; v < 255; ++v) {
          cum += hist[c][v];
          if (cum >= n / 2)
            break;
        }
        o[2 - c] = static_cast<uint8_t>(v);
      }
      o[3] = b.At(x, y)[3];
    }
  }
  for (int32_t y = 0; y < b.height; ++y)
    std::memcpy(dest.At(0, y), &out[static_cast<size_t>(y) * b.width * 4], static_cast<size_t>(b.width) * 4);
}

}  // namespace QK_Pixels
