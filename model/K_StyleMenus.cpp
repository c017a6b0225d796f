#include "model/K_StyleMenus.h"

#include "model/K_ShapeStyle.h"

namespace {
constexpr int32_t kHeading = -1000;
constexpr StyleMenuItem kSeparator{nullptr, 0, true, false};

constexpr int32_t code(int32_t type) { return kStyleCommandFirst + type; }
}  // namespace

const std::vector<StyleMenuItem>& FillStyleMenuItems() {
  static const std::vector<StyleMenuItem> items{
      {"/Menus/FillStyle/Plain=<plain>", kStyleCommandNone, true, true},
      kSeparator,
      {"/Menus/FillStyle/Shaded=Shaded", code(SS_SHADED), true, false},
      {"/Menus/FillStyle/SoftEdge=Soft Edge", code(SS_SOFT), true, false},
      {"/Menus/FillStyle/Halo=Halo", code(SS_HALO), true, false},
      {"/Menus/FillStyle/Gradient=Gradient", code(SS_GRADIENT2), true, false},
      {"/Menus/FillStyle/ImageTexture=Image Texture", code(SS_TEXTURE2), true, false},
      {"/Menus/FillStyle/DropShadow=Drop Shadow", code(SS_SHADOW), true, false},
      {"/Menus/FillStyle/Crayon=Crayon", code(SS_CRAYON), true, false},
      kSeparator,
      // The fill menu shares the line menu's heading text.
      {"/Menus/LineStyle/LegacyEffects=Legacy Effects", kHeading, false, false},
      {"/Menus/FillStyle/Splotchy=Splotchy", code(SS_SPLOTCHY), true, false},
      {"/Menus/FillStyle/Spots=Spots", code(SS_SPOTS), true, false},
  };
  return items;
}

const std::vector<StyleMenuItem>& LineStyleMenuItems() {
  static const std::vector<StyleMenuItem> items{
      {"/Menus/LineStyle/Plain=<plain>", kStyleCommandNone, true, true},
      kSeparator,
      {"/Menus/LineStyle/Shaded=Shaded", code(SS_SHADED), true, false},
      {"/Menus/LineStyle/SoftEdge=Soft Edge", code(SS_SOFT), true, false},
      {"/Menus/LineStyle/Halo=Halo", code(SS_HALO), true, false},
      {"/Menus/LineStyle/Gradient=Gradient", code(SS_GRADIENT2), true, false},
      {"/Menus/LineStyle/ImageTexture=Image Texture", code(SS_TEXTURE2), true, false},
      {"/Menus/LineStyle/DropShadow=Drop Shadow", code(SS_SHADOW), true, false},
      kSeparator,
      {"/Menus/LineStyle/LegacyEffects=Legacy Effects", kHeading, false, false},
      {"/Menus/LineStyle/Splotchy=Splotchy", code(SS_SPLOTCHY), true, false},
      {"/Menus/LineStyle/Spots=Spots", code(SS_SPOTS), true, false},
      {"/Menus/LineStyle/Sketchy=Sketchy", code(SS_SKETCHY), true, false},
      {"/Menus/LineStyle/AngledPen=Angled Pen", code(SS_ANGLED_PEN), true, false},
  };
  return items;
}
