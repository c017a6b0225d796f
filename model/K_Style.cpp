#include "model/K_Style.h"

#include "model/AnimTyped_legacy_p.h"
#include "model/ModelSettings.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"
#include "foundation/QK_IoStream.h"

#include <cmath>
#include <cstring>

namespace {
constexpr float kTwoPi = 6.2831855f;

void write_line(QK_IoStream& s, bool v) {
  s.WriteIndent();
  s.WriteText(v ? "true" : "false");
  s.WriteNewline();
}

void write_line(QK_IoStream& s, float v) {
  s.WriteIndent();
  s.WriteFloat(v);
  s.WriteNewline();
}

void write_slot(QK_IoStream& s, K_ShapeStyle* effect, const char* docFolder, KivoDoc* doc) {
  s.WriteIndent();
  if (!effect) {
    s.WriteInt(-1);
    s.WriteNewline();
    return;
  }
  s.WriteInt(effect->StyleType());
  s.WriteNewline();
  s.WriteIndent();
  s.WriteText("\t");
  effect->WriteLegacy(s, docFolder, doc);
  s.WriteNewline();
}

bool read_slot(QK_IoStream& s, std::unique_ptr<K_ShapeStyle>& slot, const char* docFolder,
               KivoDoc* doc) {
  int32_t code = -1;
  if (!s.ReadInt(&code)) return KIVO_READ_FAIL(s);
  if (code < 0) return true;
  slot = K_NewShapeStyle(kStyleCommandFirst + code);
  if (!slot) return KIVO_READ_FAIL(s);
  return slot->ReadLegacy(s, nullptr, docFolder, doc);
}

bool read_json_slot(KivoDocReader& r, const char* idName, const char* name,
                    std::unique_ptr<K_ShapeStyle>& slot, const char* docFolder, KivoDoc* doc) {
  int32_t code = -1;
  if (!r.ReadInt(idName, &code, false) || code < 0) return true;
  slot = K_NewShapeStyle(kStyleCommandFirst + code);
  if (!slot) return false;
  r.ReadObject(name, false, [&] { slot->ReadJSON(r, nullptr, docFolder, doc); });
  return true;
}

std::unique_ptr<K_ShapeStyle> duplicate(const std::unique_ptr<K_ShapeStyle>& effect) {
  return std::unique_ptr<K_ShapeStyle>(effect ? effect->Duplicate() : nullptr);
}

bool same_colour(const AnimColor& a, const AnimColor& b) {
  return a.CountKeys() == b.CountKeys() && a.value.r == b.value.r && a.value.g == b.value.g &&
         a.value.b == b.value.b && a.value.a == b.value.a;
}
}  // namespace

K_Style::K_Style(int32_t frame) : fUUID(QK_String::NewUUID()) {
  SetDefaults(frame);
  if (frame != 0) {
    fFillCol.DeleteKey(0);
    fLineCol.DeleteKey(0);
  }
  SetCurFrame(frame);
}

K_Style::K_Style(const K_Style& other) : K_Style(0) { CopyFrom(other); }

K_Style::~K_Style() = default;

void K_Style::CopyFrom(const K_Style& source) {
  if (&source == this) return;
  fFillStyle.reset();
  fFillStyle2.reset();
  fLineStyle.reset();
  fName = source.fName;
  fUUID = source.fUUID;
  fDefineFillCol = source.fDefineFillCol;
  fFillCol = source.fFillCol;
  fDefineLineWidth = source.fDefineLineWidth;
  fLineWidth = source.fLineWidth;
  fDefineLineCol = source.fDefineLineCol;
  fLineCol = source.fLineCol;
  fLineCaps = source.fLineCaps;
  fBrushName = source.fBrushName;
  fBrushAlign = source.fBrushAlign;
  fBrushJitter = source.fBrushJitter;
  fBrushSpacing = source.fBrushSpacing;
  fBrushAngleDrift = source.fBrushAngleDrift;
  fBrushRandomize = source.fBrushRandomize;
  fBrushMergedAlpha = source.fBrushMergedAlpha;
  fBrushTint = source.fBrushTint;
  fBrushRandomOrder = source.fBrushRandomOrder;
  fFillStyle = duplicate(source.fFillStyle);
  fFillStyle2 = duplicate(source.fFillStyle2);
  fLineStyle = duplicate(source.fLineStyle);
}

