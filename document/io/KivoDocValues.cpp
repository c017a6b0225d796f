// KivoDocReader and KivoDocWriter - the composite values built on the foundation's value types.

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"

#include "foundation/QK_Color.h"
#include "foundation/QK_Vector.h"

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

// Reads the listed float members of the current object in order, stopping at the first absent
// one; true when all were read.
static bool read_floats(KivoDocReader& r, const char* const* names, float* out, int n) {
  for (int i = 0; i < n; ++i)
    if (!r.ReadFloat(names[i], &out[i], false)) return false;
  return true;
}

bool KivoDocReader::ReadVector2(const char* name, QK_Vector2* out) {
  static const char* const kNames[] = {"x", "y"};
  float f[2];
  bool all = false;
  ReadObject(name, false, [&] { all = read_floats(*this, kNames, f, 2); });
  if (all) *out = QK_Vector2{f[0], f[1]};
  return all;
}

bool KivoDocReader::ReadVector3(const char* name, QK_Vector3* out) {
  static const char* const kNames[] = {"x", "y", "z"};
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
  static const char* const kNames[] = {"r", "g", "b", "a"};
  float f[4];
  bool all = false;
  ReadCurrentObject(false, [&] { all = read_floats(*this, kNames, f, 4); });
  if (all) *out = QK_ColorVector(f[0], f[1], f[2], f[3]);
  return all;
}

bool KivoDocReader::ValueAsVector2(QK_Vector2* out) {
  static const char* const kNames[] = {"x", "y"};
  float f[2];
  bool all = false;
  ReadCurrentObject(false, [&] { all = read_floats(*this, kNames, f, 2); });
  if (all) *out = QK_Vector2{f[0], f[1]};
  return all;
}

bool KivoDocReader::ValueAsVector3(QK_Vector3* out) {
  static const char* const kNames[] = {"x", "y", "z"};
  float f[3];
  bool all = false;
  ReadCurrentObject(false, [&] { all = read_floats(*this, kNames, f, 3); });
  if (all) *out = QK_Vector3{f[0], f[1], f[2]};
  return all;
}
