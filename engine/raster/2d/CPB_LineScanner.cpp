#include "engine/raster/2d/CPB_LineScanner.h"

#include "engine/raster/common/CPB_FixedPoint.h"
#include "engine/raster/common/CPB_Pixel16Layout.h"
#include "engine/raster/common/CPB_PixelBuffer.h"
#include "engine/raster/2d/CPB_PixelBlend.h"

#include "base/BVertexOps.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

float gReciprocals[2048];
std::once_flag gReciprocalsOnce;

int32_t fix16(double v) {
  return CPB_ToFixed(v, 16);
}
int32_t fix25(double v) {
  return CPB_ToFixed(v, 25);
}
int32_t fix27(double v) {
  return CPB_ToFixed(v, 27);
}

// Truncation toward zero; values outside the int32 range (and NaN) give −2^31.
int32_t trunc_or_min(float v) {
  if (!(v > -2147483648.0f && v < 2147483648.0f))
    return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool is_power_of_two(int32_t n) {
  return n > 0 && (n & (n - 1)) == 0;
}

bool finite3(const float* p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

int32_t outcode(float x, float y, float xlo, float ylo, float xhi, float yhi) {
  int32_t code = 0;
  if (x > xhi)
    code |= 1;
  else if (x < xlo)
    code |= 2;
  if (y > yhi)
    code |= 8;
  else if (y < ylo)
    code |= 4;
  return code;
}

const float* at3(const float* array, uint32_t index) {
  return array + static_cast<size_t>(index) * 3;
}
const float* at2(const float* array, uint32_t index) {
  return array + static_cast<size_t>(index) * 2;
}

}  // namespace

// ============================================================================================
// CPB_LineScanner - construction and settings
// ============================================================================================

CPB_LineScanner::CPB_LineScanner()
    : antialias(1),
      colour(0),
      alphaTable{},
      alphaTable5{},
      depthWrite(0),
      aaHalfWidth(0),
      aaMinorStart(0),
      clipLeft(0),
      clipTop(0),
      clipRight(0),
      clipBottom(0),
      target(nullptr),
      depthBuffer(nullptr),
      depthBias(0),
      opacity(-1),
      texture(nullptr),
      envTexture(nullptr),
      uMask(0),
      vMask(0),
      plotCallback(nullptr),
      plotData(0),
      pickMode(0),
      pickData(0),
      pickCallback(nullptr),
      pickParameter(0),
      uScale(1.0f / 256.0f),
      vScale(1.0f / 256.0f),
      uRepeat(1.0f),
      vRepeat(1.0f),
      uOffset(0.0f),
      vOffset(0.0f),
      channel{},
      channelStep{},
      depthAccumulator(0),
      depthStep(0),
      storedTexture(nullptr) {
  SetOpacity(256);
  BuildReciprocalTable();
}

CPB_LineScanner::~CPB_LineScanner() = default;

void CPB_LineScanner::SetOpacity(int32_t op) {
  if (op == opacity)
    return;
  uint32_t m = static_cast<uint32_t>(op);
  if (m > 256)
    m = 256;
  alphaTable[0] = 0;
  for (uint32_t k = 1; k < 256; ++k)
    alphaTable[k] = static_cast<uint8_t>((k * m) >> 8);
  alphaTable[256] = static_cast<uint8_t>(m < 255 ? m : 255);
  const uint32_t s = m >> 3;
  alphaTable5[0] = 0;
  for (uint32_t k = 1; k < 32; ++k)
    alphaTable5[k] = static_cast<uint8_t>((k * s) >> 5);
  alphaTable5[32] = static_cast<uint8_t>(s < 31 ? s : 31);
  opacity = static_cast<int32_t>(m);
}

void CPB_LineScanner::SetOpacityTable(const uint8_t* curve) {
  alphaTable[0] = 0;
  for (uint32_t k = 1; k < 256; ++k)
    alphaTable[k] = static_cast<uint8_t>((k * curve[k]) >> 8);
  alphaTable[256] = curve[255];
  alphaTable5[0] = 0;
  for (uint32_t k = 1; k < 32; ++k)
    alphaTable5[k] = static_cast<uint8_t>((k * (curve[8 * k] >> 3u)) >> 5);
  const uint32_t top = curve[255] >> 3u;
  alphaTable5[32] = static_cast<uint8_t>(top < 31 ? top : 31);
  opacity = curve[255];
}

void CPB_LineScanner::SetTexture(const CPB_PixelBuffer* buffer, int32_t which) {
  const bool usable =
      buffer != nullptr && is_power_of_two(buffer->width) && is_power_of_two(buffer->height);
  if (which == 0) {
    if (usable) {
      texture = storedTexture = buffer;
      uMask = buffer->width - 1;
      vMask = buffer->height - 1;
    } else {
      texture = storedTexture = nullptr;
    }
  } else if (which == 2) {
    envTexture = usable ? buffer : nullptr;
  }
}

void CPB_LineScanner::UpdateTextureScale() {
  uScale = uRepeat * (1.0f / 256.0f);
  vScale = vRepeat * (1.0f / 256.0f);
}

void CPB_LineScanner::SetColor(float red, float green, float blue) {
  auto channel8 = [](float v) -> uint32_t {
    const int32_t n = fix16(v);
    if (n < 0)
      return 0;
    if (n >= 65536)
      return 255;
    return static_cast<uint32_t>(n) >> 8;
  };
  colour = channel8(red) << 16 | channel8(green) << 8 | channel8(blue);
}

void CPB_LineScanner::SetColorRGB(uint32_t rgb) {
  colour = rgb;
}

// ============================================================================================
// Small operations
// ============================================================================================

int32_t CPB_LineScanner::FixedFloor(float c) {
  if (std::fabs(c) < 24000.0f)
    return fix16(c) >> 16;
  return trunc_or_min(c);
}

int32_t CPB_LineScanner::BitLength(int32_t n) {
  if (n <= 0)
    return 0;
  int32_t count = 1;
  while (n > 1) {
    n >>= 1;
    ++count;
  }
  return count;
}

void CPB_LineScanner::BuildReciprocalTable() {
  std::call_once(gReciprocalsOnce, [] {
    for (int32_t i = 0; i < 2048; ++i)
      gReciprocals[i] = static_cast<float>(16.0 / (i - 1023.5));
  });
}

float CPB_LineScanner::FastReciprocal(float d) {
  if (std::fabs(d) < 64.0f) {
    // d + 192 lies in [128, 256): mantissa bits 12..22 are floor((d + 64) × 16).
    const uint32_t bits = CPB_FloatBits(d + 192.0f);
    return gReciprocals[(bits >> 12) & 0x7FF];
  }
  return 1.0f / d;
}

uint32_t CPB_LineScanner::FetchTexel32(const uint32_t* texels, int32_t texelsPerRow, int32_t u,
                                       int32_t v, int32_t uMaskIn, int32_t vMaskIn) {
  return texels[((u >> 17) & uMaskIn) + static_cast<intptr_t>(texelsPerRow) * ((v >> 17) & vMaskIn)];
}

uint32_t CPB_LineScanner::Pack16(uint32_t c) {
  const CPB_Pixel16Layout& layout = CPB_Layout16();
  return ((c >> 19) & 31) << layout.redShift | ((c >> 11) & 31) << layout.greenShift |
         ((c >> 3) & 31);
}

uint32_t CPB_LineScanner::FetchTexel16(const uint32_t* texels, int32_t texelsPerRow, int32_t u,
                                       int32_t v, int32_t uMaskIn, int32_t vMaskIn) {
  return Pack16(FetchTexel32(texels, texelsPerRow, u, v, uMaskIn, vMaskIn));
}


uint32_t CPB_LineScanner::PackDithered16(int32_t x, int32_t y, int32_t red, int32_t green,
                                         int32_t blue, int32_t shift) {
  const int32_t d = CPB_DitherColour[(y & 3) * 4 + (x & 3)];
  // A channel below zero (an overshooting step) packs as 0 instead of spilling into the others.
  auto cut = [&](int32_t c) -> uint32_t {
    const int32_t v = CPB_WrapAdd(c, d) >> shift;
    return v < 0 ? 0u : v > 31 ? 31u : static_cast<uint32_t>(v);
  };
  const CPB_Pixel16Layout& layout = CPB_Layout16();
  return cut(red) << layout.redShift | cut(green) << layout.greenShift | cut(blue);
}

uint32_t CPB_LineScanner::BlendPixel16Weighted(uint32_t s, uint32_t p, int32_t w) {
  if (w == 0)
    return p;
  if (w >= 31)
    return s;
  const CPB_Pixel16Layout& layout = CPB_Layout16();
  const int32_t shifts[3] = {layout.redShift, layout.greenShift, 0};
  uint32_t out = 0;
  for (int32_t shift : shifts) {
    const int32_t sc = static_cast<int32_t>((s >> shift) & 31);
    const int32_t pc = static_cast<int32_t>((p >> shift) & 31);
    out |= static_cast<uint32_t>(pc + (((sc - pc) * (w + 1)) >> 5)) << shift;
  }
  return out;
}

// ============================================================================================
// Clipping
// ============================================================================================

bool CPB_LineScanner::ClipToRect(float* p0, float* p1, float* attrs0[2], float* attrs1[2],
                                 float xlo, float ylo, float xhi, float yhi, bool productFirst) {
  int32_t c0 = outcode(p0[0], p0[1], xlo, ylo, xhi, yhi);
  int32_t c1 = outcode(p1[0], p1[1], xlo, ylo, xhi, yhi);
  if ((c0 | c1) == 0)
    return true;
  for (int32_t pass = 0; pass < 8; ++pass) {
    if (c0 & c1)
      return false;
    if (c0 == 0) {
      for (int32_t k = 0; k < 3; ++k)
        std::swap(p0[k], p1[k]);
      for (int32_t a = 0; a < 2; ++a)
        std::swap(attrs0[a], attrs1[a]);
      std::swap(c0, c1);
    }
    // Moves the first end point onto the edge: axis 0 a vertical edge at x = edge, axis 1 a
    // horizontal one at y = edge.
    auto clip = [&](int32_t axis, float edge) {
      const int32_t other = 1 - axis;
      const float span = p1[axis] - p0[axis];
      if (span != 0.0f) {
        if (productFirst) {
          p0[other] += (p1[other] - p0[other]) * (edge - p0[axis]) / span;
        } else {
          const float t = (edge - p0[axis]) / span;
          p0[other] += (p1[other] - p0[other]) * t;
          p0[2] += (p1[2] - p0[2]) * t;
          for (int32_t a = 0; a < 2; ++a) {
            if (attrs0[a] != nullptr && attrs1[a] != nullptr) {
              float diff[3];
              BVertexSub(diff, attrs1[a], attrs0[a]);
              BVertexScale(diff, diff, &t);
              BVertexAdd(attrs0[a], attrs0[a], diff);
            }
          }
        }
      }
      p0[axis] = edge;
    };
    if (c0 & 2)
      clip(0, xlo);
    else if (c0 & 1)
      clip(0, xhi);
    else if (c0 & 8)
      clip(1, yhi);
    else
      clip(1, ylo);
    c0 = outcode(p0[0], p0[1], xlo, ylo, xhi, yhi);
    if ((c0 | c1) == 0)
      return true;
  }
  return false;
}

bool CPB_LineScanner::ClipLine2d(float& x0, float& y0, float& x1, float& y1) {
  if (pickMode) {
    PickLine(x0, y0, 0.0f, x1, y1, 0.0f);
    return false;
  }
  float p0[3] = {x0, y0, 0.0f}, p1[3] = {x1, y1, 0.0f};
  float* none[2] = {nullptr, nullptr};
  float* none1[2] = {nullptr, nullptr};
  const bool left = ClipToRect(p0, p1, none, none1, static_cast<float>(clipLeft),
                               static_cast<float>(clipTop), static_cast<float>(clipRight),
                               static_cast<float>(clipBottom), true);
  x0 = p0[0], y0 = p0[1], x1 = p1[0], y1 = p1[1];
  return left;
}

bool CPB_LineScanner::ClipLine3d(float* p0, float* p1) {
  if (pickMode) {
    PickLine(p0[0], p0[1], p0[2], p1[0], p1[1], p1[2]);
    return false;
  }
  if (target == nullptr)
    return false;
  const int32_t xlo = clipLeft + 1 > 1 ? clipLeft + 1 : 1;
  const int32_t ylo = clipTop + 1 > 1 ? clipTop + 1 : 1;
  const int32_t xhi = clipRight - 1 < target->width - 2 ? clipRight - 1 : target->width - 2;
  const int32_t yhi = clipBottom - 1 < target->height - 2 ? clipBottom - 1 : target->height - 2;
  if (xlo > xhi || ylo > yhi)
    return false;
  float* none0[2] = {nullptr, nullptr};
  float* none1[2] = {nullptr, nullptr};
  return ClipToRect(p0, p1, none0, none1, static_cast<float>(xlo), static_cast<float>(ylo),
                    static_cast<float>(xhi), static_cast<float>(yhi), false);
}

bool CPB_LineScanner::ClipLineShaded(float* p0, float* p1, float* a0, float* a1, float* b0,
                                     float* b1) {
  if (pickMode) {
    PickLine(p0[0], p0[1], p0[2], p1[0], p1[1], p1[2]);
    return false;
  }
  float* attrs0[2] = {a0, b0};
  float* attrs1[2] = {a1, b1};
  return ClipToRect(p0, p1, attrs0, attrs1, static_cast<float>(clipLeft),
                    static_cast<float>(clipTop), static_cast<float>(clipRight),
                    static_cast<float>(clipBottom), false);
}

// ============================================================================================
// Pick mode
// ============================================================================================

void CPB_LineScanner::PickLine(float x0, float y0, float z0, float x1, float y1, float z1) {
  float p0[3] = {x0, y0, z0}, p1[3] = {x1, y1, z1};
  float* none0[2] = {nullptr, nullptr};
  float* none1[2] = {nullptr, nullptr};
  if (!ClipToRect(p0, p1, none0, none1, static_cast<float>(clipLeft), static_cast<float>(clipTop),
                  static_cast<float>(clipRight), static_cast<float>(clipBottom), false))
    return;
  if (pickCallback != nullptr)
    pickCallback(CPB_WrapAdd(depthBias, fix27(p0[2])), pickData, trunc_or_min(p0[0]),
                 trunc_or_min(p0[1]), pickParameter);
}

void CPB_LineScanner::PickPoint(float x, float y, float z) {
  if (trunc_or_min(x + 1.0f) > clipLeft && trunc_or_min(x - 1.0f) < clipRight &&
      trunc_or_min(y + 1.0f) > clipTop && trunc_or_min(y - 1.0f) < clipBottom &&
      pickCallback != nullptr)
    pickCallback(CPB_WrapAdd(depthBias, fix27(z)), pickData, trunc_or_min(x), trunc_or_min(y),
                 pickParameter);
}

// ============================================================================================
// Line set-up
// ============================================================================================

void CPB_LineScanner::SetUpAntialias(float dx, float dy, float slope, bool xMajor,
                                     float startMajor, float startMinor) {
  const float r = 1.0f / std::sqrt(dx * dx + dy * dy);
  const float h = static_cast<float>(0.5 * static_cast<double>(r));
  float v;
  if (xMajor) {
    const float q = dy != 0.0f ? dx / dy : 0.0f;
    v = -(slope * (-h * dy - q * h * dx));
  } else {
    const float q = dx != 0.0f ? dy / dx : 0.0f;
    v = -(slope * (h * dx - q * (-h * dy)));
  }
  int32_t w = fix16(v);
  w = w < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(w)) : w;
  aaHalfWidth = w < 0x8000 ? 0x8000 : w;
  const float first = static_cast<float>(FixedFloor(startMajor)) + 1.0f - startMajor;
  aaMinorStart = fix16(first * slope + startMinor);
}

