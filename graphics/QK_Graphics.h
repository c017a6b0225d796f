#pragma once
// QK_Graphics: the software drawing context. It draws into an attached QK_PixelBuffer (owned by
// someone else) through a stack of 32 world-to-pixel matrices, with the current colour in every
// pixel form, a pen, smoothing (anti-aliased lines and edges), precise smoothing (exact coverage
// through Anti-Grain Geometry, 4-byte buffers), a clip rect and up to 8 mask levels. Every drawing
// operation is virtual so the OpenGL and program variants can replace them one by one.
//
// A drawing pass: SetPixelBuffer, view settings, BeginDraw, drawing, EndDraw. A context belongs
// to one thread at a time and takes no lock. Drawing while no pixels are attached does nothing.

#include "foundation/QK_Color.h"
#include "foundation/QK_Matrix.h"
#include "foundation/QK_PixelBuffer.h"
#include "foundation/QK_Point.h"
#include "foundation/QK_Rect.h"
#include "foundation/QK_Vector.h"

#include <cstdint>
#include <memory>
#include <vector>

class QK_BaseImage;
class QK_Font;
class QK_Raster;
struct QK_RasterPolygon;
struct QK_PixelLineSetup;
struct QK_PreciseRasterizer;

enum : int32_t {
  VIEW_MODE_PIXEL = 1,
  VIEW_MODE_VECTOR = 2,
};

// The open-shape flag: set by the stippled fill when a shape has a row with an odd number of
// crossings; never cleared by the context (users clear it before drawing and read it after). One
// flag per thread, since render workers draw concurrently.
bool& QK_OpenShapeFlag();

// Whether pixel lies within tolerance of reference in red, green and blue; with contiguous set an
// opaque pixel never matches, without it a transparent one never does.
bool QK_ColorWithinTolerance(rgb_color reference, rgb_color pixel, int32_t tolerance,
                             bool contiguous);

class QK_Graphics {
 public:
  QK_Graphics();
  explicit QK_Graphics(const QK_PixelBuffer& buffer);
  virtual ~QK_Graphics();
  QK_Graphics(const QK_Graphics&) = delete;
  QK_Graphics& operator=(const QK_Graphics&) = delete;

  // ---- state (5.101) ----------------------------------------------------------------------------
  // Attaches pixels; drops the mask buffer. -3 (nothing attached any more) for null or no data.
  virtual int32_t SetPixelBuffer(const QK_PixelBuffer* buffer);
  virtual void SetColorRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  virtual void SetColor(const rgb_color& colour);
  virtual void SetPenWidth(int32_t width);
  virtual void SetSmoothing(bool on);
  // Without pushed mask levels only bits 1 and 2 remain (0 becomes 1).
  virtual void SetMaskingMode(int32_t mode);
  virtual void BeginDraw();
  virtual void EndDraw();
  virtual void PushMask(bool full);
  virtual void PopMask();
  virtual void ClearMask();
  virtual void Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  // Fills the whole attached buffer, ignoring clip, masks and the current colour.
  virtual void ClearToColor(const rgb_color& colour);
  virtual void BeginShape();
  // Fills or masks the shape as the masking mode says; false when a row of an unclipped shape
  // holds an odd number of crossings.
  virtual bool EndShape();
  virtual void SelectionRect(QK_Rect rect, bool invertInside);
  virtual void DimRect(QK_Rect rect);
  virtual void DrawFatBezier(const QK_Vector2 curve[4], float w0, float w1, float t0, float t1);
  virtual bool FillPolygon(QK_RasterPolygon* polygon, bool alreadyTransformed);
  virtual void PixelLineTo(int32_t x, int32_t y);
  virtual void PixelLine(float x0, float y0, float x1, float y1);
  virtual void HorizontalLine(int32_t x0, int32_t x1, int32_t y);
  virtual void VerticalLine(int32_t y0, int32_t y1, int32_t x);
  virtual void AddShapeVertex(float x0, float y0, float x1, float y1, float t0, float t1);
  virtual void AddShapeBezier(const QK_Vector2 p[4]);
  virtual void DrawSegment(const QK_Vector2 p[4]);
  virtual void DrawFatSegment(const QK_Vector2 p[4], float w0, float w1, float t0, float t1);
  // Discs and markers; world points through the current matrix, sizes in pixels.
  virtual void FillQuadOval(const QK_Vector2 curve[4], float t, float diameter);
  virtual void FillDisc(const QK_Vector2& centre, float diameter);
  virtual void DrawMarker3D(float x, float y, float z);
  virtual void DrawMarker(float x, float y);
  virtual void DrawFatMarker3D(float x, float y, float z, float halfSize);
  virtual void DrawFatMarker(float x, float y, float halfSize);
  // Pictures at a world point, clipped to the clip rect. At a pixel scaling above 1 the unscaled
  // forms draw the picture that many times larger, from its high-resolution variant when linked.
  virtual void DrawImage(const QK_PixelBuffer& image, float x, float y);
  virtual void DrawImageScaled(const QK_PixelBuffer& image, float x, float y, float width,
                               float height, bool smooth);
  virtual void DrawImageAlpha(const QK_PixelBuffer& image, float x, float y, bool updateAlpha);
  virtual void DrawImageScaledAlpha(const QK_PixelBuffer& image, float x, float y, float width,
                                    float height, bool smooth, bool updateAlpha);
  // Text at the pen in the current font and colour. justification 0 ends the text at the pen,
  // 4 centres it, others start it there; vertical 3 puts the pen at the top of the text, 4 at
  // its middle, others on the baseline.
  virtual void DrawText(const char* text, int32_t justification, int32_t vertical);

