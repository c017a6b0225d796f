#include "engine/strings/HENameDictionaries.h"

#include "engine/strings/HEStringTable.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

bool gTranslateNames = false;
std::unique_ptr<HENameDictionary> gNodeNamesToDisplay, gNodeNamesToInternal;
std::unique_ptr<HENameDictionary> gParmNamesToDisplay, gParmNamesToInternal;

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// The text of a pair in the table's current language ("" when missing).
std::string Read(int32_t table, int32_t index) {
  BString text;
  HEStringTable* strings = HEGlobalStringTable();
  if (strings)
    strings->GetString(table, index, &text, true, true);
  return text.String();
}

// The English text of a pair, the table's language restored afterwards.
std::string ReadEnglish(int32_t table, int32_t index) {
  HEStringTable* strings = HEGlobalStringTable();
  if (!strings)
    return std::string();
  const int32_t saved = strings->LanguageId();
  strings->SetLanguage(HEStringTable::kEnglish);
  std::string text = Read(table, index);
  strings->SetLanguage(saved);
  return text;
}

void Enter(HENameDictionary* forward, HENameDictionary* backward, const std::string& english,
           const std::string& local, bool lowerForward, bool lowerBackward) {
  // A missing localized text would translate names into nothing: such rows are left out.
  if (english.empty() || local.empty())
    return;
  (*forward)[lowerForward ? Lower(english) : english] = local;
  (*backward)[lowerBackward ? Lower(local) : local] = english;
}

struct Row {
  const char* english;
  int32_t table, index;
};

const Row kNodeRows[] = {
    {"Hair", 66, 6}, {"Other", 83, 34}, {"Transform", 83, 35}, {"Spotlight", 83, 36},
    {"Morph", 83, 37}, {"ShaderNode", 83, 38},
    {"Math_Functions", 89, 187}, {"Color_Math", 89, 274}, {"Blender", 89, 293},
    {"User_Defined", 89, 281}, {"Simple_Color", 89, 396}, {"ColorRamp", 89, 278},
    {"Edge_Blend", 82, 84}, {"Comp", 89, 227}, {"Frame_Number", 89, 231},
    {"u_Texture_Coordinate", 89, 408}, {"v_Texture_Coordinate", 89, 409}, {"N", 89, 230},
    {"P", 89, 229},
    {"Diffuse", 89, 239}, {"Clay", 89, 398}, {"Toon", 89, 400}, {"Anisotropic", 89, 339},
    {"Specular", 89, 403}, {"Phong", 89, 266}, {"Glossy", 89, 277}, {"Blinn", 89, 276},
    {"Reflect", 89, 279}, {"Refract", 89, 387}, {"Sphere_Map", 89, 349}, {"Skin", 82, 287},
    {"Velvet", 89, 232}, {"Hair", 82, 325},
    {"Fractal_Sum", 89, 369}, {"fBm", 89, 233}, {"Turbulence", 89, 210}, {"Clouds", 89, 280},
    {"Marble", 89, 267}, {"Noise", 89, 340}, {"Granite", 89, 179}, {"Wood", 89, 271},
    {"Cellular", 89, 345}, {"Spots", 89, 240}, {"Image_Map", 82, 363}, {"Tile", 89, 252},
    {"Weave", 89, 390}, {"Movie", 82, 505},
    {"Base", 3017, 2}, {"Mag", 3017, 3}, {"Wave", 3017, 4}, {"Zone", 3017, 5},
    {"Point At", 3017, 6},
    {"ForeHead Mag", 3025, 24}, {"ForeHead Mag Base", 3025, 25},
    {"ForeHead Mag Zone", 3025, 26}, {"Chin Mag", 3025, 12}, {"Chin Mag Base", 3025, 13},
    {"Chin Mag Zone", 3025, 14}, {"LeftEar Mag", 3025, 39}, {"LeftEar Mag Base", 3025, 40},
    {"LeftEar Mag Zone", 3025, 41}, {"LeftEye Mag", 3025, 42}, {"LeftEye Mag Base", 3025, 43},
    {"LeftEye Mag Zone", 3025, 44}, {"Nose Base", 3025, 55}, {"Nose Mag", 3025, 56},
    {"Nose Mag Zone", 3025, 57}, {"RightEar Mag", 3025, 61}, {"RightEar Mag Base", 3025, 62},
    {"RightEar Mag Zone", 3025, 63}, {"RightEye Mag", 3025, 64},
    {"RightEye Mag Base", 3025, 65}, {"RightEye Mag Zone", 3025, 66},
};

const Row kParmRows[] = {
    {"Phase", 3019, 1}, {"Amplitude", 3019, 2}, {"Wavelength", 3019, 3}, {"Stretch", 3019, 4},
    {"Amp Noise", 3019, 5}, {"Freq Noise", 3019, 6}, {"Sinusoidal", 3019, 7},
    {"Square", 3019, 8}, {"Triangular", 3019, 9}, {"Turbulence", 3019, 10},
    {"Offset", 3019, 11},
    {"Range", 85, 59}, {"Spread Angle", 85, 61},
    {"Dist End", 3015, 7}, {"Dist Start", 3015, 8}, {"Angle End", 3015, 8},
    {"Angle Start", 3015, 9},
    {"lButtock_scaleY", 3020, 917}, {"rButtock_scaleY", 3020, 918},
    {"genital_scaleY", 3020, 919}, {"leftEye_scaleX", 3020, 920},
};

bool MayBuild(const std::unique_ptr<HENameDictionary>& test) {
  HEStringTable* strings = HEGlobalStringTable();
  return gTranslateNames && strings && strings->LanguageId() != HEStringTable::kEnglish && !test;
}

