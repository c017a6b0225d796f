// CPB_LineScanner - one-pixel lines and 3×3 point markers into 16- and 32-bit pixel buffers:
// 2D lines, depth-tested lines, lines whose colour or texture coordinate is interpolated, and
// markers. Each line is clipped, set up in 16.16 fixed point and walked by one of twelve
// stepping routines (kind × major axis × pixel depth). In pick mode lines and points only report
// their position and depth. Every field is public: the owners (the 2D and 3D contexts) write the
// clip rectangle, target, depth buffer, bias and pick fields directly.
#pragma once

#include <cstdint>

struct CPB_PixelBuffer;

class CPB_LineScanner {
 public:
  // (x, y, alpha 0..255, plot data): receives pixels instead of the target when set.
  using PlotCallback = void (*)(int32_t x, int32_t y, uint8_t alpha, intptr_t data);
  // (depth, pick data, x, y, pick parameter): receives picked positions in pick mode.
  using PickCallback = void (*)(int32_t depth, intptr_t pickData, int32_t x, int32_t y,
                                intptr_t parameter);

  uint8_t antialias;         // 1: anti-aliased stepping; 0: one pixel per step
  uint32_t colour;           // 0x00RRGGBB; the top byte reaches unblended 32-bit pixels
  uint8_t alphaTable[257];   // coverage 0..256 → alpha 0..255, scaled by the opacity
  uint8_t alphaTable5[33];   // coverage / 8 → alpha 0..31 for 16-bit pixels
  uint8_t depthWrite;        // depth-tested flat lines also write the depth buffer
  int32_t aaHalfWidth;       // per line, 16.16: half the extent across the minor axis, ≥ 0.5
  int32_t aaMinorStart;      // per line, 16.16: minor coordinate at the end of the first step
  int32_t clipLeft, clipTop, clipRight, clipBottom;  // right and bottom exclusive
  const CPB_PixelBuffer* target;                     // 16 or 32 bits deep; others draw nothing
  int32_t* depthBuffer;      // target width × height entries, larger = nearer; may be null
  int32_t depthBias;         // added to every depth before it is tested or written
  int32_t opacity;           // 0..256
  const CPB_PixelBuffer* texture;     // 32-bit texture of shaded lines, may be null
  const CPB_PixelBuffer* envTexture;  // used by derived scanners
  int32_t uMask, vMask;      // texture width − 1, height − 1
  PlotCallback plotCallback;
  intptr_t plotData;
  uint8_t pickMode;
  intptr_t pickData;
  PickCallback pickCallback;
  intptr_t pickParameter;
  float uScale, vScale;      // repeat / 256
  float uRepeat, vRepeat;
  float uOffset, vOffset;
  int32_t channel[3];        // per line: red, green, blue (25 fraction bits) or u, v (17)
  int32_t channelStep[3];
  int32_t depthAccumulator;  // per line: depth with the bias at the first step
  int32_t depthStep;
  const CPB_PixelBuffer* storedTexture;

  CPB_LineScanner();

  // ---- Virtual operations, in slot order. Positions are 3 floats, colours 3 floats,
  // coordinates 2 floats; index pairs are two uint32.
  virtual void DrawLineEnv(const float* p0, const float* colour0, const float* coord0,
                           const float* p1, const float* colour1, const float* coord1);
  // a0, a1: a colour, or a texture coordinate (first two floats) when a 32-bit texture is set.
  virtual void DrawLineShaded(const float* p0, const float* a0, const float* p1, const float* a1);
  virtual void DrawLine3d(const float* p0, const float* p1);
  virtual void DrawLineEnvIndexedPairs(const float* positions, const float* colours,
                                       const float* coords, const uint32_t* pair0,
                                       const uint32_t* pair1, const uint32_t* pair2);
  virtual void DrawLineShadedUVIndexedPairs(const float* positions, const float* coords,
                                            const uint32_t* pairA, const uint32_t* pairB);
  virtual void DrawLineShadedIndexedPairs(const float* positions, const float* colours,
                                          const uint32_t* pairA, const uint32_t* pairB);
  virtual void DrawLineEnvIndexed(const float* positions, const float* colours,
                                  const float* coords, uint32_t i, uint32_t j);
  virtual void DrawLineShadedUVIndexed(const float* positions, const float* coords, uint32_t i,
                                       uint32_t j);
  virtual void DrawLineShadedIndexed(const float* positions, const float* colours, uint32_t i,
                                     uint32_t j);
  virtual void DrawLine3dIndexed(const float* positions, uint32_t i, uint32_t j);
  virtual void DrawLine2d(float x0, float y0, float x1, float y1);
  virtual void DrawPoint3d(const float* p);
  virtual void DrawPoint3dIndexed(const float* positions, uint32_t index);
  // Without depth: the depth buffer is set aside for the call.
  virtual void DrawPoint2d(float x, float y);
  virtual void UpdateTextureScale();
  virtual ~CPB_LineScanner();
  // Channels 0..1; below 0 gives 0, 1 and above 255.
  virtual void SetColor(float red, float green, float blue);
  virtual void SetColorRGB(uint32_t rgb);

