// KivoDocReader and KivoDocWriter - the composite values built on the foundation's value types.

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"

#include "foundation/QK_Color.h"
#include "foundation/QK_Point.h"
#include "foundation/QK_Rect.h"
#include "foundation/QK_String.h"
#include "foundation/QK_Vector.h"
#include "foundation/QK_Message.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

void KivoDocWriter::WriteVector2(const QK_Vector2& v) {
  StartObject();
  WriteFloatMember("x", v.x);
  WriteFloatMember("y", v.y);
  EndObject();
}

void KivoDocWriter::WriteVector3(const QK_Vector3& v) {
  StartObject();
  WriteFloatMember("x", v.x);
  WriteFloatMember("y", v.y);
  WriteFloatMember("z", v.z);
  EndObject();
}

void KivoDocWriter::WriteColor(const rgb_color& c) {
  StartObject();
  WriteIntMember("r", c.r);
  WriteIntMember("g", c.g);
  WriteIntMember("b", c.b);
  WriteIntMember("a", c.a);
  EndObject();
}

void KivoDocWriter::WriteColorF(const QK_ColorVector& c) {
  StartObject();
  WriteFloatMember("r", c.r);
  WriteFloatMember("g", c.g);
  WriteFloatMember("b", c.b);
  WriteFloatMember("a", c.a);
  EndObject();
}

// Reads the float members of the current object named by the letters of names, in that order,
// stopping at the first absent one; true when all were read. One pass over the members finds the
// first member of each name.
static bool read_floats(KivoDocReader& r, const char* names, float* out, int n) {
  const rapidjson::Value& object = r.TopValue();
  if (!object.IsObject()) return false;
  const rapidjson::Value* found[4] = {};
  for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
    if (it->name.GetStringLength() != 1) continue;
    const char* at = std::strchr(names, it->name.GetString()[0]);
    if (at && *at && !found[at - names]) found[at - names] = &it->value;
  }
  for (int i = 0; i < n; ++i) {
    if (!found[i]) return false;
    ExpectDouble(*found[i]);
    out[i] = static_cast<float>(found[i]->GetDouble());
  }
  return true;
}

bool KivoDocReader::ReadVector2(const char* name, QK_Vector2* out) {
  static const char kNames[] = "xy";
  float f[2];
  bool all = false;
  ReadObject(name, false, [&] { all = read_floats(*this, kNames, f, 2); });
  if (all) *out = QK_Vector2{f[0], f[1]};
  return all;
}

bool KivoDocReader::ReadVector3(const char* name, QK_Vector3* out) {
  static const char kNames[] = "xyz";
  float f[3];
  bool all = false;
  ReadObject(name, false, [&] { all = read_floats(*this, kNames, f, 3); });
  if (all) *out = QK_Vector3{f[0], f[1], f[2]};
  return all;
}

bool KivoDocReader::ReadColor(const char* name, rgb_color* out) {
  bool all = false;
  ReadObject(name, false, [&] {
    all = ReadUInt8("r", &out->r, false) && ReadUInt8("g", &out->g, false) &&
          ReadUInt8("b", &out->b, false) && ReadUInt8("a", &out->a, false);
  });
  return all;
}

bool KivoDocReader::ValueAsColorVector(QK_ColorVector* out) {
  static const char kNames[] = "rgba";
  float f[4];
  bool all = false;
  ReadCurrentObject(false, [&] { all = read_floats(*this, kNames, f, 4); });
  if (all) *out = QK_ColorVector(f[0], f[1], f[2], f[3]);
  return all;
}

bool KivoDocReader::ValueAsVector2(QK_Vector2* out) {
  static const char kNames[] = "xy";
  float f[2];
  bool all = false;
  ReadCurrentObject(false, [&] { all = read_floats(*this, kNames, f, 2); });
  if (all) *out = QK_Vector2{f[0], f[1]};
  return all;
}

bool KivoDocReader::ValueAsVector3(QK_Vector3* out) {
  static const char kNames[] = "xyz";
  float f[3];
  bool all = false;
  ReadCurrentObject(false, [&] { all = read_floats(*this, kNames, f, 3); });
  if (all) *out = QK_Vector3{f[0], f[1], f[2]};
  return all;
}

// ================================================================================================
// Points, rectangles, bookmarks and messages
// ================================================================================================

void KivoDocWriter::WritePoint(const QK_Point& p) {
  StartObject();
  WriteIntMember("x", p.x);
  WriteIntMember("y", p.y);
  EndObject();
}

