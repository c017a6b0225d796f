// CPB_Context2d - the software 2D drawing context: an owner of the path store, the polygon fill
// raster, the stroke outliner and the hairline scanner, drawing into a caller's pixel buffer of
// 8, 16 or 32 bits (or one it owns after SetSize). See IPB_Context2d for the operations.
// Split by concern: CPB_Context2d.cpp (state, settings, rectangle fill, clip, mask),
// _path.cpp (path building and shapes), _fill.cpp (point preparation, curves, filling),
// _stroke.cpp (strokes and hairlines), _transform.cpp (transforms, pattern, perspective).
#pragma once

#include <cstdint>

#include "engine/raster/2d/CPB_FillRaster.h"
#include "engine/raster/2d/CPB_LineScanner.h"
#include "engine/raster/2d/CPB_PathConstructor.h"
#include "engine/raster/2d/CPB_Stroker.h"
#include "engine/raster/2d/IPB_Context2d.h"
#include "engine/raster/common/CPB_Array.h"
#include "engine/raster/common/ICPB_Counted.h"

// The end point and sub-path start a run walk ends with.
struct CPB_RunEnds {
  float p[2];
  float s[2];
};

class CPB_Context2d : public IPB_Context2d {
 public:
  // Valid (IsValid) when the segment-count reservation succeeded.
  CPB_Context2d();
  CPB_Context2d(const CPB_Context2d&) = delete;
  CPB_Context2d& operator=(const CPB_Context2d&) = delete;
  // Allocated from the rasteriser's counted memory.
  static void* operator new(size_t bytes);
  static void operator delete(void* block);

