#include "engine/raster/scan/CPB_ScannerShaded.h"

#include "engine/raster/common/CPB_FixedPoint.h"
#include "engine/raster/scan/CPB_GouraudSpans.h"
#include "engine/raster/scan/CPB_SpanFrame_p.h"

#include <cmath>

namespace {

// The plane of a value q over the triangle: its x and y gradients from q0 − q2 and q1 − q2.
struct Plane {
  float inv;
  float x02, x12, y02, y12;
  Plane(const float* p0, const float* p1, const float* p2)
      : x02(p0[0] - p2[0]), x12(p1[0] - p2[0]), y02(p0[1] - p2[1]), y12(p1[1] - p2[1]) {
    const float d = x12 * y02 - y12 * x02;
    inv = d == 0.0f ? 0.0f : static_cast<float>(1.0 / static_cast<double>(d));
  }
  float Ddx(float q02, float q12) const { return (q12 * y02 - q02 * y12) * inv; }
  float Ddy(float q02, float q12) const { return (q02 * x12 - q12 * x02) * inv; }
};

// The offsets of the reference pixel centre from the first vertex: J in y, K in x.
void reference_offsets(const CPB_Scanner& s, const float* p0, float* j, float* k) {
  *j = static_cast<float>(s.refY) + 0.5f - p0[1];
  *k = static_cast<float>(s.refX) + 0.5f - p0[0];
}

// A float channel kept inside a byte (0 .. 255/256); NaN counts as 0.
float channel_in_range(float c) {
  if (!(c > 0.0f))
    return 0.0f;
  return c < 0.99609375f ? c : 0.99609375f;
}

const uint32_t* at_index(const uint32_t* indices, const uint32_t* fallback, uint32_t i) {
  return indices != nullptr ? indices + i : fallback + i;
}

// The ramp entry of a 25-bit intensity, clamped to the 512 entries.
int32_t ramp_index(int32_t intensity) {
  const int32_t i = intensity >> 16;
  return i < 0 ? 0 : i > 511 ? 511 : i;
}

// Intensity and depth at the row's first pixel, then stepped per pixel.
template <typename Pixel>
int32_t intensity_band(CPB_ScannerIntensity* s, uint32_t a, uint32_t b, int32_t first,
                       int32_t end, Pixel pixel) {
  const int32_t width = s->target.width;
  const int32_t rows = s->target.height;
  return CPB_WalkBand<2048>(s, a, b, first, end, [&](int32_t y, int32_t xl, int32_t xr) {
    if (xl < 0)
      xl = 0;
    if (xr > width)
      xr = width;
    if (xl >= xr || static_cast<uint32_t>(y) >= static_cast<uint32_t>(rows))
      return true;
    int32_t intensity = CPB_WrapAdd(
        CPB_WrapAdd(CPB_WrapMul(s->dIdx, xl - s->refX), CPB_WrapMul(s->dIdy, y - s->refY)), s->refI);
    int32_t z = CPB_PlaneAt(s, CPB_WrapAdd(s->refZ, s->zBias), s->gradI[kCPB_DzDx],
                            s->gradI[kCPB_DzDy], xl, y);
    uint8_t* row = s->target.Row(y);
    int32_t* depths = s->depthBuffer != nullptr ? s->depthBuffer + static_cast<intptr_t>(y) * width
                                                : nullptr;
    for (int32_t x = xl; x < xr; ++x) {
      pixel(row, depths, x, intensity, z);
      intensity = CPB_WrapAdd(intensity, s->dIdx);
      z = CPB_WrapAdd(z, s->gradI[kCPB_DzDx]);
    }
    return true;
  });
}

template <int Bits, bool Depth>
int32_t intensity_span(CPB_Scanner* scanner, uint32_t a, uint32_t b, int32_t first, int32_t end) {
  auto* s = static_cast<CPB_ScannerIntensity*>(scanner);
  // Without its ramp (or a depth buffer it expects) the routine only steps the edges.
  const bool ready = (Bits == 32 ? s->ramp32 != nullptr : s->ramp16 != nullptr) &&
                     (!Depth || s->depthBuffer != nullptr);
  if (!ready)
    return CPB_WalkBand<2048>(s, a, b, first, end, [](int32_t, int32_t, int32_t) { return true; });
  return intensity_band(s, a, b, first, end,
                        [s](uint8_t* row, int32_t* depths, int32_t x, int32_t i, int32_t z) {
                          if (Depth) {
                            if (depths[x] >= z)
                              return;
                            depths[x] = z;
                          }
                          if (Bits == 32)
                            CPB_SpanPixel<32>::Write(row, x, s->ramp32[ramp_index(i)]);
                          else
                            CPB_SpanPixel<16>::Write(row, x, s->ramp16[ramp_index(i)]);
                        });
}

}  // namespace

