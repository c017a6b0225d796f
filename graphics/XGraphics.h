#pragma once
// XGraphics: the drawing context the program draws with. Over the OpenGL context it adds a
// source image that textured polygons are filled from (with opacity, tint, stippling and masks),
// a brush image set with smaller levels, a depth rasteriser for 3D drawing with a depth probe for
// picking, the canvas grid and layer-origin arrows, and a random generator for brush strokes.

#include "graphics/QK_Graphics_OpenGL_Fixed.h"

#include "foundation/QK_Random.h"

#include <cstdint>
#include <memory>
#include <vector>

class QK_BaseImage;
class QK_Raster3D;
class XTextureRaster;

// A brush picture with its smaller levels: level 0 full size, each further one smaller. Not
// owned by the context.
struct XBrushImageSet {
  int32_t count = 0;
  QK_BaseImage* images = nullptr;
};

// The canvas grid's style: 0 square, 1 polar, 2 isometric.
extern int32_t QK_GridStyle;

class XGraphics : public QK_Graphics_OpenGL_Fixed {
public:
  XGraphics();
  explicit XGraphics(const QK_PixelBuffer& buffer);
  ~XGraphics() override;

  int32_t SetPixelBuffer(const QK_PixelBuffer* buffer) override;
  void BeginDraw() override;
  bool EndShape() override;
  // Fills from the source image (kinds 12 cut-out and 14 textured blend) by the masking mode.
  bool FillPolygon(QK_RasterPolygon* polygon, bool alreadyTransformed) override;
  // The floating-point fill of brush stamps: normalised coordinates, the brush level chosen by
  // the stamp's size; draws for the modes with the value-1 bit, 2, and 12, never touching masks.
  bool ScanPolygon(QK_RasterPolygon* polygon);

  // Attaches (null: detaches) the image textured fills read; not owned.
  void SetSourcePixels(const QK_PixelBuffer* buffer);
  const QK_PixelBuffer& Source() const { return fSource; }
  void SetBrushImageSet(const XBrushImageSet* set) { fBrushSet = set; }
  // The depth rasteriser, attached to the context's pixels; created on first call.
  QK_Raster3D* Get3DRaster();
  // Maps the current drawing coordinates to the raster polygon's normalised coordinates.
  QK_Matrix& Get3DMatrix(QK_Matrix* out, bool withView) const;
  // Places the depth probe: a square of the radius around a buffer pixel.
  void SetDepthProbe(const QK_Point& point, int32_t radius);
  // Whether anything drawn changed a depth in the probe square since the last call.
  bool DepthProbeChanged();
  // Whether the current matrix reverses orientation in pixel space.
  bool IsMirrored() const;
  void SeedStrokeRandom(uint32_t seed) { fRandom.Seed(seed); }
  QK_Random& StrokeRandom() { return fRandom; }
  void DrawOriginArrows(float x, float y);
  void DrawGrid(float spacing);

  bool fFloatStamps = false;
  bool fDirectCompositing = false;
  int32_t fWrapMode = 0;  // 0 clamp, 2 transparent outside the source
  bool fTint = false;
  rgb_color fTintColor{255, 255, 255, 255};
  // Kept by the vector layer's SWF export while it exports a frame; not owned.
  void* fExportMovie = nullptr;
  int32_t fExportDepth = 0;
  std::vector<void*> fExportObjects;

private:
  friend class XTextureRaster;
  bool FillSoftware(QK_RasterPolygon* polygon, bool floating);

  QK_PixelBuffer fSource;
  std::vector<uint8_t*> fSourceRows;
  const XBrushImageSet* fBrushSet = nullptr;
  float fXHalfWidth = 0.0f, fXHalfHeight = 0.0f;
  std::unique_ptr<QK_Raster3D> fRaster3D;
  std::unique_ptr<XTextureRaster> fTextureRaster;
  QK_Point fProbePoint;
  int32_t fProbeSquare[4] = {0, 0, 0, 0};  // left, right, top, bottom
  int32_t fProbeDepth = 0;
  QK_Random fRandom;
};
