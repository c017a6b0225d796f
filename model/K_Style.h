#pragma once
// K_Style - the fill and line description of a shape: fill colour, line width and colour, line
// caps, the line brush by name with its stamping parameters, and up to three effects (two on
// the fill, one on the line). Each of fill colour, line width and line colour may be left
// undefined so that the shape's inherited styles supply it. The brush is kept by name only: the
// brush list and the drawing resolve it.

#include "model/AnimColor.h"
#include "model/K_ShapeStyle.h"

#include "foundation/QK_String.h"

#include <cstdint>
#include <memory>

class KivoDoc;
class KivoDocReader;
class KivoDocWriter;
class QK_IoStream;

class K_Style {
 public:
  // Fields at their defaults with a fresh uuid; both colour channels hold one key at frame.
  explicit K_Style(int32_t frame = 0);
  // Keeps the source's name and uuid.
  K_Style(const K_Style& other);
  K_Style& operator=(const K_Style&) = delete;
  ~K_Style();

  void CopyFrom(const K_Style& source);
  void SetDefaults(int32_t frame);
  void SetCurFrame(int32_t frame);
  // Compares colours (key count and current value), widths, caps and brush parameters; names,
  // uuids and effects take no part.
  bool ArePropertiesEqual(const K_Style& other) const;

  // The script setters: SetSoftEdge, SetShading, SetShadow and SetHalo take the first empty fill
  // slot (nothing when both are taken); the stroke setters replace the line effect. Each does
  // nothing while its effect class is not registered.
  void SetFillEffect(std::unique_ptr<K_ShapeStyle> effect);
  void SetLineEffect(std::unique_ptr<K_ShapeStyle> effect);

  // Records; false at the first token that cannot be read or an effect code that makes nothing.
  bool ReadLegacy(QK_IoStream& stream, bool skipFill, bool skipLine, const char* docFolder = nullptr,
                  KivoDoc* doc = nullptr);
  void WriteLegacy(QK_IoStream& stream, bool skipFill, bool skipLine,
                   const char* docFolder = nullptr, KivoDoc* doc = nullptr);
  bool ReadJSON(KivoDocReader& reader, const char* docFolder = nullptr, KivoDoc* doc = nullptr);
  void WriteJSON(KivoDocWriter& writer, const char* docFolder = nullptr);

  QK_String fName;
  QK_String fUUID;
  bool fDefineFillCol = true;
  AnimColor fFillCol;
  bool fDefineLineWidth = true;
  float fLineWidth;
  bool fDefineLineCol = true;
  AnimColor fLineCol;
  int32_t fLineCaps = 1;
  QK_String fBrushName;
  bool fBrushIsColor = false;
  bool fBrushAlign = false;
  float fBrushJitter;
  float fBrushSpacing = 0.25f;
  float fBrushAngleDrift = 0.0f;
  bool fBrushRandomize = true;
  bool fBrushTint = true;
  bool fBrushRandomOrder = true;
  bool fBrushMergedAlpha = false;
  std::unique_ptr<K_ShapeStyle> fFillStyle;
  std::unique_ptr<K_ShapeStyle> fFillStyle2;
  std::unique_ptr<K_ShapeStyle> fLineStyle;
};
