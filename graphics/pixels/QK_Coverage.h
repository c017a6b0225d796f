#pragma once
// Coverage blending: mixing a colour into one pixel of an 8-, 15-, 16- or 32-bit buffer with a
// coverage, the solid span blender of precisely smoothed fills, and the tables of the
// Gaussian-profile anti-aliased line.

#include <cstdint>

// A colour word (red in the low byte, then green, blue) whose top byte is the coverage (0-255).
// Each blender mixes it into the pixel at p.
void QK_BlendPixel8(uint8_t* p, uint32_t colour);
void QK_BlendPixel15(uint8_t* p, uint32_t colour);
void QK_BlendPixel16(uint8_t* p, uint32_t colour);
void QK_BlendPixel32(uint8_t* p, uint32_t colour);  // alpha becomes min(255, alpha + coverage)

// n pixels of a 32-bit row from x: the fill colour (r, g, b, a) mixed in by a x coverage[i].
void QK_BlendSolidSpan(uint8_t* row, int32_t x, int32_t n, uint8_t r, uint8_t g, uint8_t b,
                       uint8_t a, const uint8_t* coverage);

// The record a pixel line is drawn from; positions are 12.20 fixed point relative to the start
// pixel (startX, startY).
struct QK_PixelLineSetup {
  int32_t xMajor;
  int32_t towardsPositive;
  int32_t startX, startY;
  int32_t endMinor, endMajor;
  int32_t startMajor;
  int32_t slope;
};

// Fills the slope factor and profile tables (once; thread-safe).
void QK_InitLineTables();
// Slope factor S[0..31] and profile P[0..63].
const int32_t* QK_LineSlopeTable();
const int32_t* QK_LineProfileTable();