  void SetBezierTolerance(float tolerance) { fCurveTolerance = tolerance; }
  // Rebuilds the precise rasteriser when on; frees it when off.
  void SetPreciseSmoothing(bool on);
  bool PreciseSmoothing() const { return fPreciseSmoothing; }
  // Colour, pen, font, clip, smoothing, masking mode, curve and jitter settings to their defaults.
  void ResetState();
  // Unless raw, (x, y) are view pixels. Outside the buffer reads pixel (0, 0); 24-bit: 0, 0, 0, 0.
  rgb_color GetPixel(int32_t x, int32_t y, bool raw) const;
  // out describes the part of the attached buffer inside rect (view pixels). 0, -3 or -4.
  [[nodiscard]] int32_t GetPixelBuffer(QK_PixelBuffer* out, QK_Rect rect) const;
  int32_t Width() const { return fBuffer.width; }
  int32_t Height() const { return fBuffer.height; }
  void MoveTo(float x, float y) { fPenX = x; fPenY = y; }
  const QK_PixelBuffer& PixelBuffer() const { return fBuffer; }
  const QK_PixelBuffer& ClipBuffer() const { return fClipBuffer; }
  const rgb_color& Color() const { return fColor; }
  int32_t PenWidth() const { return fPenWidth; }
  bool Smoothing() const { return fSmoothing; }
  int32_t MaskingMode() const { return fMaskingMode; }
  int32_t MaskLevels() const { return fMaskLevels; }
  const QK_Rect& ClipRect() const { return fClipRect; }
  // The colour in the form written to the attached buffer's pixels (1, 2 or 4 bytes).
  uint32_t ColorForm() const;