bool Find(const HENameDictionary& dictionary, const std::string& key, bool noCase,
          std::string* value) {
  auto it = dictionary.find(noCase ? Lower(key) : key);
  if (it == dictionary.end())
    return false;
  *value = it->second;
  return true;
}

}  // namespace

bool HETranslateNamesOn() {
  return gTranslateNames;
}

void HESetTranslateNames(bool on) {
  gTranslateNames = on;
}

void HEResetNameDictionaries() {
  gNodeNamesToDisplay.reset();
  gNodeNamesToInternal.reset();
  gParmNamesToDisplay.reset();
  gParmNamesToInternal.reset();
}

void AddTranslationsFromTable(HENameDictionary* forward, HENameDictionary* backward,
                              int32_t table, bool lowerForward, bool lowerBackward) {
  if (!HEGlobalStringTable() || !forward || !backward)
    return;
  const long n = strtol(Read(table, 0).c_str(), nullptr, 10);
  for (long i = 1; i <= n && i <= 100000; ++i)
    Enter(forward, backward, ReadEnglish(table, static_cast<int32_t>(i)),
          Read(table, static_cast<int32_t>(i)), lowerForward, lowerBackward);
}

void AddTranslationsFromList(HENameDictionary* forward, HENameDictionary* backward,
                             int32_t listTable, int32_t listIndex, bool lowerForward,
                             bool lowerBackward) {
  if (!HEGlobalStringTable())
    return;
  std::string list = Read(listTable, listIndex);
  while (!list.empty()) {
    char* end = nullptr;
    const long table = strtol(list.c_str(), &end, 10);
    if (end != list.c_str())
      AddTranslationsFromTable(forward, backward, static_cast<int32_t>(table), lowerForward,
                               lowerBackward);
    const size_t comma = list.find(',');
    list = comma == std::string::npos ? std::string() : list.substr(comma + 1);
  }
}

void BuildNodeNameDictionaries() {
  if (!MayBuild(gNodeNamesToDisplay))
    return;
  gNodeNamesToDisplay = std::make_unique<HENameDictionary>();
  gNodeNamesToInternal = std::make_unique<HENameDictionary>();
  AddTranslationsFromList(gNodeNamesToDisplay.get(), gNodeNamesToInternal.get(), 9999, 1, true,
                          true);
  for (const Row& row : kNodeRows)
    Enter(gNodeNamesToDisplay.get(), gNodeNamesToInternal.get(), row.english,
          Read(row.table, row.index), true, true);
  // Both sides from one pair, keys as read.
  Enter(gNodeNamesToDisplay.get(), gNodeNamesToInternal.get(), ReadEnglish(85, 74),
        Read(85, 74), false, false);
}

void BuildParmNameDictionaries() {
  if (!MayBuild(gParmNamesToDisplay))
    return;
  gParmNamesToDisplay = std::make_unique<HENameDictionary>();
  gParmNamesToInternal = std::make_unique<HENameDictionary>();
  for (const Row& row : kParmRows)
    Enter(gParmNamesToDisplay.get(), gParmNamesToInternal.get(), row.english,
          Read(row.table, row.index), true, true);
}

bool LookupTranslation(const HENameDictionary* dictionary, const char* name, BString* result,
                       int32_t mode) {
  if (!dictionary || !name || !result)
    return false;
  const bool noCase = (mode & kLookupNoCase) != 0;
  std::string value;
  if ((mode & kLookupWhole) && Find(*dictionary, name, noCase, &value)) {
    *result = value.c_str();
    return true;
  }
  if (mode & kLookupStem) {
    const std::string s = name;
    const size_t n = s.size();
    if (n < 3 || !isdigit(static_cast<unsigned char>(s[n - 1])))
      return false;
    size_t k = n - 1;  // the last byte that is not a digit
    while (k > 0 && isdigit(static_cast<unsigned char>(s[k - 1])))
      --k;
    if (k == 0)
      return false;  // every byte before the last is a digit
    --k;
    if (k == 0)
      return false;  // the only other byte is the first
    const bool separator = s[k] == '_' || s[k] == ' ';
    const std::string stem = s.substr(0, separator ? k : k + 1);
    if (Find(*dictionary, stem, noCase, &value)) {
      *result = (value + (separator ? std::string(1, s[k]) : std::string()) + s.substr(k + 1))
                    .c_str();
      return true;
    }
  }
  return false;
}

namespace {

bool Translate(const HENameDictionary* parms, const HENameDictionary* nodes, const char* name,
               BString* result) {
  return LookupTranslation(parms, name, result, kLookupWhole | kLookupNoCase) ||
         LookupTranslation(nodes, name, result, kLookupWhole | kLookupNoCase) ||
         LookupTranslation(parms, name, result, kLookupStem | kLookupNoCase) ||
         LookupTranslation(nodes, name, result, kLookupStem | kLookupNoCase);
}

bool IntoBuffer(bool found, const BString& text, char buffer[256]) {
  if (!found || !buffer || text.Length() > 255)
    return false;
  memcpy(buffer, text.String(), text.Length() + 1);
  return true;
}

}  // namespace

bool TranslateToInternalName(const char* name, BString* result) {
  return Translate(gParmNamesToInternal.get(), gNodeNamesToInternal.get(), name, result);
}

bool TranslateToDisplayName(const char* name, BString* result) {
  return Translate(gParmNamesToDisplay.get(), gNodeNamesToDisplay.get(), name, result);
}

bool TranslateToInternalNameBuffer(const char* name, char buffer[256]) {
  BString text;
  return IntoBuffer(TranslateToInternalName(name, &text), text, buffer);
}

bool TranslateToDisplayNameBuffer(const char* name, char buffer[256]) {
  BString text;
  return IntoBuffer(TranslateToDisplayName(name, &text), text, buffer);
}
