#include "engine/strings/HENameTables.h"

#include "engine/strings/HELocalizedNames.h"

#include <cstring>

namespace {

struct NameRow {
  // The internal name and, for special names, a second spelling that translates the same way.
  const char* internal;
  const char* variant;
  int32_t table, index;
};

const NameRow kSpecialNames[] = {
    {"lCollar", nullptr, 1024, 19}, {"rCollar", nullptr, 1024, 20}, {"jaw", nullptr, 1024, 21},
    {"UNIVERSE", nullptr, 1026, 10}, {"GROUND", nullptr, 1026, 9},
    {"Right Leg", "rightLeg", 1036, 1}, {"Left Leg", "leftLeg", 1036, 2},
    {"Right Arm", nullptr, 1036, 3}, {"Left Arm", nullptr, 1036, 4},
    {"hand type", nullptr, 1028, 42}, {"BreastSize", nullptr, 1028, 43},
    {"originX", nullptr, 1028, 44}, {"originY", nullptr, 1028, 45},
    {"originZ", nullptr, 1028, 46}, {"fatness", nullptr, 1028, 47},
};

const NameRow kStandardNames[] = {
    {"BODY", nullptr, 1024, 1}, {"head", nullptr, 1024, 2}, {"neck", nullptr, 1024, 3},
    {"chest", nullptr, 1024, 4}, {"abdomen", nullptr, 1024, 5}, {"hip", nullptr, 1024, 6},
    {"lThigh", nullptr, 1024, 7}, {"lShin", nullptr, 1024, 8}, {"lFoot", nullptr, 1024, 9},
    {"rThigh", nullptr, 1024, 10}, {"rShin", nullptr, 1024, 11}, {"rFoot", nullptr, 1024, 12},
    {"lShldr", nullptr, 1024, 13}, {"lForeArm", nullptr, 1024, 14}, {"lHand", nullptr, 1024, 15},
    {"rShldr", nullptr, 1024, 16}, {"rForeArm", nullptr, 1024, 17}, {"rHand", nullptr, 1024, 18},
    {"MAIN_CAMERA", nullptr, 1025, 1}, {"SIDE_CAMERA", nullptr, 1025, 2},
    {"TOP_CAMERA", nullptr, 1025, 3}, {"FRONT_CAMERA", nullptr, 1025, 4},
    {"LIGHT1", nullptr, 1027, 1}, {"LIGHT2", nullptr, 1027, 2}, {"LIGHT3", nullptr, 1027, 3},
    {"taper", nullptr, 1028, 1}, {"twist", nullptr, 1028, 2}, {"side-side", nullptr, 1028, 3},
    {"bend", nullptr, 1028, 4}, {"scale", nullptr, 1028, 5}, {"xScale", nullptr, 1028, 6},
    {"yScale", nullptr, 1028, 7}, {"zScale", nullptr, 1028, 8}, {"xrot", nullptr, 1028, 9},
    {"yrot", nullptr, 1028, 10}, {"zrot", nullptr, 1028, 11}, {"xtran", nullptr, 1028, 12},
    {"ytran", nullptr, 1028, 13}, {"ztran", nullptr, 1028, 14},
    {"dollyX", nullptr, 1028, 25}, {"dollyY", nullptr, 1028, 26}, {"dollyZ", nullptr, 1028, 27},
    {"focal", nullptr, 1028, 15}, {"pitch", nullptr, 1028, 16}, {"yaw", nullptr, 1028, 17},
    {"roll", nullptr, 1028, 18}, {"RED", nullptr, 1028, 19}, {"GREEN", nullptr, 1028, 20},
    {"BLUE", nullptr, 1028, 21}, {"INTENSITY", nullptr, 1028, 22},
    {"No Bump", nullptr, 2029, 1}, {"Male Muscle Bump", nullptr, 2029, 2},
    {"Female Muscle Bump", nullptr, 2029, 3}, {"No Texture", nullptr, 2029, 4},
    {"Male Muscle Texture", nullptr, 2029, 5}, {"Female Muscle Texture", nullptr, 2029, 6},
    {"Figure", nullptr, 1030, 1}, {"Untitled", nullptr, 1030, 2},
    {"turn", nullptr, 1028, 23}, {"front-back", nullptr, 1028, 24},
};

const char* const kMaterialNames[] = {
    "Preview", "belt", "bone", "buckle", "button", "buttons", "claws", "eyeBall", "eyeBrow",
    "eyeBrows", "eyeSocket", "feet", "fingerNails", "footPads", "fur", "hair", "hairTie", "hide",
    "hooves", "inmouth", "innerEar", "innerMouth", "iris", "jacket", "jaket", "joint", "laces",
    "lashes", "lips", "mane", "nails", "nails_F", "nails_H", "nipples", "nose", "off", "pants",
    "pupil", "pupils", "shirt", "shoe", "shoe1", "shoe2", "shoes", "shoestripe", "shorts",
    "skin", "socks", "souls", "stick", "tail", "teeth", "tie", "toeNails", "tongue", "whiskers",
};

using Next = bool (*)(const char*, BString*);

template <size_t N>
bool ToDisplay(const NameRow (&rows)[N], const char* name, BString* result, Next next) {
  if (!name || !result)
    return false;
  for (const NameRow& row : rows) {
    if (strcmp(name, row.internal) != 0 && !(row.variant && strcmp(name, row.variant) == 0))
      continue;
    const char* display = HELocalizedName(row.table, row.index);
    if (!*display)
      break;  // no display name: the row takes no part
    *result = display;
    return true;
  }
  return next ? next(name, result) : false;
}

template <size_t N>
bool ToInternal(const NameRow (&rows)[N], const char* name, BString* result, Next next) {
  if (!name || !result)
    return false;
  if (*name)
    for (const NameRow& row : rows)
      if (strcmp(name, HELocalizedName(row.table, row.index)) == 0) {
        *result = row.internal;
        return true;
      }
  return next ? next(name, result) : false;
}

}  // namespace

