// A whole JSON object through KivoDocReader: every member of every nested object and array is
// read as each type the model asks for. Byte 0 picks file or memory mode; the rest is the text.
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

using kivo_fuzz::TryRead;

// The walk of the target itself is bounded; the reader's own depth is what is under test.
constexpr int kWalkDepth = 100;

void ReadValue(KivoDocReader& r) {
  const char* text;
  std::string s;
  QK_String qs;
  double d;
  float f;
  uint32_t u;
  int32_t i;
  int8_t i8;
  bool b;
  QK_ColorVector cv;
  QK_Vector2 v2;
  QK_Vector3 v3;
  TryRead([&] { r.ValueAsString(&text); });
  TryRead([&] { r.ValueAsString(&s); });
  TryRead([&] { r.ValueAsString(&qs); });
  TryRead([&] { r.ValueAsDouble(&d); });
  TryRead([&] { r.ValueAsFloat(&f); });
  TryRead([&] { r.ValueAsUInt(&u); });
  TryRead([&] { r.ValueAsInt(&i); });
  TryRead([&] { r.ValueAsInt8(&i8); });
  TryRead([&] { r.ValueAsBool(&b); });
  TryRead([&] { r.ValueAsColorVector(&cv); });
  TryRead([&] { r.ValueAsVector2(&v2); });
  TryRead([&] { r.ValueAsVector3(&v3); });
  TryRead([&] { r.ValueAsFileReference(&s); });
}

void Walk(KivoDocReader& r, int depth);

void ReadMember(KivoDocReader& r, const char* name, int depth) {
  const char* text;
  std::string s;
  double d;
  float f;
  uint32_t u;
  int32_t i;
  uint8_t u8;
  bool b;
  void* bookmark;
  QK_Vector2 v2;
  QK_Vector3 v3;
  rgb_color color;
  QK_Point p;
  TryRead([&] { r.ReadString(name, &text, false); });
  TryRead([&] { r.ReadDouble(name, &d, false); });
  TryRead([&] { r.ReadFloat(name, &f, true); });
  TryRead([&] { r.ReadUInt(name, &u, false); });
  TryRead([&] { r.ReadInt(name, &i, false); });
  TryRead([&] { r.ReadUInt8(name, &u8, false); });
  TryRead([&] { r.ReadBool(name, &b, false); });
  TryRead([&] { r.ReadVector2(name, &v2); });
  TryRead([&] { r.ReadVector3(name, &v3); });
  TryRead([&] { r.ReadColor(name, &color); });
  TryRead([&] { r.ReadPoint(name, &p); });
  TryRead([&] { r.ReadBookmark(name, &bookmark); });
  TryRead([&] { r.ReadFileReference(name, &s); });
  TryRead([&] { r.ReadRelativePath(name, &s); });
  TryRead([&] { r.ArraySize(name); });
  if (depth >= kWalkDepth) return;
  TryRead([&] { r.ReadObject(name, false, [&] { Walk(r, depth + 1); }); });
  TryRead([&] {
    r.ReadArray(name, false, [&](uint32_t) {
      ReadValue(r);
      TryRead([&] { r.ReadCurrentObject(false, [&] { Walk(r, depth + 1); }); });
    });
  });
}

void Walk(KivoDocReader& r, int depth) {
  const rapidjson::Value& v = r.TopValue();
  if (!v.IsObject()) return;
  QK_Rect bounds;
  TryRead([&] { r.ReadLayerBounds(&bounds); });
  std::vector<std::string> names;
  for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m)
    names.emplace_back(m->name.GetString(), m->name.GetStringLength());
  for (const std::string& name : names) ReadMember(r, name.c_str(), depth);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kivo_fuzz::kMaxInput) return 0;
  KivoDocReader reader(SourceRootSet(), (data[0] & 1) ? "/nonexistent/fuzz.kivoproj" : nullptr);
  if (!reader.Parse(reinterpret_cast<const char*>(data + 1), size - 1, nullptr)) return 0;
  ReadValue(reader);
  Walk(reader, 0);
  return 0;
}
