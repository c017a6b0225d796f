// The flat span routines: one pixel value per polygon into 8-, 16- and 32-bit targets, with
// blend or stipple translucency and the depth modes; 38 members, each a named instantiation of
// the one span frame, and their selectors.
#pragma once

#include <cstdint>

#include "engine/raster/scan/CPB_SpanFrame_p.h"

// The member for a target of that depth; CPB_EmptySpan for a key without one.
CPB_SpanRoutine CPB_SelectFlatSpan8(uint32_t opacity, int32_t renderFlags, const void* depthBuffer);
CPB_SpanRoutine CPB_SelectFlatSpan16(uint32_t opacity, int32_t renderFlags, const void* depthBuffer);
CPB_SpanRoutine CPB_SelectFlatSpan32(uint32_t opacity, int32_t renderFlags, const void* depthBuffer);

// ---- Members: depth, variant (opaque, Blend, Stipple), depth mode (none, ZTest, ZWrite,
// ZTestWrite); the two depth-only members touch no pixel and serve every depth.
inline constexpr CPB_SpanRoutine CPB_FlatSpan8 =
    &CPB_SpanFrame<CPB_FlatFamily, 8, CPB_SpanVariant::kOpaque, 2>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan8ZTest =
    &CPB_SpanFrame<CPB_FlatFamily, 8, CPB_SpanVariant::kOpaque, 6>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan8ZWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 8, CPB_SpanVariant::kOpaque, 10>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan8ZTestWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 8, CPB_SpanVariant::kOpaque, 14>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan8Blend =
    &CPB_SpanFrame<CPB_FlatFamily, 8, CPB_SpanVariant::kBlend, 2>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan8BlendZTest =
    &CPB_SpanFrame<CPB_FlatFamily, 8, CPB_SpanVariant::kBlend, 6>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan8BlendZWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 8, CPB_SpanVariant::kBlend, 10>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan8BlendZTestWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 8, CPB_SpanVariant::kBlend, 14>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan8Stipple =
    &CPB_SpanFrame<CPB_FlatFamily, 8, CPB_SpanVariant::kStipple, 2>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan8StippleZTest =
    &CPB_SpanFrame<CPB_FlatFamily, 8, CPB_SpanVariant::kStipple, 6>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan8StippleZWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 8, CPB_SpanVariant::kStipple, 10>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan8StippleZTestWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 8, CPB_SpanVariant::kStipple, 14>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan16 =
    &CPB_SpanFrame<CPB_FlatFamily, 16, CPB_SpanVariant::kOpaque, 2>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan16ZTest =
    &CPB_SpanFrame<CPB_FlatFamily, 16, CPB_SpanVariant::kOpaque, 6>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan16ZWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 16, CPB_SpanVariant::kOpaque, 10>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan16ZTestWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 16, CPB_SpanVariant::kOpaque, 14>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan16Blend =
    &CPB_SpanFrame<CPB_FlatFamily, 16, CPB_SpanVariant::kBlend, 2>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan16BlendZTest =
    &CPB_SpanFrame<CPB_FlatFamily, 16, CPB_SpanVariant::kBlend, 6>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan16BlendZWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 16, CPB_SpanVariant::kBlend, 10>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan16BlendZTestWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 16, CPB_SpanVariant::kBlend, 14>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan16Stipple =
    &CPB_SpanFrame<CPB_FlatFamily, 16, CPB_SpanVariant::kStipple, 2>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan16StippleZTest =
    &CPB_SpanFrame<CPB_FlatFamily, 16, CPB_SpanVariant::kStipple, 6>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan16StippleZWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 16, CPB_SpanVariant::kStipple, 10>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan16StippleZTestWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 16, CPB_SpanVariant::kStipple, 14>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan32 =
    &CPB_SpanFrame<CPB_FlatFamily, 32, CPB_SpanVariant::kOpaque, 2>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan32ZTest =
    &CPB_SpanFrame<CPB_FlatFamily, 32, CPB_SpanVariant::kOpaque, 6>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan32ZWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 32, CPB_SpanVariant::kOpaque, 10>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan32ZTestWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 32, CPB_SpanVariant::kOpaque, 14>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan32Blend =
    &CPB_SpanFrame<CPB_FlatFamily, 32, CPB_SpanVariant::kBlend, 2>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan32BlendZTest =
    &CPB_SpanFrame<CPB_FlatFamily, 32, CPB_SpanVariant::kBlend, 6>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan32BlendZWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 32, CPB_SpanVariant::kBlend, 10>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan32BlendZTestWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 32, CPB_SpanVariant::kBlend, 14>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan32Stipple =
    &CPB_SpanFrame<CPB_FlatFamily, 32, CPB_SpanVariant::kStipple, 2>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan32StippleZTest =
    &CPB_SpanFrame<CPB_FlatFamily, 32, CPB_SpanVariant::kStipple, 6>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan32StippleZWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 32, CPB_SpanVariant::kStipple, 10>;
inline constexpr CPB_SpanRoutine CPB_FlatSpan32StippleZTestWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 32, CPB_SpanVariant::kStipple, 14>;
inline constexpr CPB_SpanRoutine CPB_FlatDepthWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 32, CPB_SpanVariant::kOpaque, 8>;
inline constexpr CPB_SpanRoutine CPB_FlatDepthTestWrite =
    &CPB_SpanFrame<CPB_FlatFamily, 32, CPB_SpanVariant::kOpaque, 12>;
