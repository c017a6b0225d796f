#pragma once
// QK_Raster: scan-converts one convex polygon at a time into a QK_PixelBuffer, interpolating
// eleven vertex attributes down the edges and across each row. FillPolygon steps in 16.16 fixed
// point (1, 2 and 4 bytes per pixel); ScanPolygon steps in floating point (4 bytes per pixel).
// The fill kind of the polygon picks what each row's span routine writes. A raster belongs to one
// thread; only the shading tables are process-wide (built once, under a once-only guard).

#include "foundation/QK_Color.h"
#include "foundation/QK_PixelBuffer.h"

#include <cstdint>
#include <vector>

struct QK_Palette;

// One polygon, modified in place by the scan paths (positions, colours and texture coordinates
// become pixel units). Vertices hold x, intensity, u, v, depth, y, w, red, green, blue, alpha.
struct QK_RasterPolygon {
  static constexpr int32_t kMaxVertices = 8;
  enum Attribute : int32_t { kX = 0, kI = 1, kU = 2, kV = 3, kZ = 4, kY = 5, kW = 6, kR = 7, kG = 8, kB = 9, kA = 10 };
  uint8_t kind = 0;
  int32_t count = 0;
  float vertices[kMaxVertices][11] = {};
};

// Fill kinds.
enum : uint8_t {
  RASTER_FLAT = 0,
  RASTER_SHADED = 1,
  RASTER_GOURAUD = 2,
  RASTER_GOURAUD_ALPHA = 3,
  RASTER_CALLBACK = 5,
  RASTER_CALLBACK_BLEND = 6,
  RASTER_PALETTE_TEXTURE_SHADED = 7,
  RASTER_TEXTURE_COPY = 9,
  RASTER_TEXTURE_AVERAGE = 10,
  RASTER_TEXTURE_DIFFERENCE = 11,
  RASTER_TEXTURE_CUTOUT = 12,
  RASTER_TEXTURE_BLEND = 13,
  RASTER_TEXTURE_BILINEAR = 14,
};

// Texture coordinates outside the texture: clamped to the edge, repeated, or transparent.
enum : int32_t { RASTER_WRAP_CLAMP = 0, RASTER_WRAP_REPEAT = 1, RASTER_WRAP_TRANSPARENT = 2 };

class QK_Raster {
 public:
  // The ten interpolated attributes other than y, at the current row.
  struct FixedEdge {
    int32_t v[10];
  };
  struct FloatEdge {
    float v[10];
  };
  using ColorCallback = uint32_t (*)(float u, float v, void* data);

  QK_Raster() = default;
  virtual ~QK_Raster() = default;
  QK_Raster(const QK_Raster&) = delete;
  QK_Raster& operator=(const QK_Raster&) = delete;

  // Attaches the destination; a null palette selects the process-wide default palette.
  virtual void SetPixelBuffer(const QK_PixelBuffer& dest, const QK_Palette* palette);
  virtual void SetColor(int32_t r, int32_t g, int32_t b);
  // False when there are no vertices or the polygon lies wholly outside the destination.
  virtual bool FillPolygon(QK_RasterPolygon* polygon);
  virtual bool ScanPolygon(QK_RasterPolygon* polygon);
  virtual void FillSpan(int32_t row, const FixedEdge& left, const FixedEdge& right, uint8_t kind);
  virtual void ScanSpan(int32_t row, const FloatEdge& left, const FloatEdge& right, uint8_t kind);

  // Attaches (null: detaches) the texture of the textured kinds; not owned.
  void SetTexture(const QK_PixelBuffer* texture);
  // Attaches (null: detaches) the cut-out mask of the depth rasteriser; not owned.
  void SetMaskImage(const QK_PixelBuffer* mask);
  // Alpha-aware bilinear sample of a 32-bit texture at 16.16 texel coordinates.
  void SampleBilinear(int32_t u, int32_t v, rgb_color* out) const;
  const QK_PixelBuffer& Destination() const { return fDest; }

  int32_t fWrapMode = RASTER_WRAP_CLAMP;
  bool fSkipOddRows = false;
  // min x, y, depth, max x, y, depth of every polygon drawn; never reset by the raster.
  float fTouched[6] = {1000000.0f, 1000000.0f, 1000000.0f, -1000000.0f, -1000000.0f, -1000000.0f};
  ColorCallback fCallback = nullptr;
  void* fCallbackData = nullptr;

 protected:
  // The pixels of a fixed-point span (first..last, already clipped to the destination) with each
  // attribute's start value and step; false when the span is empty or off the buffer.
  bool SpanSetup(const FixedEdge& left, const FixedEdge& right, int32_t* first, int32_t* last,
                 int64_t val[10], int64_t step[10]) const;
  // Vertex preparation and rejection; false when nothing is to be drawn.
  bool Prepare(QK_RasterPolygon* p, bool fixedPath, bool depthBounds);
  template <class Edge, class SetupEdge, class Span>
  void Walk(const QK_RasterPolygon& p, SetupEdge setup, Span span);
  // The texel address of (u, v) after the wrap mode; false when it lies outside in mode 2.
  bool TexelAt(int32_t& x, int32_t& y) const;
  uint32_t Texel32(int32_t x, int32_t y) const;
  void WriteForm(uint8_t* p, uint32_t word32, uint16_t word16, uint8_t index) const;
  // The process-wide shading tables (palette entry x intensity).
  static uint32_t Shade32(uint8_t index, uint32_t intensity);
  static uint16_t Shade16(uint8_t index, uint32_t intensity);
  static uint8_t Shade8(uint8_t index, uint32_t intensity);

  QK_PixelBuffer fDest;
  QK_PixelBuffer fTexture;
  QK_PixelBuffer fMask;
  std::vector<uint8_t*> fTextureRows;
  std::vector<uint8_t*> fMaskRows;
  const uint32_t* fPaletteEntries = nullptr;
  const uint8_t* fPaletteLookup = nullptr;
  uint32_t fColor32 = 0xFFFFFFFFu;
  uint16_t fColor565 = 0xFFFF;
  uint16_t fColor555 = 0xFFFF;
  uint8_t fColorIndex = 0;
  float fHalfWidth = 0.0f, fHalfHeight = 0.0f;
  int32_t fTopVertex = 0;
};
