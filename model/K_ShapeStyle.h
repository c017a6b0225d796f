#pragma once
// K_ShapeStyle - the base of the shape effects (shading, soft edge, halo, gradients, textures...)
// that a K_Style holds in its two fill slots and its line slot, and the factory that makes an
// effect from its command code. The effect classes live above the model and register their
// makers with the factory; until a class is registered, its code makes nothing.

#include "foundation/QK_Color.h"

#include <cstdint>
#include <memory>

class KivoDoc;
class KivoDocReader;
class KivoDocWriter;
class QK_IoStream;

// Type codes of the effect classes.
enum ShapeStyleType : int32_t {
  SS_SHADED = 0,
  SS_SPLOTCHY = 1,
  SS_SOFT = 2,
  SS_SPOTS = 3,
  SS_HALO = 4,
  SS_GRADIENT = 5,
  SS_TEXTURE = 6,
  SS_SKETCHY = 7,
  SS_ANGLED_PEN = 8,
  SS_GRADIENT2 = 9,
  SS_TEXTURE2 = 10,
  SS_SHADOW = 11,
  SS_CRAYON = 12,
  SS_VERTEX_GRADIENT = 13,
  SS_TYPE_COUNT = 14
};

// Command codes: "no effect", and the first effect's code (the type code is added to it).
constexpr int32_t kStyleCommandNone = 10202;
constexpr int32_t kStyleCommandFirst = 10203;

class K_ShapeStyle {
 public:
  virtual ~K_ShapeStyle();
  // A new object of the same class with all settings copied; caller owns it.
  virtual K_ShapeStyle* Duplicate() const = 0;
  virtual int32_t StyleType() const { return 0; }
  // Read the settings from the object the reader stands on; missing members keep their values.
  virtual bool ReadJSON(KivoDocReader& reader, const char* actionName, const char* docFolder,
                        KivoDoc* doc);
  // Read the settings as tokens; false at the first token that cannot be read.
  virtual bool ReadLegacy(QK_IoStream& stream, const char* actionName, const char* docFolder,
                          KivoDoc* doc);
  // Writes exactly one object (the owner wrote the member name).
  virtual void WriteJSON(KivoDocWriter& writer, const char* docFolder);
  virtual void WriteLegacy(QK_IoStream& stream, const char* docFolder, KivoDoc* doc);
  virtual void SetCurFrame(int32_t frame);
  virtual int32_t Duration() { return 0; }
  // How far the effect may draw outside the shape, a fraction of the document height.
  virtual float BoundsMargin() { return 0.0f; }
  virtual bool IsPositionDependent() const { return false; }
  virtual bool IsDrawnInEditView() const { return false; }
  // Prepares a new effect for a slot whose colour is given (the gradient adds its one stop
  // there). Base: nothing.
  virtual void SeedColor(const rgb_color&) {}
};

// Makes a new effect of one class (caller owns it).
using ShapeStyleMaker = K_ShapeStyle* (*)();
// Registers the maker of type code type (0 .. SS_TYPE_COUNT - 1; others are ignored); a later
// registration replaces an earlier one. Done once at start-up, before documents are read.
void RegisterShapeStyle(int32_t type, ShapeStyleMaker maker);
// The effect of command code kStyleCommandFirst + type, or null for kStyleCommandNone, an
// unknown code or a class not registered. Caller owns the result.
std::unique_ptr<K_ShapeStyle> K_NewShapeStyle(int32_t command);
// The name the scripts and menus use for K_NewShapeStyle; caller owns the result.
K_ShapeStyle* NewShapeStyleForCommand(int32_t command);

// Prepares an effect just made by the style palette: a gradient (type 9) gets one colour stop at
// 0.5 in the slot's colour; other effects stay as made.
void SeedNewShapeStyle(K_ShapeStyle* style, const rgb_color& colour);
