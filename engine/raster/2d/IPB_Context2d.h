// IPB_Context2d - the engine's 2D drawing interface: 158 operations in a fixed slot order
// (state and settings, path building and shapes, filling and stroking, pattern, transforms and
// perspective). CPB_Context2d is its one implementation. Points are three floats (x, y, z),
// pairs two floats (x, y); kinds are the path's kind bytes.
#pragma once

#include <cstdint>

#include "engine/raster/2d/CPB_PixelBlend.h"
#include "engine/raster/common/CPB_Matrix.h"
#include "engine/raster/common/CPB_PixelBuffer.h"

class CPB_Offscreen;
class IPB_Context2d;
struct SoftDC;

// What the hairline plotter hands to a blend callback.
struct CPB_BlendRecord {
  IPB_Context2d* owner;
  CPB_PixelBuffer target;  // copy of the context's bitmap
  uint32_t colour;         // the stroke colour in the target's format
  CPB_BlendCallback callback;
};

// Sixteen bytes returned by value from a reserved slot.
struct CPB_Float4 {
  float v[4];
};

class IPB_Context2d {
 public:
  virtual ~IPB_Context2d() = default;
  virtual int32_t AddRef() = 0;
  // Destroys a context whose count reaches 0 from 1, or is 0 already.
  virtual int32_t Release() = 0;
  virtual int32_t GetRefCount() = 0;
  virtual bool BeginDraw() = 0;
  virtual void EndDraw() = 0;
  virtual SoftDC* GetDC() = 0;
  virtual void ReleaseDC() = 0;
  virtual float* GetColor() = 0;
  virtual void SetColor(const float* rgb) = 0;
  // Fills with the colour of SetColor, ignoring opacity, anti-aliasing, mask and callback.
  virtual void FillRect(const CPB_Rect* rect) = 0;
  virtual bool SetBitmap(const CPB_PixelBuffer* buffer) = 0;
  virtual bool SetSize(uint32_t width, uint32_t height, int32_t depth) = 0;
  virtual void FreeOffscreen() = 0;
  virtual CPB_PixelBuffer* GetBitmap() = 0;
  virtual CPB_Offscreen* GetOffscreen() = 0;
  virtual bool UsesExternalSurface() = 0;
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
  virtual int32_t GetDepth() = 0;
  virtual CPB_Rect* GetBounds(CPB_Rect* out) = 0;
  virtual bool IsDrawDibMode() = 0;
  virtual bool SetDrawDibMode(bool on) = 0;
  virtual void SetOrigin(int32_t x, int32_t y) = 0;
  virtual bool Present(SoftDC* surface) = 0;
  virtual bool PresentToWindow(void* window, bool centred) = 0;
  virtual void OnAntialiasChanged(bool on) = 0;
  virtual void SetPatternSmoothing(int32_t smoothing) = 0;
  // 0, 2, 8, or 4 for any other value.
  virtual void SetAntialias(int32_t level) = 0;
  // Taken unsigned, at most 256.
  virtual void SetOpacity(uint32_t opacity) = 0;
  virtual void SetBlendCallback(CPB_BlendCallback callback) = 0;
  virtual void SetSnapToPixels(uint8_t on) = 0;
  virtual void SetAliasedOnly(uint8_t on) = 0;
  virtual void SetScaleWidth(uint8_t on) = 0;
  virtual int32_t GetAntialias() = 0;
  virtual int32_t GetPatternSmoothing() = 0;
  virtual int32_t GetOpacity() = 0;
  virtual CPB_BlendCallback GetBlendCallback() = 0;
  virtual uint8_t GetSnapToPixels() = 0;
  virtual uint8_t GetAliasedOnly() = 0;
  virtual uint8_t GetScaleWidth() = 0;
  virtual void SetPenHalfWidth(float halfWidth) = 0;
  // 0 round, 1 miter, other bevel.
  virtual void SetLineJoin(int32_t join) = 0;
  // 0 round, 1 square, other butt.
  virtual void SetLineCap(int32_t cap) = 0;
  // Nonzero: even-odd; 0: non-zero winding.
  virtual void SetEvenOdd(int32_t evenOdd) = 0;
  virtual void SetFillColor(const float* rgb) = 0;
  virtual void SetFillColorRGB(uint32_t rgb) = 0;
  virtual void SetStrokeColor(const float* rgb) = 0;
  virtual void SetStrokeColorRGB(uint32_t rgb) = 0;
  virtual float GetPenHalfWidth() = 0;
  virtual int32_t GetLineJoin() = 0;
  virtual int32_t GetLineCap() = 0;
  virtual int32_t GetEvenOdd() = 0;
  virtual float* GetFillColor() = 0;
  virtual float* GetStrokeColor() = 0;
  virtual void SetClipRect(const CPB_Rect& rect) = 0;
  virtual void SetClip(const CPB_Rect* rect) = 0;
  // An 8-bit buffer of the bitmap's size, or null; the caller's descriptor must outlive it.
  virtual bool SetMask(const CPB_PixelBuffer* mask) = 0;
  virtual CPB_Rect* GetClipRect(CPB_Rect* out) = 0;
  virtual CPB_PixelBuffer* GetMask() = 0;