int32_t CPB_IntensitySpan16(CPB_Scanner* s, uint32_t a, uint32_t b, int32_t first, int32_t end) {
  return intensity_span<16, false>(s, a, b, first, end);
}
int32_t CPB_IntensitySpan32(CPB_Scanner* s, uint32_t a, uint32_t b, int32_t first, int32_t end) {
  return intensity_span<32, false>(s, a, b, first, end);
}
int32_t CPB_IntensitySpan16Z(CPB_Scanner* s, uint32_t a, uint32_t b, int32_t first, int32_t end) {
  return intensity_span<16, true>(s, a, b, first, end);
}
int32_t CPB_IntensitySpan32Z(CPB_Scanner* s, uint32_t a, uint32_t b, int32_t first, int32_t end) {
  return intensity_span<32, true>(s, a, b, first, end);
}

// ============================================================================================
// CPB_ScannerGouraud
// ============================================================================================

CPB_ScannerGouraud::CPB_ScannerGouraud() {
  SetBumpScale(1.0f);
}

CPB_ScannerGouraud::~CPB_ScannerGouraud() = default;

void CPB_ScannerGouraud::SelectSpanRoutine() {
  if (hook != nullptr && hook(this) != 0)
    return;
  spanRoutine = CPB_ChooseGouraudSpan(target.depth, static_cast<uint32_t>(opacity), renderFlags,
                                      depthBuffer);
}

void CPB_ScannerGouraud::SetTexture(const CPB_PixelBuffer* buffer, bool second) {
  (second ? texture2 : texture) = buffer;
  UpdateTextureScale();
}

void CPB_ScannerGouraud::UpdateTextureScale() {
  const CPB_PixelBuffer* t = texture != nullptr ? texture : texture2;
  if (t == nullptr)
    return;
  maskU = baseMaskU = static_cast<uint32_t>(t->width - 1);
  maskV = baseMaskV = static_cast<uint32_t>(t->height - 1);
  texelScaleU = static_cast<float>(t->width) * repeatU / 256.0f;
  texelScaleV = static_cast<float>(t->height) * repeatV / 256.0f;
}

void CPB_ScannerGouraud::SetBumpScale(float scale) {
  const float scaled = scale * 1024.0f;
  const int32_t k = scaled > -2.1e9f && scaled < 2.1e9f ? static_cast<int32_t>(scaled) : 0;
  for (int32_t i = 0; i < 16; ++i)
    bumpOffsets[i] = static_cast<int8_t>(static_cast<uint8_t>(CPB_WrapMul(i - 7, k) >> 8));
}

void CPB_ScannerGouraud::SetupGradients(const float* p0, const float* p1, const float* p2,
                                        const float* c0, const float* c1, const float* c2) {
  SetupDepthPlane(p0, p1, p2);
  const Plane plane(p0, p1, p2);
  float j, k;
  reference_offsets(*this, p0, &j, &k);
  int32_t* refs[3] = {&refR, &refG, &refB};
  for (int32_t c = 0; c < 3; ++c) {
    const float q0 = channel_in_range(c0[c]), q1 = channel_in_range(c1[c]),
                q2 = channel_in_range(c2[c]);
    const float ddx = plane.Ddx(q0 - q2, q1 - q2), ddy = plane.Ddy(q0 - q2, q1 - q2);
    gradF[kCPB_DrDx + c] = ddx;
    gradF[kCPB_DrDy + c] = ddy;
    gradI[kCPB_DrDx + c] = CPB_ToFixed(ddx, 25);
    gradI[kCPB_DrDy + c] = CPB_ToFixed(ddy, 25);
    *refs[c] = CPB_ToFixed(j * ddy + q0 + k * ddx, 25);
  }
}