  // ---- transforms, view mapping, picking (5.103) ---------------------------------------------------
  void Push();
  void Pop();
  int32_t MatrixDepth() const { return fMatrixDepth; }
  QK_Matrix* CurrentTransform() const;  // caller owns
  const QK_Matrix& Matrix() const { return fMatrices[fMatrixDepth]; }
  void Translate(float x, float y);
  void Scale(float x, float y);
  void Rotate(float radians);
  void ApplyMatrix(const QK_Matrix& m);
  void ResetViewTransform();
  void SetViewMode(int32_t mode) { fViewMode = mode; }
  int32_t ViewMode() const { return fViewMode; }
  void SetViewOffset(float x, float y) { fViewOffset.Set(x, y); }
  QK_Vector2 ViewOffset() const { return fViewOffset; }
  void SetViewZoom(float zoom) { fViewZoom = zoom; }
  float ViewZoom() const { return fViewZoom; }
  void SetViewPixelScaling(float s) { fPixelScaling = fViewPixelScaling = static_cast<int32_t>(s); }
  int32_t ViewPixelScaling() const { return fPixelScaling; }
  void SetViewRotation(float radians) { fViewRotation = radians; }
  float ViewRotation() const { return fViewRotation; }
  bool AxisAligned() const { return fAxisAligned; }
  float CurrentScale(bool withoutZoom, const QK_Vector2& point = QK_Vector2()) const;
  void SetClipRect(const QK_Rect& worldRect);
  void ScreenToWorld(const QK_Point& view, QK_Vector2* world) const;
  void ScreenToWorld(const QK_Point& view, QK_Vector3* world) const;
  bool WorldToScreen(const QK_Vector2& world, QK_Point* view) const;
  bool WorldToScreen(const QK_Vector2& world, QK_Vector2* normalised) const;
  bool WorldToScreen(const QK_Vector2& world, QK_Point* view, float dx, float dy, float scale) const;
  void BeginPicking(const QK_Point& view, int32_t radius);
  bool Pick();
  bool IsFullWhite(const QK_Point& view) const;

  // ---- shapes (5.102) -----------------------------------------------------------------------------
  void AddLine(float x0, float y0, float x1, float y1, float t0 = -1.0f, float t1 = -1.0f);
  void AddBezier(const QK_Vector2 p[4]);

  // ---- lines and strokes (5.104) --------------------------------------------------------------------
  void DrawLine(float x0, float y0, float x1, float y1);
  void LineTo(float x, float y);
  void LineTo(int32_t x, int32_t y) { LineTo(static_cast<float>(x), static_cast<float>(y)); }
  void DrawFatLine(float width, float x0, float y0, float x1, float y1);
  void DrawFatLine2(float w0, float w1, float x0, float y0, float x1, float y1);
  void DrawBezier(const QK_Vector2 p[4]);
  void DrawScreenLine(float x0, float y0, float x1, float y1, float t0, float t1);
  void FatPixelLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  void FatSmoothLine(float x0, float y0, float x1, float y1);
  // The Gaussian-profile anti-aliased thin line (coverage blending).
  void DrawPixelLineAA(const QK_PixelLineSetup& setup);

  // ---- figures (5.105) -----------------------------------------------------------------------------
  void FrameRect(QK_Rect rect);
  void FillRect(QK_Rect rect);
  void DottedInvertHLine(int32_t x0, int32_t x1, int32_t y);
  void DottedInvertVLine(int32_t y0, int32_t y1, int32_t x);
  void FrameOval(QK_Rect rect);
  void FillOval(QK_Rect rect);
  void FrameCircle(const QK_Vector2& centre, float radius);
  void FillCircle(const QK_Vector2& centre, float radius);
  void AddCircle(const QK_Vector2& centre, float radius);
  void FrameCirclePixelRadius(const QK_Vector2& centre, int32_t radius);
  void FillCirclePixelRadius(const QK_Vector2& centre, int32_t radius);
  void FrameRoundedRect(QK_Rect rect, int32_t radius);
  void FillRoundedRect(QK_Rect rect, int32_t radius);

  // ---- images (5.116) -------------------------------------------------------------------------------
  void DrawImageOffsetAlpha(const QK_PixelBuffer& image, float x, float y, int32_t alphaOffset);
  void DrawImageMinAlpha(const QK_PixelBuffer& image, float x, float y);

  // ---- text (5.115) ----------------------------------------------------------------------------------
  // justification 5 wraps the text to the rect's width; 1 ends it at the right, 4 centres it.
  void DrawTextInRect(const char* text, QK_Rect rect, int32_t justification, int32_t vertical);
  // The text over a blurred dark halo of a radius and an opacity (0..255).
  void DrawHaloText(int32_t radius, int32_t opacity, const char* text, int32_t justification,
                    int32_t vertical);
  void DrawHaloTextInRect(int32_t radius, int32_t opacity, const char* text, QK_Rect rect,
                          int32_t justification, int32_t vertical);