void CPB_LineScanner::DrawLine2d(float x0, float y0, float x1, float y1) {
  if (pickMode) {
    PickLine(x0, y0, 0.0f, x1, y1, 0.0f);
    return;
  }
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
    return;
  if (!ClipLine2d(x0, y0, x1, y1))
    return;
  DrawLine2dClipped(x0, y0, x1, y1);
}

void CPB_LineScanner::DrawLine2dClipped(float x0, float y0, float x1, float y1) {
  if (target == nullptr || (target->depth != 16 && target->depth != 32))
    return;
  const float dx = x0 - x1, dy = y0 - y1;
  const bool xMajor = dx * dx > dy * dy;
  if ((xMajor ? dx : dy) == 0.0f)
    return;
  if ((xMajor ? x1 < x0 : y1 < y0)) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const float slope = xMajor ? dy / dx : dx / dy;
  if (antialias)
    SetUpAntialias(dx, dy, slope, xMajor, xMajor ? x0 : y0, xMajor ? y0 : x0);
  const int32_t s = fix16(slope), sx = fix16(x0), sy = fix16(y0);
  const int32_t end = fix16(xMajor ? x1 : y1);
  if (target->depth == 16)
    xMajor ? StepLine2dX16(s, sx, sy, end) : StepLine2dY16(s, sx, sy, end);
  else
    xMajor ? StepLine2dX32(s, sx, sy, end) : StepLine2dY32(s, sx, sy, end);
}

