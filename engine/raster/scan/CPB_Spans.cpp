#include "engine/raster/scan/CPB_FlatSpans.h"
#include "engine/raster/scan/CPB_GouraudSpans.h"

int32_t CPB_EmptySpan(CPB_Scanner*, uint32_t, uint32_t, int32_t, int32_t end) {
  return end;
}

namespace {

constexpr CPB_SpanTable<CPB_FlatFamily, 8, false> kFlat8;
constexpr CPB_SpanTable<CPB_FlatFamily, 16, false> kFlat16;
constexpr CPB_SpanTable<CPB_FlatFamily, 32, false> kFlat32;
constexpr CPB_SpanTable<CPB_GouraudFamily, 16, true> kGouraud16;
constexpr CPB_SpanTable<CPB_GouraudFamily, 32, true> kGouraud32;

template <typename Table>
CPB_SpanRoutine select(const Table& table, uint32_t opacity, int32_t renderFlags,
                       const void* depthBuffer) {
  const CPB_SpanKey key = CPB_SpanKeyOf(opacity, renderFlags, depthBuffer);
  return table.Find(key.variant, key.index);
}

}  // namespace

CPB_SpanRoutine CPB_SelectFlatSpan8(uint32_t opacity, int32_t renderFlags, const void* depthBuffer) {
  return select(kFlat8, opacity, renderFlags, depthBuffer);
}
CPB_SpanRoutine CPB_SelectFlatSpan16(uint32_t opacity, int32_t renderFlags,
                                     const void* depthBuffer) {
  return select(kFlat16, opacity, renderFlags, depthBuffer);
}
CPB_SpanRoutine CPB_SelectFlatSpan32(uint32_t opacity, int32_t renderFlags,
                                     const void* depthBuffer) {
  return select(kFlat32, opacity, renderFlags, depthBuffer);
}

CPB_SpanRoutine CPB_GouraudSpans16(int32_t index) {
  return kGouraud16.Find(CPB_SpanVariant::kOpaque, index);
}
CPB_SpanRoutine CPB_GouraudSpans16Blend(int32_t index) {
  return kGouraud16.Find(CPB_SpanVariant::kBlend, index);
}
CPB_SpanRoutine CPB_GouraudSpans16Stipple(int32_t index) {
  return kGouraud16.Find(CPB_SpanVariant::kStipple, index);
}
CPB_SpanRoutine CPB_GouraudSpans32(int32_t index) {
  return kGouraud32.Find(CPB_SpanVariant::kOpaque, index);
}
CPB_SpanRoutine CPB_GouraudSpans32Blend(int32_t index) {
  return kGouraud32.Find(CPB_SpanVariant::kBlend, index);
}
CPB_SpanRoutine CPB_GouraudSpans32Stipple(int32_t index) {
  return kGouraud32.Find(CPB_SpanVariant::kStipple, index);
}

CPB_SpanRoutine CPB_ChooseGouraudSpan(int32_t depth, uint32_t opacity, int32_t renderFlags,
                                      const void* depthBuffer) {
  if (depth == 16)
    return select(kGouraud16, opacity, renderFlags, depthBuffer);
  if (depth == 32)
    return select(kGouraud32, opacity, renderFlags, depthBuffer);
  return &CPB_EmptySpan;
}