  // ---- discs, markers, gradient rects and flood fills (5.114, 5.106) -------------------------------
  void DrawSquareMarker(float x, float y, float halfSize);
  void DrawDiamondMarker(float x, float y, float z, float halfDiagonal);
  // Fills rect (world) in opaque black, then recolours the black pixels inside it with the
  // gradient from first to second (rows when vertical, else columns). 4-byte buffers.
  void FillGradientRect(QK_Rect rect, int32_t radius, bool vertical, rgb_color first,
                        rgb_color second);
  // Paint-bucket fill from view point (x, y) with the current colour. 0 outside the buffer,
  // otherwise whether the region stayed clear of the side borders and the depth limit.
  int32_t FloodFill(int32_t x, int32_t y);
  // Marks through alpha the region around view point (x, y) whose colours lie within tolerance
  // (4-byte buffers). False outside the buffer or without memory for the boundary image.
  bool FloodFillSelection(int32_t x, int32_t y, int32_t tolerance, bool contiguous);
  // The recursive workers (buffer pixels, inside the buffer); the nesting depth is bounded by
  // fFillBudget. A fill colour equal to the target changes nothing and returns false.
  bool FloodFillRun(int32_t x, int32_t y, rgb_color reference);
  bool ToleranceFillRun(int32_t x, int32_t y, int32_t tolerance, rgb_color reference,
                        bool contiguous);

  // ---- fields other parts of the program set directly ---------------------------------------------
  QK_Font* fFont = nullptr;  // not owned
  float fCurveTolerance = 5.0f;
  int32_t fMaxCurveSteps = 128;
  bool fJitter = false;
  float fJitterAmplitude = 8.0f;
  float fJitterScale = 32.0f;
  int32_t fJitterSeed = 0;
  bool fJitterAlongCurve = false;
  QK_Vector2 fJitterCurve[4];
  bool fStartTangentFromCurve = false;
  bool fEndTangentFromCurve = false;
  bool fRoundStartCap = false;
  bool fRoundEndCap = false;
  bool fTrackBounds = false;
  float fBounds[4] = {0, 0, 0, 0};  // min x, min y, max x, max y in buffer pixels
  bool fOutlineCollectedCurves = false;
  bool fCollectCurvesInOpenGL = true;
  int32_t fFillBudget = 1024;
  bool fRecordBoundary = false;
  // The pixels just outside the last tolerance fill (255), 8-bit, the buffer's size.
  std::unique_ptr<QK_BaseImage> fBoundary;
  // Scratch picture of the halo text.
  std::unique_ptr<QK_BaseImage> fTextImage;

 protected:
  struct Crossing {
    int32_t centre, left, right;
  };
  struct CrossingRow {
    std::vector<Crossing> items;  // sorted by centre
  };
  struct CollectedCurve {
    uint8_t kind = 0;  // 0 a curve given to AddBezier, 1 a patterned edge
    QK_Vector2 points[4];
    QK_Vector2 jitter[4];
    const void* curve = nullptr;
    const void* profile = nullptr;
    int32_t repeat = 0;
    float start = 0.0f, end = 0.0f;
  };