void CPB_LineScanner::DrawLine3d(const float* p0, const float* p1) {
  if (depthBuffer == nullptr) {
    DrawLine2d(p0[0], p0[1], p1[0], p1[1]);
    return;
  }
  if (pickMode) {
    PickLine(p0[0], p0[1], p0[2], p1[0], p1[1], p1[2]);
    return;
  }
  if (target == nullptr || !finite3(p0) || !finite3(p1))
    return;
  const float xlo = clipLeft > 1 ? static_cast<float>(clipLeft) : 1.0f;
  const float ylo = clipTop > 1 ? static_cast<float>(clipTop) : 1.0f;
  const float xhi = static_cast<float>(clipRight < target->width - 2 ? clipRight : target->width - 2);
  const float yhi =
      static_cast<float>(clipBottom < target->height - 2 ? clipBottom : target->height - 2);
  auto inside = [&](const float* p) {
    return p[0] >= 1.0f && p[1] >= 1.0f && p[0] >= xlo && p[0] <= xhi && p[1] >= ylo &&
           p[1] <= yhi;
  };
  float a[3] = {p0[0], p0[1], p0[2]}, b[3] = {p1[0], p1[1], p1[2]};
  if (!(inside(a) && inside(b)) && !ClipLine3d(a, b))
    return;
  DrawLine3dClipped(a, b, false);
}

