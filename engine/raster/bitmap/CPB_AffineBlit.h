// Draws an image under an affine transform into a pixel buffer, nearest or bilinear, with
// opacity, source alpha, pixel operators, a paint mask and 8-bit coverage sources painted in a
// colour; stamps brush images along stroke segments. Source positions are 12.20 fixed point,
// so sources are below 2048 pixels each way.
#pragma once

#include <cstdint>

#include "engine/raster/bitmap/CPB_PixelFX.h"
#include "engine/raster/common/CPB_Matrix.h"
#include "engine/raster/common/CPB_PixelBuffer.h"

uint32_t CPB_Bilinear32(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fu,
                        uint32_t fv);
uint32_t CPB_BilinearQuarter32(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11,
                               uint32_t fu, uint32_t fv);
// The operator of a blend mode 0..19 for a 16- or 32-bit target, or null.
CPB_PixelOp CPB_BlendOperatorFor(int32_t mode, int32_t depth);
// The mode of a name ("Multiply", "Screen", ...); 0 for an unknown or null name.
int32_t CPB_BlendModeFromName(const char* name);

class CPB_AffineBlit {
 public:
  explicit CPB_AffineBlit(bool invertWeights = false);
  virtual ~CPB_AffineBlit();
  CPB_AffineBlit(const CPB_AffineBlit&) = delete;
  CPB_AffineBlit& operator=(const CPB_AffineBlit&) = delete;

  void BuildWeightTables(uint32_t invert);
  void SetSampling(uint8_t mode) { sampling = mode; }
  void SetOpacity(float value);
  // Null or an 8-bit buffer of the target's size.
  bool SetMask(const CPB_PixelBuffer* buffer);
  bool BindTarget(const CPB_PixelBuffer* targetIn);
  // False for empty buffers, a source of 2048 pixels or more, or depths the rows cannot read.
  bool Blit(const CPB_PixelBuffer* targetIn, const CPB_PixelBuffer* source,
            const CPB_Matrix& matrix);
  bool BlitToRect(const CPB_PixelBuffer* targetIn, const CPB_PixelBuffer* source,
                  const CPB_Rect* rect);
  // Stamps the source centred on points along the segment every `spacing` × scale pixels.
  void StampSegment(void* context, const CPB_PixelBuffer* targetIn,
                    const CPB_PixelBuffer* source, float x0, float y0, float scale0, float x1,
                    float y1, float scale1, float spacing, float opacityIn);
  bool ApplyOperator(const CPB_PixelBuffer* buffer, uint32_t colourIn);

  uint32_t colour = 0;
  uint8_t alphaMode = 0;
  uint8_t halfBlend = 0;
  uint8_t sampling = 0;
  float opacity = 1.0f;
  uint32_t opacityWeight = 256;
  CPB_PixelOp operator32 = nullptr;
  CPB_PixelOp operator16 = nullptr;
  CPB_Rect clip{-32768, -32768, 32767, 32767};
  const CPB_PixelBuffer* mask = nullptr;
  const CPB_PixelBuffer* target = nullptr;
  uint8_t* savedRow = nullptr;
  uint32_t savedRowCapacity = 0;
  int32_t savedStart = 0, savedEnd = 0;
  uint32_t weightTable[257];
  uint8_t weightOrder = 255;
  uint8_t greyOperand = 0;
  const CPB_PixelBuffer* colourBuffer = nullptr;

 private:
  void BlitRow(int32_t row, int32_t left, int32_t right, int32_t u, int32_t v, int32_t du,
               int32_t dv, const CPB_PixelBuffer& source);
  void RestoreMasked(int32_t row, int32_t start, int32_t end);
};