void CPB_ScannerGouraud::SetupGradientsPacked(const float* p0, const float* p1, const float* p2,
                                              uint32_t c0, uint32_t c1, uint32_t c2) {
  SetupDepthPlane(p0, p1, p2);
  const Plane plane(p0, p1, p2);
  const int32_t* clamp = ChannelClampTable();
  const float* steps = StepTable();
  float j, k;
  reference_offsets(*this, p0, &j, &k);
  int32_t* refs[3] = {&refR, &refG, &refB};
  for (int32_t c = 0; c < 3; ++c) {
    const int32_t shift = 16 - 8 * c;
    const int32_t b0 = clamp[(c0 >> shift) & 0xFF], b1 = clamp[(c1 >> shift) & 0xFF],
                  b2 = clamp[(c2 >> shift) & 0xFF];
    const float q02 = steps[b0 - b2], q12 = steps[b1 - b2];
    const float ddx = plane.Ddx(q02, q12), ddy = plane.Ddy(q02, q12);
    gradF[kCPB_DrDx + c] = ddx;
    gradF[kCPB_DrDy + c] = ddy;
    gradI[kCPB_DrDx + c] = CPB_ToFixed(ddx, 25);
    gradI[kCPB_DrDy + c] = CPB_ToFixed(ddy, 25);
    *refs[c] = CPB_WrapAdd(b0 << 17, CPB_ToFixed(j * ddy + k * ddx, 25));
  }
}

void CPB_ScannerGouraud::FillTriangleGouraudPacked(const float* points, const uint32_t* colours,
                                                   const uint32_t* indices, uint32_t count) {
  const uint32_t n = SetupEdges(points, indices, count);
  if (n < 2)
    return;
  const uint32_t i2 = indices[count > 2 ? 2 : 1];
  SetupGradientsPacked(points + static_cast<size_t>(indices[0]) * 3,
                       points + static_cast<size_t>(indices[1]) * 3,
                       points + static_cast<size_t>(i2) * 3, colours[indices[0]],
                       colours[indices[1]], colours[i2]);
  ScanWithRoutine(n);
}

void CPB_ScannerGouraud::FillTriangleGouraud(const float* points, const float* colours,
                                             const uint32_t* indices,
                                             const uint32_t* colourIndices, uint32_t count) {
  const uint32_t n = SetupEdges(points, indices, count);
  if (n < 2)
    return;
  const uint32_t third = count > 2 ? 2 : 1;
  auto colour = [&](uint32_t i) {
    return colours + static_cast<size_t>(*at_index(colourIndices, indices, i)) * 3;
  };
  SetupGradients(points + static_cast<size_t>(indices[0]) * 3,
                 points + static_cast<size_t>(indices[1]) * 3,
                 points + static_cast<size_t>(indices[third]) * 3, colour(0), colour(1),
                 colour(third));
  ScanWithRoutine(n);
}

void CPB_ScannerGouraud::FillPolygonGouraud(const float* points, const float* colours,
                                            const uint32_t* indices,
                                            const uint32_t* colourIndices, uint32_t count) {
  if (count < 3)
    return;
  FillTriangleGouraud(points, colours, indices, colourIndices, 3);
  for (uint32_t k = 3; k < count; ++k) {
    const uint32_t fan[3] = {indices[0], indices[k - 1], indices[k]};
    const uint32_t* colourSource = colourIndices != nullptr ? colourIndices : indices;
    const uint32_t colourFan[3] = {colourSource[0], colourSource[k - 1], colourSource[k]};
    FillTriangleGouraud(points, colours, fan, colourFan, 3);
  }
}

// ============================================================================================
// CPB_ScannerIntensity
// ============================================================================================

CPB_ScannerIntensity::CPB_ScannerIntensity() = default;
CPB_ScannerIntensity::~CPB_ScannerIntensity() = default;

void CPB_ScannerIntensity::SelectSpanRoutine() {
  if (hook != nullptr && hook(this) != 0)
    return;
  const bool z = depthBuffer != nullptr;
  switch (target.depth) {
    case 16:
      spanRoutine = z ? &CPB_IntensitySpan16Z : &CPB_IntensitySpan16;
      break;
    case 32:
      spanRoutine = z ? &CPB_IntensitySpan32Z : &CPB_IntensitySpan32;
      break;
    default:
      spanRoutine = &CPB_EmptySpan;
      break;
  }
}

int32_t CPB_ScannerIntensity::DrawSpans(uint32_t a, uint32_t b, int32_t firstRow,
                                        int32_t endRow) {
  const bool z = depthBuffer != nullptr;
  switch (target.depth) {
    case 16:
      return z ? CPB_IntensitySpan16Z(this, a, b, firstRow, endRow)
               : CPB_IntensitySpan16(this, a, b, firstRow, endRow);
    case 32:
      return z ? CPB_IntensitySpan32Z(this, a, b, firstRow, endRow)
               : CPB_IntensitySpan32(this, a, b, firstRow, endRow);
    default:
      return CPB_WalkBand<2048>(this, a, b, firstRow, endRow,
                                [](int32_t, int32_t, int32_t) { return true; });
  }
}

