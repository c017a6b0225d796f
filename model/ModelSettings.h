#pragma once
// Program-wide settings of the application that the vector model reads. The application owns
// them (preferences, scripts through KivoGlobals); tests set and restore them.

#include "foundation/QK_Color.h"

#include <cstdint>

// The colour new points and styles take as their fill colour; opaque white at the factory.
rgb_color FillCol();
void SetFillCol(const rgb_color& c);
// The line colour of new styles; opaque black at the factory.
rgb_color LineCol();
void SetLineCol(const rgb_color& c);
// The line width of new styles, a fraction of the document height; 4 / 720 at the factory.
float DefaultLineWidth();
void SetDefaultLineWidth(float width);
// Control-point rules of new meshes: CURVE_INTERP_V7 (1, the default) or CURVE_INTERP_LEGACY (0).
int32_t CurveInterpretation();
void SetCurveInterpretation(int32_t rules);
// The timeline's flag that edit commands act on its selected keys; selecting in the drawing
// clears it.
bool TimelineSelectionActive();
void SetTimelineSelectionActive(bool on);
// New shapes without a name are named "S<n>"; off at the factory.
bool AutoNaming();
void SetAutoNaming(bool on);

enum CurveInterp : int32_t { CURVE_INTERP_LEGACY = 0, CURVE_INTERP_V7 = 1 };
constexpr float PEAKED = 0.0f;
constexpr float SMOOTH = 0.3f;
