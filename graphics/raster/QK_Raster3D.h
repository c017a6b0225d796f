#pragma once
// QK_Raster3D: the polygon rasteriser for projected 3D geometry. It owns a depth buffer the size
// of its destination (16.16 depths, larger is nearer), clips homogeneous polygons against the
// planes z <= w, z >= -w, y <= w and y >= -w, divides by w, culls back faces on request, draws
// two-vertex records as depth-tested lines and fills spans with depth-tested kinds.

#include "graphics/raster/QK_Raster.h"

#include <vector>

// Extra fill kinds of the depth rasteriser.
enum : uint8_t {
  RASTER3D_BANDED = 4,
  RASTER3D_TEXTURE_SHADED = 7,
  RASTER3D_TEXTURE_BANDED = 8,
  RASTER3D_TEXTURE_MASKED = 9,
  RASTER3D_TEXTURE_BILINEAR_TESTED = 15,
  RASTER3D_PERSPECTIVE = 16,
  RASTER3D_PERSPECTIVE_BILINEAR = 17,
};

class QK_Raster3D : public QK_Raster {
 public:
  // The cleared (farthest) depth, -32760.0 in 16.16.
  static constexpr int32_t kFarDepth = static_cast<int32_t>(0x80080000u);

  QK_Raster3D() = default;
  ~QK_Raster3D() override = default;

  // Keeps the depth buffer when the size is unchanged; otherwise allocates one (cleared when
  // fClearOnAttach is set).
  void SetPixelBuffer(const QK_PixelBuffer& dest, const QK_Palette* palette) override;
  void SetColor(int32_t r, int32_t g, int32_t b) override;
  // Homogeneous vertices. True also for lines and clipped-away polygons; false for a culled
  // polygon or without a depth buffer.
  bool FillPolygon(QK_RasterPolygon* polygon) override;
  void FillSpan(int32_t row, const FixedEdge& left, const FixedEdge& right, uint8_t kind) override;

  void ClearDepth();
  // The stored depth of a pixel (16.16), or kFarDepth outside the buffer.
  int32_t DepthAt(int32_t x, int32_t y) const;
  // Sets the stored depth of a pixel; nothing outside the buffer.
  void SetDepthAt(int32_t x, int32_t y, int32_t depth);

  bool fClearOnAttach = true;
  bool fCullBackFaces = false;
  bool fFlipWinding = false;
  int32_t fLineWidth = 1;

 private:
  void DrawLine(const QK_RasterPolygon& p);
  // The mask decides: false when a mask is attached and its texel at (tx, ty) is dark.
  bool MaskAllows(int32_t tx, int32_t ty) const;

  int32_t fDepthWidth = 0, fDepthHeight = 0;
  std::vector<int32_t> fDepth;
  rgb_color fColor{255, 255, 255, 255};
};
