#pragma once
// QK_Graphics_OpenGL_Fixed: the drawing context that draws into the current fixed-function
// OpenGL context (a view's, or a QK_GLOffscreen) in view points: one unit per pixel, origin top
// left, y down. Every override runs the software operation while OpenGL mode is off, so one
// object serves as both. Masks use one stencil bit; shapes with holes go through the GLU
// tessellator (even-odd rule) after SetTessellation(true).

#include "graphics/QK_Graphics.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>

class QK_BaseImage;

class QK_Graphics_OpenGL_Fixed : public QK_Graphics {
public:
  QK_Graphics_OpenGL_Fixed();
  explicit QK_Graphics_OpenGL_Fixed(const QK_PixelBuffer& buffer);
  ~QK_Graphics_OpenGL_Fixed() override;

  bool OpenGLMode() const { return fOpenGLMode; }
  // Set by the owner while an OpenGL context is current, before BeginDraw.
  void SetOpenGLMode(bool on) { fOpenGLMode = on; }
  // Shapes filled through the tessellator (holes by the even-odd rule) instead of GL_POLYGON.
  void SetTessellation(bool on);

  void SetColor(const rgb_color& colour) override;
  void SetPenWidth(int32_t width) override;
  void SetSmoothing(bool on) override;
  void SetMaskingMode(int32_t mode) override;
  void BeginDraw() override;
  void PushMask(bool full) override;
  void PopMask() override;
  void ClearMask() override;
  void ClearToColor(const rgb_color& colour) override;
  void BeginShape() override;
  bool EndShape() override;
  void SelectionRect(QK_Rect rect, bool filled) override;
  void DimRect(QK_Rect rect) override;
  void DrawFatBezier(const QK_Vector2 curve[4], float w0, float w1, float t0, float t1) override;
  bool FillPolygon(QK_RasterPolygon* polygon, bool alreadyTransformed) override;
  void PixelLineTo(int32_t x, int32_t y) override;
  void PixelLine(float x0, float y0, float x1, float y1) override;
  void HorizontalLine(int32_t x0, int32_t x1, int32_t y) override;
  void VerticalLine(int32_t y0, int32_t y1, int32_t x) override;
  void AddShapeVertex(float x0, float y0, float x1, float y1, float t0, float t1) override;
  void DrawSegment(const QK_Vector2 p[4]) override;
  void DrawFatSegment(const QK_Vector2 p[4], float w0, float w1, float t0, float t1) override;
  void DrawMarker3D(float x, float y, float z) override;
  void DrawMarker(float x, float y) override;
  void DrawFatMarker3D(float x, float y, float z, float halfSize) override;
  void DrawFatMarker(float x, float y, float halfSize) override;
  void DrawImage(const QK_PixelBuffer& image, float x, float y) override;
  void DrawImageScaled(const QK_PixelBuffer& image, float x, float y, float width, float height,
                       bool smooth) override;
  void DrawImageAlpha(const QK_PixelBuffer& image, float x, float y, bool updateAlpha) override;
  void DrawImageScaledAlpha(const QK_PixelBuffer& image, float x, float y, float width,
                            float height, bool smooth, bool updateAlpha) override;
  void DrawText(const char* text, int32_t justification, int32_t vertical) override;

protected:
  // With tessellation on: closes the current contour and opens the next.
  void NextContour();
  bool Tessellating() const { return fOpenGLMode && fTessellation && fTess; }

private:
  // Applies the stored masking mode to the colour mask and the stencil state.
  void ApplyMaskingMode();
  void SetStipple(bool on);
  // glDrawPixels of a 4-byte buffer at a raster position and zoom.
  void DrawPixels(const QK_PixelBuffer& image, int32_t x, int32_t y, float zoomX, float zoomY,
                  bool blend);
  // The picture stretched to width x height at (x, y), placed as the scaled image slots place it.
  void DrawScaledPixels(const QK_PixelBuffer& image, float x, float y, float width, float height,
                        bool blend);

  bool fOpenGLMode = false;
  bool fTessellation = false;
  std::unique_ptr<QK_BaseImage> fGLTextImage;
  void* fTess = nullptr;  // GLUtesselator
  // Vertices handed to GLU: a deque keeps every address stable while it grows, and it lives
  // until the shape ends, so no shape size makes GLU read a reused slot.
  std::deque<std::array<double, 3>> fVertices;
  bool fInShape = false;
};