void K_Style::SetDefaults(int32_t frame) {
  fDefineFillCol = true;
  fFillCol.Clear(0);
  fFillCol.SetValueRgb(frame, FillCol());
  fDefineLineWidth = true;
  fLineWidth = DefaultLineWidth();
  fDefineLineCol = true;
  fLineCol.Clear(0);
  fLineCol.SetValueRgb(frame, LineCol());
  fLineCaps = 1;
  fBrushName = "";
  fBrushIsColor = false;
  fBrushAlign = false;
  fBrushJitter = kTwoPi;
  fBrushSpacing = 0.25f;
  fBrushAngleDrift = 0.0f;
  fBrushRandomize = fBrushTint = fBrushRandomOrder = true;
  fBrushMergedAlpha = false;
  fFillStyle.reset();
  fFillStyle2.reset();
  fLineStyle.reset();
}

void K_Style::SetCurFrame(int32_t frame) {
  fFillCol.SetCurFrame(frame);
  fLineCol.SetCurFrame(frame);
  for (K_ShapeStyle* effect : {fFillStyle.get(), fFillStyle2.get(), fLineStyle.get()})
    if (effect) effect->SetCurFrame(frame);
}

bool K_Style::ArePropertiesEqual(const K_Style& o) const {
  if (fDefineFillCol != o.fDefineFillCol || !same_colour(fFillCol, o.fFillCol)) return false;
  if (fDefineLineCol != o.fDefineLineCol || !same_colour(fLineCol, o.fLineCol)) return false;
  if (fDefineLineWidth != o.fDefineLineWidth || std::fabs(fLineWidth - o.fLineWidth) >= 1e-6f)
    return false;
  if (fLineCaps != o.fLineCaps) return false;
  if (fBrushName.Length() == 0 && o.fBrushName.Length() == 0) return true;
  return std::strcmp(fBrushName.Buffer(), o.fBrushName.Buffer()) == 0 &&
         fBrushIsColor == o.fBrushIsColor && fBrushAlign == o.fBrushAlign &&
         fBrushJitter == o.fBrushJitter && fBrushSpacing == o.fBrushSpacing &&
         fBrushAngleDrift == o.fBrushAngleDrift && fBrushRandomize == o.fBrushRandomize &&
         fBrushTint == o.fBrushTint && fBrushRandomOrder == o.fBrushRandomOrder &&
         fBrushMergedAlpha == o.fBrushMergedAlpha;
}

void K_Style::SetFillEffect(std::unique_ptr<K_ShapeStyle> effect) {
  if (!effect) return;
  if (!fFillStyle)
    fFillStyle = std::move(effect);
  else if (!fFillStyle2)
    fFillStyle2 = std::move(effect);
}

void K_Style::SetLineEffect(std::unique_ptr<K_ShapeStyle> effect) {
  if (effect) fLineStyle = std::move(effect);
}

// ================================================================================================
// K_Style - records
// ================================================================================================