void CPB_ScannerIntensity::SetupGradients(const float* p0, const float* p1, const float* p2,
                                          float i0, float i1, float i2) {
  SetupDepthPlane(p0, p1, p2);
  const Plane plane(p0, p1, p2);
  dIdxF = plane.Ddx(i0 - i2, i1 - i2);
  dIdyF = plane.Ddy(i0 - i2, i1 - i2);
  dIdx = CPB_ToFixed(dIdxF, 25);
  dIdy = CPB_ToFixed(dIdyF, 25);
}

void CPB_ScannerIntensity::SetupOrigin(const float* p0, float i0) {
  refX = CPB_RoundToInt(p0[0]);
  refY = CPB_RoundToInt(p0[1]);
  float j, k;
  reference_offsets(*this, p0, &j, &k);
  refZ = CPB_ToFixed(j * gradF[kCPB_DzDy] + p0[2] + k * gradF[kCPB_DzDx], 27);
  refI = CPB_ToFixed(j * dIdyF + i0 + k * dIdxF, 25);
}

void CPB_ScannerIntensity::FillTriangleIntensity(const float* points, const float* intensities,
                                                 const uint32_t* indices,
                                                 const uint32_t* intensityIndices,
                                                 uint32_t count) {
  const uint32_t n = SetupEdges(points, indices, count);
  if (n < 2)
    return;
  const uint32_t third = count > 2 ? 2 : 1;
  auto intensity = [&](uint32_t i) { return intensities[*at_index(intensityIndices, indices, i)]; };
  const float* p0 = points + static_cast<size_t>(indices[0]) * 3;
  SetupGradients(p0, points + static_cast<size_t>(indices[1]) * 3,
                 points + static_cast<size_t>(indices[third]) * 3, intensity(0), intensity(1),
                 intensity(third));
  SetupOrigin(p0, intensity(0));
  Scan(n);
}

void CPB_ScannerIntensity::FillPolygonIntensity(const float* points, const float* intensities,
                                                const uint32_t* indices,
                                                const uint32_t* intensityIndices,
                                                uint32_t count) {
  if (count < 3)
    return;
  FillTriangleIntensity(points, intensities, indices, intensityIndices, 3);
  const uint32_t* source = intensityIndices != nullptr ? intensityIndices : indices;
  for (uint32_t k = 3; k < count; ++k) {
    const uint32_t fan[3] = {indices[0], indices[k - 1], indices[k]};
    const uint32_t fanIntensity[3] = {source[0], source[k - 1], source[k]};
    FillTriangleIntensity(points, intensities, fan, fanIntensity, 3);
  }
}

// ============================================================================================
// CPB_ScannerSketch
// ============================================================================================

CPB_ScannerSketch::CPB_ScannerSketch() = default;
CPB_ScannerSketch::~CPB_ScannerSketch() = default;

void CPB_ScannerSketch::SelectSpanRoutine() {
  CPB_ScannerIntensity::SelectSpanRoutine();
}

int32_t CPB_ScannerSketch::DrawSpans(uint32_t a, uint32_t b, int32_t firstRow, int32_t endRow) {
  const int32_t bits = target.depth;
  if (depthBuffer == nullptr || (bits != 16 && bits != 32))
    return CPB_WalkBand<2048>(this, a, b, firstRow, endRow,
                              [](int32_t, int32_t, int32_t) { return true; });
  const uint32_t white = bits == 32 ? 0xFFFFFFu : 0x7FFFu;
  return intensity_band(this, a, b, firstRow, endRow,
                        [&](uint8_t* row, int32_t* depths, int32_t x, int32_t i, int32_t z) {
                          if (depths[x] >= z)
                            return;
                          depths[x] = z;
                          const int32_t k = i >> 22;
                          const uint32_t c =
                              k == 0 || k == 1   ? static_cast<uint32_t>(colourA)
                              : k == 2 || k == 3 ? static_cast<uint32_t>(colourB)
                              : i < 0x1900000    ? static_cast<uint32_t>(colourC)
                                                 : white;
                          if (bits == 32)
                            CPB_SpanPixel<32>::Write(row, x, c);
                          else
                            CPB_SpanPixel<16>::Write(row, x, c);
                        });
}