bool InternalToDisplayName(const char* name, BString* result) {
  return ToDisplay(kSpecialNames, name, result, InternalToDisplayContentName);
}

// The content tables are filled from the runtime content's own rows; without them the links
// pass every name on.
bool InternalToDisplayContentName(const char* name, BString* result) {
  return InternalToDisplayExtraContentName(name, result);
}

bool InternalToDisplayExtraContentName(const char* name, BString* result) {
  return InternalToDisplayStandardName(name, result);
}

bool InternalToDisplayStandardName(const char* name, BString* result) {
  return ToDisplay(kStandardNames, name, result, nullptr);
}

bool DisplayToInternalName(const char* name, BString* result) {
  return ToInternal(kSpecialNames, name, result, DisplayToInternalContentName);
}

bool DisplayToInternalContentName(const char* name, BString* result) {
  return DisplayToInternalExtraContentName(name, result);
}

bool DisplayToInternalExtraContentName(const char* name, BString* result) {
  if (!name || !*name)
    return false;
  return DisplayToInternalStandardName(name, result);
}

bool DisplayToInternalStandardName(const char* name, BString* result) {
  return ToInternal(kStandardNames, name, result, nullptr);
}

bool InternalToDisplayMaterialName(const char* name, BString* result) {
  if (!name || !result)
    return false;
  for (int32_t i = 0; i < 56; ++i)
    if (strcmp(name, kMaterialNames[i]) == 0 && *HELocalizedName(3021, i + 1)) {
      *result = HELocalizedName(3021, i + 1);
      return true;
    }
  return InternalToDisplayExtraMaterialName(name, result);
}

bool InternalToDisplayExtraMaterialName(const char*, BString*) {
  return false;
}

bool DisplayToInternalMaterialName(const char* name, BString* result) {
  if (!name || !result)
    return false;
  if (*name)
    for (int32_t i = 0; i < 56; ++i)
      if (strcmp(name, HELocalizedName(3021, i + 1)) == 0) {
        *result = kMaterialNames[i];
        return true;
      }
  return DisplayToInternalExtraMaterialName(name, result);
}

bool DisplayToInternalExtraMaterialName(const char*, BString*) {
  return false;
}