void K_Style::WriteLegacy(QK_IoStream& s, bool skipFill, bool skipLine, const char* docFolder,
                          KivoDoc* doc) {
  s.WriteIndent();
  s.WriteQuotedString(fName.Buffer());
  s.WriteNewline();
  if (s.fVersion > 46) {
    s.WriteIndent();
    s.WriteQuotedString(fUUID.Buffer());
    s.WriteNewline();
  }
  ++s.fIndent;
  if (!skipFill) {
    write_line(s, fDefineFillCol);
    fFillCol.WriteLegacy(s, true, false);
  }
  if (!skipLine) {
    s.WriteIndent();
    s.WriteText(fDefineLineWidth ? "true " : "false ");
    s.WriteFloat(fLineWidth);
    s.WriteNewline();
    write_line(s, fDefineLineCol);
    fLineCol.WriteLegacy(s, true, false);
    s.WriteIndent();
    s.WriteInt(fLineCaps);
    s.WriteNewline();
    // Version 37 named the fifth brush set "Brush0".
    QK_String brush(fBrushName);
    if (s.fVersion == 37 && std::strncmp(brush.Buffer(), "Brush5", 6) == 0) brush.MutableBuffer()[5] = '0';
    s.WriteIndent();
    s.WriteQuotedString(brush.Buffer());
    s.WriteNewline();
    write_line(s, fBrushAlign);
    write_line(s, fBrushJitter);
    write_line(s, fBrushSpacing);
    write_line(s, fBrushRandomize);
    write_line(s, fBrushTint);
    if (s.fVersion > 46) {
      write_line(s, fBrushAngleDrift);
      write_line(s, fBrushMergedAlpha);
    }
  }
  if (!skipFill) {
    write_slot(s, fFillStyle.get(), docFolder, doc);
    write_slot(s, fFillStyle2.get(), docFolder, doc);
  }
  if (!skipLine) write_slot(s, fLineStyle.get(), docFolder, doc);
  if (s.fIndent > 0) --s.fIndent;
}

bool K_Style::ReadLegacy(QK_IoStream& s, bool skipFill, bool skipLine, const char* docFolder,
                         KivoDoc* doc) {
  fBrushIsColor = false;
  fFillStyle.reset();
  fFillStyle2.reset();
  fLineStyle.reset();
  if (!s.ReadString(fName)) return KIVO_READ_FAIL(s);
  if (s.fVersion >= 48 && !s.ReadString(fUUID)) return KIVO_READ_FAIL(s);
  if (!skipFill) {
    if (!s.ReadBool(&fDefineFillCol)) return KIVO_READ_FAIL(s);
    if (!fFillCol.ReadLegacy(s, true, false)) return false;
  }
  if (!skipLine) {
    if (!s.ReadBool(&fDefineLineWidth) || !s.ReadFloat(&fLineWidth) ||
        !s.ReadBool(&fDefineLineCol))
      return KIVO_READ_FAIL(s);
    if (!fLineCol.ReadLegacy(s, true, false)) return false;
    if (s.fVersion >= 27) {
      if (!s.ReadInt(&fLineCaps)) return KIVO_READ_FAIL(s);
    } else {
      fLineCaps = s.fVersion == 26 ? 1 : 0;
    }
    if (!s.ReadString(fBrushName) || !s.ReadBool(&fBrushAlign) || !s.ReadFloat(&fBrushJitter) ||
        !s.ReadFloat(&fBrushSpacing) || !s.ReadBool(&fBrushRandomize))
      return KIVO_READ_FAIL(s);
    fBrushTint = true;
    if (s.fVersion >= 17 && !s.ReadBool(&fBrushTint)) return KIVO_READ_FAIL(s);
    fBrushAngleDrift = 0.0f;
    fBrushMergedAlpha = true;
    if (s.fVersion >= 50 && (!s.ReadFloat(&fBrushAngleDrift) || !s.ReadBool(&fBrushMergedAlpha)))
      return KIVO_READ_FAIL(s);
  }
  if (!skipFill && (!read_slot(s, fFillStyle, docFolder, doc) ||
                    !read_slot(s, fFillStyle2, docFolder, doc)))
    return false;
  if (!skipLine && !read_slot(s, fLineStyle, docFolder, doc)) return false;
  if (s.fVersion < 38 && std::strncmp(fBrushName.Buffer(), "Brush0", 6) == 0)
    fBrushName.MutableBuffer()[5] = '5';
  return true;
}