void CPB_LineScanner::DrawLine3dCoords(float x0, float y0, float z0, float x1, float y1,
                                       float z1) {
  float a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
  if (pickMode) {
    PickLine(x0, y0, z0, x1, y1, z1);
    return;
  }
  if (depthBuffer == nullptr || target == nullptr || !finite3(a) || !finite3(b))
    return;
  if (!ClipLine3d(a, b))
    return;
  DrawLine3dClipped(a, b, true);
}

void CPB_LineScanner::DrawLine3dClipped(const float* p0, const float* p1, bool exactReciprocal) {
  if (target->depth != 16 && target->depth != 32)
    return;
  const float dx = p0[0] - p1[0], dy = p0[1] - p1[1];
  // Comparing the magnitudes' bit patterns orders them as the floats.
  const bool xMajor = (CPB_FloatBits(dx) & 0x7FFFFFFFu) > (CPB_FloatBits(dy) & 0x7FFFFFFFu);
  const float major = xMajor ? dx : dy;
  if (major == 0.0f)
    return;
  const float* start = p0;
  const float* end = p1;
  if (xMajor ? p1[0] < p0[0] : p1[1] < p0[1])
    std::swap(start, end);
  const float r = exactReciprocal ? 1.0f / major : FastReciprocal(major);
  const float slope = r * (xMajor ? dy : dx);
  const int32_t dz = fix27(r * (p0[2] - p1[2]));
  const int32_t z = fix27(start[2]);
  const int32_t s = fix16(slope), sx = fix16(start[0]), sy = fix16(start[1]);
  const int32_t e = fix16(xMajor ? end[0] : end[1]);
  if (target->depth == 16)
    xMajor ? StepLineDepthX16(s, sx, sy, e, dz, z) : StepLineDepthY16(s, sx, sy, e, dz, z);
  else
    xMajor ? StepLineDepthX32(s, sx, sy, e, dz, z) : StepLineDepthY32(s, sx, sy, e, dz, z);
}

