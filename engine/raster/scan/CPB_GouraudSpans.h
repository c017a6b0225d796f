// The Gouraud span routines: colour interpolated per pixel from the scanner's red, green and
// blue planes, dithered into 16-bit targets and truncated into 32-bit ones; 28 members, each a
// named instantiation of the one span frame, and their selection tables.
#pragma once

#include <cstdint>

#include "engine/raster/scan/CPB_SpanFrame_p.h"

// The member of that depth and variant for a mode index; CPB_EmptySpan for an index not in
// the table (the blend and stipple tables map 8 and 12 to the depth-only members).
CPB_SpanRoutine CPB_GouraudSpans16(int32_t index);
CPB_SpanRoutine CPB_GouraudSpans16Blend(int32_t index);
CPB_SpanRoutine CPB_GouraudSpans16Stipple(int32_t index);
CPB_SpanRoutine CPB_GouraudSpans32(int32_t index);
CPB_SpanRoutine CPB_GouraudSpans32Blend(int32_t index);
CPB_SpanRoutine CPB_GouraudSpans32Stipple(int32_t index);
// The member for a target depth, opacity, flags and depth buffer; CPB_EmptySpan for depths
// other than 16 and 32.
CPB_SpanRoutine CPB_ChooseGouraudSpan(int32_t depth, uint32_t opacity, int32_t renderFlags,
                                      const void* depthBuffer);

inline constexpr CPB_SpanRoutine CPB_GouraudSpan16 =
    &CPB_SpanFrame<CPB_GouraudFamily, 16, CPB_SpanVariant::kOpaque, 2>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan16ZTest =
    &CPB_SpanFrame<CPB_GouraudFamily, 16, CPB_SpanVariant::kOpaque, 6>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan16ZWrite =
    &CPB_SpanFrame<CPB_GouraudFamily, 16, CPB_SpanVariant::kOpaque, 10>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan16ZTestWrite =
    &CPB_SpanFrame<CPB_GouraudFamily, 16, CPB_SpanVariant::kOpaque, 14>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan16Blend =
    &CPB_SpanFrame<CPB_GouraudFamily, 16, CPB_SpanVariant::kBlend, 2>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan16BlendZTest =
    &CPB_SpanFrame<CPB_GouraudFamily, 16, CPB_SpanVariant::kBlend, 6>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan16BlendZWrite =
    &CPB_SpanFrame<CPB_GouraudFamily, 16, CPB_SpanVariant::kBlend, 10>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan16BlendZTestWrite =
    &CPB_SpanFrame<CPB_GouraudFamily, 16, CPB_SpanVariant::kBlend, 14>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan16Stipple =
    &CPB_SpanFrame<CPB_GouraudFamily, 16, CPB_SpanVariant::kStipple, 2>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan16StippleZTest =
    &CPB_SpanFrame<CPB_GouraudFamily, 16, CPB_SpanVariant::kStipple, 6>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan16StippleZWrite =
    &CPB_SpanFrame<CPB_GouraudFamily, 16, CPB_SpanVariant::kStipple, 10>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan16StippleZTestWrite =
    &CPB_SpanFrame<CPB_GouraudFamily, 16, CPB_SpanVariant::kStipple, 14>;
inline constexpr CPB_SpanRoutine CPB_GouraudDepthWrite16 =
    &CPB_SpanFrame<CPB_GouraudFamily, 16, CPB_SpanVariant::kOpaque, 8>;
inline constexpr CPB_SpanRoutine CPB_GouraudDepthTestWrite16 =
    &CPB_SpanFrame<CPB_GouraudFamily, 16, CPB_SpanVariant::kOpaque, 12>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan32 =
    &CPB_SpanFrame<CPB_GouraudFamily, 32, CPB_SpanVariant::kOpaque, 2>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan32ZTest =
    &CPB_SpanFrame<CPB_GouraudFamily, 32, CPB_SpanVariant::kOpaque, 6>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan32ZWrite =
    &CPB_SpanFrame<CPB_GouraudFamily, 32, CPB_SpanVariant::kOpaque, 10>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan32ZTestWrite =
    &CPB_SpanFrame<CPB_GouraudFamily, 32, CPB_SpanVariant::kOpaque, 14>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan32Blend =
    &CPB_SpanFrame<CPB_GouraudFamily, 32, CPB_SpanVariant::kBlend, 2>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan32BlendZTest =
    &CPB_SpanFrame<CPB_GouraudFamily, 32, CPB_SpanVariant::kBlend, 6>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan32BlendZWrite =
    &CPB_SpanFrame<CPB_GouraudFamily, 32, CPB_SpanVariant::kBlend, 10>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan32BlendZTestWrite =
    &CPB_SpanFrame<CPB_GouraudFamily, 32, CPB_SpanVariant::kBlend, 14>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan32Stipple =
    &CPB_SpanFrame<CPB_GouraudFamily, 32, CPB_SpanVariant::kStipple, 2>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan32StippleZTest =
    &CPB_SpanFrame<CPB_GouraudFamily, 32, CPB_SpanVariant::kStipple, 6>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan32StippleZWrite =
    &CPB_SpanFrame<CPB_GouraudFamily, 32, CPB_SpanVariant::kStipple, 10>;
inline constexpr CPB_SpanRoutine CPB_GouraudSpan32StippleZTestWrite =
    &CPB_SpanFrame<CPB_GouraudFamily, 32, CPB_SpanVariant::kStipple, 14>;
inline constexpr CPB_SpanRoutine CPB_GouraudDepthWrite32 =
    &CPB_SpanFrame<CPB_GouraudFamily, 32, CPB_SpanVariant::kOpaque, 8>;
inline constexpr CPB_SpanRoutine CPB_GouraudDepthTestWrite32 =
    &CPB_SpanFrame<CPB_GouraudFamily, 32, CPB_SpanVariant::kOpaque, 12>;