  // The buffer pixel of world point (x, y), relative to the clip rect's corner; false behind the
  // eye.
  bool ImageOrigin(float x, float y, int32_t* px, int32_t* py) const;
  // Position and size of a scaled picture, relative to the clip rect's corner.
  bool ImageRect(float x, float y, float width, float height, int32_t* px, int32_t* py,
                 int32_t* pw, int32_t* ph) const;
  // The pen as a buffer pixel for text (vertical adjustment applied); false when nothing is drawn.
  bool TextPen(QK_Font* font, int32_t vertical, int32_t* x, int32_t* y) const;
  // Wrapped lines of text from the rect's top-left, the pen lowered by step for each line break.
  void DrawWrappedText(QK_Font* font, const char* text, const QK_Rect& rect, int32_t step);
  // Halo text at the already placed buffer pixel (x, y) (the baseline).
  void DrawHaloAt(QK_Font* font, int32_t radius, int32_t opacity, const char* text, int32_t x,
                  int32_t y);
  bool HasPixels() const { return fBuffer.data != nullptr && fBuffer.width > 0 && fBuffer.height > 0; }
  // p displaced by the jitter noise at curve parameter t (-1 for none).
  QK_Vector2 JitterOffset(const QK_Vector2& p, float t) const;
  void GrowBounds(float x, float y, float margin);
  int32_t CurveSteps(const QK_Vector2 p[4]) const;
  // The four control points multiplied by the current matrix; the result counts those with
  // w below 1e-6 (behind the eye).
  int32_t Homogeneous(const QK_Vector2 p[4], float P[4][4]) const;
  // Divides visible homogeneous points by w and grows the tracked bounds by each.
  void ProjectPoints(const float P[4][4], float margin, QK_Vector2 q[4]);
  // Orders the collected curves into chains: each followed by the one that starts (or, reversed,
  // ends) where it ends.
  void ChainCollectedCurves();
  // Chains the collected curves, stops collecting and replays them through AddBezier.
  void ChainAndReplayCurves();
  void FillShapeSolid();
  void FillShapeMasked();
  void FillShapeStippled();
  void WriteShapeToMask();
  void FillShapePrecise();
  // Calls span(x0, x1 exclusive, y) for every inside span, by the given crossing values.
  template <class F>
  void ForEachSpan(bool centres, F span);
  void WritePixelForm(uint8_t* p) const;
  void BlendPixel(uint8_t* p, uint8_t coverage) const;
  void Plot(int32_t x, int32_t y) { WritePixelForm(fBuffer.At(x, y)); }
  void Bresenham(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t stamp);
  // A rect of view pixels as buffer pixels (times the pixel scaling).
  QK_Rect ScaledViewRect(const QK_Rect& r) const;
  void CircleArcs(float cx, float cy, float rx, float ry, QK_Vector2 arcs[4][4]) const;
  // The arcs of a circle of a pixel radius around a projected world point; false behind the eye.
  bool PixelCircleArcs(const QK_Vector2& centre, int32_t radius, QK_Vector2 arcs[4][4]) const;

  QK_PixelBuffer fBuffer;
  QK_PixelBuffer fClipBuffer;
  rgb_color fColor{0, 0, 0, 255};
  uint8_t fColorIndex = 0;
  uint16_t fColor15 = 0;
  uint16_t fColor16 = 0;
  uint32_t fColor32 = 0xff000000u;
  int32_t fPenWidth = 1;
  QK_Rect fClipRect;
  bool fSmoothing = false;
  int32_t fMaskingMode = 1;
  bool fAxisAligned = true;
  int32_t fViewMode = VIEW_MODE_PIXEL;
  QK_Vector2 fViewOffset;
  float fViewZoom = 1.0f;
  int32_t fPixelScaling = 1;
  int32_t fViewPixelScaling = 1;
  float fViewRotation = 0.0f;
  int32_t fMatrixDepth = 0;
  QK_Matrix fMatrices[32];
  QK_Point fPickPoint;
  int32_t fPickSquare[4] = {0, 0, 0, 0};  // left, right, top, bottom
  uint32_t fPickValue = 0;
  int32_t fPixelPenX = 0, fPixelPenY = 0;
  float fPenX = 0.0f, fPenY = 0.0f;
  int32_t fShapeTop = 0, fShapeBottom = -1;
  std::vector<CrossingRow> fRows;
  bool fShapeClipped = false;
  int32_t fNearCount = 0;
  QK_Vector2 fNearPoints[32];
  std::vector<uint8_t> fMask;
  int32_t fMaskLevels = 0;
  uint8_t fMaskBit = 0, fMaskBitInverted = 0, fActiveMaskBits = 0;
  bool fPreciseSmoothing = false;
  std::unique_ptr<QK_Raster> fRaster;
  float fHalfWidth = 0.0f, fHalfHeight = 0.0f;
  bool fCollectingCurves = false;
  std::vector<CollectedCurve> fCurves;
  QK_Vector2 fLastPrecise{-1234.0f, -1234.0f};
  std::unique_ptr<QK_PreciseRasterizer> fPrecise;
};