void CPB_LineScanner::DrawLineShaded(const float* p0In, const float* a0In, const float* p1In,
                                     const float* a1In) {
  float p0[3] = {p0In[0], p0In[1], p0In[2]}, p1[3] = {p1In[0], p1In[1], p1In[2]};
  float a0[3] = {a0In[0], a0In[1], a0In[2]}, a1[3] = {a1In[0], a1In[1], a1In[2]};
  if (pickMode) {
    PickLine(p0[0], p0[1], p0[2], p1[0], p1[1], p1[2]);
    return;
  }
  if (!finite3(p0) || !finite3(p1) || !ClipLineShaded(p0, p1, a0, a1, nullptr, nullptr)) {
    RestoreTexture();
    return;
  }
  if (target == nullptr || (target->depth != 16 && target->depth != 32)) {
    RestoreTexture();
    return;
  }
  const bool textured = texture != nullptr && texture->depth == 32;
  const float dx = p0[0] - p1[0], dy = p0[1] - p1[1];
  const bool xMajor = dx * dx > dy * dy;
  if ((xMajor ? dx : dy) == 0.0f) {
    RestoreTexture();
    return;
  }
  const float* ps = p0;
  const float* pe = p1;
  const float* as = a0;
  const float* ae = a1;
  if (xMajor ? p1[0] < p0[0] : p1[1] < p0[1]) {
    std::swap(ps, pe);
    std::swap(as, ae);
  }
  const int32_t axis = xMajor ? 0 : 1;
  const float r = 1.0f / (pe[axis] - ps[axis]);
  depthAccumulator = CPB_WrapAdd(depthBias, fix27(ps[2]));
  depthStep = fix27((pe[2] - ps[2]) * r);
  if (textured) {
    const float w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
    channel[0] = fix25((uOffset + as[0]) * w * uScale);
    channel[1] = fix25((vOffset + as[1]) * h * vScale);
    channelStep[0] = fix25((ae[0] - as[0]) * r * w * uScale);
    channelStep[1] = fix25((ae[1] - as[1]) * r * h * vScale);
    channel[2] = channelStep[2] = 0;
  } else {
    const float unit = 33554432.0f;
    for (int32_t c = 0; c < 3; ++c) {
      int32_t acc = CPB_RoundEven(as[c] * unit);
      channel[c] = acc < 0 ? 0 : acc > 0x1FFFFFF ? 0x1FFFFFF : acc;
      channelStep[c] = CPB_RoundEven((r * unit) * (ae[c] - as[c]));
    }
  }
  const float slope = xMajor ? dy / dx : dx / dy;
  if (antialias)
    SetUpAntialias(dx, dy, slope, xMajor, ps[axis], ps[1 - axis]);
  const int32_t s = fix16(slope), sx = fix16(ps[0]), sy = fix16(ps[1]);
  const int32_t e = fix16(pe[axis]);
  if (target->depth == 16)
    xMajor ? StepLineShadedX16(s, sx, sy, e) : StepLineShadedY16(s, sx, sy, e);
  else
    xMajor ? StepLineShadedX32(s, sx, sy, e) : StepLineShadedY32(s, sx, sy, e);
  RestoreTexture();
}

