#pragma once
// The "Fill Style" and "Line Style" pop-up menus of the style palette, as item tables that the
// user interface turns into menus: each label is a request string of the localized string
// table, and choosing an item sends its command code (K_NewShapeStyle) to the palette.

#include <cstdint>
#include <vector>

struct StyleMenuItem {
  const char* label;   // request string; null for a separator
  int32_t command;     // kStyleCommandNone, kStyleCommandFirst + type, or -1000 for a heading
  bool enabled;        // false for the legacy heading
  bool checked;        // true for the "<plain>" item
};

// Menu titles; not localized.
constexpr const char* kFillStyleMenuTitle = "Fill Style";
constexpr const char* kLineStyleMenuTitle = "Line Style";

const std::vector<StyleMenuItem>& FillStyleMenuItems();
const std::vector<StyleMenuItem>& LineStyleMenuItems();