void KivoDocWriter::WriteRect(const QK_Rect& r) {
  StartObject();
  WriteIntMember("top", r.top);
  WriteIntMember("left", r.left);
  WriteIntMember("right", r.right);
  WriteIntMember("bottom", r.bottom);
  EndObject();
}

static std::string without_quotes(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p)
    if (*p != '"') out += *p;
  return out;
}

void KivoDocWriter::WriteMessage(const QK_Message& message) {
  StartObject();
  if (!HasDocumentPath()) WriteIntMember("what", message.fWhat);
  for (int32_t i = 0; i < message.CountKeys(); ++i) {
    const char* raw = message.GetKeyName(i);
    const std::string name = without_quotes(raw);
    if (message.GetMessage(raw)) {
      // The first entry of the cleaned name that holds a nested message; none: skipped.
      if (QK_Message* nested = message.GetMessage(name.c_str())) {
        Key(name.c_str());
        WriteMessage(*nested);
      }
      continue;
    }
    const std::string text = message.GetString(name.c_str());
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool digits = !text.empty();
    for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    char* end = nullptr;
    const double number = text.empty() ? 0 : std::strtod(text.c_str(), &end);
    if (lower == "true" || lower == "false") {
      WriteBoolMember(name.c_str(), lower == "true");
    } else if (digits) {
      WriteIntMember(name.c_str(), static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)));
    } else if (!text.empty() && end && *end == '\0') {
      WriteFloatMember(name.c_str(), static_cast<float>(number));
    } else {
      WriteStringMember(name.c_str(), without_quotes(text.c_str()).c_str());
    }
  }
  EndObject();
}

bool KivoDocReader::ReadPoint(const char* name, QK_Point* out) {
  int32_t x = 0, y = 0;
  bool all = false;
  ReadObject(name, false, [&] { all = ReadInt("x", &x, false) && ReadInt("y", &y, false); });
  if (all) {
    out->x = x;
    out->y = y;
  }
  return all;
}

bool KivoDocReader::ReadLayerBounds(QK_Rect* out) {
  int32_t v[4];
  bool all = false;
  ReadObject("psd_layer_bounds", false, [&] {
    all = ReadInt("left", &v[0], false) && ReadInt("top", &v[1], false) &&
          ReadInt("right", &v[2], false) && ReadInt("bottom", &v[3], false);
  });
  if (all) out->Set(v[0], v[1], v[2], v[3]);
  return all;
}

bool KivoDocReader::ReadBookmark(const char* name, void** bookmark) {
  *bookmark = nullptr;
  const char* text = nullptr;
  return ReadString(name, &text, false);
}

static void fill_message(const rapidjson::Value& object, QK_Message* out) {
  for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
    const char* key = it->name.GetString();
    const rapidjson::Value& v = it->value;
    if (v.IsObject()) {
      auto* nested = new QK_Message();
      fill_message(v, nested);
      out->SetMessage(key, nested);
    } else if (v.IsString()) {
      out->Set(key, v.GetString());
    } else if (v.IsInt()) {
      out->Set(key, QK_String::Format("%d", v.GetInt()));
    } else if (v.IsInt64()) {
      out->SetPtr(key, static_cast<int64_t>(v.GetInt64()));
    } else if (v.IsDouble()) {
      out->SetFloat(key, static_cast<float>(v.GetDouble()));
    } else if (v.IsBool()) {
      out->SetBool(key, v.IsTrue());
    }
    // Null, arrays and integers beyond 64 bits carry nothing a message can hold.
  }
}

// The number of object levels in v (1 for an object without nested objects), counted on a
// stack of our own, stopping once it passes limit.
static unsigned object_depth(const rapidjson::Value& v, unsigned limit) {
  std::vector<std::pair<const rapidjson::Value*, unsigned>> open{{&v, 1}};
  unsigned deepest = 0;
  while (!open.empty() && deepest <= limit) {
    const auto [object, level] = open.back();
    open.pop_back();
    deepest = std::max(deepest, level);
    for (auto it = object->MemberBegin(); it != object->MemberEnd(); ++it)
      if (it->value.IsObject()) open.push_back({&it->value, level + 1});
  }
  return deepest;
}

bool KivoDocReader::ReadMessage(const char* name, QK_Message* out) {
  return ReadObject(name, false, [&] {
    // Filling and deleting a message recurse per level: a text nested deeper is refused whole.
    if (object_depth(TopValue(), kMaxDepth) > kMaxDepth) throw TypeMismatch{"OBJECT", "DEPTH"};
    fill_message(TopValue(), out);
  });
}

bool KivoDocReader::ValueAsString(QK_String* out) {
  ExpectString(TopValue());
  out->Set(TopValue().GetString());
  return true;
}