// ============================================================================================
// Point markers
// ============================================================================================

void CPB_LineScanner::DrawPointAt(float x, float y, float z) {
  if (pickMode) {
    PickPoint(x, y, z);
    return;
  }
  if (target == nullptr || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
    return;
  const int32_t ix = fix16(x) >> 16, iy = fix16(y) >> 16;
  if (ix < clipLeft + 2 || ix > clipRight - 3 || iy < clipTop + 2 || iy > clipBottom - 3)
    return;
  // A clip rectangle larger than the target never takes the marker outside it.
  if (ix < 2 || ix > target->width - 3 || iy < 2 || iy > target->height - 3)
    return;
  if (target->depth != 16 && target->depth != 32)
    return;
  const int32_t depth = CPB_WrapAdd(CPB_WrapAdd(depthBias, fix27(z)), 600);
  if (depthBuffer != nullptr) {
    bool passes = false;
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx)
        passes |= depth >= depthBuffer[static_cast<intptr_t>(iy + dy) * target->width + ix + dx];
    if (!passes)
      return;
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx)
        depthBuffer[static_cast<intptr_t>(iy + dy) * target->width + ix + dx] = depth;
  }
  static const int32_t kArms[4][2] = {{0, -2}, {0, 2}, {-2, 0}, {2, 0}};
  if (plotCallback != nullptr) {
    const uint8_t a = alphaTable[255];
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx)
        plotCallback(ix + dx, iy + dy, a, plotData);
    for (const auto& arm : kArms)
      plotCallback(ix + arm[0], iy + arm[1], a, plotData);
    return;
  }
  const bool deep = target->depth == 32;
  const uint32_t c = deep ? colour : Pack16(colour);
  auto put = [&](int32_t px, int32_t py, bool arm) {
    uint8_t* at = target->PixelAt(px, py);
    if (deep) {
      uint32_t p;
      std::memcpy(&p, at, 4);
      p = arm && antialias ? CPB_BlendPixel32(c, p, 64) : c;
      std::memcpy(at, &p, 4);
    } else {
      uint16_t p;
      std::memcpy(&p, at, 2);
      p = static_cast<uint16_t>(arm && antialias ? BlendPixel16Weighted(c, p, 8) : c);
      std::memcpy(at, &p, 2);
    }
  };
  for (int32_t dy = -1; dy <= 1; ++dy)
    for (int32_t dx = -1; dx <= 1; ++dx)
      put(ix + dx, iy + dy, false);
  put(ix, iy - 2, true);
  put(ix - 2, iy, true);
  put(ix + 2, iy, true);
  put(ix, iy + 2, true);
}