  ~CPB_Context2d() override;
  int32_t AddRef() override;
  int32_t Release() override;
  int32_t GetRefCount() override;
  bool BeginDraw() override;
  void EndDraw() override;
  SoftDC* GetDC() override;
  void ReleaseDC() override;
  float* GetColor() override;
  void SetColor(const float* rgb) override;
  void FillRect(const CPB_Rect* rect) override;
  bool SetBitmap(const CPB_PixelBuffer* buffer) override;
  bool SetSize(uint32_t width, uint32_t height, int32_t depth) override;
  void FreeOffscreen() override;
  CPB_PixelBuffer* GetBitmap() override;
  CPB_Offscreen* GetOffscreen() override;
  bool UsesExternalSurface() override;
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  int32_t GetDepth() override;
  CPB_Rect* GetBounds(CPB_Rect* out) override;
  bool IsDrawDibMode() override;
  bool SetDrawDibMode(bool on) override;
  void SetOrigin(int32_t x, int32_t y) override;
  bool Present(SoftDC* surface) override;
  bool PresentToWindow(void* window, bool centred) override;
  void OnAntialiasChanged(bool on) override;
  void SetPatternSmoothing(int32_t smoothing) override;
  void SetAntialias(int32_t level) override;
  void SetOpacity(uint32_t opacity) override;
  void SetBlendCallback(CPB_BlendCallback callback) override;
  void SetSnapToPixels(uint8_t on) override;
  void SetAliasedOnly(uint8_t on) override;
  void SetScaleWidth(uint8_t on) override;
  int32_t GetAntialias() override;
  int32_t GetPatternSmoothing() override;
  int32_t GetOpacity() override;
  CPB_BlendCallback GetBlendCallback() override;
  uint8_t GetSnapToPixels() override;
  uint8_t GetAliasedOnly() override;
  uint8_t GetScaleWidth() override;
  void SetPenHalfWidth(float halfWidth) override;
  void SetLineJoin(int32_t join) override;
  void SetLineCap(int32_t cap) override;
  void SetEvenOdd(int32_t evenOdd) override;
  void SetFillColor(const float* rgb) override;
  void SetFillColorRGB(uint32_t rgb) override;
  void SetStrokeColor(const float* rgb) override;
  void SetStrokeColorRGB(uint32_t rgb) override;
  float GetPenHalfWidth() override;
  int32_t GetLineJoin() override;
  int32_t GetLineCap() override;
  int32_t GetEvenOdd() override;
  float* GetFillColor() override;
  float* GetStrokeColor() override;
  void SetClipRect(const CPB_Rect& rect) override;
  void SetClip(const CPB_Rect* rect) override;
  bool SetMask(const CPB_PixelBuffer* mask) override;
  CPB_Rect* GetClipRect(CPB_Rect* out) override;
  CPB_PixelBuffer* GetMask() override;
  bool AddPoint(const float* point, uint8_t kind) override;
  bool AddPointMerged(const float* point, uint8_t kind) override;
  uint32_t GetPointCount() override;
  bool SetPointCount(int32_t count) override;
  void GetPoints3(float* out) override;
  void GetPoints2(float* out) override;
  void GetKinds(uint8_t* out) override;
  float* PointData() override;
  uint8_t* KindData() override;
  bool NewPath() override;
  bool MoveTo3(const float* point) override;
  bool MoveTo2(const float* pair) override;
  bool MoveTo(float x, float y) override;
  bool LineTo3(const float* point) override;
  bool LineTo2(const float* pair) override;
  bool LineTo(float x, float y) override;
  bool CubicTo3(const float* c1, const float* c2, const float* end) override;
  bool QuadTo3(const float* control, const float* end) override;
  bool CubicTo2(const float* c1, const float* c2, const float* end) override;
  bool QuadTo2(const float* control, const float* end) override;
  bool CubicTo(float x1, float y1, float x2, float y2, float x3, float y3) override;
  bool QuadTo(float x1, float y1, float x2, float y2) override;
  bool ClosePath() override;
  bool AddWidth(float value) override;
  bool Rectangle(float x0, float y0, float x1, float y1, int32_t mode) override;
  bool RectangleInt(const CPB_Rect* rect, int32_t mode) override;
  bool RoundRect(float x0, float y0, float x1, float y1, float radius, int32_t mode) override;
  bool RoundRectInt(const CPB_Rect* rect, float radius, int32_t mode) override;
  bool Ellipse(float x0, float y0, float x1, float y1, int32_t mode) override;
  bool EllipseInt(const CPB_Rect* rect, int32_t mode) override;
  bool EllipseAt(float cx, float cy, float rx, float ry, int32_t mode) override;
  void FillPoints(uint32_t count, const float* points, int32_t stride,
                          const uint8_t* kinds) override;
  void Fill3(uint32_t count, const float* points, const uint8_t* kinds) override;
  void Fill2(uint32_t count, const float* points, const uint8_t* kinds) override;
  void StrokePoints(uint32_t count, const float* points, int32_t stride,
                            const uint8_t* kinds) override;
  void Stroke3(uint32_t count, const float* points, const uint8_t* kinds) override;
  void Stroke2(uint32_t count, const float* points, const uint8_t* kinds) override;
  void DrawLinesPoints(uint32_t count, const float* points, int32_t stride,
                               const uint8_t* kinds) override;
  void DrawLines3(uint32_t count, const float* points, const uint8_t* kinds) override;
  void DrawLines2(uint32_t count, const float* points, const uint8_t* kinds) override;
  void SetWidthProfile(const float* values, int32_t count) override;
  void ReservedOp0() override;
  void SetPattern(const CPB_PixelBuffer* pattern) override;
  CPB_PixelBuffer* GetPattern() override;
  void ClearPattern() override;
  void ReservedOp1() override;
  int32_t ReservedGet0() override;
  void ReservedOp2() override;
  CPB_Float4 ReservedGet1() override;
  void ReservedOp3() override;
  float* ReservedGet2(float* out) override;
  void ReservedOp4() override;
  float* ReservedGet3(float* out) override;
  void ResetTransform() override;
  void ScaleUniform(float s) override;
  void Scale(float sx, float sy) override;
  void Scale2(const float* pair) override;
  void Scale3(const float* point) override;
  void Rotate(float angle) override;
  void Rotate3(const float* angles) override;
  void ReservedTransform0() override;
  void ReservedTransform1() override;
  void ReservedTransform2() override;
  void Translate(float x, float y) override;
  void Translate2(const float* pair) override;
  void Translate3(const float* point) override;
  void Concat(const CPB_Matrix& matrix) override;
  void PreConcat(const CPB_Matrix& matrix) override;
  void GetTransform(CPB_Matrix* out) override;
  void SetTransform(const CPB_Matrix& matrix) override;
  void ResetPatternTransform() override;
  void PatternScaleUniform(float s) override;
  void PatternScale(float sx, float sy) override;
  void PatternScale2(const float* pair) override;
  void PatternScale3(const float* point) override;
  void PatternRotate(float angle) override;
  void PatternRotate3(const float* angles) override;
  void ReservedPatternTransform0() override;
  void ReservedPatternTransform1() override;
  void ReservedPatternTransform2() override;
  void PatternTranslate(float x, float y) override;
  void PatternTranslate2(const float* pair) override;
  void PatternTranslate3(const float* point) override;
  void PatternConcat(const CPB_Matrix& matrix) override;
  void PatternPreConcat(const CPB_Matrix& matrix) override;
  void GetPatternTransform(CPB_Matrix* out) override;
  void SetPatternTransform(const CPB_Matrix& matrix) override;
  void SetPerspective(uint8_t on) override;
  void SetPerspectiveOffsetZ(float z) override;
  void SetPerspectiveOffset2(const float* pair) override;
  void SetPerspectiveOffset3(const float* point) override;
  void SetPerspectiveScaleXY(float s) override;
  void SetPerspectiveScale2(const float* pair) override;
  void SetPerspectiveScale3(const float* point) override;
  uint8_t GetPerspective() override;
  float* GetPerspectiveOffset() override;
  float* GetPerspectiveOffsetAgain() override;
  uint8_t IsValid() override;

