// The state every polygon scanner and span routine shares: target, clip rectangle, edge table,
// reference pixel and plane gradients. CPB_Scanner (scan/) adds the operations; the span
// routines, the pick, shaded and textured scanners read and extend this one record and never
// copy it.
//
// One record, several names: the rasteriser's parts name some fields differently. The names
// used here stand for all of them:
//
//   here           also called
//   renderFlags    modeFlags, drawMode
//   edgeSlope      edgeStep
//   edgeFirstRow   edgeTop
//   refX, refY     originX, originY
//   target         colorBase, targetPixels (its topRow)
#pragma once

#include <cstdint>

#include "engine/raster/common/CPB_PixelBuffer.h"

class CPB_Scanner;

// A span routine: draws (or records) the rows [first, end) between edges a and b and returns
// the row where it stopped.
using CPB_SpanRoutine = int32_t (*)(CPB_Scanner* scanner, uint32_t a, uint32_t b, int32_t first,
                                    int32_t end);
// Returns nonzero when it has installed the scanner's span routine itself.
using CPB_ScannerHook = int32_t (*)(CPB_Scanner* scanner);

// renderFlags bits.
enum : int32_t {
  kCPB_RenderColour = 2,
  kCPB_RenderDepthTest = 4,
  kCPB_RenderDepthWrite = 8,
  kCPB_RenderStipple = 16,  // translucency by the stipple pattern instead of blending
};

constexpr int32_t kCPB_MaxEdges = 512;

// Indices of the twelve plane gradients in gradF and gradI.
enum : int32_t {
  kCPB_DzDx = 0,
  kCPB_DzDy,
  kCPB_DrDx,
  kCPB_DgDx,
  kCPB_DbDx,
  kCPB_DuDx,
  kCPB_DvDx,
  kCPB_DrDy,
  kCPB_DgDy,
  kCPB_DbDy,
  kCPB_DuDy,
  kCPB_DvDy,
};

struct CPB_ScannerState {
  int32_t topEdge = 0;
  CPB_ScannerHook hook = nullptr;
  CPB_SpanRoutine spanRoutine = nullptr;
  int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;  // right, bottom exclusive
  CPB_PixelBuffer target{};
  int32_t* depthBuffer = nullptr;  // target width × height entries, larger = nearer
  int32_t renderFlags = kCPB_RenderColour | kCPB_RenderDepthTest | kCPB_RenderDepthWrite;
  int32_t mipLevel = 0;
  int32_t textureShift = 8;
  const uint8_t* alphaMap = nullptr;
  int32_t edgeX[kCPB_MaxEdges];         // 20.12, at the centre of the edge's current row
  int32_t edgeSlope[kCPB_MaxEdges];     // 20.12 per row
  int32_t edgeFirstRow[kCPB_MaxEdges];  // first row covered
  int32_t edgeEndRow[kCPB_MaxEdges];    // the row after the last
  int32_t flatValue = 0;                // a flat fill's pixel in the target's format
  int32_t refX = 0, refY = 0;           // the reference pixel
  int32_t refZ = 0;                     // 5.27 at the reference pixel's centre
  int32_t zBias = 0;
  int32_t refR = 0, refG = 0, refB = 0;  // 8.17
  int32_t refU = 0, refV = 0;            // 25 fraction bits
  int32_t opacity = 256;
  float gradF[12] = {};
  int32_t gradI[12] = {};  // depth 5.27, channels 8.17, u and v 25 fraction bits
  float refZf = 0, refUf = 0, refVf = 0;
};
