// A whole JSON object through KivoDocReader: every member of every nested object and array is
// read with each read the model makes of a value of its type. As in a document load, the first
// exception of the reader (a member of the wrong type inside a composite read, a name the reader
// cannot find) ends the reading of the text. Byte 0 picks file or memory mode; the rest is the text.
#include "fuzz/DocReaderCatch.h"
#include "fuzz/FuzzSupport.h"

#include "foundation/QK_Color.h"
#include "foundation/QK_Point.h"
#include "foundation/QK_Rect.h"
#include "foundation/QK_String.h"
#include "foundation/QK_Vector.h"

#include <string>
#include <vector>

namespace {

// The walk of the target itself is bounded; the reader's own depth is what is under test.
constexpr int kWalkDepth = 100;

void Walk(KivoDocReader& r, int depth);

// The current value (an array element), by its type.
void ReadValue(KivoDocReader& r, int depth) {
  const rapidjson::Value& v = r.TopValue();
  std::string s;
  QK_String qs;
  const char* text;
  if (v.IsString()) {
    r.ValueAsString(&text);
    r.ValueAsString(&s);
    r.ValueAsString(&qs);
    r.ValueAsFileReference(&s);
  }
  if (v.IsDouble()) {
    double d;
    float f;
    r.ValueAsDouble(&d);
    r.ValueAsFloat(&f);
  }
  if (v.IsUint()) {
    uint32_t u;
    r.ValueAsUInt(&u);
  }
  if (v.IsInt()) {
    int32_t i;
    int8_t i8;
    r.ValueAsInt(&i);
    r.ValueAsInt8(&i8);
  }
  if (v.IsBool()) {
    bool b;
    r.ValueAsBool(&b);
  }
  if (v.IsObject()) {
    QK_ColorVector cv;
    QK_Vector2 v2;
    QK_Vector3 v3;
    r.ValueAsColorVector(&cv);
    r.ValueAsVector2(&v2);
    r.ValueAsVector3(&v3);
    if (depth < kWalkDepth) r.ReadCurrentObject(false, [&] { Walk(r, depth + 1); });
  }
}

// The member of the current object, by the type of its value.
void ReadMember(KivoDocReader& r, const char* name, const rapidjson::Value& v, int depth) {
  std::string s;
  if (v.IsString()) {
    const char* text;
    void* bookmark;
    r.ReadString(name, &text, true);
    r.ReadBookmark(name, &bookmark);
    r.ReadFileReference(name, &s);
    r.ReadRelativePath(name, &s);
  }
  if (v.IsDouble()) {
    double d;
    float f;
    r.ReadDouble(name, &d, true);
    r.ReadFloat(name, &f, false);
  }
  if (v.IsUint()) {
    uint32_t u;
    uint8_t u8;
    r.ReadUInt(name, &u, true);
    r.ReadUInt8(name, &u8, false);
  }
  if (v.IsInt()) {
    int32_t i;
    r.ReadInt(name, &i, true);
  }
  if (v.IsBool()) {
    bool b;
    r.ReadBool(name, &b, true);
  }
  if (v.IsObject()) {
    QK_Vector2 v2;
    QK_Vector3 v3;
    rgb_color color;
    QK_Point p;
    r.ReadVector2(name, &v2);
    r.ReadVector3(name, &v3);
    r.ReadColor(name, &color);
    r.ReadPoint(name, &p);
    if (depth < kWalkDepth) r.ReadObject(name, true, [&] { Walk(r, depth + 1); });
  }
  if (v.IsArray()) {
    r.ArraySize(name);
    if (depth < kWalkDepth) r.ReadArray(name, true, [&](uint32_t) { ReadValue(r, depth + 1); });
  }
}

void Walk(KivoDocReader& r, int depth) {
  const rapidjson::Value& v = r.TopValue();
  if (!v.IsObject()) return;
  QK_Rect bounds;
  r.ReadLayerBounds(&bounds);
  // The reader finds the first member of a name; so does this walk.
  std::vector<std::string> names;
  for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m)
    names.emplace_back(m->name.GetString(), m->name.GetStringLength());
  for (const std::string& name : names) {
    const auto m = v.FindMember(rapidjson::StringRef(name.c_str(), name.size()));
    ReadMember(r, name.c_str(), m->value, depth);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kivo_fuzz::kMaxInput) return 0;
  KivoDocReader reader(SourceRootSet(), (data[0] & 1) ? "/nonexistent/fuzz.kivoproj" : nullptr);
  if (!reader.Parse(reinterpret_cast<const char*>(data + 1), size - 1, nullptr)) return 0;
  kivo_fuzz::ReadWhole([&] {
    ReadValue(reader, 0);
    Walk(reader, 0);
  });
  return 0;
}