  // Pieces (1..36) of a cubic from its control points' distance to the chord (x and y only).
  static int32_t CPB_CubicSegmentCount(const float* p0, const float* p1, const float* p2,
                                       const float* p3);

  // ---- State, in declared order
  uint8_t valid = 0;
  int32_t refCount = 0;
  int32_t originX = 0, originY = 0;
  CPB_PixelBuffer bitmap{};
  CPB_Offscreen* offscreen = nullptr;  // owned; made by SetSize
  CPB_Rect clip{0, 0, 0, 0};
  float color[3] = {0.3f, 0.3f, 0.3f};
  int32_t antialias = 8;
  int32_t opacity = 256;
  uint8_t aliasedOnly = 0;
  uint8_t snapToPixels = 0;
  int32_t evenOdd = 1;
  int32_t patternSmoothing = 0;
  uint32_t fillColorRGB = 0;
  float fillColor[3] = {0, 0, 0};
  float penHalfWidth = 6.0f;
  int32_t lineJoin = 0;
  int32_t lineCap = 0;
  uint32_t strokeColorRGB = 0;
  float strokeColor[3] = {0, 0, 0};
  uint8_t scaleWidth = 1;
  int32_t drawNesting = 0;
  SoftDC* lockedDC = nullptr;
  int32_t dcLocks = 0;
  CPB_Array<uint8_t> segmentCounts;  // flattening pieces per curve segment of the run drawn
  CPB_EmbeddedRefObj<CPB_PathConstructor> path;  // also the scratch storage of every draw call
  uint32_t runPoints = 0;
  CPB_BlendRecord blendRecord{};
  CPB_BlendCallback blendCallback = nullptr;
  CPB_FillRaster raster;
  CPB_Stroker stroker;
  CPB_LineScanner lineScanner;
  CPB_Matrix transform;
  float perspectiveScale[3] = {1, 1, 1};
  float perspectiveOffset[3] = {0, 0, 0};
  uint8_t perspective = 0;
  CPB_Matrix patternTransform;
  CPB_PixelBuffer pattern{};
  uint8_t patternOn = 0;
  CPB_Matrix patternMapping;
  float patternTexCoords[3][3] = {};
  float patternCorners[3][3] = {};
  float patternScreenCorners[3][3] = {};
  CPB_PixelBuffer mask{};

 private:
  // Device-space points of a run into the path's storage; points and stride then name it.
  bool PreparePoints(uint32_t count, const float** points, int32_t* stride, bool stroking);
  bool TransformIntoPath(const float* points, int32_t stride, uint32_t count);
  // Sizes segmentCounts for the run's curves; returns the extra points their pieces add.
  uint32_t CountCurveSegments(uint32_t count, const float* points, int32_t stride,
                              const uint8_t* kinds);
  // The pieces stored for curve k, or 1 when counting could not store it.
  int32_t SegmentsOf(uint32_t k) const;
  // Walks the records of a prepared run (stride 3), handing every straight piece (curves
  // flattened) to piece (x0, y0, x1, y1). At a start, start (kind, P, S) runs before the
  // previous end point P and the sub-path start S move to it; after a record whose last kind
  // closes, with more than two points, the piece back to S is drawn. Returns the last P and S.
  template <typename Piece, typename Start>
  CPB_RunEnds WalkRun(uint32_t count, const float* points, const uint8_t* kinds, Piece piece,
                      Start start);
  static void PlotBlended(int32_t x, int32_t y, uint8_t alpha, intptr_t record);
  // Shape building and its mode.
  bool BeginShape(int32_t mode);
  bool FinishShape(int32_t mode);
};

// Float channel 0..1 to a byte: the 16.16 rounding / 256, clamped to 0..255.
uint32_t CPB_ChannelByte(float f);
// (r, g, b) floats to 0x00RRGGBB.
uint32_t CPB_PackRGB(const float* rgb);
// 0x00RRGGBB to floats (each byte × 1/255).
void CPB_UnpackRGB(uint32_t rgb, float* out);
