// The shaded polygon scanners: CPB_ScannerGouraud interpolates red, green and blue across a
// triangle; CPB_ScannerIntensity interpolates one intensity and reads each pixel from a
// 512-entry colour ramp; CPB_ScannerSketch maps the intensity to three flat colours and white.
// Each fill takes its plane gradients from the polygon's first three vertices.
#pragma once

#include <cstdint>

#include "engine/raster/scan/CPB_Scanner.h"

class CPB_MipChain;

class CPB_ScannerGouraud : public CPB_Scanner {
 public:
  CPB_ScannerGouraud();
  ~CPB_ScannerGouraud() override;
  void SelectSpanRoutine() override;

  // colours: 0x00RRGGBB per vertex, indexed like the points.
  virtual void FillTriangleGouraudPacked(const float* points, const uint32_t* colours,
                                         const uint32_t* indices, uint32_t count);
  // colours: three floats (0..1) per entry, read at colourIndices (null: the vertex indices).
  virtual void FillTriangleGouraud(const float* points, const float* colours,
                                   const uint32_t* indices, const uint32_t* colourIndices,
                                   uint32_t count);
  // A fan of triangles (0, k − 1, k).
  virtual void FillPolygonGouraud(const float* points, const float* colours,
                                  const uint32_t* indices, const uint32_t* colourIndices,
                                  uint32_t count);

  // second: the second texture; then UpdateTextureScale.
  void SetTexture(const CPB_PixelBuffer* buffer, bool second);
  void UpdateTextureScale();
  // bumpOffsets[i] := ((i − 7) × trunc(scale × 1024)) >> 8.
  void SetBumpScale(float scale);

  // Plane set-up from three vertices and their colours (floats, or bytes through the clamp
  // and step tables).
  void SetupGradients(const float* p0, const float* p1, const float* p2, const float* c0,
                      const float* c1, const float* c2);
  void SetupGradientsPacked(const float* p0, const float* p1, const float* p2, uint32_t c0,
                            uint32_t c1, uint32_t c2);

  // Texture state of the textured scanners that derive from this one.
  uint8_t perspective = 1;
  uint8_t textureOptionA = 0, textureOptionB = 0;
  const CPB_PixelBuffer* texture = nullptr;
  const CPB_PixelBuffer* texture2 = nullptr;
  CPB_MipChain* textureChain = nullptr;
  CPB_MipChain* textureChain2 = nullptr;
  int8_t bumpOffsets[16] = {};
  uint32_t maskU = 0, baseMaskU = 0;
  uint32_t maskV = 0, baseMaskV = 0;
  int32_t textureMode = 2;
  float repeatU = 1.0f, repeatV = 1.0f;
  float texelScaleU = 1.0f, texelScaleV = 1.0f;
  float offsetU = 0.0f, offsetV = 0.0f;
  CPB_PixelBuffer auxBuffer1{}, auxBuffer2{}, auxBuffer3{};
  uint64_t auxWord = 0;
  uint8_t auxFlag = 0;
};

class CPB_ScannerIntensity : public CPB_Scanner {
 public:
  CPB_ScannerIntensity();
  ~CPB_ScannerIntensity() override;
  void SelectSpanRoutine() override;
  int32_t DrawSpans(uint32_t a, uint32_t b, int32_t firstRow, int32_t endRow) override;

  // intensities: one float per entry, read at intensityIndices (null: the vertex indices);
  // 0 ≤ I < 1 use the ramp's 512 entries, values outside take its ends.
  virtual void FillTriangleIntensity(const float* points, const float* intensities,
                                     const uint32_t* indices, const uint32_t* intensityIndices,
                                     uint32_t count);
  virtual void FillPolygonIntensity(const float* points, const float* intensities,
                                    const uint32_t* indices, const uint32_t* intensityIndices,
                                    uint32_t count);

  void SetupGradients(const float* p0, const float* p1, const float* p2, float i0, float i1,
                      float i2);
  void SetupOrigin(const float* p0, float i0);

  const uint32_t* ramp32 = nullptr;  // 512 entries, 0x00RRGGBB; the 3D context's
  const uint16_t* ramp16 = nullptr;  // the same in the 16-bit layout
  float dIdxF = 0, dIdyF = 0;
  int32_t dIdx = 0, dIdy = 0;  // 25 fraction bits
  int32_t refI = 0;
};

class CPB_ScannerSketch : public CPB_ScannerIntensity {
 public:
  CPB_ScannerSketch();
  ~CPB_ScannerSketch() override;
  void SelectSpanRoutine() override;
  // Bands: I < 0.25 colourA, < 0.5 colourB, < 0.78125 (or negative) colourC, else white;
  // only with a depth buffer.
  int32_t DrawSpans(uint32_t a, uint32_t b, int32_t firstRow, int32_t endRow) override;

  int32_t colourA = 0, colourB = 0, colourC = 0;  // pixels in the target's format
};

// The intensity span routines, by target depth and depth buffer.
int32_t CPB_IntensitySpan16(CPB_Scanner* s, uint32_t a, uint32_t b, int32_t first, int32_t end);
int32_t CPB_IntensitySpan32(CPB_Scanner* s, uint32_t a, uint32_t b, int32_t first, int32_t end);
int32_t CPB_IntensitySpan16Z(CPB_Scanner* s, uint32_t a, uint32_t b, int32_t first, int32_t end);
int32_t CPB_IntensitySpan32Z(CPB_Scanner* s, uint32_t a, uint32_t b, int32_t first, int32_t end);
