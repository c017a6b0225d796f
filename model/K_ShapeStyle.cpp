#include "model/K_ShapeStyle.h"

#include "document/io/KivoDocWriter.h"

#include <array>
#include <atomic>

namespace {
std::array<std::atomic<ShapeStyleMaker>, SS_TYPE_COUNT> gMakers{};
}  // namespace

K_ShapeStyle::~K_ShapeStyle() = default;
bool K_ShapeStyle::ReadJSON(KivoDocReader&, const char*, const char*, KivoDoc*) { return true; }
bool K_ShapeStyle::ReadLegacy(QK_IoStream&, const char*, const char*, KivoDoc*) { return true; }
void K_ShapeStyle::SetCurFrame(int32_t) {}
void K_ShapeStyle::WriteJSON(KivoDocWriter& writer, const char*) {
  writer.StartObject();
  writer.EndObject();
}
void K_ShapeStyle::WriteLegacy(QK_IoStream&, const char*, KivoDoc*) {}

void RegisterShapeStyle(int32_t type, ShapeStyleMaker maker) {
  if (type >= 0 && type < SS_TYPE_COUNT) gMakers[type].store(maker);
}

std::unique_ptr<K_ShapeStyle> K_NewShapeStyle(int32_t command) {
  const int64_t type = static_cast<int64_t>(command) - kStyleCommandFirst;
  if (type < 0 || type >= SS_TYPE_COUNT) return nullptr;
  const ShapeStyleMaker maker = gMakers[type].load();
  return std::unique_ptr<K_ShapeStyle>(maker ? maker() : nullptr);
}

K_ShapeStyle* NewShapeStyleForCommand(int32_t command) { return K_NewShapeStyle(command).release(); }

void SeedNewShapeStyle(K_ShapeStyle* style, const rgb_color& colour) {
  if (style && style->StyleType() == SS_GRADIENT2) style->SeedColor(colour);
}
