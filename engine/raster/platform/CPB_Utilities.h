// Small portable utilities of the platform layer: rectangle arithmetic (CPB_ClipRectPair keeps a
// source and a target rectangle in proportion while clipping both), clocks, 8-bit text, a
// checksum, a message box and three optional factor hooks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/raster/common/CPB_PixelBuffer.h"

// ---- Rectangles (right and bottom exclusive)
// Clips rectA to clipA and rectB to clipB, taking every edge one loses from the other in
// proportion. Both change in place, also on some paths that return false.
bool CPB_ClipRectPair(const CPB_Rect* clipA, const CPB_Rect* clipB, CPB_Rect* rectA,
                      CPB_Rect* rectB);
// a minus b as up to four strips into out (room for four); returns their count.
int32_t CPB_SubtractRect(const CPB_Rect* a, const CPB_Rect* b, CPB_Rect out[4]);
bool CPB_RectContainsRect(const CPB_Rect* outer, const CPB_Rect* inner);
// Moves rect into bounds without changing its size.
void CPB_ConstrainRect(CPB_Rect* rect, const CPB_Rect* bounds);
void CPB_UnionRect(CPB_Rect* rect, const CPB_Rect* other);
bool CPB_RectEqual(const CPB_Rect* rect, const CPB_Rect* other);
void CPB_RectToPoints(const CPB_Rect* rect, CPB_Point* topLeft, CPB_Point* bottomRight);
CPB_Rect* CPB_CopyRect(CPB_Rect* target, const CPB_Rect* source);
CPB_Point* CPB_CopyPoint(CPB_Point* target, const CPB_Point* source);
void CPB_SetPoint(CPB_Point* point, int32_t x, int32_t y);
// x in the low 32 bits, y in the high.
uint64_t CPB_PointAsWord(const CPB_Point* point);

// ---- Time. The clocks wrap in 32 bits.
uint32_t CPB_Milliseconds();
uint32_t CPB_Microseconds();
// Sixtieths of a second: (milliseconds × 60, in 32 bits) / 1000.
uint32_t CPB_Ticks();
int CPB_Sleep(uint32_t milliseconds);

// ---- 8-bit text; null arguments give 0, null or false.
size_t CPB_StrLen(const char* text);
char* CPB_StrCopy(char* target, const char* source);
char* CPB_StrCat(char* target, const char* source);
// −1, 0 or 1 by unsigned bytes; 0 when either is null.
int CPB_StrCompare(const char* a, const char* b);
bool CPB_StrLower(char* text);
bool CPB_StrUpper(char* text);
// Length byte and characters; size at most 256.
bool CPB_CToPascal(const char* source, uint8_t* target, size_t size);
bool CPB_PascalToC(const uint8_t* source, char* target, size_t size);
uint32_t CPB_Checksum(const void* data, uint32_t length);

// Kind 1 Yes/No, 2 Yes/No/Cancel, other OK. Without a display the message goes to standard
// error and the default button answers.
enum : int { kCPB_ButtonOk = 1, kCPB_ButtonCancel = 2, kCPB_ButtonYes = 6, kCPB_ButtonNo = 7 };
int CPB_MessageBox(const char* message, int kind);

// ---- Factor hooks, set before other threads use them.
using CPB_FactorHook = float (*)(void* object);
void CPB_SetFactorHookX(CPB_FactorHook hook);
void CPB_SetFactorHookY(CPB_FactorHook hook);
void CPB_SetFactorHookZ(CPB_FactorHook hook);
CPB_FactorHook CPB_GetFactorHookX();
CPB_FactorHook CPB_GetFactorHookY();
CPB_FactorHook CPB_GetFactorHookZ();
float CPB_FactorX(void* object);
float CPB_FactorY(void* object);
float CPB_FactorProduct(void* object);
float CPB_FactorZY(void* object);