  // ---- Settings
  // Builds both alpha tables for opacity 0..256 (taken unsigned, limited to 256).
  void SetOpacity(int32_t opacity);
  // Builds both alpha tables from a curve of 256 alphas, one per coverage.
  void SetOpacityTable(const uint8_t* curve);
  void SetAntialias(uint8_t flag) { antialias = flag; }
  uint8_t GetAntialias() const { return antialias; }
  // which 0: the texture (cleared unless both sizes are powers of two); 2: the environment
  // texture; other values do nothing.
  void SetTexture(const CPB_PixelBuffer* buffer, int32_t which);
  void RestoreTexture() { texture = storedTexture; }

  // ---- Clipping: the end points change in place; true when a part of the line is left. In
  // pick mode each runs the pick and returns false.
  bool ClipLine2d(float& x0, float& y0, float& x1, float& y1);
  bool ClipLine3d(float* p0, float* p1);
  // a0/a1, b0/b1: optional 3-float attributes, interpolated when both pointers of a pair are set.
  bool ClipLineShaded(float* p0, float* p1, float* a0, float* a1, float* b0, float* b1);

  void DrawPointAt(float x, float y, float z);
  // DrawLine3d from six floats: always clipped, exact division.
  void DrawLine3dCoords(float x0, float y0, float z0, float x1, float y1, float z1);

  // ---- Stepping routines: (slope, start x, start y, end major) in 16.16; the depth routines
  // add (depth step, start depth) with 27 fraction bits, bias not yet added.
  void StepLine2dX16(int32_t slope, int32_t x, int32_t y, int32_t end);
  void StepLine2dX32(int32_t slope, int32_t x, int32_t y, int32_t end);
  void StepLine2dY16(int32_t slope, int32_t x, int32_t y, int32_t end);
  void StepLine2dY32(int32_t slope, int32_t x, int32_t y, int32_t end);
  void StepLineDepthX16(int32_t slope, int32_t x, int32_t y, int32_t end, int32_t dz, int32_t z);
  void StepLineDepthX32(int32_t slope, int32_t x, int32_t y, int32_t end, int32_t dz, int32_t z);
  void StepLineDepthY16(int32_t slope, int32_t x, int32_t y, int32_t end, int32_t dz, int32_t z);
  void StepLineDepthY32(int32_t slope, int32_t x, int32_t y, int32_t end, int32_t dz, int32_t z);
  void StepLineShadedX16(int32_t slope, int32_t x, int32_t y, int32_t end);
  void StepLineShadedX32(int32_t slope, int32_t x, int32_t y, int32_t end);
  void StepLineShadedY16(int32_t slope, int32_t x, int32_t y, int32_t end);
  void StepLineShadedY32(int32_t slope, int32_t x, int32_t y, int32_t end);

  // ---- Small operations
  // floor16: the 16.16 rounding's integer part below 24000, else truncation toward zero.
  static int32_t FixedFloor(float c);
  // Halvings of a positive n until it is at most 1, plus one; 0 for 0.
  static int32_t BitLength(int32_t n);
  // 1/d; below 64 in magnitude read from a 2048-entry table in 1/16 steps (d = 0 gives 32).
  static float FastReciprocal(float d);
  static void BuildReciprocalTable();
  static uint32_t FetchTexel32(const uint32_t* texels, int32_t texelsPerRow, int32_t u,
                               int32_t v, int32_t uMask, int32_t vMask);
  static uint32_t FetchTexel16(const uint32_t* texels, int32_t texelsPerRow, int32_t u,
                               int32_t v, int32_t uMask, int32_t vMask);
  // 25-bit channels (shift 20) or others to a dithered pixel of the current 16-bit layout.
  static uint32_t PackDithered16(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue,
                                 int32_t shift);
  // The colour word in the current 16-bit layout.
  static uint32_t Pack16(uint32_t colour);
  // Each 5-bit channel p + (s − p) × (w + 1) / 32; w = 0 keeps p, w ≥ 31 gives s.
  static uint32_t BlendPixel16Weighted(uint32_t s, uint32_t p, int32_t w);

 private:
  // The per-line work shared by the three drawing kinds.
  void DrawLine2dClipped(float x0, float y0, float x1, float y1);
  void DrawLine3dClipped(const float* p0, const float* p1, bool exactReciprocal);
  void SetUpAntialias(float dx, float dy, float slope, bool xMajor, float startMajor,
                      float startMinor);
  void PickLine(float x0, float y0, float z0, float x1, float y1, float z1);
  void PickPoint(float x, float y, float z);
  bool ClipToRect(float* p0, float* p1, float* attrs0[2], float* attrs1[2], float xlo, float ylo,
                  float xhi, float yhi, bool productFirst);
};