  // ---- Path building and shapes; false only when the path's storage cannot grow.
  virtual bool AddPoint(const float* point, uint8_t kind) = 0;
  virtual bool AddPointMerged(const float* point, uint8_t kind) = 0;
  virtual uint32_t GetPointCount() = 0;
  virtual bool SetPointCount(int32_t count) = 0;
  virtual void GetPoints3(float* out) = 0;
  virtual void GetPoints2(float* out) = 0;
  virtual void GetKinds(uint8_t* out) = 0;
  virtual float* PointData() = 0;
  virtual uint8_t* KindData() = 0;
  virtual bool NewPath() = 0;
  virtual bool MoveTo3(const float* point) = 0;
  virtual bool MoveTo2(const float* pair) = 0;
  virtual bool MoveTo(float x, float y) = 0;
  virtual bool LineTo3(const float* point) = 0;
  virtual bool LineTo2(const float* pair) = 0;
  virtual bool LineTo(float x, float y) = 0;
  virtual bool CubicTo3(const float* c1, const float* c2, const float* end) = 0;
  virtual bool QuadTo3(const float* control, const float* end) = 0;
  virtual bool CubicTo2(const float* c1, const float* c2, const float* end) = 0;
  virtual bool QuadTo2(const float* control, const float* end) = 0;
  virtual bool CubicTo(float x1, float y1, float x2, float y2, float x3, float y3) = 0;
  virtual bool QuadTo(float x1, float y1, float x2, float y2) = 0;
  virtual bool ClosePath() = 0;
  virtual bool AddWidth(float value) = 0;
  // mode 0 fill, 1 stroke, 2 hairlines (each on a new path), 3 append only; other modes build
  // on a new path, draw nothing and return false.
  virtual bool Rectangle(float x0, float y0, float x1, float y1, int32_t mode) = 0;
  virtual bool RectangleInt(const CPB_Rect* rect, int32_t mode) = 0;
  virtual bool RoundRect(float x0, float y0, float x1, float y1, float radius, int32_t mode) = 0;
  virtual bool RoundRectInt(const CPB_Rect* rect, float radius, int32_t mode) = 0;
  virtual bool Ellipse(float x0, float y0, float x1, float y1, int32_t mode) = 0;
  virtual bool EllipseInt(const CPB_Rect* rect, int32_t mode) = 0;
  virtual bool EllipseAt(float cx, float cy, float rx, float ry, int32_t mode) = 0;

  // ---- Filling, stroking and hairlines; null points draw the current path.
  virtual void FillPoints(uint32_t count, const float* points, int32_t stride,
                          const uint8_t* kinds) = 0;
  virtual void Fill3(uint32_t count, const float* points, const uint8_t* kinds) = 0;
  virtual void Fill2(uint32_t count, const float* points, const uint8_t* kinds) = 0;
  virtual void StrokePoints(uint32_t count, const float* points, int32_t stride,
                            const uint8_t* kinds) = 0;
  virtual void Stroke3(uint32_t count, const float* points, const uint8_t* kinds) = 0;
  virtual void Stroke2(uint32_t count, const float* points, const uint8_t* kinds) = 0;
  virtual void DrawLinesPoints(uint32_t count, const float* points, int32_t stride,
                               const uint8_t* kinds) = 0;
  virtual void DrawLines3(uint32_t count, const float* points, const uint8_t* kinds) = 0;
  virtual void DrawLines2(uint32_t count, const float* points, const uint8_t* kinds) = 0;
  // Not copied, not owned.
  virtual void SetWidthProfile(const float* values, int32_t count) = 0;
  virtual void ReservedOp0() = 0;

