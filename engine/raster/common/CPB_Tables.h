// Process-wide lookup tables, built once on first use (thread-safely) and read-only afterwards:
// the reciprocal-square-root and square-root mantissas and the 2^20 reciprocals.
#pragma once

#include <cstdint>

// 1024 entries: mantissa bits (mask 0x7FE000) of 1/√x for the float x with bits
// 0x3F000000 + i × 0x4000; 0x7FE000 where 1/√x is exactly 1.
const int32_t* CPB_RsqrtTable();
// 1024 entries: mantissa bits of √x for the same x; 0 where √x is exactly 1.
const int32_t* CPB_SqrtTable();
// 256 entries: 2^20 / i in single precision, truncated; entry 0 is 0.
const int32_t* CPB_ReciprocalTable();
inline void CPB_InitRsqrtTable() {
  CPB_RsqrtTable();
}
inline void CPB_InitSqrtTable() {
  CPB_SqrtTable();
}
inline void CPB_InitReciprocalTable() {
  CPB_ReciprocalTable();
}

// Table approximations for positive finite x (ten bits of precision).
float CPB_FastRsqrt(float x);
float CPB_FastSqrt(float x);