void CPB_LineScanner::DrawPoint3d(const float* p) {
  DrawPointAt(p[0], p[1], p[2]);
}

void CPB_LineScanner::DrawPoint3dIndexed(const float* positions, uint32_t index) {
  const float* p = at3(positions, index);
  DrawPointAt(p[0], p[1], p[2]);
}

void CPB_LineScanner::DrawPoint2d(float x, float y) {
  int32_t* kept = depthBuffer;
  depthBuffer = nullptr;
  DrawPointAt(x, y, 0.0f);
  depthBuffer = kept;
}

// ============================================================================================
// Indexed forms
// ============================================================================================

void CPB_LineScanner::DrawLineEnv(const float*, const float*, const float*, const float*,
                                  const float*, const float*) {}

void CPB_LineScanner::DrawLineEnvIndexedPairs(const float* positions, const float* colours,
                                              const float* coords, const uint32_t* pair0,
                                              const uint32_t* pair1, const uint32_t* pair2) {
  DrawLineEnv(at3(positions, pair0[0]), at3(colours, pair1[0]), at2(coords, pair2[0]),
              at3(positions, pair0[1]), at3(colours, pair1[1]), at2(coords, pair2[1]));
}

void CPB_LineScanner::DrawLineShadedUVIndexedPairs(const float* positions, const float* coords,
                                                   const uint32_t* pairA, const uint32_t* pairB) {
  // The attribute is read as three floats: the third is padding of the coordinate pair.
  const float* u0 = at2(coords, pairB[0]);
  const float* u1 = at2(coords, pairB[1]);
  const float a0[3] = {u0[0], u0[1], 0.0f}, a1[3] = {u1[0], u1[1], 0.0f};
  DrawLineShaded(at3(positions, pairA[0]), a0, at3(positions, pairA[1]), a1);
}

void CPB_LineScanner::DrawLineShadedIndexedPairs(const float* positions, const float* colours,
                                                 const uint32_t* pairA, const uint32_t* pairB) {
  DrawLineShaded(at3(positions, pairA[0]), at3(colours, pairB[0]), at3(positions, pairA[1]),
                 at3(colours, pairB[1]));
}

void CPB_LineScanner::DrawLineEnvIndexed(const float* positions, const float* colours,
                                         const float* coords, uint32_t i, uint32_t j) {
  DrawLineEnv(at3(positions, i), at3(colours, i), at2(coords, i), at3(positions, j),
              at3(colours, j), at2(coords, j));
}

void CPB_LineScanner::DrawLineShadedUVIndexed(const float* positions, const float* coords,
                                              uint32_t i, uint32_t j) {
  const uint32_t pair[2] = {i, j};
  DrawLineShadedUVIndexedPairs(positions, coords, pair, pair);
}

void CPB_LineScanner::DrawLineShadedIndexed(const float* positions, const float* colours,
                                            uint32_t i, uint32_t j) {
  DrawLineShaded(at3(positions, i), at3(colours, i), at3(positions, j), at3(colours, j));
}

void CPB_LineScanner::DrawLine3dIndexed(const float* positions, uint32_t i, uint32_t j) {
  DrawLine3d(at3(positions, i), at3(positions, j));
}
