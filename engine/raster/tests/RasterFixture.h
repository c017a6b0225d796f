// Test helpers of the 2D rasteriser: owned targets, a fill raster set up on them, reading the
// coverage back through the alpha table, and the same shapes drawn by Cairo's image surface.
#pragma once

#include "engine/raster/2d/CPB_FillRaster.h"
#include "engine/raster/common/CPB_PixelBuffer.h"

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

struct Pt {
  float x, y;
};
using Polygon = std::vector<Pt>;

// A zeroed pixel block with its descriptor.
struct Target {
  std::vector<uint8_t> bytes;
  CPB_PixelBuffer buffer;
  Target(int32_t width, int32_t height, int32_t depth, bool topDown = true, uint32_t format = 0)
      : bytes(static_cast<size_t>(((width * depth / 8 + 3) & ~3) * height) + 4) {
    const int32_t rowBytes = (width * depth / 8 + 3) & ~3;
    buffer.Init(bytes.data(), rowBytes, width, height, depth, depth / 8, topDown, format);
  }
  uint8_t At8(int32_t x, int32_t y) const { return buffer.PixelAt(x, y)[0]; }
  uint16_t At16(int32_t x, int32_t y) const {
    uint16_t v;
    std::memcpy(&v, buffer.PixelAt(x, y), 2);
    return v;
  }
  uint32_t At32(int32_t x, int32_t y) const {
    uint32_t v;
    std::memcpy(&v, buffer.PixelAt(x, y), 4);
    return v;
  }
  void Fill32(uint32_t value) {
    for (int32_t y = 0; y < buffer.height; ++y)
      for (int32_t x = 0; x < buffer.width; ++x)
        std::memcpy(buffer.PixelAt(x, y), &value, 4);
  }
};

// A raster drawing into target over its whole area.
inline void attach(CPB_FillRaster* raster, const Target& target, float level) {
  raster->target = &target.buffer;
  raster->level = level;
  raster->clipLeft = raster->clipTop = 0;
  raster->clipRight = target.buffer.width;
  raster->clipBottom = target.buffer.height;
}

// Closed polygons, each edge from a vertex to the next.
inline bool fill(CPB_FillRaster* raster, const std::vector<Polygon>& polygons, int32_t hint = 8) {
  if (!raster->Begin(hint))
    return false;
  for (const Polygon& p : polygons)
    for (size_t i = 0; i < p.size(); ++i) {
      const Pt& a = p[i];
      const Pt& b = p[(i + 1) % p.size()];
      raster->AddEdge(a.x, a.y, b.x, b.y);
    }
  return raster->End();
}

// Coverage 0..1 of every pixel of an 8-bit target drawn at level 8, opacity 256, read back
// through the (strictly increasing) alpha table.
inline std::vector<double> coverage_of(const Target& target, const CoverageBuffer& coverage) {
  int count_of[256];
  for (int& c : count_of)
    c = -1;
  for (int n = 0; n <= 64; ++n)
    count_of[coverage.alpha[n]] = n;
  std::vector<double> out;
  for (int32_t y = 0; y < target.buffer.height; ++y)
    for (int32_t x = 0; x < target.buffer.width; ++x)
      out.push_back(count_of[target.At8(x, y)] / 64.0);
  return out;
}

// Cairo's A8 coverage of the same drawing, 0..1 per pixel.
template <typename Draw>
std::vector<double> cairo_coverage(int32_t width, int32_t height, Draw draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<double> out;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      out.push_back(data[y * stride + x] / 255.0);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return out;
}

inline void cairo_polygons(cairo_t* cr, const std::vector<Polygon>& polygons) {
  for (const Polygon& p : polygons) {
    cairo_move_to(cr, p[0].x, p[0].y);
    for (size_t i = 1; i < p.size(); ++i)
      cairo_line_to(cr, p[i].x, p[i].y);
    cairo_close_path(cr);
  }
}

// The number of pixels where the two coverages differ by more than tolerance, counting only
// pixels one of them sees as partly covered; and where one is full or empty and the other is
// not within 1/64 of it.
struct Agreement {
  int edgeMisses = 0;
  int interiorMisses = 0;
  int edgePixels = 0;
  double meanEdgeError = 0;
};

inline Agreement compare(const std::vector<double>& ours, const std::vector<double>& theirs,
                         double tolerance) {
  Agreement a;
  double sum = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    const double o = ours[i], t = theirs[i];
    const double diff = o > t ? o - t : t - o;
    if (t == 1.0 || t == 0.0) {
      // Inside or outside for Cairo's exact area: a sampled pixel agrees up to a sliver.
      if (diff > 1.0 / 64 + 1e-9 && (o == 0.0 || o == 1.0))
        ++a.interiorMisses;
      else if (diff > tolerance)
        ++a.edgeMisses;
    } else {
      ++a.edgePixels;
      sum += diff;
      if (diff > tolerance)
        ++a.edgeMisses;
    }
  }
  a.meanEdgeError = a.edgePixels ? sum / a.edgePixels : 0;
  return a;
}