void K_Style::WriteJSON(KivoDocWriter& w, const char* docFolder) {
  w.StartObject();
  w.WriteStringMember("type", "Style");
  w.WriteStringMember("name", fName.Buffer());
  w.WriteStringMember("uuid", fUUID.Buffer());
  w.WriteBoolMember("define_fill_color", fDefineFillCol);
  w.Key("fill_color");
  fFillCol.WriteJSON(w, true, false);
  w.WriteBoolMember("define_line_width", fDefineLineWidth);
  w.WriteFloatMember("line_width", fLineWidth);
  w.WriteBoolMember("define_line_col", fDefineLineCol);
  w.Key("line_color");
  fLineCol.WriteJSON(w, true, false);
  w.WriteIntMember("line_caps", fLineCaps);
  w.WriteStringMember("brush_name", fBrushName.Buffer());
  w.WriteBoolMember("brush_align", fBrushAlign);
  w.WriteFloatMember("brush_jitter", fBrushJitter);
  w.WriteFloatMember("brush_spacing", fBrushSpacing);
  w.WriteFloatMember("brush_angle_drift", fBrushAngleDrift);
  w.WriteBoolMember("brush_randomize", fBrushRandomize);
  w.WriteBoolMember("brush_merged_alpha", fBrushMergedAlpha);
  w.WriteBoolMember("brush_tint", fBrushTint);
  w.WriteBoolMember("brush_rand_order", fBrushRandomOrder);
  const struct {
    const char *id, *name;
    K_ShapeStyle* effect;
  } slots[] = {{"fill_style_id", "fill_style", fFillStyle.get()},
               {"fill_style2_id", "fill_style2", fFillStyle2.get()},
               {"line_style_id", "line_style", fLineStyle.get()}};
  for (const auto& slot : slots) {
    if (!slot.effect) continue;
    w.WriteIntMember(slot.id, slot.effect->StyleType());
    w.Key(slot.name);
    slot.effect->WriteJSON(w, docFolder);
  }
  w.EndObject();
}

bool K_Style::ReadJSON(KivoDocReader& r, const char* docFolder, KivoDoc* doc) {
  fBrushIsColor = false;
  fFillStyle.reset();
  fFillStyle2.reset();
  fLineStyle.reset();
  const char* text = nullptr;
  if (r.ReadString("name", &text, false)) fName = text;
  if (r.ReadString("uuid", &text, false)) fUUID = text;
  r.ReadBool("define_fill_color", &fDefineFillCol, false);
  r.ReadObject("fill_color", false, [&] { fFillCol.ReadJSON(r, true, false); });
  r.ReadBool("define_line_width", &fDefineLineWidth, false);
  r.ReadFloat("line_width", &fLineWidth, false);
  r.ReadBool("define_line_col", &fDefineLineCol, false);
  r.ReadObject("line_color", false, [&] { fLineCol.ReadJSON(r, true, false); });
  r.ReadInt("line_caps", &fLineCaps, false);
  if (r.ReadString("brush_name", &text, false)) fBrushName = text;
  r.ReadBool("brush_align", &fBrushAlign, false);
  r.ReadFloat("brush_jitter", &fBrushJitter, false);
  r.ReadFloat("brush_spacing", &fBrushSpacing, false);
  r.ReadFloat("brush_angle_drift", &fBrushAngleDrift, false);
  r.ReadBool("brush_randomize", &fBrushRandomize, false);
  r.ReadBool("brush_merged_alpha", &fBrushMergedAlpha, false);
  r.ReadBool("brush_tint", &fBrushTint, false);
  r.ReadBool("brush_rand_order", &fBrushRandomOrder, false);
  return read_json_slot(r, "fill_style_id", "fill_style", fFillStyle, docFolder, doc) &&
         read_json_slot(r, "fill_style2_id", "fill_style2", fFillStyle2, docFolder, doc) &&
         read_json_slot(r, "line_style_id", "line_style", fLineStyle, docFolder, doc);
}