  // ---- Pattern image; its pixels stay the caller's.
  virtual void SetPattern(const CPB_PixelBuffer* pattern) = 0;
  virtual CPB_PixelBuffer* GetPattern() = 0;
  virtual void ClearPattern() = 0;
  virtual void ReservedOp1() = 0;
  virtual int32_t ReservedGet0() = 0;
  virtual void ReservedOp2() = 0;
  virtual CPB_Float4 ReservedGet1() = 0;
  virtual void ReservedOp3() = 0;
  virtual float* ReservedGet2(float* out) = 0;
  virtual void ReservedOp4() = 0;
  virtual float* ReservedGet3(float* out) = 0;

  // ---- Current transform: each step applies after what the transform already does.
  virtual void ResetTransform() = 0;
  virtual void ScaleUniform(float s) = 0;
  virtual void Scale(float sx, float sy) = 0;
  virtual void Scale2(const float* pair) = 0;
  virtual void Scale3(const float* point) = 0;
  virtual void Rotate(float angle) = 0;
  virtual void Rotate3(const float* angles) = 0;
  virtual void ReservedTransform0() = 0;
  virtual void ReservedTransform1() = 0;
  virtual void ReservedTransform2() = 0;
  virtual void Translate(float x, float y) = 0;
  virtual void Translate2(const float* pair) = 0;
  virtual void Translate3(const float* point) = 0;
  virtual void Concat(const CPB_Matrix& matrix) = 0;
  virtual void PreConcat(const CPB_Matrix& matrix) = 0;
  virtual void GetTransform(CPB_Matrix* out) = 0;
  virtual void SetTransform(const CPB_Matrix& matrix) = 0;

  // ---- Pattern transform: pattern space to user space.
  virtual void ResetPatternTransform() = 0;
  virtual void PatternScaleUniform(float s) = 0;
  virtual void PatternScale(float sx, float sy) = 0;
  virtual void PatternScale2(const float* pair) = 0;
  virtual void PatternScale3(const float* point) = 0;
  virtual void PatternRotate(float angle) = 0;
  virtual void PatternRotate3(const float* angles) = 0;
  virtual void ReservedPatternTransform0() = 0;
  virtual void ReservedPatternTransform1() = 0;
  virtual void ReservedPatternTransform2() = 0;
  virtual void PatternTranslate(float x, float y) = 0;
  virtual void PatternTranslate2(const float* pair) = 0;
  virtual void PatternTranslate3(const float* point) = 0;
  virtual void PatternConcat(const CPB_Matrix& matrix) = 0;
  virtual void PatternPreConcat(const CPB_Matrix& matrix) = 0;
  virtual void GetPatternTransform(CPB_Matrix* out) = 0;
  virtual void SetPatternTransform(const CPB_Matrix& matrix) = 0;

  // ---- Perspective: (h × sx × x + ox, h × sy × y + oy) with h = 1 / z for z > 0, else 0.
  virtual void SetPerspective(uint8_t on) = 0;
  virtual void SetPerspectiveOffsetZ(float z) = 0;
  virtual void SetPerspectiveOffset2(const float* pair) = 0;
  virtual void SetPerspectiveOffset3(const float* point) = 0;
  virtual void SetPerspectiveScaleXY(float s) = 0;
  virtual void SetPerspectiveScale2(const float* pair) = 0;
  virtual void SetPerspectiveScale3(const float* point) = 0;
  virtual uint8_t GetPerspective() = 0;
  virtual float* GetPerspectiveOffset() = 0;
  virtual float* GetPerspectiveOffsetAgain() = 0;

  virtual uint8_t IsValid() = 0;
};
